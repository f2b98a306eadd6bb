// QVP_wndProc: keeps the video painted, fitted and closed with its window.
#include "callout/entry.h"
#include "callout/player_state.h"
#include "media/command_string.h"
#include "media/mci_codes.h"
#include "media/mci_device.h"
#include "subclass.h"
#include "window_name.h"

namespace qvp {
namespace {

constexpr UINT kWmDestroy = 0x0002;
constexpr UINT kWmSize = 0x0005;
constexpr UINT kWmPaint = 0x000F;
// The window's last message. WM_DESTROY gives the window its own procedure
// back, so QVP_wndProc sees it only when the host's WM_DESTROY handler played
// a clip in the window again; that clip and that subclass end with the window
// all the same.
constexpr UINT kWmNcDestroy = 0x0082;

// Whether `window`, as Windows passes it, is the subclassed window. A host
// may have named that window by its low 16 bits, which user32 accepts for
// the full handle it then passes here.
bool IsSubclassedWindow(HWND window) { return NamesWindow(player.subclassedWindow, window); }

LRESULT Result() { return static_cast<LRESULT>(static_cast<std::int32_t>(ReturnCode())); }

// Fits the video to the client area of its window. Returns false when a step
// failed and the procedure ends without passing the message on.
bool FitVideoToWindow() {
  BlankKeptTexts();
  player.putParms = MCI_DGV_PUT_PARMS{};
  const BOOL measured = platform::ReadClientRect(player.windowParms.hWnd, &player.putParms.rc);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) return false;

  player.lastMciError =
      SendToClip(player.videoDeviceId, kVideoAlias, kMciPut, kPutFlags, &player.putParms);
  if (player.lastMciError != 0) {
    ReportMciError();
    return false;
  }
  return true;
}

void RepaintVideo(HWND window) {
  player.updateParms = MCI_DGV_UPDATE_PARMS{};
  player.updateParms.hDC = platform::BeginWindowPaint(window, &player.paintInfo);
  SetReturnCode(
      SendToClip(player.videoDeviceId, kVideoAlias, kMciUpdate, kUpdateFlags, &player.updateParms));
  SetReturnCode(static_cast<std::uint32_t>(platform::EndWindowPaint(window, &player.paintInfo)));
}

// The window is going: the clip closes with it and the window gets its own
// procedure back before that procedure sees the message.
void CloseVideoWithWindow() {
  player.lastMciError = CloseClip(&player.videoDeviceId, kVideoAlias);
  RestoreWindowProc();
}

// returnCode keeps the low 32 bits of a procedure's answer, which goes back
// whole: on 64 bits an LRESULT may be a pointer, which 32 bits would cut.
LRESULT KeepResult(LRESULT result) {
  SetReturnCode(static_cast<std::uint32_t>(result));
  return result;
}

LRESULT PassOn(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return KeepResult(platform::CallWindowProcedure(procedure, window, message, wParam, lParam));
}

LRESULT ServeVideoWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // What the video work dispatches may end or move the subclass (a
  // WM_DESTROY, a request from a window procedure); the message still goes
  // on to the procedure the window had when it came in.
  const WNDPROC previous = player.previousWndProc;
  switch (message) {
    case kWmSize:
      if (!FitVideoToWindow()) return Result();
      break;
    case kWmPaint:
      RepaintVideo(window);
      break;
    case kWmDestroy:
    case kWmNcDestroy:
      CloseVideoWithWindow();
      break;
    default:
      break;
  }
  const LRESULT result = PassOn(previous, window, message, wParam, lParam);
  // Forget the displaced procedure once the subclass is gone. A request made
  // from inside that procedure may have left the window subclassed with no
  // clip open; it still needs the procedure then.
  if (player.videoDeviceId == 0 && player.subclassedWindow == nullptr) {
    player.previousWndProc = nullptr;
  }
  return result;
}

// The subclassed window after a failed request closed its clip: no video
// work, but the window keeps working, and its end ends the subclass.
LRESULT ServeOrphanedWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = player.previousWndProc;
  if (message == kWmDestroy || message == kWmNcDestroy) RemoveWindowProc();
  return PassOn(previous, window, message, wParam, lParam);
}

}  // namespace
}  // namespace qvp

using namespace qvp;

extern "C" LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnsureInitialised();
  if (!IsSubclassedWindow(window)) {
    return KeepResult(platform::DefaultWindowProc(window, message, wParam, lParam));
  }
  if (player.videoDeviceId == 0) return ServeOrphanedWindow(window, message, wParam, lParam);
  return ServeVideoWindow(window, message, wParam, lParam);
}
