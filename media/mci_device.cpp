#include "mci_device.h"

#include <cstring>

#include "callout/player_state.h"
#include "mci_codes.h"

namespace qvp {

void PrepareOpen(const ShortText& deviceType, char* clipName, const ShortText& alias) {
  player.openParms = MCI_DGV_OPEN_PARMS{};
  std::memcpy(player.openDeviceType, deviceType, kShortTextSize);
  player.openParms.lpstrDeviceType = player.openDeviceType;
  std::memcpy(clipName, player.workName, kNameSize);
  player.openParms.lpstrElementName = clipName;
  std::memcpy(player.openAlias, alias, kShortTextSize);
  player.openParms.lpstrAlias = player.openAlias;
}

MCIERROR CloseDevice(MCIDEVICEID device) {
  player.closeParms.dwCallback = 0;
  return platform::SendMciCommand(device, kMciClose, kMciWait, &player.closeParms);
}

void CloseAfterFailure(MCIDEVICEID* device) {
  SetReturnCode(CloseDevice(*device));
  *device = 0;
}

MCIERROR PlayFromStart(MCIDEVICEID device, bool wait) {
  player.playParms = MCI_PLAY_PARMS{};
  const DWORD flags = wait ? kMciFrom | kMciWait : kMciFrom;
  return platform::SendMciCommand(device, kMciPlay, flags, &player.playParms);
}

}  // namespace qvp
