/*
 * Opens, queries, plays and closes MCI devices, each named by an id together with its alias.
 * PrepareOpen must run before OpenPreparedClip, which sends the record it filled. Later commands
 * go through SendToClip, which checks the pair first. The parameter records are shared in player,
 * so a nested request may overwrite them.
 */
#include "mci_device.h"

#include <cstring>

#include "callout/player_state.h"
#include "mci_codes.h"

namespace qvp {

void PrepareOpen(const ShortText& deviceType, char* clipName, const ShortText& alias) {
  // The record holds only pointers to the strings, so they are copied into player's buffers and
  // clipName, which must stay valid until the open is sent; workName must already hold the name.
  player.openParms = MCI_DGV_OPEN_PARMS{};
  std::memcpy(player.openDeviceType, deviceType, kShortTextSize);
  player.openParms.lpstrDeviceType = player.openDeviceType;
  std::memcpy(clipName, player.workName, kNameSize);
  player.openParms.lpstrElementName = clipName;
  std::memcpy(player.openAlias, alias, kShortTextSize);
  player.openParms.lpstrAlias = player.openAlias;
}

MCIERROR OpenPreparedClip(DWORD flags, MCIDEVICEID* device, const ShortText& alias) {
  const MCIERROR result = platform::SendMciCommand(0, kMciOpen, flags, &player.openParms);
  if (result == 0) *device = platform::GetMciDeviceId(alias);
  return result;
}

MCIERROR SendToClip(MCIDEVICEID device, const ShortText& alias, UINT command, DWORD_PTR flags,
                    void* parms) {
  if (device == 0 || platform::GetMciDeviceId(alias) != device) return kMciErrInvalidDeviceId;
  return platform::SendMciCommand(device, command, flags, parms);
}

MCIERROR CloseClip(MCIDEVICEID* device, const ShortText& alias) {
  // The id is saved because the close still needs it after the zeroing; if it was 0 already,
  // SendToClip answers 257 and sends nothing.
  const MCIDEVICEID closing = *device;
  *device = 0;
  player.closeParms.dwCallback = 0;
  return SendToClip(closing, alias, kMciClose, kMciWait, &player.closeParms);
}

void CloseClipAfterFailure(MCIDEVICEID* device, const ShortText& alias) {
  SetReturnCode(CloseClip(device, alias));
}

MCIERROR AskClipStatus(MCIDEVICEID device, const ShortText& alias, DWORD item) {
  player.statusParms = MCI_DGV_STATUS_PARMS{};
  player.statusParms.dwItem = item;
  return SendToClip(device, alias, kMciStatus, kStatusFlags, &player.statusParms);
}

namespace {

// The clip's mode, 0 when MCI does not answer it.
DWORD ClipMode(MCIDEVICEID device, const ShortText& alias) {
  const MCIERROR result = AskClipStatus(device, alias, kMciStatusMode);
  SetReturnCode(result);
  // dwReturn is read at once, before another status query clears the shared record; 0 matches
  // neither mode tested below.
  return result == 0 ? static_cast<DWORD>(player.statusParms.dwReturn) : 0;
}

void SendStep(MCIDEVICEID device, const ShortText& alias, UINT command) {
  player.stopParms.dwCallback = 0;
  SetReturnCode(SendToClip(device, alias, command, kMciWait, &player.stopParms));
}

}  // namespace

void StopIfPaused(MCIDEVICEID device, const ShortText& alias) {
  if (ClipMode(device, alias) == kMciModePause) SendStep(device, alias, kMciStop);
}

void SilenceWave(MCIDEVICEID device, const ShortText& alias) {
  // The mode is asked once: a playing clip gets pause then stop, a paused one only stop, and with
  // mode 0 nothing is sent.
  const DWORD mode = ClipMode(device, alias);
  if (mode == kMciModePlay) SendStep(device, alias, kMciPause);
  if (mode == kMciModePlay || mode == kMciModePause) SendStep(device, alias, kMciStop);
}

MCIERROR PlayClipFromStart(MCIDEVICEID device, const ShortText& alias, bool wait) {
  player.playParms = MCI_PLAY_PARMS{};
  const DWORD flags = wait ? kMciFrom | kMciWait : kMciFrom;
  return SendToClip(device, alias, kMciPlay, flags, &player.playParms);
}

}  // namespace qvp
