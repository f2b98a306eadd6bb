// The plain names a line gives a clip's codec and a wave's format: by the
// code whatever its case, the bitmap compressions by their own names, the
// code shown as the file has it.
#include "codec_names.h"

#include <gtest/gtest.h>

#include "riff_headers.h"

namespace qvhost {
namespace {

TEST(CodecNames, VideoCodesWhateverTheirCaseAndBitmapCompressions) {
  struct Case {
    std::uint32_t compression;
    const char* name;
    const char* text;
  };
  const Case kCases[] = {
      {FourCc("MSVC"), "Microsoft Video 1", "MSVC (Microsoft Video 1)"},
      {FourCc("msvc"), "Microsoft Video 1", "msvc (Microsoft Video 1)"},
      {FourCc("CRAM"), "Microsoft Video 1", "CRAM (Microsoft Video 1)"},
      {FourCc("cvid"), "Cinepak", "cvid (Cinepak)"},
      {FourCc("CVID"), "Cinepak", "CVID (Cinepak)"},
      {FourCc("mrle"), "Microsoft RLE", "mrle (Microsoft RLE)"},
      {FourCc("iv50"), "Indeo 5", "iv50 (Indeo 5)"},
      {FourCc("xvid"), "MPEG-4 Part 2 (Xvid)", "xvid (MPEG-4 Part 2 (Xvid))"},
      {FourCc("DIB "), "uncompressed RGB", "DIB (uncompressed RGB)"},
      // BITMAPINFOHEADER's own compressions have no code to show.
      {0, "uncompressed RGB", "uncompressed RGB"},
      {1, "Microsoft RLE", "Microsoft RLE"},
      {2, "Microsoft RLE", "Microsoft RLE"},
      {3, "uncompressed RGB", "uncompressed RGB"},
      // Unknown: the code alone, or its number when it does not print.
      {FourCc("QVX1"), "", "QVX1"},
      {4, "", "0x00000004"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VideoCodecName(c.compression), c.name);
    EXPECT_EQ(VideoCodecText(c.compression), c.text);
  }
}

TEST(CodecNames, WaveFormatsByTag) {
  struct Case {
    std::uint16_t tag;
    const char* text;
  };
  const Case kCases[] = {
      {1, "PCM (tag 1)"},
      {2, "Microsoft ADPCM (tag 2)"},
      {3, "IEEE float (tag 3)"},
      {0x11, "IMA ADPCM (tag 17)"},
      {0x55, "MPEG Layer 3 (tag 85)"},
      {0xFFFE, "extensible (tag 65534)"},
      {0x1234, "tag 4660"},
  };
  for (const Case& c : kCases) EXPECT_EQ(WaveFormatText(c.tag), c.text) << c.tag;
}

}  // namespace
}  // namespace qvhost
