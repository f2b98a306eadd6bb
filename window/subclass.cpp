#include "subclass.h"

#include "callout/player_state.h"

namespace qvp {

void InstallWindowProc(HWND window) {
  player.subclassedWindow = window;
  player.previousWndProc = platform::SetWindowProc(window, player.ownWndProc);
  // A window always has a procedure: none back means nothing was replaced,
  // and "restoring" a null procedure later would break whatever window
  // then holds that handle. A window that already ran QVP_wndProc has no
  // procedure of its own to pass messages on to: counted as subclassed, it
  // would pass every message to QVP_wndProc again, without end.
  if (player.previousWndProc == nullptr || player.previousWndProc == player.ownWndProc) {
    player.subclassedWindow = nullptr;
    player.previousWndProc = nullptr;
  }
}

void RestoreWindowProc() {
  const WNDPROC displaced = platform::SetWindowProc(player.subclassedWindow, player.previousWndProc);
  SetReturnCode(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(displaced)));
  player.subclassedWindow = nullptr;
}

void RemoveWindowProc() {
  RestoreWindowProc();
  player.previousWndProc = nullptr;
}

}  // namespace qvp
