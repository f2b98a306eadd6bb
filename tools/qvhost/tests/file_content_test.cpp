// What a file is by its first bytes: the clips a check expects, the
// containers and sounds people name .avi or .wav, empty and text files.
#include "file_content.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "riff_builder.h"

namespace qvhost {
namespace {

using test::Bytes;

// A literal's bytes, NULs included.
template <std::size_t N>
Bytes Of(const char (&text)[N]) {
  return Bytes(text, text + N - 1);
}

Bytes WithTail(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0x00);
  return bytes;
}

TEST(FileContent, TheFirstBytesSayWhatAFileIs) {
  Bytes transport(400, 0x00);
  transport[0] = transport[188] = 0x47;
  struct Case {
    const char* name;
    Bytes bytes;
    Content content;
  };
  const Case kCases[] = {
      {"an AVI", WithTail(Of("RIFF\x10\0\0\0AVI LIST"), 64), Content::kAvi},
      {"a wave", WithTail(Of("RIFF\x24\0\0\0WAVEfmt "), 64), Content::kWave},
      {"a MIDI file in RIFF", WithTail(Of("RIFF\x24\0\0\0RMIDdata"), 64), Content::kOtherRiff},
      {"an MP4 (ffmpeg's brand)", WithTail(Of("\0\0\0 ftypisom"), 64), Content::kMp4},
      {"a QuickTime movie", WithTail(Of("\0\0\0\024ftypqt  "), 64), Content::kQuickTime},
      {"an old QuickTime movie", WithTail(Of("\0\0\0\010wide"), 64), Content::kQuickTime},
      {"Matroska", WithTail(Bytes{0x1A, 0x45, 0xDF, 0xA3}, 64), Content::kMatroska},
      {"MPEG program stream", WithTail(Bytes{0x00, 0x00, 0x01, 0xBA}, 64), Content::kMpeg},
      {"MPEG transport stream", transport, Content::kMpegTransport},
      {"Windows Media", WithTail(Bytes{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11}, 64),
       Content::kAsf},
      {"Ogg", WithTail(Of("OggS"), 64), Content::kOgg},
      {"MP3 with tags", WithTail(Of("ID3\x03"), 64), Content::kMp3},
      {"MP3 frames", WithTail(Bytes{0xFF, 0xFB, 0x90, 0x64}, 64), Content::kMp3},
      {"FLAC", WithTail(Of("fLaC"), 64), Content::kFlac},
      {"ZIP", WithTail(Of("PK\x03\x04"), 64), Content::kZip},
      {"PNG", WithTail(Of("\x89PNG\r\n\x1A\n"), 64), Content::kPng},
      {"text, CRLF", Of("This is a text file, not a video.\r\n"), Content::kText},
      {"text in UTF-8", Of("Clips f\xC3\xBCr den Bildschirm\n"), Content::kText},
      // A clip damaged at its start is no other kind: it stays unknown.
      {"binary junk", WithTail(Bytes{0x13, 0x37, 0x00, 0x42}, 64), Content::kUnknown},
      {"a RIFF header cut short", Of("RIFF\x10\0"), Content::kUnknown},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SniffContent(c.bytes.data(), c.bytes.size(), c.bytes.size() + 1000), c.content)
        << c.name;
  }
}

// The size decides emptiness, not the bytes at hand: a file that could not
// be read past its start is not empty.
TEST(FileContent, EmptyIsAFileOfNoBytes) {
  EXPECT_EQ(SniffContent(nullptr, 0, 0), Content::kEmpty);
  EXPECT_EQ(SniffContent(nullptr, 0, 4096), Content::kUnknown);
}

}  // namespace
}  // namespace qvhost
