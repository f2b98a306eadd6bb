// The video in the caller's window: the subclass that gives the window
// QVP_wndProc, and the fit of the video to the window's client area, for the
// video request and the window procedure alike.
#pragma once

#include "platform/platform.h"
#include "state/player_state.h"

namespace qvp {

// subclass := `window` with the procedure QVP_wndProc displaced. A window
// that refuses (it no longer exists), or that already runs QVP_wndProc, is
// not counted as subclassed.
void InstallWindowProc(Subclass& subclass, HWND window);

// Gives the window its previous procedure back (the result to returnCode);
// the subclass has no window afterwards. `previous` is left, for a message
// still to be passed on to it.
void RestoreWindowProc(Subclass& subclass);

// RestoreWindowProc, and the previous procedure is forgotten: the subclass
// is gone.
void RemoveWindowProc(Subclass& subclass);

enum class Fit { kDone, kNoClientArea, kRefused };

// Fits the video to the client area of `window`: GetClientRect (its result
// to returnCode), then MCI_PUT of that rectangle as the destination. On
// kRefused, *error holds MCI's answer to the MCI_PUT.
Fit FitVideoToWindow(const Clip& clip, HWND window, MCIERROR* error);

}  // namespace qvp
