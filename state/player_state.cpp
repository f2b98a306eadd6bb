#include "player_state.h"

#include <cstring>

#include "host/wide_text.h"
#include "platform/mci_codes.h"

namespace qvp {
namespace {

void InitialiseClip(Clip& clip, const char* deviceType, const char* alias) {
  clip.deviceType = deviceType;
  clip.alias = alias;
  clip.deviceId = 0;
}

}  // namespace

// Zero until the first entry: loading the module runs no code of ours.
PlayerState player;

void Initialise() {
  player.setUpFlag = '0';
  player.wideText = host::WideTextUsable();
  std::memset(player.texts.returnText, ' ', kKeptTextSize);
  std::memset(player.texts.errorText, ' ', kKeptTextSize);
  player.texts.returnWritten = false;
  player.texts.errorWritten = false;
  InitialiseClip(player.video.clip, mci::kAviVideo, QVP_VIDEO_ALIAS);
  InitialiseClip(player.wave, mci::kWaveAudio, QVP_WAVE_ALIAS);
  player.video.subclass = Subclass{};
  qvp_put_be16(player.osInfo, platform::kOsInfoSize);
  for (StringOperation& slot : player.strings.table) slot = nullptr;
  player.strings.request[kMode] = 0;
  SetReturnCode(0);
  player.initialised = true;
}

}  // namespace qvp
