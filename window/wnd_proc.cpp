// QVP_wndProc: keeps the video painted, fitted and closed with its window.
#include "wnd_proc.h"

#include "media/clip.h"
#include "media/kept_texts.h"
#include "media/mci_codes.h"
#include "media/video_window.h"
#include "state/player_state.h"
#include "state/window_number.h"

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
bool IsSubclassedWindow(HWND window) { return NamesWindow(player.video.subclass.window, window); }

LRESULT Result() { return static_cast<LRESULT>(static_cast<std::int32_t>(ReturnCode())); }

// Refits the video to the window it was last handed. Returns false when a
// step failed and the procedure ends without passing the message on. A clip
// a command string has closed is not refitted: the window's own procedure
// still gets every WM_SIZE, and the kept texts stay as they are.
bool RefitVideo() {
  if (!ClipIsOpen(player.video.clip)) return true;
  BlankKeptTexts();
  MCIERROR error = 0;
  switch (FitVideoToWindow(player.video.clip, player.video.displayWindow, &error)) {
    case Fit::kDone:
      return true;
    case Fit::kNoClientArea:
      return false;
    case Fit::kRefused:
      ReportMciError(error);
      return false;
  }
  return false;
}

void RepaintVideo(HWND window) {
  PAINTSTRUCT paint;
  MCI_DGV_UPDATE_PARMS update{};
  update.hDC = platform::BeginWindowPaint(window, &paint);
  SetReturnCode(SendToClip(player.video.clip, kMciUpdate, kUpdateFlags, &update));
  SetReturnCode(static_cast<std::uint32_t>(platform::EndWindowPaint(window, &paint)));
}

// The window is going: the clip closes with it (a failed close stops
// nothing) and the window gets its own procedure back before that procedure
// sees the message.
void CloseVideoWithWindow() {
  CloseClip(player.video.clip);
  RestoreWindowProc(player.video.subclass);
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
  Subclass& subclass = player.video.subclass;
  // What the video work dispatches may end or move the subclass (a
  // WM_DESTROY, a request from a window procedure); the message still goes
  // on to the procedure the window had when it came in.
  const WNDPROC previous = subclass.previous;
  switch (message) {
    case kWmSize:
      if (!RefitVideo()) return Result();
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
  if (player.video.clip.deviceId == 0 && subclass.window == nullptr) subclass.previous = nullptr;
  return result;
}

// A window the module no longer serves but stays chained in, below a host's
// own subclass: its messages go on to the procedure the module displaced,
// until the window's last one.
LRESULT ServeChainedWindow(ChainedWindow& chained, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) {
  const WNDPROC previous = chained.previous;
  if (message == kWmNcDestroy) chained = ChainedWindow{};
  return PassOn(previous, window, message, wParam, lParam);
}

// The subclassed window after a failed request closed its clip: no video
// work, but the window keeps working, and its end ends the subclass.
LRESULT ServeOrphanedWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Subclass& subclass = player.video.subclass;
  const WNDPROC previous = subclass.previous;
  if (message == kWmDestroy || message == kWmNcDestroy) RemoveWindowProc(subclass);
  return PassOn(previous, window, message, wParam, lParam);
}

}  // namespace
}  // namespace qvp

using namespace qvp;

extern "C" LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnsureInitialised();
  if (!IsSubclassedWindow(window)) {
    if (ChainedWindow* chained = FindChainedWindow(window)) {
      return ServeChainedWindow(*chained, window, message, wParam, lParam);
    }
    return KeepResult(platform::DefaultWindowProc(window, message, wParam, lParam));
  }
  if (player.video.clip.deviceId == 0) {
    return ServeOrphanedWindow(window, message, wParam, lParam);
  }
  return ServeVideoWindow(window, message, wParam, lParam);
}
