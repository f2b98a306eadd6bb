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

// Gives the window its previous procedure back, unless a host has subclassed
// it since: then QVP_wndProc stays in its chain (a ChainedWindow). The
// subclass has no window afterwards; `previous` is left, for a message still
// to be passed on to it. Returns what the call that gave the procedure back
// answered, the procedure it displaced, which the caller makes the entry's
// value; none when the procedure stayed.
MaybeResult RestoreWindowProc(Subclass& subclass);

// RestoreWindowProc, and the previous procedure is forgotten: the subclass
// is gone.
MaybeResult RemoveWindowProc(Subclass& subclass);

// The entry for a window QVP_wndProc stays chained in, or null.
ChainedWindow* FindChainedWindow(HWND window);

// Fits the video to `area`, a client area as GetClientRect measured it:
// MCI_PUT of it as the destination. Returns MCI's answer.
MCIERROR FitVideoToArea(const Clip& clip, const RECT& area);

}  // namespace qvp
