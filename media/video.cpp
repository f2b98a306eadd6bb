#include "video.h"

#include <cstring>

#include "callout/player_state.h"
#include "clip_name.h"
#include "command_string.h"
#include "mci_codes.h"
#include "mci_device.h"
#include "window/subclass.h"
#include "window/window_name.h"

namespace qvp {
namespace {

// The window as the video device's records carry it: its low 16 bits.
HWND SixteenBitWindow(HWND window) {
  return WindowFromNumber(NumberOf(window) & 0xFFFFu);
}

// Hands `window` to the device and fits the video to its client area.
// Returns false when a step failed and the request has ended.
bool PutVideoInWindow(CalloutBlock block, HWND window) {
  player.windowParms.dwCallback = 0;
  player.windowParms.nCmdShow = 0;
  player.windowParms.hWnd = SixteenBitWindow(window);
  player.lastMciError =
      SendToClip(player.videoDeviceId, kVideoAlias, kMciWindow, kWindowFlags, &player.windowParms);
  if (player.lastMciError != 0) {
    CloseClipAfterFailure(&player.videoDeviceId, kVideoAlias);
    FailRequest(block, kStatusRejected);
    return false;
  }

  player.putParms = MCI_DGV_PUT_PARMS{};
  const BOOL measured = platform::ReadClientRect(player.windowParms.hWnd, &player.putParms.rc);
  SetReturnCode(static_cast<std::uint32_t>(measured));
  if (measured == 0) {  // no MCI failure, so no error text
    CloseClipAfterFailure(&player.videoDeviceId, kVideoAlias);
    block.setStatus(kStatusRejected);
    return false;
  }

  player.lastMciError =
      SendToClip(player.videoDeviceId, kVideoAlias, kMciPut, kPutFlags, &player.putParms);
  if (player.lastMciError != 0) {
    CloseClipAfterFailure(&player.videoDeviceId, kVideoAlias);
    FailRequest(block, kStatusRejected);
    return false;
  }
  return true;
}

// The window the open clip shows in, as MCI answers it; null when MCI does
// not answer. Its result is kept nowhere: a lookup, like the alias's.
HWND AskDisplayWindow() {
  const MCIERROR error = AskClipStatus(player.videoDeviceId, kVideoAlias, kMciDgvStatusHwnd);
  return error == 0 ? reinterpret_cast<HWND>(player.statusParms.dwReturn) : nullptr;
}

}  // namespace

void PlayVideo(CalloutBlock block) {
  BlankKeptTexts();
  ExtractClipName(block.text());
  if (player.workNameLength == 0 && player.videoDeviceId == 0) {
    block.setStatus(kStatusRejected);
    return;
  }

  // The request's window, kept here: a request made from a window procedure
  // while this one waits in MCI settles targetWindow anew.
  HWND window = player.targetWindow;

  // A window MCI made for the clip belongs to the video driver, which MCI
  // unloads with the clip: subclassed, it would take the host down when the
  // clip closes. A request that names the open clip's own window (its pop-up)
  // is taken as one with window 0, before another clip closes this one and
  // the next window made may get its handle.
  if (player.videoDeviceId != 0 && NamesWindow(window, player.videoOwnWindow)) {
    window = nullptr;
  }

  // Another clip (an empty name included) closes the open one, and a window
  // other than this request's gives up the subclass.
  HWND keptWindow = window;
  if (player.videoDeviceId != 0 &&
      std::memcmp(player.workName, player.videoClipName, kNameSize) != 0) {
    player.lastMciError = CloseClip(&player.videoDeviceId, kVideoAlias);
    keptWindow = nullptr;
  }
  if (keptWindow != player.subclassedWindow && player.subclassedWindow != nullptr) {
    RemoveWindowProc();
  }

  DWORD openFlags = kVideoOpenFlags;
  PrepareOpen(kAviVideoType, player.videoClipName, kVideoAlias);
  if (window == nullptr) {
    player.openParms.dwStyle = kPopUpStyle;
    openFlags |= kMciDgvOpenWs;
  }
  if (player.videoDeviceId == 0) {
    player.lastMciError = OpenPreparedClip(openFlags, &player.videoDeviceId, kVideoAlias);
    if (player.lastMciError != 0) return FailRequest(block, kStatusVideoFailed);
    // The window the open made, asked before the video goes anywhere else
    // (MCI then answers that window, while its own lives on, hidden): the
    // pop-up, whose handle a host can learn and name, or the window that may
    // have taken the bits of a window named by its low 16 bits. A full
    // handle never names a window made after it, so it costs no question.
    player.videoOwnWindow =
        window == nullptr || IsLow16BitName(window) ? AskDisplayWindow() : nullptr;
    // Those bits were of a window that had gone before the request: as for
    // a window that does not exist.
    if (NamesWindow(window, player.videoOwnWindow)) {
      CloseClipAfterFailure(&player.videoDeviceId, kVideoAlias);
      block.setStatus(kStatusRejected);
      return;
    }
  } else {
    StopIfPaused(player.videoDeviceId, kVideoAlias);  // a replay
  }

  if (window != nullptr && !PutVideoInWindow(block, window)) return;

  player.lastMciError =
      PlayClipFromStart(player.videoDeviceId, kVideoAlias, block.hasCode(QVP_PLAY_VIDEO_WAIT));
  if (player.lastMciError != 0) {
    CloseClipAfterFailure(&player.videoDeviceId, kVideoAlias);
    return FailRequest(block, kStatusVideoFailed);
  }

  if (window != nullptr && window != player.subclassedWindow) {
    // One window at a time: a request made from a window procedure during
    // this one may have subclassed another window meanwhile.
    if (player.subclassedWindow != nullptr) RemoveWindowProc();
    InstallWindowProc(window);
  }
}

}  // namespace qvp
