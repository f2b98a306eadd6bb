// What an AVI's or a wave's own headers say: the RIFF chunks that name its
// codec or format, its size and its length, read from the bytes at the
// start of the file. Portable: no system call, so it is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qvhost {

// A WAVEFORMATEX, in a wave's "fmt " chunk or an AVI's sound track.
struct SoundFormat {
  std::uint16_t tag = 0;  // 1 PCM; 0xFFFE: the tag of `subTag`
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t subTag = 0;  // WAVE_FORMAT_EXTENSIBLE: its sub-format's tag
  // ADPCM and GSM: the samples one block of blockAlign bytes decodes to.
  std::uint16_t samplesPerBlock = 0;
};

// The tag that says what decodes the sound (the sub-format's for an
// extensible one).
std::uint16_t EffectiveTag(const SoundFormat& format);

struct AviHeader {
  std::uint32_t totalFrames = 0;       // avih: the frames of the file
  std::uint32_t microSecPerFrame = 0;  // avih
  bool hasVideo = false;               // a "vids" stream
  std::uint32_t handler = 0;           // its strh fccHandler
  std::uint32_t compression = 0;       // its strf biCompression
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: frames stored top-down
  std::uint16_t bitCount = 0;
  std::uint32_t rate = 0;  // strh: rate / scale frames a second
  std::uint32_t scale = 0;
  std::uint32_t length = 0;  // strh: the stream's frames
  bool hasSound = false;     // an "auds" stream
  SoundFormat sound;
};

struct WaveHeader {
  bool hasFormat = false;
  SoundFormat format;
  bool hasFact = false;
  std::uint32_t factSamples = 0;  // samples a compressed wave decodes to
  bool hasData = false;
  std::uint64_t dataOffset = 0;    // where the sound starts in the file
  std::uint64_t dataDeclared = 0;  // bytes the data chunk says it holds
};

// A file's RIFF form: its type ("AVI ", "WAVE"), the size it declares and
// the size it has.
struct RiffForm {
  std::uint32_t type = 0;
  std::uint64_t declaredBytes = 0;  // 8 + the RIFF chunk's size
  std::uint64_t fileBytes = 0;
};

// The RIFF form of a file whose first `size` bytes are `bytes` and whose
// whole size is `fileBytes`; none when it is not a RIFF file.
std::optional<RiffForm> ReadRiffForm(const unsigned char* bytes, std::size_t size,
                                     std::uint64_t fileBytes);

// The headers of an AVI from the first bytes of the file, as far as its
// "hdrl" list is among them; none when they are not an AVI's.
std::optional<AviHeader> ReadAviHeader(const unsigned char* bytes, std::size_t size);

// The headers of a wave, likewise (format, fact and the start of data).
std::optional<WaveHeader> ReadWaveHeader(const unsigned char* bytes, std::size_t size);

// The length in ms of the first `dataBytes` of the sound, as the headers
// give it; none when they do not. Uncompressed: whole blocks over the rate.
// Compressed: all of the data decodes to the samples its fact chunk counts;
// part of it, to its whole blocks' samples where the format says how many
// a block holds (ADPCM, GSM), else its bytes over the format's byte rate.
std::optional<std::uint64_t> WaveLengthMs(const WaveHeader& header, std::uint64_t dataBytes);

// The video's length in ms: its frames at its rate.
std::optional<std::uint64_t> AviLengthMs(const AviHeader& header);

// A four-character code as text: its characters when they print, else
// "0x" and 8 hex digits; "0" for none.
std::string FourCcText(std::uint32_t fourcc);

// Four characters as the little-endian code RIFF stores them.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// The machine a PE image (a DLL or program) is built for, from its first
// bytes: 0x14C for x86, 0x8664 for x86-64; none when it is not one.
std::optional<std::uint16_t> PeMachine(const unsigned char* bytes, std::size_t size);

}  // namespace qvhost
