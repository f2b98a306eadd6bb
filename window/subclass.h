// Replacing the procedure of the caller's window with QVP_wndProc, and
// giving it back.
#pragma once

#include "platform/platform.h"

namespace qvp {

// subclassedWindow := window, previousWndProc := the procedure it displaced.
// A window that refuses (it no longer exists), or that already runs
// QVP_wndProc, is not counted as subclassed.
void InstallWindowProc(HWND window);

// Gives subclassedWindow its previousWndProc back (result to returnCode) and
// sets subclassedWindow to 0. previousWndProc is left, for a message still
// to be passed on to it.
void RestoreWindowProc();

// RestoreWindowProc, and previousWndProc becomes 0: the subclass is gone.
void RemoveWindowProc();

}  // namespace qvp
