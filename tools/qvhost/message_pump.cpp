/*
 * Empties the queue without blocking; the timed loop compares unsigned tick differences, which
 * survive the counter's wrap.
 */
#include "message_pump.h"

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    Pump();
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
  Pump();
}
