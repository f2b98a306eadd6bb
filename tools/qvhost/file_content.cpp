#include "file_content.h"

#include <cstring>
#include <initializer_list>

namespace qvhost {
namespace {

bool At(const unsigned char* bytes, std::size_t size, std::size_t offset, const char* magic,
        std::size_t length) {
  return size >= offset + length && std::memcmp(bytes + offset, magic, length) == 0;
}

// The first bytes are text when they hold no control character but line
// breaks, tabs, form feeds and DOS's end-of-file mark; bytes from 0x80 are
// a code page's or UTF-8's characters.
bool LooksLikeText(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t kLooked = 4096;
  const std::size_t end = size < kLooked ? size : kLooked;
  for (std::size_t i = 0; i < end; ++i) {
    const unsigned char c = bytes[i];
    if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1A) continue;
    if (c < 0x20 || c == 0x7F) return false;
  }
  return end != 0;
}

}  // namespace

Content SniffContent(const unsigned char* bytes, std::size_t size, std::uint64_t fileBytes) {
  if (fileBytes == 0) return Content::kEmpty;
  if (At(bytes, size, 0, "RIFF", 4) && size >= 12) {
    if (At(bytes, size, 8, "AVI ", 4)) return Content::kAvi;
    if (At(bytes, size, 8, "WAVE", 4)) return Content::kWave;
    return Content::kOtherRiff;
  }
  if (At(bytes, size, 4, "ftyp", 4)) {
    return At(bytes, size, 8, "qt  ", 4) ? Content::kQuickTime : Content::kMp4;
  }
  for (const char* atom : {"moov", "mdat", "wide", "free"}) {
    if (At(bytes, size, 4, atom, 4)) return Content::kQuickTime;
  }
  if (At(bytes, size, 0, "\x1A\x45\xDF\xA3", 4)) return Content::kMatroska;
  if (At(bytes, size, 0, "\x00\x00\x01\xBA", 4) || At(bytes, size, 0, "\x00\x00\x01\xB3", 4)) {
    return Content::kMpeg;
  }
  // A transport stream: 188-byte packets that each start with 0x47.
  if (size > 188 && bytes[0] == 0x47 && bytes[188] == 0x47) return Content::kMpegTransport;
  if (At(bytes, size, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11", 8)) return Content::kAsf;
  if (At(bytes, size, 0, "FLV\x01", 4)) return Content::kFlv;
  if (At(bytes, size, 0, "OggS", 4)) return Content::kOgg;
  if (At(bytes, size, 0, "fLaC", 4)) return Content::kFlac;
  if (At(bytes, size, 0, "MThd", 4)) return Content::kMidi;
  if (At(bytes, size, 0, "PK\x03\x04", 4)) return Content::kZip;
  if (At(bytes, size, 0, "\x89PNG\r\n\x1A\n", 8)) return Content::kPng;
  if (At(bytes, size, 0, "\xFF\xD8\xFF", 3)) return Content::kJpeg;
  if (At(bytes, size, 0, "GIF87a", 6) || At(bytes, size, 0, "GIF89a", 6)) return Content::kGif;
  // MP3: its tags, or a frame's sync bits (11 set) with a layer (not 0).
  if (At(bytes, size, 0, "ID3", 3)) return Content::kMp3;
  if (size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0) {
    return Content::kMp3;
  }
  if (LooksLikeText(bytes, size)) return Content::kText;
  return Content::kUnknown;
}

}  // namespace qvhost
