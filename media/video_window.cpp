#include "video_window.h"

#include "clip.h"
#include "mci_flags.h"
#include "platform/window_number.h"

namespace qvp {
namespace {

// Keeps `subclass` in the table of windows QVP_wndProc stays chained in.
// False when the table is full of windows that still exist.
bool KeepInChain(const Subclass& subclass) {
  for (ChainedWindow& entry : player.chained) {
    if (entry.window == nullptr || platform::WindowThread(entry.window) == 0) {
      entry = ChainedWindow{subclass.window, subclass.previous};
      return true;
    }
  }
  return false;
}

}  // namespace

ChainedWindow* FindChainedWindow(HWND window) {
  for (ChainedWindow& entry : player.chained) {
    if (NamesWindow(entry.window, window)) return &entry;
  }
  return nullptr;
}

void InstallWindowProc(Subclass& subclass, HWND window) {
  if (!player.moduleKept) player.moduleKept = platform::KeepModuleLoaded();
  // Still in the window's chain below a host's own subclass: serving the
  // window again needs no new replacement, which would put QVP_wndProc above
  // the host's procedure that already passes messages on to it.
  if (ChainedWindow* chained = FindChainedWindow(window)) {
    subclass = Subclass{window, chained->previous};
    *chained = ChainedWindow{};
    return;
  }
  subclass.window = window;
  subclass.previous = platform::SetWindowProc(window, player.ownWndProc);
  // A window always has a procedure: none back means nothing was replaced,
  // and "restoring" a null procedure later would break whatever window
  // then holds that handle. A window that already ran QVP_wndProc has no
  // procedure of its own to pass messages on to: counted as subclassed, it
  // would pass every message to QVP_wndProc again, without end.
  if (subclass.previous == nullptr || subclass.previous == player.ownWndProc) {
    subclass.window = nullptr;
    subclass.previous = nullptr;
  }
}

MaybeResult RestoreWindowProc(Subclass& subclass) {
  // Only while QVP_wndProc is the window's procedure: a host that subclassed
  // the window after the module keeps its own procedure on top, and
  // QVP_wndProc stays in the chain below it, passing messages on. With the
  // chain table full, the window gets its procedure back all the same.
  MaybeResult displaced;
  const WNDPROC current = platform::WindowProcOf(subclass.window);
  if (current == player.ownWndProc || current == nullptr || !KeepInChain(subclass)) {
    const WNDPROC procedure = platform::SetWindowProc(subclass.window, subclass.previous);
    displaced = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(procedure));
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

}  // namespace qvp
