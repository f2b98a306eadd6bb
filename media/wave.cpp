#include "wave.h"

#include <cstring>

#include "clip.h"
#include "kept_texts.h"
#include "mci_flags.h"

namespace qvp {
namespace {

// A wave request made from a message that Windows delivers inside a play
// that waits (one another thread sent): a close or a new play of the device
// there never returns.
constexpr char kStillPlaying[] =
    "The wave clip is still playing for a request that waits for its end.";

}  // namespace

Status PlayWave(const Request& request) {
  Clip& wave = player.wave;
  ClipName name;
  std::uint16_t length = 0;
  const Status started =
      StartClipRequest(request, wave, player.strings, kStatusWaveFailed, name, &length);
  if (started != kStatusOk) return started;
  if (wave.waitingPlay) {
    KeepErrorText(kStillPlaying);
    return kStatusWaveFailed;
  }

  // Another name closes the open clip; an empty name replays it. A close
  // MCI refuses ends the request while the device keeps the alias. A request
  // made from a window procedure while MCI closes the clip may open a clip of
  // its own: that one is closed in turn, so that the clip named plays.
  while (wave.deviceId != 0 &&
         (wave.mustClose || (length != 0 && std::memcmp(name, wave.name, kNameSize) != 0))) {
    SilenceWave(wave);
    const MCIERROR error = CloseClip(wave);
    if (CloseRefused(wave)) {
      SetReturnCode(ReportMciError(error));
      return kStatusWaveFailed;
    }
  }

  // Taken even when no open follows, so an empty name replaces the name.
  std::memcpy(wave.name, name, kNameSize);
  if (wave.deviceId == 0) {
    const MCIERROR error = OpenClip(wave, kWaveOpenFlags, 0);
    if (error != 0) {
      SetReturnCode(ReportMciError(error));
      return kStatusWaveFailed;
    }
  } else {
    SilenceWave(wave);  // a replay
  }
  return PlayFromStart(request, wave, kStatusWaveFailed);
}

}  // namespace qvp
