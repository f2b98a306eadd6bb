#include "wave.h"

#include <cstring>

#include "callout/player_state.h"
#include "clip_name.h"
#include "command_string.h"
#include "mci_codes.h"
#include "mci_device.h"

namespace qvp {

void PlayWave(CalloutBlock block) {
  BlankKeptTexts();
  ExtractClipName(block.text());
  if (player.workNameLength == 0 && player.waveDeviceId == 0) {
    block.setStatus(kStatusRejected);
    return;
  }

  // Another name closes the open clip; an empty name replays it. A failed
  // close goes unnoticed: the open below reports whatever MCI answers.
  if (player.waveDeviceId != 0 && player.workNameLength != 0 &&
      std::memcmp(player.workName, player.waveClipName, kNameSize) != 0) {
    SilenceWave(player.waveDeviceId, kWaveAlias);
    player.lastMciError = CloseClip(&player.waveDeviceId, kWaveAlias);
  }

  // Prepared even when no open follows, so an empty name replaces waveClipName.
  PrepareOpen(kWaveAudioType, player.waveClipName, kWaveAlias);
  if (player.waveDeviceId == 0) {
    player.lastMciError = OpenPreparedClip(kWaveOpenFlags, &player.waveDeviceId, kWaveAlias);
    if (player.lastMciError != 0) return FailRequest(block, kStatusWaveFailed);
  } else {
    SilenceWave(player.waveDeviceId, kWaveAlias);  // a replay
  }

  player.lastMciError =
      PlayClipFromStart(player.waveDeviceId, kWaveAlias, block.hasCode(QVP_PLAY_WAVE_WAIT));
  if (player.lastMciError != 0) {
    CloseClipAfterFailure(&player.waveDeviceId, kWaveAlias);
    FailRequest(block, kStatusWaveFailed);
  }
}

}  // namespace qvp
