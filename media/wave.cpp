#include "wave.h"

#include <cstring>

#include "clip.h"
#include "kept_texts.h"
#include "mci_codes.h"

namespace qvp {

void PlayWave(const Request& request) {
  Clip& wave = player.wave;
  ClipName name;
  std::uint16_t length = 0;
  if (!StartClipRequest(request, wave, name, &length)) return;

  // Another name closes the open clip; an empty name replays it. A failed
  // close goes unnoticed: the open below reports whatever MCI answers.
  if (wave.deviceId != 0 && length != 0 && std::memcmp(name, wave.name, kNameSize) != 0) {
    SilenceWave(wave);
    CloseClip(wave);
  }

  // Taken even when no open follows, so an empty name replaces the name.
  std::memcpy(wave.name, name, kNameSize);
  if (wave.deviceId == 0) {
    const MCIERROR error = OpenClip(wave, kWaveOpenFlags, 0);
    if (error != 0) return FailRequest(request.block, kStatusWaveFailed, error);
  } else {
    SilenceWave(wave);  // a replay
  }
  PlayFromStart(request, wave, kStatusWaveFailed);
}

}  // namespace qvp
