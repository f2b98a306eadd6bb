// QVP_wndProc: keeps the video painted, fitted and closed with its window.
#include "wnd_proc.h"

#include "media/clip.h"
#include "media/kept_texts.h"
#include "media/mci_flags.h"
#include "media/video_window.h"
#include "platform/trace.h"
#include "platform/window_messages.h"
#include "platform/window_number.h"
#include "state/player_state.h"

namespace qvp {
namespace {

// What the procedure did with a message, as the trace tells it.
enum class Did : std::uint8_t {
  kPassedOn,
  kRepainted,
  kRefitted,
  kRefitFailed,
  kClipClosedBefore,
  kClosedClip,
  kEndedSubclass,
  kLeftChain,
  kNotServed,
};

constexpr const char* kDidTexts[] = {
    "passed on",
    "repainted, passed on",
    "refitted, passed on",
    "refit failed, not passed on",
    "no clip open (a command string closed it), passed on",
    "closed the clip, gave the window its procedure back, passed on",
    "no clip open, ended the subclass, passed on",
    "left the window's chain, passed on",
    "not a window of the module's: DefWindowProc",
};
static_assert(sizeof kDidTexts / sizeof *kDidTexts == static_cast<std::size_t>(Did::kNotServed) + 1);

// The messages the procedure acts on, which the trace writes. WM_NCDESTROY
// is the window's last message. WM_DESTROY gives the window its own procedure
// back, so QVP_wndProc sees WM_NCDESTROY only when the host's WM_DESTROY
// handler played a clip in the window again; that clip and that subclass end
// with the window all the same.
bool IsActedOn(UINT message) {
  return message == wm::kPaint || message == wm::kSize || message == wm::kDestroy ||
         message == wm::kNcDestroy;
}

// Whether `window`, as Windows passes it (its full handle), is the window the
// module serves, which the record keeps by its full handle however the host
// named it.
bool IsSubclassedWindow(const VideoClip& video, HWND window) {
  return video.subclass.window != nullptr && window == video.subclass.window;
}

LRESULT Result() { return static_cast<LRESULT>(static_cast<std::int32_t>(ReturnCode())); }

// Refits the video to the window it was last handed: kRefitFailed when a
// step failed and the procedure ends without passing the message on. A clip
// a command string has closed is not refitted: the window's own procedure
// still gets every WM_SIZE, and the kept texts stay as they are.
Did RefitVideo(VideoClip& video) {
  if (HolderOfAlias(video) != AliasHolder::kClip) return Did::kClipClosedBefore;
  BlankKeptTexts();
  RECT area{};
  const BOOL measured = platform::ReadClientRect(video.displayWindow, &area);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) return Did::kRefitFailed;
  if (const MCIERROR error = FitVideoToArea(video.clip, area)) {
    SetReturnCode(ReportMciError(error));
    return Did::kRefitFailed;
  }
  return Did::kRefitted;
}

// A device another holds under the alias (the clip closed) is sent nothing:
// the answer is MCI's for a closed device, as SendToClip gives it.
void RepaintVideo(const VideoClip& video, HWND window) {
  PAINTSTRUCT paint;
  MCI_DGV_UPDATE_PARMS update{};
  update.hDC = platform::BeginWindowPaint(window, &paint);
  SetReturnCode(HolderOfAlias(video) == AliasHolder::kAnother
                    ? mci::kErrInvalidDeviceId
                    : SendToClip(video.clip, mci::kUpdate, kUpdateFlags, &update));
  SetReturnCode(static_cast<std::uint32_t>(platform::EndWindowPaint(window, &paint)));
}

// The window is going: the clip closes with it (a failed close stops
// nothing, and its result is kept nowhere; a device another holds under the
// alias is left open, and the clip forgotten) and the window gets its own
// procedure back before that procedure sees the message. A request made from
// a window procedure while MCI closes may play a clip in this window again,
// still alive and still the one served: that clip closes in turn. One that
// put its clip in another window has moved the subclass there, and given
// this window its procedure back itself.
void CloseVideoWithWindow(VideoClip& video, HWND window) {
  do {
    if (HolderOfAlias(video) == AliasHolder::kAnother) {
      video.clip.deviceId = 0;
    } else {
      CloseClip(video.clip);
    }
  } while (video.clip.deviceId != 0 && !video.clip.mustClose && IsSubclassedWindow(video, window));
  if (IsSubclassedWindow(video, window)) SetReturnCode(RestoreWindowProc(video.subclass));
}

// The window's last message: whatever kept QVP_wndProc in the window's chain
// (a host's subclass above it), its property goes before the window does.
void LeaveChainAtTheEnd(HWND window, UINT message) {
  if (message == wm::kNcDestroy && ChainedProcedure(window) != nullptr) LeaveChain(window);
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

LRESULT ServeVideoWindow(VideoClip& video, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam, Did* did) {
  Subclass& subclass = video.subclass;
  // What the video work dispatches may end or move the subclass (a
  // WM_DESTROY, a request from a window procedure); the message still goes
  // on to the procedure the window had when it came in.
  const WNDPROC previous = subclass.previous;
  switch (message) {
    case wm::kSize:
      *did = RefitVideo(video);
      if (*did == Did::kRefitFailed) return Result();
      break;
    case wm::kPaint:
      RepaintVideo(video, window);
      *did = Did::kRepainted;
      break;
    case wm::kDestroy:
    case wm::kNcDestroy:
      CloseVideoWithWindow(video, window);
      LeaveChainAtTheEnd(window, message);
      *did = Did::kClosedClip;
      break;
    default:
      break;
  }
  const LRESULT result = PassOn(previous, window, message, wParam, lParam);
  // Forget the displaced procedure once the subclass is gone. A request made
  // from inside that procedure may have left the window subclassed with no
  // clip open; it still needs the procedure then.
  if (video.clip.deviceId == 0 && subclass.window == nullptr) subclass.previous = nullptr;
  return result;
}

// A window the module no longer serves but stays chained in, below a host's
// own subclass: its messages go on to the procedure the module displaced,
// which the window keeps, until the window's last one.
LRESULT ServeChainedWindow(WNDPROC previous, HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam, Did* did) {
  if (message == wm::kNcDestroy) {
    LeaveChain(window);
    *did = Did::kLeftChain;
  }
  return PassOn(previous, window, message, wParam, lParam);
}

// The subclassed window after a failed request closed its clip: no video
// work, but the window keeps working, and its end ends the subclass.
LRESULT ServeOrphanedWindow(Subclass& subclass, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam, Did* did) {
  const WNDPROC previous = subclass.previous;
  if (message == wm::kDestroy || message == wm::kNcDestroy) {
    SetReturnCode(RemoveWindowProc(subclass));
    LeaveChainAtTheEnd(window, message);
    *did = Did::kEndedSubclass;
  }
  return PassOn(previous, window, message, wParam, lParam);
}

LRESULT Serve(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Did* did) {
  VideoClip& video = player.video;
  if (!IsSubclassedWindow(video, window)) {
    if (const WNDPROC chained = ChainedProcedure(window)) {
      return ServeChainedWindow(chained, window, message, wParam, lParam, did);
    }
    *did = Did::kNotServed;
    return KeepResult(platform::DefaultWindowProc(window, message, wParam, lParam));
  }
  if (video.clip.deviceId == 0) {
    return ServeOrphanedWindow(video.subclass, window, message, wParam, lParam, did);
  }
  return ServeVideoWindow(video, window, message, wParam, lParam, did);
}

}  // namespace
}  // namespace qvp

using namespace qvp;

extern "C" LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  EnsureInitialised();
  Did did = Did::kPassedOn;
  if (!platform::trace::On() || !IsActedOn(message)) {
    return Serve(window, message, wParam, lParam, &did);
  }
  const platform::trace::Moment begun =
      platform::trace::MessageBegins(window, message, wParam, lParam);
  const LRESULT result = Serve(window, message, wParam, lParam, &did);
  platform::trace::MessageEnds(begun, message, kDidTexts[static_cast<std::size_t>(did)], result);
  return result;
}
