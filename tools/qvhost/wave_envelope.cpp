#include "wave_envelope.h"

#include <cmath>
#include <cstring>

#include "codec_names.h"

namespace qvhost {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kIeeeFloat = 3;

bool SampleBitsRead(std::uint16_t tag, std::uint16_t bits) {
  if (tag == kPcm) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  return bits == 32 || bits == 64;
}

std::uint32_t LittleEndian(const std::uint8_t* p, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return value;
}

// A sample's distance from silence, 0 to 1 of full scale.
double Magnitude(const std::uint8_t* p, std::size_t size, bool isFloat) {
  double value;
  if (isFloat && size == 4) {
    float f;
    std::memcpy(&f, p, sizeof f);
    value = f;
  } else if (isFloat) {
    std::memcpy(&value, p, sizeof value);
  } else if (size == 1) {
    value = (p[0] - 128) / 128.0;  // 8-bit samples are unsigned
  } else {
    const std::uint32_t raw = LittleEndian(p, size);
    const unsigned bits = static_cast<unsigned>(size * 8);
    // Sign-extended from its own width.
    const std::int64_t signedValue =
        static_cast<std::int64_t>(raw) -
        ((raw >> (bits - 1)) & 1u ? (static_cast<std::int64_t>(1) << bits) : 0);
    value = static_cast<double>(signedValue) / static_cast<double>(std::int64_t{1} << (bits - 1));
  }
  value = std::fabs(value);
  return value <= 1.0 ? value : 1.0;  // beyond full scale, and NaN, count as full
}

}  // namespace

std::string EnvelopeUnreadable(const WaveHeader& header) {
  if (!header.hasFormat) return "the file has no wave format header";
  const SoundFormat& format = header.format;
  const std::uint16_t tag = EffectiveTag(format);
  if (tag != kPcm && tag != kIeeeFloat) {
    return "qvhost reads the samples of PCM and IEEE float waves, not " + WaveFormatText(tag);
  }
  if (format.channels == 0) return "its header gives no channels";
  if (!SampleBitsRead(tag, format.bitsPerSample)) {
    return "qvhost does not read samples of " + std::to_string(format.bitsPerSample) + " bits";
  }
  if (format.blockAlign != format.channels * (format.bitsPerSample / 8)) {
    return "its header's block of " + std::to_string(format.blockAlign) + " bytes does not fit " +
           std::to_string(format.channels) + " channels of " +
           std::to_string(format.bitsPerSample) + " bits";
  }
  if (!header.hasData) return "the file has no data chunk";
  if (header.dataDeclared < format.blockAlign) return "its data chunk holds no sample";
  return "";
}

EnvelopeBuilder::EnvelopeBuilder(const WaveHeader& header, std::size_t columns)
    : format_(header.format),
      float_(EffectiveTag(header.format) == kIeeeFloat),
      bytesPerSample_(header.format.bitsPerSample / 8u),
      columns_(columns),
      totalFrames_(header.dataDeclared / header.format.blockAlign),
      peaks_(columns, 0.0) {}

void EnvelopeBuilder::TakeFrame(const std::uint8_t* frame) {
  if (frames_ >= totalFrames_) return;  // past what the header declares
  const std::size_t column = static_cast<std::size_t>(frames_ * columns_ / totalFrames_);
  for (std::size_t channel = 0; channel < format_.channels; ++channel) {
    const double magnitude = Magnitude(frame + channel * bytesPerSample_, bytesPerSample_, float_);
    if (magnitude > peaks_[column]) peaks_[column] = magnitude;
  }
  ++frames_;
}

void EnvelopeBuilder::Add(const std::uint8_t* bytes, std::size_t size) {
  const std::size_t block = format_.blockAlign;
  std::size_t at = 0;
  // A frame split between two pieces.
  if (!partial_.empty()) {
    const std::size_t wanted = block - partial_.size();
    const std::size_t taken = size < wanted ? size : wanted;
    partial_.insert(partial_.end(), bytes, bytes + taken);
    at = taken;
    if (partial_.size() < block) return;
    TakeFrame(partial_.data());
    partial_.clear();
  }
  for (; at + block <= size; at += block) TakeFrame(bytes + at);
  partial_.assign(bytes + at, bytes + size);
}

Envelope EnvelopeBuilder::Finish() const {
  Envelope envelope;
  envelope.peaks.reserve(columns_);
  for (const double peak : peaks_) {
    envelope.peaks.push_back(static_cast<std::uint8_t>(std::lround(peak * 255)));
  }
  envelope.present =
      frames_ == 0 ? 0 : static_cast<std::size_t>((frames_ - 1) * columns_ / totalFrames_) + 1;
  return envelope;
}

}  // namespace qvhost
