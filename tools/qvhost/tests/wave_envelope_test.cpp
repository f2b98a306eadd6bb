// A wave's shape on the report page: the peak of each stretch of its
// samples in every format qvhost reads, a file cut short, samples split
// between reads, and why the others get no shape.
#include "wave_envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qvhost {
namespace {

WaveHeader Header(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                  std::uint64_t frames) {
  WaveHeader header;
  header.hasFormat = true;
  const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  header.format = {tag, channels, 22050, 22050u * block, block, bits, 0};
  header.hasData = true;
  header.dataOffset = 44;
  header.dataDeclared = frames * block;
  return header;
}

template <typename T>
void Put(std::vector<std::uint8_t>* bytes, T value, std::size_t size = sizeof(T)) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // little-endian, as RIFF
  bytes->insert(bytes->end(), raw, raw + size);
}

struct EnvelopeCase {
  const char* name;
  WaveHeader header;
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> peaks;  // of 4 columns
  std::size_t present;
};

std::vector<EnvelopeCase> Cases() {
  std::vector<EnvelopeCase> cases;
  {
    // Unsigned: 128 is silence, 0 and 255 are the extremes.
    std::vector<std::uint8_t> data = {128, 128, 0, 128, 192, 160, 128, 255};
    cases.push_back({"8-bit, mono", Header(1, 1, 8, 8), data, {0, 255, 128, 253}, 4});
  }
  {
    // Stereo: the louder channel of each frame counts.
    std::vector<std::uint8_t> data;
    for (const std::int16_t s :
         {0, 0, 0, 0, 16384, -32768, 100, 0, 0, -8192, 0, 0, 0, 0, 32767, 0}) {
      Put(&data, s);
    }
    cases.push_back({"16-bit, stereo", Header(1, 2, 16, 8), data, {0, 255, 64, 255}, 4});
  }
  {
    std::vector<std::uint8_t> data;
    for (const std::int32_t s : {0, 0, 4194304, 0, -8388608, 0, 0, 0}) Put(&data, s, 3);
    cases.push_back({"24-bit", Header(1, 1, 24, 8), data, {0, 128, 255, 0}, 4});
  }
  {
    std::vector<std::uint8_t> data;
    for (const std::int32_t s :
         {0, std::numeric_limits<std::int32_t>::min(), 0, 0, 1 << 29, 0, 0, 0}) {
      Put(&data, s);
    }
    cases.push_back({"32-bit integer", Header(1, 1, 32, 8), data, {255, 0, 64, 0}, 4});
  }
  {
    // Past full scale, and a NaN, count as full scale.
    std::vector<std::uint8_t> data;
    for (const float s :
         {0.0f, -0.5f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
      Put(&data, s);
    }
    cases.push_back({"32-bit float", Header(3, 1, 32, 8), data, {128, 0, 255, 255}, 4});
  }
  {
    std::vector<std::uint8_t> data;
    for (const double s : {0.25, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.125}) Put(&data, s);
    WaveHeader header = Header(0xFFFE, 1, 64, 8);  // extensible, IEEE float within
    header.format.subTag = 3;
    cases.push_back({"64-bit float, extensible", header, data, {64, 255, 0, 32}, 4});
  }
  {
    // Declared 8 frames, the file holds 5: three columns have samples.
    std::vector<std::uint8_t> data;
    for (const std::int16_t s : {16384, 0, 0, 32767, -16384}) Put(&data, s);
    cases.push_back({"a file cut short", Header(1, 1, 16, 8), data, {128, 255, 128, 0}, 3});
  }
  return cases;
}

void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeOfSamples : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeOfSamples, EachColumnHoldsThePeakOfItsStretch) {
  const EnvelopeCase& c = GetParam();
  ASSERT_EQ(EnvelopeUnreadable(c.header), "");
  EnvelopeBuilder whole(c.header, 4);
  whole.Add(c.data.data(), c.data.size());
  const Envelope envelope = whole.Finish();
  EXPECT_EQ(envelope.peaks, c.peaks);
  EXPECT_EQ(envelope.present, c.present);

  // The same bytes a few at a time, samples split between the pieces.
  EnvelopeBuilder pieces(c.header, 4);
  for (std::size_t at = 0; at < c.data.size(); at += 3) {
    pieces.Add(c.data.data() + at, std::min<std::size_t>(3, c.data.size() - at));
  }
  EXPECT_EQ(pieces.Finish().peaks, c.peaks);
}

INSTANTIATE_TEST_SUITE_P(Formats, EnvelopeOfSamples, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// More bytes than the header declares play no part; nothing read, nothing
// present.
TEST(EnvelopeBounds, OnlyWhatTheHeaderDeclares) {
  const WaveHeader header = Header(1, 1, 8, 4);
  EnvelopeBuilder builder(header, 2);
  const std::uint8_t data[] = {128, 128, 128, 128, 255, 0};
  builder.Add(data, sizeof data);
  EXPECT_EQ(builder.Finish().peaks, (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(EnvelopeBuilder(header, 2).Finish().present, 0u);
}

struct UnreadableCase {
  const char* name;
  WaveHeader header;
  const char* why;
};

std::vector<UnreadableCase> Unreadable() {
  WaveHeader noFormat;
  WaveHeader adpcm = Header(2, 1, 4, 100);
  adpcm.format.blockAlign = 256;
  WaveHeader noChannels = Header(1, 1, 16, 100);
  noChannels.format.channels = 0;
  WaveHeader badBlock = Header(1, 2, 16, 100);
  badBlock.format.blockAlign = 2;
  WaveHeader noData = Header(1, 1, 16, 100);
  noData.hasData = false;
  return {
      {"no format", noFormat, "the file has no wave format header"},
      {"compressed", adpcm,
       "qvhost reads the samples of PCM and IEEE float waves, not Microsoft ADPCM (tag 2)"},
      {"no channels", noChannels, "its header gives no channels"},
      {"12 bits", Header(1, 1, 12, 100), "qvhost does not read samples of 12 bits"},
      {"16-bit float", Header(3, 1, 16, 100), "qvhost does not read samples of 16 bits"},
      {"a block that does not fit", badBlock,
       "its header's block of 2 bytes does not fit 2 channels of 16 bits"},
      {"no data", noData, "the file has no data chunk"},
      {"empty data", Header(1, 1, 16, 0), "its data chunk holds no sample"},
  };
}

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class EnvelopeNotDrawn : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(EnvelopeNotDrawn, SaysWhy) {
  EXPECT_EQ(EnvelopeUnreadable(GetParam().header), GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Headers, EnvelopeNotDrawn, ::testing::ValuesIn(Unreadable()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace qvhost
