#include "riff_headers.h"

namespace qvhost {
namespace {

// Little-endian reads within [bytes, bytes + size); 0 past the end.
class Bytes {
 public:
  Bytes(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  std::size_t size() const { return size_; }

  // Compares by subtraction because at + count could wrap. With 10 bytes, at 8 and count 4, 4 is
  // more than 10 - 8, so the answer is no; the first test keeps size_ - at from going below 0.
  bool Has(std::uint64_t at, std::uint64_t count) const {
    return at <= size_ && count <= size_ - at;
  }

  std::uint16_t U16(std::uint64_t at) const {
    if (!Has(at, 2)) return 0;
    return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
  }

  std::uint32_t U32(std::uint64_t at) const {
    if (!Has(at, 4)) return 0;
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
    // would reach the sign bit.
    return static_cast<std::uint32_t>(bytes_[at]) |
           static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
  }

 private:
  // Borrowed, not copied: the caller's buffer must outlive this object.
  const unsigned char* bytes_;
  std::size_t size_;
};

// One chunk: its id, where its data starts and how long the data says it
// is (which may run past the bytes at hand).
struct Chunk {
  std::uint32_t id;
  std::uint64_t data;
  std::uint64_t size;
};

// Walks the chunks in [from, to): calls `visit` for each whose header is at
// hand; stops when `visit` returns false.
template <typename Visit>
void EachChunk(const Bytes& bytes, std::uint64_t from, std::uint64_t to, Visit visit) {
  std::uint64_t at = from;
  // Both bounds are needed: `to` can come from a size the file declares and lie past the bytes at
  // hand.
  while (at + 8 <= to && bytes.Has(at, 8)) {
    const Chunk chunk{bytes.U32(at), at + 8, bytes.U32(at + 4)};
    if (!visit(chunk)) return;
    // The sum is 64-bit, so a size near 4 GB does not wrap, and an empty chunk still moves the
    // walk on by its 8-byte header. Data at 20 with size 5 puts the next header at 20 + 5 + 1 =
    // 26.
    at = chunk.data + chunk.size + (chunk.size & 1);  // chunks are padded to even sizes
  }
}

constexpr std::uint32_t kRiff = FourCc("RIFF");
constexpr std::uint32_t kList = FourCc("LIST");

SoundFormat ReadSoundFormat(const Bytes& bytes, const Chunk& chunk) {
  SoundFormat format;
  format.tag = bytes.U16(chunk.data);
  format.channels = bytes.U16(chunk.data + 2);
  format.samplesPerSec = bytes.U32(chunk.data + 4);
  format.avgBytesPerSec = bytes.U32(chunk.data + 8);
  format.blockAlign = bytes.U16(chunk.data + 12);
  if (chunk.size >= 16) format.bitsPerSample = bytes.U16(chunk.data + 14);
  // WAVEFORMATEXTENSIBLE: cbSize 22, then samples, channel mask and the
  // sub-format GUID, whose first two bytes are a format tag.
  if (format.tag == 0xFFFE && chunk.size >= 40) format.subTag = bytes.U16(chunk.data + 24);
  // IMAADPCMWAVEFORMAT, ADPCMWAVEFORMAT, GSM610WAVEFORMAT: cbSize, then
  // the samples a block holds.
  const bool blocks = format.tag == 0x0002 || format.tag == 0x0011 || format.tag == 0x0031;
  if (blocks && chunk.size >= 20 && bytes.U16(chunk.data + 16) >= 2) {
    format.samplesPerBlock = bytes.U16(chunk.data + 18);
  }
  return format;
}

// A stream list ("strl"): its header and its format.
void ReadStream(const Bytes& bytes, const Chunk& list, AviHeader* header) {
  // Held here until strf comes, because the type in strh decides how strf is read. A strf with no
  // strh before it matches neither type and is passed over.
  std::uint32_t type = 0;
  std::uint32_t handler = 0;
  std::uint32_t rate = 0;
  std::uint32_t scale = 0;
  std::uint32_t length = 0;
  // A list's data begins with its four-byte type, so its chunks start 4 bytes in.
  EachChunk(bytes, list.data + 4, list.data + list.size, [&](const Chunk& chunk) {
    if (chunk.id == FourCc("strh")) {
      type = bytes.U32(chunk.data);
      handler = bytes.U32(chunk.data + 4);
      scale = bytes.U32(chunk.data + 20);
      rate = bytes.U32(chunk.data + 24);
      length = bytes.U32(chunk.data + 32);
    } else if (chunk.id == FourCc("strf")) {
      // The first video stream wins, and likewise the first sound stream below; later ones change
      // nothing.
      if (type == FourCc("vids") && !header->hasVideo) {
        header->hasVideo = true;
        header->handler = handler;
        header->rate = rate;
        header->scale = scale;
        header->length = length;
        // BITMAPINFOHEADER
        header->width = static_cast<std::int32_t>(bytes.U32(chunk.data + 4));
        header->height = static_cast<std::int32_t>(bytes.U32(chunk.data + 8));
        header->bitCount = bytes.U16(chunk.data + 14);
        header->compression = bytes.U32(chunk.data + 16);
      } else if (type == FourCc("auds") && !header->hasSound) {
        header->hasSound = true;
        header->sound = ReadSoundFormat(bytes, chunk);
      }
    }
    return true;
  });
}

}  // namespace

std::uint16_t EffectiveTag(const SoundFormat& format) {
  // Tag 0xFFFE with sub-tag 1 gives 1; with sub-tag 0, as when the chunk is too short to hold one,
  // 0xFFFE itself comes back.
  return format.tag == 0xFFFE && format.subTag != 0 ? format.subTag : format.tag;
}

std::optional<RiffForm> ReadRiffForm(const unsigned char* data, std::size_t size,
                                     std::uint64_t fileBytes) {
  const Bytes bytes(data, size);
  if (!bytes.Has(0, 12) || bytes.U32(0) != kRiff) return std::nullopt;
  // Widened before 8 is added, so a declared size of 0xFFFFFFFF does not wrap to 7.
  return RiffForm{bytes.U32(8), std::uint64_t{bytes.U32(4)} + 8, fileBytes};
}

std::optional<AviHeader> ReadAviHeader(const unsigned char* data, std::size_t size) {
  const Bytes bytes(data, size);
  if (!bytes.Has(0, 12) || bytes.U32(0) != kRiff || bytes.U32(8) != FourCc("AVI ")) {
    return std::nullopt;
  }
  AviHeader header;
  // Chunks start at 12, after the RIFF id, the size and the form type. The walk ends at the first
  // hdrl list; if none is at hand, the header is still returned with its defaults.
  EachChunk(bytes, 12, bytes.size(), [&](const Chunk& chunk) {
    if (chunk.id != kList || bytes.U32(chunk.data) != FourCc("hdrl")) return true;
    EachChunk(bytes, chunk.data + 4, chunk.data + chunk.size, [&](const Chunk& inner) {
      if (inner.id == FourCc("avih")) {
        header.microSecPerFrame = bytes.U32(inner.data);
        header.totalFrames = bytes.U32(inner.data + 16);
      } else if (inner.id == kList && bytes.U32(inner.data) == FourCc("strl")) {
        ReadStream(bytes, inner, &header);
      }
      return true;
    });
    return false;
  });
  return header;
}

std::optional<WaveHeader> ReadWaveHeader(const unsigned char* data, std::size_t size) {
  const Bytes bytes(data, size);
  if (!bytes.Has(0, 12) || bytes.U32(0) != kRiff || bytes.U32(8) != FourCc("WAVE")) {
    return std::nullopt;
  }
  WaveHeader header;
  EachChunk(bytes, 12, bytes.size(), [&](const Chunk& chunk) {
    // With fewer than 14 bytes the format would be partly zeros, so hasFormat stays false.
    if (chunk.id == FourCc("fmt ") && chunk.size >= 14 && bytes.Has(chunk.data, 14)) {
      header.hasFormat = true;
      header.format = ReadSoundFormat(bytes, chunk);
    } else if (chunk.id == FourCc("fact") && chunk.size >= 4 && bytes.Has(chunk.data, 4)) {
      header.hasFact = true;
      header.factSamples = bytes.U32(chunk.data);
    } else if (chunk.id == FourCc("data")) {
      header.hasData = true;
      header.dataOffset = chunk.data;
      header.dataDeclared = chunk.size;
      return false;  // the sound runs on; nothing after it is a header
    }
    return true;
  });
  return header;
}

std::optional<std::uint64_t> WaveLengthMs(const WaveHeader& header, std::uint64_t dataBytes) {
  const SoundFormat& format = header.format;
  if (!header.hasFormat || format.samplesPerSec == 0) return std::nullopt;
  const std::uint16_t tag = EffectiveTag(format);
  // PCM, float, A-law and mu-law: a block is one sample of every channel.
  const bool uncompressed = tag == 1 || tag == 3 || tag == 6 || tag == 7;
  const std::uint64_t rate = format.samplesPerSec;
  if (uncompressed && format.blockAlign != 0) return dataBytes / format.blockAlign * 1000 / rate;
  if (header.hasFact && dataBytes >= header.dataDeclared) {
    return std::uint64_t{header.factSamples} * 1000 / rate;
  }
  // A block decodes only whole; the byte rate of an ADPCM header is often
  // wrong (MCI's length from it is), the samples a block holds are not.
  if (format.samplesPerBlock != 0 && format.blockAlign != 0) {
    return dataBytes / format.blockAlign * format.samplesPerBlock * 1000 / rate;
  }
  if (format.avgBytesPerSec != 0) return dataBytes * 1000 / format.avgBytesPerSec;
  // Neither: the fact chunk's share of the data held (in millionths, which
  // keep the product within 64 bits).
  if (header.hasFact && header.dataDeclared != 0) {
    const std::uint64_t millionths = dataBytes * 1000000 / header.dataDeclared;
    return std::uint64_t{header.factSamples} * 1000 / rate * millionths / 1000000;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> AviLengthMs(const AviHeader& header) {
  const std::uint64_t frames = header.length != 0 ? header.length : header.totalFrames;
  if (header.rate != 0 && header.scale != 0) {
    // 300 frames at rate 30000 and scale 1001 give 300 * 1001 * 1000 / 30000 = 10010 ms.
    return frames * header.scale * 1000 / header.rate;
  }
  if (header.microSecPerFrame != 0) return frames * header.microSecPerFrame / 1000;
  return std::nullopt;
}

std::string FourCcText(std::uint32_t fourcc) {
  if (fourcc == 0) return "0";
  std::string text;
  bool prints = true;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    prints = prints && c >= ' ' && c <= '~';
    text += c;
  }
  if (prints) {
    // For four spaces nothing is found, npos + 1 is 0 and the whole text goes; the code is then
    // shown as 0x20202020.
    text.erase(text.find_last_not_of(' ') + 1);  // "DIB " is DIB
    if (!text.empty()) return text;
  }
  static const char kHex[] = "0123456789abcdef";
  text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(fourcc >> shift) & 0xF];
  return text;
}

std::optional<std::uint16_t> PeMachine(const unsigned char* data, std::size_t size) {
  const Bytes bytes(data, size);
  if (bytes.U16(0) != 0x5A4D) return std::nullopt;  // "MZ"
  // The offset of the PE header. When the bytes end before this field it reads as 0, and the
  // signature test below then meets "MZ" and fails.
  const std::uint32_t pe = bytes.U32(0x3C);
  // 6 bytes: the signature's 4 and the machine's 2.
  if (!bytes.Has(pe, 6) || bytes.U32(pe) != 0x00004550) return std::nullopt;  // "PE\0\0"
  return bytes.U16(pe + 4);
}

}  // namespace qvhost
