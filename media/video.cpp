#include "video.h"

#include <cstring>

#include "clip.h"
#include "kept_texts.h"
#include "mci_flags.h"
#include "platform/window_number.h"
#include "video_window.h"

namespace qvp {
namespace {

// Hands `window` to the device and fits the video to its client area.
// kStatusOk when the request goes on, else the status it ends with.
Status PutVideoInWindow(VideoClip& video, HWND window) {
  // A window of another thread cannot be served: its messages, and so the
  // refit and the close with the window, come on that thread, which MCI
  // does not let use the clip. As a window that cannot be used: status 5.
  const DWORD owner = platform::WindowThread(window);
  if (owner != 0 && owner != platform::CurrentThread()) {
    SetReturnCode(CloseClip(video.clip));
    return kStatusRejected;
  }

  const HWND sixteenBits = SixteenBitWindow(window);
  video.displayWindow = sixteenBits;
  MCI_DGV_WINDOW_PARMS parms{};
  parms.hWnd = sixteenBits;
  if (const MCIERROR error = SendToClip(video.clip, mci::kWindow, kWindowFlags, &parms)) {
    return EndAfterRefusal(video.clip, error, kStatusRejected);
  }

  // A full handle is measured as it is: Windows gives a later window the
  // same low 16 bits, so a window that has gone must not be taken for the
  // one that now has them.
  RECT area{};
  const BOOL measured =
      platform::ReadClientRect(IsLow16BitName(window) ? sixteenBits : window, &area);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) {  // no MCI failure, so no error text
    SetReturnCode(CloseClip(video.clip));
    return kStatusRejected;
  }
  if (const MCIERROR error = FitVideoToArea(video.clip, area)) {
    return EndAfterRefusal(video.clip, error, kStatusRejected);
  }
  return kStatusOk;
}

// The window the open clip shows in, as MCI answers it; null when MCI does
// not answer. A lookup, like the alias's.
HWND AskDisplayWindow(const Clip& clip) {
  return reinterpret_cast<HWND>(AskClipStatus(clip, mci::kDgvStatusHwnd));
}

}  // namespace

Status PlayVideo(const Request& request) {
  VideoClip& video = player.video;
  ClipName name;
  std::uint16_t length = 0;
  const Status started =
      StartClipRequest(request, video.clip, player.strings, kStatusVideoFailed, name, &length);
  if (started != kStatusOk) return started;

  // A window MCI made for the clip belongs to the video driver, which MCI
  // unloads with the clip: subclassed, it would take the host down when the
  // clip closes. A request that names the open clip's own window (its pop-up)
  // is taken as one with window 0, before another clip closes this one and
  // the next window made may get its handle.
  HWND window = request.window;
  if (video.clip.deviceId != 0 && NamesWindow(window, video.ownWindow)) window = nullptr;

  // Another clip (an empty name included) closes the open one, and a window
  // other than this request's gives up the subclass. A replay with window 0
  // plays where the clip shows: the window it shows in keeps being served,
  // so that the clip still closes with it.
  //
  // A request made from a window procedure while MCI closes the clip may
  // open a clip of its own: that one is closed in turn, unless it is the
  // clip this request names.
  HWND keptWindow =
      window == nullptr && video.clip.deviceId != 0 ? video.subclass.window : window;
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
    const MCIERROR error = window == nullptr
                               ? OpenClip(video.clip, kVideoOpenFlags | mci::kDgvOpenWs, kPopUpStyle)
                               : OpenClip(video.clip, kVideoOpenFlags, 0);
    if (error != 0) {
      SetReturnCode(ReportMciError(error));
      return kStatusVideoFailed;
    }
    // The window the open made, asked before the video goes anywhere else
    // (MCI then answers that window, while its own lives on, hidden): the
    // pop-up, whose handle a host can learn and name, or the window that may
    // have taken the bits of a window named by its low 16 bits. A full
    // handle never names a window made after it, so it costs no question.
    video.ownWindow =
        window == nullptr || IsLow16BitName(window) ? AskDisplayWindow(video.clip) : nullptr;
  } else {
    StopIfPaused(video.clip);  // a replay
  }
  // Those bits were of a window that has gone: as for a window that does
  // not exist. They were taken by this open, or, for a replay, by the open
  // of a request made from a window procedure while the module closed the
  // clip before.
  if (NamesWindow(window, video.ownWindow)) {
    SetReturnCode(CloseClip(video.clip));
    return kStatusRejected;
  }

  if (window != nullptr) {
    const Status shown = PutVideoInWindow(video, window);
    if (shown != kStatusOk) return shown;
  }
  const Status played = PlayFromStart(request, video.clip, kStatusVideoFailed);
  if (played != kStatusOk) return played;

  if (window != nullptr && window != video.subclass.window) {
    // One window at a time: a request made from a window procedure during
    // this one may have subclassed another window meanwhile.
    if (video.subclass.window != nullptr) SetReturnCode(RemoveWindowProc(video.subclass));
    InstallWindowProc(video.subclass, window);
  }
  return kStatusOk;
}

}  // namespace qvp
