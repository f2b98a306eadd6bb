// The video in the caller's window: the subclass that gives the window
// QVP_wndProc, the procedure it displaced kept with the window, the fit of
// the video to the window's client area, and whether the device under the
// alias is still the clip's, for the video request and the window procedure
// alike.
#pragma once

#include "platform/platform.h"
#include "state/player_state.h"

namespace qvp {

// subclass := `window` (a full handle) with the procedure QVP_wndProc
// displaced, which the window keeps as its property, so that any name of it
// finds the procedure. A window whose chain QVP_wndProc is in already (a
// host subclassed it after the module, and the module gave up serving it)
// is served from there: nothing is put above the host's procedure, which
// passes the window's messages on to QVP_wndProc. A window that refuses (it
// no longer exists), or that already runs QVP_wndProc without the module's
// property, is not counted as subclassed. The first time, the module takes a
// reference on itself: from then on a host's FreeLibrary leaves it loaded.
void InstallWindowProc(Subclass& subclass, HWND window);

// Gives the window its previous procedure back, and its property goes,
// unless a host has subclassed it since: then QVP_wndProc stays in its chain,
// the property telling it where the window's messages go on. The subclass
// has no window afterwards; `previous` is left, for a message still to be
// passed on to it. Returns what the call that gave the procedure back
// answered, the procedure it displaced, which the caller makes the entry's
// value; none when the procedure stayed.
MaybeResult RestoreWindowProc(Subclass& subclass);

// RestoreWindowProc, and the previous procedure is forgotten: the subclass
// is gone.
MaybeResult RemoveWindowProc(Subclass& subclass);

// The procedure QVP_wndProc displaced on `window` (by any name of it) and
// passes its messages on to while it is in the window's chain; null when it
// is in none of the window's.
WNDPROC ChainedProcedure(HWND window);

// QVP_wndProc leaves the window's chain (the window has its procedure back,
// or has its last message): the property goes.
void LeaveChain(HWND window);

// Fits the video to `area`, a client area as GetClientRect measured it:
// MCI_PUT of it as the destination. Returns MCI's answer.
MCIERROR FitVideoToArea(const Clip& clip, const RECT& area);

// Who holds the video alias: the clip's device (the one the module opened),
// no device with the clip's id (a command string closed it), or another
// device that MCI gave the closed one's id, which a host opened under the
// alias itself.
enum class AliasHolder { kClip, kNone, kAnother };

// The device the module opened made a window of its own at the open (its
// pop-up, or the hidden window of a clip opened for the host's window),
// which goes when the device closes: while it lives, the alias is the
// clip's. Once it has gone (a user may close a pop-up, the device living on)
// the device is asked the window it shows in: the clip's answers the window
// it was last handed (MCI echoes MCI_WINDOW's number) or its pop-up, another
// device its own window, or something that is none (a wave device, its
// format). A device that gives no answer is taken for the clip's: nothing
// tells otherwise, and a clip forgotten while open would hold the alias for
// the rest of the process.
AliasHolder HolderOfAlias(const VideoClip& video);

// The window the open clip shows in, as MCI answers it; null when MCI does
// not answer.
HWND AskDisplayWindow(const Clip& clip);

}  // namespace qvp
