// The video in the caller's window: the subclass that gives the window
// QVP_wndProc, and the fit of the video to the window's client area, for the
// video request and the window procedure alike.
#pragma once

#include "platform/platform.h"
#include "state/player_state.h"

namespace qvp {

// subclass := `window` with the procedure QVP_wndProc displaced. A window
// that refuses (it no longer exists), or that already runs QVP_wndProc, is
// not counted as subclassed. The first time, the module takes a reference
// on itself: from then on a host's FreeLibrary leaves it loaded.
void InstallWindowProc(Subclass& subclass, HWND window);

// Gives the window its previous procedure back (the result to returnCode),
// unless a host has subclassed it since: then QVP_wndProc stays in its chain
// (a ChainedWindow). The subclass has no window afterwards; `previous` is
// left, for a message still to be passed on to it.
void RestoreWindowProc(Subclass& subclass);

// RestoreWindowProc, and the previous procedure is forgotten: the subclass
// is gone.
void RemoveWindowProc(Subclass& subclass);

// The entry for a window QVP_wndProc stays chained in, or null.
ChainedWindow* FindChainedWindow(HWND window);

enum class Fit { kDone, kNoClientArea, kRefused };

// Fits the video to the client area of `window`: GetClientRect (its result
// to returnCode), then MCI_PUT of that rectangle as the destination. On
// kRefused, *error holds MCI's answer to the MCI_PUT.
Fit FitVideoToWindow(const Clip& clip, HWND window, MCIERROR* error);

}  // namespace qvp
