// A wave's shape for the check's report page: the peak of its samples in
// each of a number of equal stretches of its length, as its header declares
// that length, so that a file cut short shows where its sound ends.
// Portable, tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "riff_headers.h"

namespace qvhost {

struct Envelope {
  // One peak per column over the declared length, 0 (silence) to 255 (full
  // scale); the columns past `present` have no samples in the file.
  std::vector<std::uint8_t> peaks;
  std::size_t present = 0;
};

// Why qvhost draws no shape of a wave of this header, or empty when it
// reads its samples: 8-, 16-, 24- and 32-bit PCM and 32- and 64-bit IEEE
// float, extensible or not.
std::string EnvelopeUnreadable(const WaveHeader& header);

// Builds the envelope from the data chunk's bytes as they come, in order
// and in pieces of any size.
class EnvelopeBuilder {
 public:
  // `header` must be readable; `columns` at least 1.
  EnvelopeBuilder(const WaveHeader& header, std::size_t columns);

  void Add(const std::uint8_t* bytes, std::size_t size);
  Envelope Finish() const;

 private:
  void TakeFrame(const std::uint8_t* frame);

  SoundFormat format_;
  bool float_;
  std::size_t bytesPerSample_;
  std::size_t columns_;
  std::uint64_t totalFrames_;  // as the header declares
  std::uint64_t frames_ = 0;   // taken so far
  std::vector<std::uint8_t> partial_;
  std::vector<double> peaks_;
};

}  // namespace qvhost
