// The host's message loop, run between requests so that the windows the
// module draws in get their messages.
#pragma once

#include <windows.h>

// Dispatches the messages waiting in the thread's queue.
void Pump();

// Dispatches messages for `milliseconds`.
void PumpFor(DWORD milliseconds);
