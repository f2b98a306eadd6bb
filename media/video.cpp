#include "video.h"

#include <cstring>

#include "clip.h"
#include "kept_texts.h"
#include "mci_flags.h"
#include "platform/window_number.h"
#include "video_window.h"

namespace qvp {
namespace {

// Whether the video has left this request's window (`sixteenBits`) while MCI
// worked on the request: a request made from a window procedure meanwhile
// put it in another window (or opened another clip there) and is the later
// one; the video stays where it put it, served there, and this request sends
// it nothing more. Only such a request changes the record's window; the
// device then tells which of the two windows it kept (Wine's video driver,
// given a window inside its work on another, keeps the outer one), and the
// record follows it.
bool MovedMeanwhile(VideoClip& video, HWND sixteenBits) {
  if (video.displayWindow == sixteenBits || video.clip.deviceId == 0) return false;
  if (SixteenBitWindow(AskDisplayWindow(video.clip)) != sixteenBits) return true;
  video.displayWindow = sixteenBits;
  return false;
}

// Hands `window`, the window the request's `name` denotes, to the device
// and fits the video to its client area. kStatusOk when the request goes on,
// else the status it ends with.
Status PutVideoInWindow(VideoClip& video, HWND name, HWND window) {
  // A window that has gone cannot be used: status 5, as the steps on the
  // window end for a window that does not exist, and nothing is handed to the
  // window that may have its 16 bits now. Nor can a window of another
  // thread: its messages, and so the refit and the close with the window,
  // come on that thread, which MCI does not let use the clip.
  const DWORD owner = window == nullptr ? 0 : platform::WindowThread(window);
  if (owner == 0 || owner != platform::CurrentThread()) {
    SetReturnCode(CloseClip(video.clip));
    return kStatusRejected;
  }

  // The device's record carries the window as its low 16 bits. Recorded
  // before the send, for a message the send dispatches to be measured by it.
  const HWND sixteenBits = SixteenBitWindow(window);
  const HWND shownBefore = video.displayWindow;
  video.displayWindow = sixteenBits;
  MCI_DGV_WINDOW_PARMS parms{};
  parms.hWnd = sixteenBits;
  if (const MCIERROR error = SendToClip(video.clip, mci::kWindow, kWindowFlags, &parms)) {
    video.displayWindow = shownBefore;  // where a device MCI would not close still shows it
    return EndAfterRefusal(video.clip, error, kStatusRejected);
  }
  if (MovedMeanwhile(video, sixteenBits)) return kStatusRejected;

  // A name of 16 bits is measured by those bits, a full handle by itself:
  // both are the window resolved as the request started.
  RECT area{};
  const BOOL measured =
      platform::ReadClientRect(IsLow16BitName(name) ? sixteenBits : window, &area);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) {  // no MCI failure, so no error text
    SetReturnCode(CloseClip(video.clip));
    return kStatusRejected;
  }
  if (const MCIERROR error = FitVideoToArea(video.clip, area)) {
    return EndAfterRefusal(video.clip, error, kStatusRejected);
  }
  if (MovedMeanwhile(video, sixteenBits)) return kStatusRejected;
  return kStatusOk;
}

}  // namespace

Status PlayVideo(const Request& request) {
  VideoClip& video = player.video;
  ClipName name;
  std::uint16_t length = 0;
  const Status started =
      StartClipRequest(request, video.clip, player.strings, kStatusVideoFailed, name, &length);
  if (started != kStatusOk) return started;

  // A device of the host's own under the alias, which MCI gave the closed
  // clip's id, is not the clip: the module lets go of it untouched, and the
  // open below meets the alias the host holds.
  if (video.clip.deviceId != 0 && HolderOfAlias(video) == AliasHolder::kAnother) {
    video.clip.deviceId = 0;
  }

  // The window the request names, resolved once, here: from here on it is
  // compared by what this answered, whichever of its names the host used.
  HWND window = WindowNamedBy(request.window);
  // A window MCI made for the clip belongs to the video driver, which MCI
  // unloads with the clip: subclassed, it would take the host down when the
  // clip closes. A request that names the open clip's own window (its pop-up)
  // is taken as one with window 0, before another clip closes this one and
  // the next window made may get its handle; so is its full handle once the
  // user has closed it, the device living on.
  const bool popUp = request.window == nullptr ||
                     (video.clip.deviceId != 0 && video.ownWindow != nullptr &&
                      (window == video.ownWindow || request.window == video.ownWindow));
  if (popUp) window = nullptr;

  // Another clip (an empty name included) closes the open one, and a window
  // other than this request's gives up the subclass (so does a window that
  // has gone). A replay with window 0 plays where the clip shows: the window
  // it shows in keeps being served, so that the clip still closes with it.
  //
  // A request made from a window procedure while MCI closes the clip may
  // open a clip of its own: that one is closed in turn, unless it is the
  // clip this request names.
  HWND keptWindow = popUp && video.clip.deviceId != 0 ? video.subclass.window : window;
  while (video.clip.deviceId != 0 &&
         (video.clip.mustClose || std::memcmp(name, video.clip.name, kNameSize) != 0)) {
    const MCIERROR error = CloseClip(video.clip);
    if (CloseRefused(video.clip)) {
      SetReturnCode(ReportMciError(error));
      return kStatusVideoFailed;
    }
    keptWindow = nullptr;
  }
  if (keptWindow != video.subclass.window && video.subclass.window != nullptr) {
    SetReturnCode(RemoveWindowProc(video.subclass));
  }

  std::memcpy(video.clip.name, name, kNameSize);
  if (video.clip.deviceId == 0) {
    const MCIERROR error = popUp
                               ? OpenClip(video.clip, kVideoOpenFlags | mci::kDgvOpenWs, kPopUpStyle)
                               : OpenClip(video.clip, kVideoOpenFlags, 0);
    if (error != 0) {
      SetReturnCode(ReportMciError(error));
      return kStatusVideoFailed;
    }
    // The window the open made, asked before the video goes anywhere else
    // (MCI then answers that window, while its own lives on, hidden): the
    // pop-up, whose handle a host can learn and name, or the hidden window of
    // a clip opened for the host's window. It lives as long as the device,
    // which the module tells from another device under the alias by it.
    const HWND made = AskDisplayWindow(video.clip);
    video.ownWindow = WindowNamedBy(made);
    video.displayWindow = made;
  } else {
    StopIfPaused(video.clip);  // a replay
  }

  if (!popUp) {
    const Status shown = PutVideoInWindow(video, request.window, window);
    if (shown != kStatusOk) return shown;
  }
  const Status played = PlayFromStart(request, video.clip, kStatusVideoFailed);
  if (played != kStatusOk) return played;

  // The play had started: a request made from a window procedure meanwhile
  // that put the video elsewhere leaves this one its status 0.
  if (!popUp && window != video.subclass.window &&
      !MovedMeanwhile(video, SixteenBitWindow(window))) {
    // One window at a time: a request made from a window procedure during
    // this one may have subclassed another window meanwhile.
    if (video.subclass.window != nullptr) SetReturnCode(RemoveWindowProc(video.subclass));
    InstallWindowProc(video.subclass, window);
    // The window went during the request (a message its calls dispatched
    // destroyed it), before QVP_wndProc could see its end: the clip goes
    // with it all the same, as at the window's end. Its result is kept
    // nowhere.
    if (video.subclass.window == nullptr && video.clip.deviceId != 0 &&
        platform::WindowThread(window) == 0) {
      CloseClip(video.clip);
    }
  }
  return kStatusOk;
}

}  // namespace qvp
