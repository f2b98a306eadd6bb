#include "video_window.h"

#include "clip.h"
#include "mci_codes.h"

namespace qvp {

void InstallWindowProc(Subclass& subclass, HWND window) {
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

void RestoreWindowProc(Subclass& subclass) {
  const WNDPROC displaced = platform::SetWindowProc(subclass.window, subclass.previous);
  SetReturnCode(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(displaced)));
  subclass.window = nullptr;
}

void RemoveWindowProc(Subclass& subclass) {
  RestoreWindowProc(subclass);
  subclass.previous = nullptr;
}

Fit FitVideoToWindow(const Clip& clip, HWND window, MCIERROR* error) {
  MCI_DGV_PUT_PARMS put{};
  const BOOL measured = platform::ReadClientRect(window, &put.rc);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) return Fit::kNoClientArea;
  *error = SendToClip(clip, kMciPut, kPutFlags, &put);
  return *error == 0 ? Fit::kDone : Fit::kRefused;
}

}  // namespace qvp
