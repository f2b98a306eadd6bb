/*
 * Turns the numbers that clip headers carry for their formats into text for people. A video code
 * is tried first as a small bitmap compression number, then as four characters looked up in a
 * table; a wave tag goes through a switch. The two Name functions return an empty string for what
 * they do not know, and the two Text functions rely on that to fall back to the bare code or tag.
 */
#include "codec_names.h"

#include "riff_headers.h"

namespace qvhost {
namespace {

struct Named {
  // The lookup raises only the clip's code to upper case, so an entry with a lower-case letter
  // here would never match.
  const char* code;  // upper case
  const char* name;
};

// The codes an AVI is most often met with; several codes can name one codec.
constexpr Named kVideoCodecs[] = {
    {"MSVC", "Microsoft Video 1"},
    {"CRAM", "Microsoft Video 1"},
    {"WHAM", "Microsoft Video 1"},
    {"CVID", "Cinepak"},
    {"MRLE", "Microsoft RLE"},
    {"IV31", "Indeo 3"},
    {"IV32", "Indeo 3"},
    {"IV41", "Indeo 4"},
    {"IV50", "Indeo 5"},
    {"FFV1", "FFV1 lossless"},
    {"HFYU", "Huffyuv"},
    {"FFVH", "Huffyuv (FFmpeg)"},
    {"FMP4", "MPEG-4 Part 2"},
    {"XVID", "MPEG-4 Part 2 (Xvid)"},
    {"DIVX", "MPEG-4 Part 2 (DivX)"},
    {"DX50", "MPEG-4 Part 2 (DivX 5)"},
    {"MP4V", "MPEG-4 Part 2"},
    {"MP42", "Microsoft MPEG-4 v2"},
    {"MP43", "Microsoft MPEG-4 v3"},
    {"DIV3", "Microsoft MPEG-4 v3 (DivX 3)"},
    {"H264", "H.264"},
    {"X264", "H.264"},
    {"AVC1", "H.264"},
    {"HEVC", "H.265"},
    {"MJPG", "Motion JPEG"},
    {"WMV1", "Windows Media Video 7"},
    {"WMV2", "Windows Media Video 8"},
    {"WMV3", "Windows Media Video 9"},
    {"MPG1", "MPEG-1"},
    {"MPG2", "MPEG-2"},
    {"VP80", "VP8"},
    {"VP90", "VP9"},
    {"TSCC", "TechSmith screen codec"},
    {"LAGS", "Lagarith"},
    {"DVSD", "DV"},
    {"YUY2", "uncompressed YUV 4:2:2"},
    {"UYVY", "uncompressed YUV 4:2:2"},
    {"I420", "uncompressed YUV 4:2:0"},
    {"IYUV", "uncompressed YUV 4:2:0"},
    {"YV12", "uncompressed YUV 4:2:0"},
    {"DIB", "uncompressed RGB"},
    {"RGB", "uncompressed RGB"},
};

// BITMAPINFOHEADER compressions that are not codes.
const char* BitmapCompressionName(std::uint32_t value) {
  // Null, not an empty string, tells VideoCodecName to go on to the table.
  switch (value) {
    case 0:
      return "uncompressed RGB";
    case 1:
      return "Microsoft RLE";  // BI_RLE8
    case 2:
      return "Microsoft RLE";  // BI_RLE4
    case 3:
      return "uncompressed RGB";  // BI_BITFIELDS
    default:
      return nullptr;
  }
}

// Changes a to z alone, so the result does not depend on the locale.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

std::string VideoCodecName(std::uint32_t fourcc) {
  // Null must be caught here: a std::string cannot be built from it.
  if (const char* name = BitmapCompressionName(fourcc)) return name;
  const std::string code = Upper(FourCcText(fourcc));
  for (const Named& codec : kVideoCodecs) {
    if (code == codec.code) return codec.name;
  }
  return "";
}

std::string VideoCodecText(std::uint32_t fourcc) {
  const std::string name = VideoCodecName(fourcc);
  // The values 0 to 3 all have a name above, so this never returns an empty text.
  if (fourcc <= 3) return name;  // a bitmap compression has no code to show
  // The code is shown as FourCcText gives it, not in the upper case used for the lookup: "cvid"
  // becomes "cvid (Cinepak)".
  const std::string code = FourCcText(fourcc);
  return name.empty() ? code : code + " (" + name + ")";
}

std::string WaveFormatName(std::uint16_t tag) {
  switch (tag) {
    case 0x0001:
      return "PCM";
    case 0x0002:
      return "Microsoft ADPCM";
    case 0x0003:
      return "IEEE float";
    case 0x0006:
      return "A-law";
    case 0x0007:
      return "mu-law";
    case 0x0011:
      return "IMA ADPCM";
    case 0x0031:
      return "GSM 6.10";
    case 0x0050:
      return "MPEG audio";
    case 0x0055:
      return "MPEG Layer 3";
    case 0x00FF:
      return "AAC";
    case 0x0161:
      return "Windows Media Audio";
    case 0x0162:
      return "Windows Media Audio Pro";
    case 0x2000:
      return "AC-3";
    // The tag of WAVEFORMATEXTENSIBLE: the real format is in the header's SubFormat field, which
    // the tag alone cannot tell.
    case 0xFFFE:
      return "extensible";
    default:
      return "";
  }
}

std::string WaveFormatText(std::uint16_t tag) {
  const std::string name = WaveFormatName(tag);
  // In decimal: 0x0055 gives "MPEG Layer 3 (tag 85)".
  const std::string number = "tag " + std::to_string(tag);
  return name.empty() ? number : name + " (" + number + ")";
}

}  // namespace qvhost
