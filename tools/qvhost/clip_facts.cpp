#include "clip_facts.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace qvhost {
namespace {

// Every fact under its key, for encoding and decoding alike: `visit(key,
// member)`. A header's fields go only when the header was read.
template <typename Facts, typename Visit>
void EachFact(Facts& f, Visit&& visit) {
  visit("file_bytes", f.fileBytes);
  visit("content", f.content);
  visit("riff", f.hasRiff);
  if (f.hasRiff) {
    visit("riff.type", f.riff.type);
    visit("riff.declared", f.riff.declaredBytes);
    visit("riff.file", f.riff.fileBytes);
  }
  visit("avi", f.hasAvi);
  if (f.hasAvi) {
    visit("avi.total_frames", f.avi.totalFrames);
    visit("avi.us_per_frame", f.avi.microSecPerFrame);
    visit("avi.video", f.avi.hasVideo);
    visit("avi.handler", f.avi.handler);
    visit("avi.compression", f.avi.compression);
    visit("avi.width", f.avi.width);
    visit("avi.height", f.avi.height);
    visit("avi.bit_count", f.avi.bitCount);
    visit("avi.rate", f.avi.rate);
    visit("avi.scale", f.avi.scale);
    visit("avi.length", f.avi.length);
    visit("avi.sound", f.avi.hasSound);
    visit("avi.sound.tag", f.avi.sound.tag);
    visit("avi.sound.channels", f.avi.sound.channels);
    visit("avi.sound.rate", f.avi.sound.samplesPerSec);
    visit("avi.sound.bits", f.avi.sound.bitsPerSample);
    visit("avi.sound.sub_tag", f.avi.sound.subTag);
  }
  visit("wave", f.hasWave);
  if (f.hasWave) {
    visit("wave.format", f.wave.hasFormat);
    visit("wave.tag", f.wave.format.tag);
    visit("wave.channels", f.wave.format.channels);
    visit("wave.rate", f.wave.format.samplesPerSec);
    visit("wave.avg_bytes", f.wave.format.avgBytesPerSec);
    visit("wave.block_align", f.wave.format.blockAlign);
    visit("wave.bits", f.wave.format.bitsPerSample);
    visit("wave.sub_tag", f.wave.format.subTag);
    visit("wave.samples_per_block", f.wave.format.samplesPerBlock);
    visit("wave.fact", f.wave.hasFact);
    visit("wave.fact_samples", f.wave.factSamples);
    visit("wave.data", f.wave.hasData);
    visit("wave.data_offset", f.wave.dataOffset);
    visit("wave.data_declared", f.wave.dataDeclared);
  }
  visit("asked", f.asked);
  visit("status", f.status);
  visit("mci_text", f.mciText);
  visit("note", f.note);
  visit("length_ms", f.lengthMs);
  visit("frames", f.frames);
  visit("width", f.width);
  visit("height", f.height);
  visit("first_frame", f.firstFrame);
  visit("last_frame", f.lastFrame);
  visit("end_play_from", f.endPlayFrom);
  visit("end_play_frame", f.endPlayFrame);
  visit("channels", f.channels);
  visit("bits", f.bits);
  visit("rate", f.rate);
  visit("sounding", f.sounding);
  visit("wave_end_from", f.waveEndFrom);
  visit("wave_end_ms", f.waveEndMs);
  visit("codec_installed", f.codecInstalled);
  visit("installed_codecs", f.installedCodecs);
  visit("left_open", f.leftOpen);
  visit("finished", f.finished);
  visit("crash_code", f.crashCode);
  visit("crash_module", f.crashModule);
  visit("exit_code", f.exitCode);
  visit("hung_seconds", f.hungSeconds);
  visit("said", f.said);
}

// A text on one line: backslash, CR and LF escaped.
std::string Escape(const std::string& text) {
  // A raw newline would end the line early and cut the value in two. The backslash is doubled so
  // that a text such as C:\new comes back unchanged instead of having its \n read as a newline.
  std::string escaped;
  for (const char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string Unescape(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept. Otherwise n and r after it
    // give LF and CR, and another character stands for itself, which turns a doubled backslash
    // back into one.
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return plain;
}

// Writes one line for each fact that says something. Empty texts and plain bools that are false
// are left out, so the reader must start from facts where those are the defaults; plain numbers
// and enums are written even when 0.
struct Encoder {
  std::string* out;

  void Put(const char* key, const std::string& value) {
    *out += key;
    *out += '=';
    *out += value;
    *out += '\n';
  }

  template <typename T>
  void operator()(const char* key, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.empty()) Put(key, Escape(value));
    } else if constexpr (std::is_same_v<T, bool>) {
      if (value) Put(key, "1");
    } else if constexpr (std::is_enum_v<T>) {
      // Enums travel as their numbers, so writer and reader must agree on the enumerators' values.
      Put(key, std::to_string(static_cast<int>(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
      Put(key, std::to_string(value));
    } else {
      Put(key, std::to_string(value));
    }
  }

  // Overload resolution prefers this to the general form for an optional. An empty one writes
  // nothing, which keeps "not known" apart from a known 0.
  template <typename T>
  void operator()(const char* key, const std::optional<T>& value) {
    if constexpr (std::is_same_v<T, bool>) {
      if (value) Put(key, *value ? "1" : "0");  // false is a fact too
    } else if (value) {
      (*this)(key, *value);
    }
  }
};

// Parses a whole decimal number into `value`; false when it is none or
// does not fit.
template <typename T>
bool ParseInteger(const std::string& text, T* value) {
  // An empty text would otherwise pass as 0, since strtoll would leave `end` on the terminator.
  if (text.empty()) return false;
  // The conversions set errno on overflow but do not clear it on success, so an old error would
  // look like a new one.
  errno = 0;
  char* end = nullptr;
  if constexpr (std::is_signed_v<T>) {
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    // The range test catches what fits 64 bits but not T: 3000000000 is refused for a 32-bit long.
    if (errno != 0 || *end != '\0' ||
        parsed < static_cast<long long>(std::numeric_limits<T>::min()) ||
        parsed > static_cast<long long>(std::numeric_limits<T>::max())) {
      return false;
    }
    *value = static_cast<T>(parsed);
  } else {
    // strtoull accepts a minus sign and wraps, so "-1" would become the largest 64-bit value.
    if (text[0] == '-') return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed > std::numeric_limits<T>::max()) return false;
    *value = static_cast<T>(parsed);
  }
  return true;
}

// Looks for one key during a walk of EachFact and parses the value into that key's field.
// `matched` tells that the key is known, `ok` that its value was well formed. It holds references,
// so key and value must outlive it.
struct Decoder {
  const std::string& key;
  const std::string& value;
  bool matched = false;
  bool ok = false;

  template <typename T>
  bool Parse(T* target) {
    if constexpr (std::is_same_v<T, std::string>) {
      *target = Unescape(value);
      return true;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (value != "0" && value != "1") return false;
      *target = value == "1";
      return true;
    } else if constexpr (std::is_enum_v<T>) {
      int number = 0;
      if (!ParseInteger(value, &number)) return false;
      *target = static_cast<T>(number);
      return true;
    } else if constexpr (std::is_floating_point_v<T>) {
      char* end = nullptr;
      const double parsed = std::strtod(value.c_str(), &end);
      if (value.empty() || *end != '\0') return false;
      *target = parsed;
      return true;
    } else {
      return ParseInteger(value, target);
    }
  }

  template <typename T>
  void operator()(const char* name, T& target) {
    if (matched || key != name) return;
    matched = true;
    ok = Parse(&target);
  }

  template <typename T>
  void operator()(const char* name, std::optional<T>& target) {
    if (matched || key != name) return;
    matched = true;
    // Parsed into a temporary, so that a malformed value leaves the optional as it was.
    T parsed{};
    ok = Parse(&parsed);
    if (ok) target = parsed;
  }
};

}  // namespace

std::string EncodeFacts(const ClipFacts& facts) {
  std::string out;
  EachFact(facts, Encoder{&out});
  return out;
}

bool DecodeFactLine(const std::string& line, ClipFacts* facts) {
  // Splits at the first equals sign, so a value may contain more of them: "note=a=b" gives the key
  // note and the value a=b.
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  const std::string key = line.substr(0, equals);
  std::string value = line.substr(equals + 1);
  // Drops the CR of a line ended by CR LF, as text-mode output writes it. No CR of the value
  // itself is lost, because Escape has turned those into two characters.
  if (!value.empty() && value.back() == '\r') value.pop_back();
  // A header's fields are visited only once it is known to be there: its
  // own key comes first in every encoding.
  if (key.compare(0, 5, "riff.") == 0) facts->hasRiff = true;
  if (key.compare(0, 4, "avi.") == 0) facts->hasAvi = true;
  if (key.compare(0, 5, "wave.") == 0) facts->hasWave = true;
  Decoder decoder{key, value};
  // The decoder is passed by reference, so its flags can be read after the walk.
  EachFact(*facts, decoder);
  return decoder.matched && decoder.ok;
}

std::optional<double> FramesPerSecond(const AviHeader& header) {
  // The stream's rate over its scale comes first, as it is exact: 30000 / 1001 is about 29.97. The
  // frame time is the fallback: 40000 microseconds give 25. A zero divisor is never used.
  if (header.rate != 0 && header.scale != 0) {
    return static_cast<double>(header.rate) / header.scale;
  }
  if (header.microSecPerFrame != 0) return 1e6 / header.microSecPerFrame;
  return std::nullopt;
}

std::uint64_t WaveDataPresent(const ClipFacts& facts) {
  const WaveHeader& wave = facts.wave;
  const std::uint64_t file = facts.fileBytes.value_or(0);
  // The comparison keeps the unsigned subtraction from wrapping when the data would start past the
  // end of the file. With 1000 bytes in the file, an offset of 44 and 2000 declared, 956 are
  // present; an unknown file size counts as 0.
  const std::uint64_t present = file > wave.dataOffset ? file - wave.dataOffset : 0;
  return present < wave.dataDeclared ? present : wave.dataDeclared;
}

// The order decides: a hang outranks a crash, and both outrank whatever facts arrived before them.
// After that, a missing fact that a test needs counts against the clip, except that a quick check
// is content with the first frame or sound.
Verdict Judge(Kind kind, const ClipFacts& facts, bool quick) {
  if (facts.hungSeconds) return Verdict::kHung;
  if (facts.crashCode) return Verdict::kCrashed;
  if (!facts.finished || !facts.asked || facts.status != 0) return Verdict::kWouldNotPlay;
  if (kind == Kind::kVideo) {
    if (facts.firstFrame != Frame::kDrawn) return Verdict::kWouldNotPlay;
    if (quick) return Verdict::kPlays;
    // The player's last frame must be the clip's last, and the play of the
    // last frames must end there.
    if (!facts.frames || !facts.lastFrame || *facts.lastFrame + 1 < *facts.frames) {
      return Verdict::kWouldNotPlay;
    }
    // Frames count from 0, so a clip of 250 frames must have reached 249 above. The end play is
    // judged only if one was started; if it then reported no frame, the unset value differs from
    // `lastFrame` and the clip fails.
    if (facts.endPlayFrom && facts.endPlayFrame != facts.lastFrame) return Verdict::kWouldNotPlay;
    return Verdict::kPlays;
  }
  if (kind == Kind::kWave) {
    if (facts.sounding != Sounding::kSounded) return Verdict::kWouldNotPlay;
    if (quick) return Verdict::kPlays;
    // The sound must have reached its full length: an end at 990 ms in a wave of 1000 ms fails.
    if (!facts.lengthMs || !facts.waveEndMs || *facts.waveEndMs < *facts.lengthMs) {
      return Verdict::kWouldNotPlay;
    }
    return Verdict::kPlays;
  }
  return Verdict::kWouldNotPlay;
}

}  // namespace qvhost
