// What the simulation's sections use of one another; not for tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/window_number.h"

namespace sim::internal {

// The first use of the simulation resets it (sim.cpp).
void EnsureReady();

// Each section back to its state after Reset.
void ResetCallLog();
void ResetWindows();
void ResetDevices();
void ResetHost();
void ResetKernel32();
void ResetTraceSink();  // the trace too: its setting unread

// The simulated current thread (kernel32.cpp), unrecorded.
DWORD RunningThread();

// MCI's text for an error it knows (256 to 511), as GetMciErrorText and the
// trace fetch it; false for any other number.
bool MciTextOf(MCIERROR error, char* text, std::size_t size);

// A window of a video device's own, under a handle of the devices' kind.
HWND CreatePopUp(int width, int height, WNDPROC procedure);
// The full handle of the window `name` names now, unrecorded; null: none.
HWND FullHandle(HWND name);

// A handle's number: its low 32 bits.
using qvp::NumberOf;

// `from` (null: empty) cut to fit `size` with its NUL.
void CopyText(char* to, std::size_t size, const char* from);

}  // namespace sim::internal
