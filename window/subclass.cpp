#include "subclass.h"

#include "callout/player_state.h"

namespace qvp {

void InstallWindowProc(HWND window) {
  player.subclassedWindow = window;
  player.previousWndProc = platform::SetWindowProc(window, player.ownWndProc);
  // A window always has a procedure: none back means nothing was replaced,
  // and "restoring" a null procedure later would break whatever window
  // then holds that handle.
  if (player.previousWndProc == nullptr) player.subclassedWindow = nullptr;
}

void RestoreWindowProc() {
  const WNDPROC displaced = platform::SetWindowProc(player.subclassedWindow, player.previousWndProc);
  SetReturnCode(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(displaced)));
  player.subclassedWindow = nullptr;
}

}  // namespace qvp
