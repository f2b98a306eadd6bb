// What a file is by its first bytes, whatever its name says: a screen's
// folder holds MP4s named .avi and empty or text files where a clip should
// be, which MCI calls only "corrupt". Portable, tested natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qvhost {

enum class Content {
  kUnknown,  // none of the kinds below: a clip damaged at its start, say
  kEmpty,
  kAvi,
  kWave,
  kOtherRiff,  // another RIFF form (MIDI, WebP...): its type is the RIFF's
  kMp4,
  kQuickTime,
  kMatroska,  // and WebM
  kMpeg,      // an MPEG program stream (.mpg)
  kMpegTransport,
  kAsf,  // Windows Media
  kFlv,
  kOgg,
  kMp3,
  kFlac,
  kMidi,
  kZip,
  kPng,
  kJpeg,
  kGif,
  kText,
};

// `bytes` are the first `size` bytes of a file of `fileBytes` bytes.
Content SniffContent(const unsigned char* bytes, std::size_t size, std::uint64_t fileBytes);

}  // namespace qvhost
