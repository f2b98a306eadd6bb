#include "player_state.h"

#include <cstring>

namespace qvp {

// Zero until the first entry: loading the module runs no code of ours.
PlayerState player;

void EnsureInitialised() {
  if (player.initialised) return;
  player.setUpFlag = '0';
  std::memset(player.mciReturnText, ' ', kKeptTextSize);
  std::memset(player.mciErrorText, ' ', kKeptTextSize);
  player.returnTextWritten = false;
  player.errorTextWritten = false;
  player.videoDeviceId = 0;
  player.waveDeviceId = 0;
  player.subclassedWindow = nullptr;
  qvp_put_be16(player.osInfo, kOsInfoBytes);
  for (StringOperation& slot : player.stringService) slot = nullptr;
  player.stringRequest[kMode] = 0;
  SetReturnCode(0);
  player.initialised = true;
}

}  // namespace qvp
