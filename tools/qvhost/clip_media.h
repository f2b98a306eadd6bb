// What the check of a clip shows on the report page besides its line: the
// first and the last frame the probe window showed, or the shape of a wave.
// The child captures them and hands them to the parent as lines of its
// output, beside its facts ("media.KEY=VALUE"). Portable, tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "wave_envelope.h"

namespace qvhost {

// A thumbnail of what the probe window showed.
struct Capture {
  int width = 0;  // the thumbnail's
  int height = 0;
  long frame = 0;         // the clip's frame the player stood at, from 0
  std::string pngBase64;  // a PNG file, in base64
};

struct ClipMedia {
  std::optional<Capture> first;  // after the first frame drew
  std::optional<Capture> last;   // after the last frames played
  std::optional<Envelope> envelope;
  std::string noEnvelope;  // why a wave has no shape drawn
};

// The thumbnail box: the probe window's size.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;
// The columns of a wave's shape: its width on the page, in pixels.
constexpr std::size_t kEnvelopeColumns = 320;

// The window's pixels (a bottom-up 32-bit DIB of `width` x `height`) as a
// thumbnail with the proportions of a `clipWidth` x `clipHeight` clip.
Capture MakeCapture(const std::uint8_t* bgra, int width, int height, long clipWidth,
                    long clipHeight, long frame);

// The lines that hand them over.
std::string CaptureLine(const char* which, const Capture& capture);  // "first", "last"
std::string EnvelopeLine(const Envelope& envelope);
std::string NoEnvelopeLine(const std::string& why);

bool IsMediaLine(const std::string& line);

// Takes one such line into `media`; false when it is not one.
bool DecodeMediaLine(const std::string& line, ClipMedia* media);

}  // namespace qvhost
