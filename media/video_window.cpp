#include "video_window.h"

#include "clip.h"
#include "mci_flags.h"
#include "platform/window_number.h"

namespace qvp {
namespace {

// The property by which a window keeps the procedure QVP_wndProc displaced
// on it: user32 finds it by any name of the window, holds it for any number
// of windows, and empties the window's list when the window goes.
constexpr char kPreviousProcedure[] = "QVP_wndProc.previous";

HANDLE AsProperty(WNDPROC procedure) { return reinterpret_cast<HANDLE>(procedure); }
WNDPROC AsProcedure(HANDLE property) { return reinterpret_cast<WNDPROC>(property); }

}  // namespace

WNDPROC ChainedProcedure(HWND window) {
  const WNDPROC procedure = AsProcedure(platform::WindowProperty(window, kPreviousProcedure));
  // Never QVP_wndProc itself, which would pass each message to itself again.
  return procedure == player.ownWndProc ? nullptr : procedure;
}

void LeaveChain(HWND window) { platform::RemoveWindowProperty(window, kPreviousProcedure); }

void InstallWindowProc(Subclass& subclass, HWND window) {
  if (!player.moduleKept) player.moduleKept = platform::KeepModuleLoaded();
  // Still in the window's chain, below a host's own subclass or back on top
  // of it: serving the window again needs no new replacement, which would
  // put QVP_wndProc above a procedure that already passes messages on to it.
  if (const WNDPROC chained = ChainedProcedure(window)) {
    subclass = Subclass{window, chained};
    return;
  }
  subclass = Subclass{};
  const WNDPROC previous = platform::SetWindowProc(window, player.ownWndProc);
  // A window always has a procedure: none back means nothing was replaced,
  // and "restoring" a null procedure later would break whatever window
  // then holds that handle. A window that already ran QVP_wndProc has no
  // procedure of its own to pass messages on to: counted as subclassed, it
  // would pass every message to QVP_wndProc again, without end.
  if (previous == nullptr || previous == player.ownWndProc) return;
  // Without the property a later request could not tell that QVP_wndProc is
  // in the window's chain: the window gets its procedure back instead.
  if (!platform::SetWindowProperty(window, kPreviousProcedure, AsProperty(previous))) {
    platform::SetWindowProc(window, previous);
    return;
  }
  subclass = Subclass{window, previous};
}

MaybeResult RestoreWindowProc(Subclass& subclass) {
  // Only while QVP_wndProc is the window's procedure: a host that subclassed
  // the window after the module keeps its own procedure on top, and
  // QVP_wndProc stays in the chain below it, passing messages on as the
  // window's property tells it.
  MaybeResult displaced;
  const WNDPROC current = platform::WindowProcOf(subclass.window);
  if (current == player.ownWndProc || current == nullptr) {
    const WNDPROC procedure = platform::SetWindowProc(subclass.window, subclass.previous);
    displaced = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(procedure));
    // Out of the chain. A window that refused keeps QVP_wndProc, and the
    // property with it.
    if (procedure == player.ownWndProc) LeaveChain(subclass.window);
  }
  subclass.window = nullptr;
  return displaced;
}

MaybeResult RemoveWindowProc(Subclass& subclass) {
  const MaybeResult displaced = RestoreWindowProc(subclass);
  subclass.previous = nullptr;
  return displaced;
}

MCIERROR FitVideoToArea(const Clip& clip, const RECT& area) {
  MCI_DGV_PUT_PARMS put{};
  put.rc = area;
  return SendToClip(clip, mci::kPut, kPutFlags, &put);
}

AliasHolder HolderOfAlias(const VideoClip& video) {
  if (!ClipIsOpen(video.clip)) return AliasHolder::kNone;
  // The window the device made at its open goes with the device: while it
  // lives, so does the clip's device, which holds the alias.
  if (video.ownWindow == nullptr || platform::WindowThread(video.ownWindow) != 0) {
    return AliasHolder::kClip;
  }
  // That window went while the device may live on (a user closed the
  // pop-up): the device the clip shows in answers the window it was handed.
  MCI_DGV_STATUS_PARMS status{};
  status.dwItem = mci::kDgvStatusHwnd;
  if (SendToClip(video.clip, mci::kStatus, kStatusFlags, &status) != 0) return AliasHolder::kClip;
  const HWND shown = reinterpret_cast<HWND>(status.dwReturn);
  if (shown == video.displayWindow || video.displayWindow == nullptr) return AliasHolder::kClip;
  // The same window by another of its names, were MCI to answer it so.
  const HWND window = WindowNamedBy(shown);
  return window != nullptr && window == WindowNamedBy(video.displayWindow) ? AliasHolder::kClip
                                                                           : AliasHolder::kAnother;
}

HWND AskDisplayWindow(const Clip& clip) {
  return reinterpret_cast<HWND>(AskClipStatus(clip, mci::kDgvStatusHwnd));
}

}  // namespace qvp
