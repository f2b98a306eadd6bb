#include "clip.h"

#include <cstring>

#include "kept_texts.h"
#include "mci_flags.h"

namespace qvp {
namespace {

// A 16-character field as MCI gets the device type and the alias: the text,
// one NUL, spaces to the end.
struct ShortField {
  char text[16];
  explicit ShortField(const char* from) {
    std::memset(text, ' ', sizeof text);
    const std::size_t length = std::strlen(from);
    std::memcpy(text, from, length);
    text[length] = '\0';
  }
};

MCIERROR SendToDevice(MCIDEVICEID device, const char* alias, UINT command, DWORD_PTR flags,
                      void* parms) {
  if (device == 0 || platform::GetMciDeviceId(alias) != device) return mci::kErrInvalidDeviceId;
  return platform::SendMciCommand(device, command, flags, parms);
}

// The clip's mode, 0 when MCI does not answer it.
DWORD ClipMode(const Clip& clip) { return static_cast<DWORD>(AskClipStatus(clip, mci::kStatusMode)); }

// A step before a replay: its result is kept nowhere, as nothing reports it.
void SendStep(const Clip& clip, UINT command) {
  MCI_GENERIC_PARMS parms{};
  SendToClip(clip, command, mci::kWait, &parms);
}

constexpr char kOpenOnAnotherThread[] =
    "The clip is open on another thread of the host, the only one MCI lets use it: "
    "make every request on one thread.";

}  // namespace

Status StartClipRequest(const Request& request, const Clip& clip, StringService& strings,
                        Status failure, ClipName& name, std::uint16_t* length) {
  BlankKeptTexts();
  *length = ExtractClipName(strings, request.block.text(), name);
  if (*length == 0 && clip.deviceId == 0) return kStatusRejected;
  // MCI answers a device only on the thread that opened it: from here the
  // request could neither replay nor close the clip, and must not forget a
  // device that still holds the alias.
  if (clip.deviceId != 0 && clip.thread != platform::CurrentThread() && ClipIsOpen(clip)) {
    KeepErrorText(kOpenOnAnotherThread);
    return failure;
  }
  return kStatusOk;
}

MCIERROR OpenClip(Clip& clip, DWORD flags, DWORD style) {
  ShortField type(clip.deviceType);
  ShortField alias(clip.alias);
  MCI_DGV_OPEN_PARMS open{};
  open.lpstrDeviceType = type.text;
  open.lpstrElementName = clip.name;
  open.lpstrAlias = alias.text;
  open.dwStyle = style;
  const MCIERROR result = platform::SendMciCommand(0, mci::kOpen, flags, &open);
  // A request made from a window procedure while MCI opened has opened the
  // clip of its own under the alias, which it keeps: the device this open
  // made has gone (closed by a command string), or that open would have
  // found the alias taken. The answer is MCI's for a closed device.
  if (result == 0 && clip.deviceId != 0) return mci::kErrInvalidDeviceId;
  // The id by the alias: a request made from a window procedure while MCI
  // opens may have opened and closed devices of its own meanwhile.
  if (result == 0) {
    clip.deviceId = platform::GetMciDeviceId(clip.alias);
    clip.thread = platform::CurrentThread();
    clip.mustClose = false;
    // The module stays loaded from its first open on: a host's FreeLibrary
    // would leave the device open under the alias, and the module loaded
    // again, knowing nothing of it, could never open a clip under it.
    if (!player.moduleKept) player.moduleKept = platform::KeepModuleLoaded();
  }
  return result;
}

MCIERROR SendToClip(const Clip& clip, UINT command, DWORD_PTR flags, void* parms) {
  return SendToDevice(clip.deviceId, clip.alias, command, flags, parms);
}

MCIERROR CloseClip(Clip& clip) {
  const MCIDEVICEID closing = clip.deviceId;
  clip.deviceId = 0;
  MCI_GENERIC_PARMS parms{};
  const MCIERROR result = SendToDevice(closing, clip.alias, mci::kClose, mci::kWait, &parms);
  // A device MCI would not close keeps the alias: forgotten, it would make
  // every later open under the alias fail for the rest of the process.
  if (result != 0 && closing != 0 && clip.deviceId == 0 &&
      platform::GetMciDeviceId(clip.alias) == closing) {
    clip.deviceId = closing;
    clip.mustClose = true;
  }
  return result;
}

bool CloseRefused(const Clip& clip) { return clip.deviceId != 0 && clip.mustClose; }

bool ClipIsOpen(const Clip& clip) {
  return clip.deviceId != 0 && platform::GetMciDeviceId(clip.alias) == clip.deviceId;
}

Status EndAfterRefusal(Clip& clip, MCIERROR error, Status failure) {
  SetReturnCode(CloseClip(clip));
  SetReturnCode(ReportMciError(error));
  return failure;
}

DWORD_PTR AskClipStatus(const Clip& clip, DWORD item) {
  MCI_DGV_STATUS_PARMS status{};
  status.dwItem = item;
  return SendToClip(clip, mci::kStatus, kStatusFlags, &status) == 0 ? status.dwReturn : 0;
}

void StopIfPaused(const Clip& clip) {
  if (ClipMode(clip) == mci::kModePause) SendStep(clip, mci::kStop);
}

void SilenceWave(const Clip& clip) {
  const DWORD mode = ClipMode(clip);
  if (mode == mci::kModePlay) SendStep(clip, mci::kPause);
  if (mode == mci::kModePlay || mode == mci::kModePause) SendStep(clip, mci::kStop);
}

Status PlayFromStart(const Request& request, Clip& clip, Status failure) {
  MCI_PLAY_PARMS play{};
  const DWORD flags = request.wait ? mci::kFrom | mci::kWait : mci::kFrom;
  clip.waitingPlay = request.wait;
  const MCIERROR error = SendToClip(clip, mci::kPlay, flags, &play);
  const Status status = error == 0 ? kStatusOk : EndAfterRefusal(clip, error, failure);
  clip.waitingPlay = false;
  return status;
}

}  // namespace qvp
