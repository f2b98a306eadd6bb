// Small RIFF files built byte by byte for the header tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvhost::test {

using Bytes = std::vector<unsigned char>;

// RIFF numbers are little-endian, so the low byte goes first; bits above 16 are dropped by the
// casts.
inline void Put16(Bytes* b, std::uint32_t v) {
  b->push_back(static_cast<unsigned char>(v));
  b->push_back(static_cast<unsigned char>(v >> 8));
}

// Low half first, so 0x00010002 becomes 02 00 01 00.
inline void Put32(Bytes* b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Copies exactly four chars without stopping at a zero, so "\0\0\0\0" works as an id; `id` must
// have at least four.
inline void PutId(Bytes* b, const char* id) { b->insert(b->end(), id, id + 4); }

// A chunk: id, size, data, padded to an even size.
inline Bytes Chunk(const char* id, const Bytes& data) {
  Bytes b;
  PutId(&b, id);
  // The size leaves out the pad byte: three bytes of data give size 3 in a chunk of 12 bytes.
  Put32(&b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) b.push_back(0);
  return b;
}

// A LIST or RIFF chunk of `type` holding `chunks`.
inline Bytes List(const char* id, const char* type, const std::vector<Bytes>& chunks) {
  // The type is part of the data and so counts in the size: a list without chunks has size 4.
  Bytes data;
  PutId(&data, type);
  for (const Bytes& chunk : chunks) data.insert(data.end(), chunk.begin(), chunk.end());
  return Chunk(id, data);
}

// Gives the 16 bytes of a plain format; tests of the extensible format append the rest.
inline Bytes WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                        std::uint32_t avgBytes, std::uint16_t blockAlign, std::uint16_t bits) {
  Bytes b;
  Put16(&b, tag);
  Put16(&b, channels);
  Put32(&b, rate);
  Put32(&b, avgBytes);
  Put16(&b, blockAlign);
  Put16(&b, bits);
  return b;
}

// An ADPCM or GSM format: the WAVEFORMATEX, cbSize 2 and the samples a
// block of `blockAlign` bytes holds.
inline Bytes BlockFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                         std::uint32_t avgBytes, std::uint16_t blockAlign, std::uint16_t bits,
                         std::uint16_t samplesPerBlock) {
  Bytes b = WaveFormat(tag, channels, rate, avgBytes, blockAlign, bits);
  Put16(&b, 2);
  Put16(&b, samplesPerBlock);
  return b;
}

inline Bytes Samples(std::uint32_t count) {
  Bytes b;
  Put32(&b, count);
  return b;
}

// Writes 36 bytes of fields and fills up to 56 with zeros. Length counts units of scale/rate
// seconds.
inline Bytes StreamHeader(const char* type, const char* handler, std::uint32_t scale,
                          std::uint32_t rate, std::uint32_t length) {
  Bytes b;
  PutId(&b, type);
  PutId(&b, handler);
  Put32(&b, 0);  // flags
  Put32(&b, 0);  // priority, language
  Put32(&b, 0);  // initial frames
  Put32(&b, scale);
  Put32(&b, rate);
  Put32(&b, 0);  // start
  Put32(&b, length);
  while (b.size() < 56) b.push_back(0);
  return b;
}

inline Bytes BitmapInfo(std::int32_t width, std::int32_t height, std::uint16_t bits,
                        const char* compression) {
  Bytes b;
  Put32(&b, 40);
  // The cast keeps a negative number's bits: -48 is stored as 0xFFFFFFD0.
  Put32(&b, static_cast<std::uint32_t>(width));
  Put32(&b, static_cast<std::uint32_t>(height));
  Put16(&b, 1);
  Put16(&b, bits);
  if (compression == nullptr) {
    Put32(&b, 0);
  } else {
    PutId(&b, compression);
  }
  while (b.size() < 40) b.push_back(0);
  return b;
}

// Five fields take 20 bytes; zeros fill the rest up to 56.
inline Bytes MainHeader(std::uint32_t microSecPerFrame, std::uint32_t totalFrames) {
  Bytes b;
  Put32(&b, microSecPerFrame);
  Put32(&b, 0);
  Put32(&b, 0);
  Put32(&b, 0);
  Put32(&b, totalFrames);
  while (b.size() < 56) b.push_back(0);
  return b;
}

}  // namespace qvhost::test
