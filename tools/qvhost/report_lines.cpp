#include "report_lines.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "clip_names.h"
#include "codec_names.h"
#include "qvplayer.h"

namespace qvhost {
namespace {

std::string Plural(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Empty parts are dropped along with their separator, so callers can add a phrase that may be
// empty without testing it first.
std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

// "10", "29.97", "0.5"
std::string Decimal(double value) {
  // Works in whole hundredths to avoid stray digits: 29.97 becomes 2997, then "29" and "97". For
  // 10.05 the rest is 5, and %02d keeps its zero, giving "10.05" and not "10.5". 0.5 gives "50",
  // whose last zero is dropped.
  const long long hundredths = std::llround(value * 100);
  std::string text = std::to_string(hundredths / 100);
  const int rest = static_cast<int>(hundredths % 100);
  if (rest != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02d", rest);
    std::string fraction = digits;
    if (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

// The first value wins whenever it is present, even if it is 0. Callers put the measured value
// first and the header's second.
std::optional<long> Either(const std::optional<long>& first, std::optional<long> second) {
  return first ? first : second;
}

// Wraps a header field so that it counts as absent when the header it belongs to was not read.
std::optional<long> Known(bool known, unsigned long long value) {
  return known ? std::optional<long>(static_cast<long>(value)) : std::nullopt;
}

std::string SoundTrackText(const AviHeader& avi) {
  if (!avi.hasSound) return "no sound track";
  const SoundFormat& sound = avi.sound;
  return "sound " + WaveFormatText(EffectiveTag(sound)) + " " + std::to_string(sound.channels) +
         " ch " + std::to_string(sound.samplesPerSec) + " Hz (not checked)";
}

// The video's frames a second: its headers', else MCI's length over frames.
std::optional<double> VideoFps(const ClipFacts& f) {
  if (f.hasAvi) {
    if (const std::optional<double> fps = FramesPerSecond(f.avi)) return fps;
  }
  // 300 frames in 10000 ms give 300 * 1000.0 / 10000, or 30 frames a second. The test for a length
  // above zero prevents a division by zero.
  if (f.frames && f.lengthMs && *f.lengthMs > 0) return *f.frames * 1000.0 / *f.lengthMs;
  return std::nullopt;
}

// A video's numbers as the line and the row give them: MCI's where it
// gave them, else its headers' (a clip whose codec is missing has only
// those); the frames are the video stream's own.
struct VideoNumbers {
  std::optional<long> lengthMs;
  std::optional<long> frames;
  std::optional<double> fps;  // the headers' alone
  std::optional<long> width;
  std::optional<long> height;
};

VideoNumbers VideoNumbersOf(const ClipFacts& f) {
  const AviHeader& avi = f.avi;
  const bool video = f.hasAvi && avi.hasVideo;
  VideoNumbers n;
  n.lengthMs = f.lengthMs;
  if (!n.lengthMs && video) {
    if (const auto ms = AviLengthMs(avi)) n.lengthMs = static_cast<long>(*ms);
  }
  n.frames = Either(f.frames, Known(video, avi.length != 0 ? avi.length : avi.totalFrames));
  if (video) n.fps = FramesPerSecond(avi);
  n.width = Either(f.width, Known(video, avi.width));
  n.height = Either(f.height, video ? std::optional<long>(avi.height) : std::nullopt);
  return n;
}

std::string VideoSummary(const ClipFacts& f) {
  const VideoNumbers n = VideoNumbersOf(f);
  std::vector<std::string> parts;
  if (n.lengthMs) parts.push_back(std::to_string(*n.lengthMs) + " ms");
  if (n.frames) {
    std::string text = Plural(*n.frames, "frame", "frames");
    if (n.fps) text += " at " + Decimal(*n.fps) + " fps";
    parts.push_back(text);
  }
  if (n.width && n.height)
    parts.push_back(std::to_string(*n.width) + "x" + std::to_string(*n.height));
  if (f.hasAvi && f.avi.hasVideo) parts.push_back(VideoCodecText(f.avi.compression));
  if (f.hasAvi) parts.push_back(SoundTrackText(f.avi));
  return Join(parts, ", ");
}

// A wave's length as its headers give it, else MCI's.
std::optional<long> WaveLength(const ClipFacts& f) {
  if (f.hasWave && f.wave.hasData) {
    if (const auto ms = WaveLengthMs(f.wave, f.wave.dataDeclared)) return static_cast<long>(*ms);
  }
  return f.lengthMs;
}

// The wave's length, with MCI's when that differs.
std::string WaveLengthText(const ClipFacts& f) {
  const std::optional<long> length = WaveLength(f);
  if (!length) return "";
  std::string text = std::to_string(*length) + " ms";
  if (f.lengthMs && std::labs(*length - *f.lengthMs) > 10) {
    text += " (MCI says " + std::to_string(*f.lengthMs) + " ms)";
  }
  return text;
}

struct WaveNumbers {
  std::optional<long> channels;
  std::optional<long> bits;
  std::optional<long> rate;
};

WaveNumbers WaveNumbersOf(const ClipFacts& f) {
  const bool format = f.hasWave && f.wave.hasFormat;
  const SoundFormat& sound = f.wave.format;
  return {Either(f.channels, Known(format, sound.channels)),
          Either(f.bits, Known(format, sound.bitsPerSample)),
          Either(f.rate, Known(format, sound.samplesPerSec))};
}

std::string WaveSummary(const ClipFacts& f) {
  const WaveNumbers n = WaveNumbersOf(f);
  std::vector<std::string> parts{WaveLengthText(f)};
  if (f.hasWave && f.wave.hasFormat) parts.push_back(WaveFormatText(EffectiveTag(f.wave.format)));
  if (n.channels) parts.push_back(Plural(*n.channels, "channel", "channels"));
  if (n.bits && *n.bits != 0) parts.push_back(std::to_string(*n.bits) + " bits");
  if (n.rate) parts.push_back(std::to_string(*n.rate) + " Hz");
  return Join(parts, ", ");
}

// MCI's text, quoted in a line of text; a CSV field needs no quotes.
std::string MciFailure(const ClipFacts& f, bool quoted) {
  std::string text = f.mciText.empty() ? "(no MCI error text)"
                     : quoted          ? "\"" + f.mciText + "\""
                                       : f.mciText;
  if (!f.note.empty()) text += " (" + f.note + ")";
  return text;
}

// What a file is that is not what its name says, and what re-encodes it.
struct Impostor {
  Content content;
  const char* noun;
  const char* advice;  // after "re-encode to", or none
};

constexpr Impostor kImpostors[] = {
    {Content::kMp4, "an MP4 file", "AVI"},
    {Content::kQuickTime, "a QuickTime file", "AVI"},
    {Content::kMatroska, "a Matroska or WebM file", "AVI"},
    {Content::kMpeg, "an MPEG file", "AVI"},
    {Content::kMpegTransport, "an MPEG transport stream", "AVI"},
    {Content::kAsf, "a Windows Media file", "AVI"},
    {Content::kFlv, "a Flash video file", "AVI"},
    {Content::kOgg, "an Ogg file", nullptr},
    {Content::kMp3, "an MP3 file", "WAV"},
    {Content::kFlac, "a FLAC file", "WAV"},
    {Content::kMidi, "a MIDI file", nullptr},
    {Content::kZip, "a ZIP archive", nullptr},
    {Content::kPng, "a PNG picture", nullptr},
    {Content::kJpeg, "a JPEG picture", nullptr},
    {Content::kGif, "a GIF picture", nullptr},
    {Content::kText, "a text file", nullptr},
};

// What the file is, when its first bytes say it is not what its name
// says; empty when it is, or when they do not tell.
std::string NotWhatItsNameSays(Kind kind, const ClipFacts& f) {
  const bool video = kind == Kind::kVideo;
  const std::string notIt = video ? ", not an AVI" : ", not a WAV";
  switch (f.content) {
    case Content::kUnknown:
      return "";
    case Content::kEmpty:
      return "the file is empty";
    case Content::kAvi:
      return video ? "" : "an AVI file" + notIt + ": a screen plays it with a video request";
    case Content::kWave:
      return video ? "a WAV file" + notIt + ": a screen plays it with a wave request" : "";
    case Content::kOtherRiff:
      return "a RIFF file of the type " + FourCcText(f.riff.type) + notIt;
    default:
      break;
  }
  for (const Impostor& impostor : kImpostors) {
    if (impostor.content != f.content) continue;
    std::string text = impostor.noun + notIt;
    if (impostor.advice != nullptr) text += std::string(": re-encode to ") + impostor.advice;
    return text;
  }
  return "";
}

std::string CodecMissing(const ClipFacts& f) {
  const std::string codec = VideoCodecText(f.avi.compression);
  std::string text = "the codec " + codec + " is not installed on this PC";
  // When the list of installed codecs is empty, the advice stays general and names none.
  if (f.installedCodecs.empty()) return text + ": re-encode the clip with one that is";
  return text + ", which has " + f.installedCodecs + ": re-encode the clip with one of them";
}

std::string CutShort(const ClipFacts& f) {
  // Says something only when the file holds fewer bytes than its header declares; extra bytes at
  // the end are no fault.
  if (!f.hasRiff || f.riff.fileBytes >= f.riff.declaredBytes) return "";
  return "the file is cut short: " + std::to_string(f.riff.fileBytes) + " of its " +
         std::to_string(f.riff.declaredBytes) + " bytes";
}

constexpr char kEndNotChecked[] = "its end not checked (/quick)";

std::string VideoOutcome(const Line& line, bool quoted) {
  const ClipFacts& f = line.facts;
  if (f.status != 0) {
    const std::string what = NotWhatItsNameSays(Kind::kVideo, f);
    if (!what.empty()) return what + " (" + MciFailure(f, quoted) + ")";
    if (f.codecInstalled == false) return CodecMissing(f) + " (" + MciFailure(f, quoted) + ")";
    return MciFailure(f, quoted);
  }
  std::vector<std::string> parts;
  if (f.firstFrame != Frame::kUnknown) {
    parts.push_back(f.firstFrame == Frame::kDrawn ? "first frame drawn" : "first frame not drawn");
  }
  if (line.quick && f.firstFrame == Frame::kDrawn) parts.push_back(kEndNotChecked);
  // What to do comes after what was seen.
  std::vector<std::string> advice;
  if (f.firstFrame == Frame::kNotDrawn && f.codecInstalled == false)
    advice.push_back(CodecMissing(f));
  if (f.firstFrame == Frame::kNotDrawn && f.height.value_or(0) < 0) {
    advice.push_back(
        "its frames are stored top-down, which this PC's player does not draw: "
        "re-encode the clip");
  }
  if (!line.quick && f.frames && f.lastFrame) {
    const long frames = *f.frames;
    const long reached = *f.lastFrame + 1;
    const std::optional<double> fps = VideoFps(f);
    auto at = [&fps](long frame) {
      return fps && *fps > 0 ? ", at " + std::to_string(std::lround(frame * 1000.0 / *fps)) + " ms"
                             : std::string();
    };
    if (reached < frames) {
      parts.push_back("stops after frame " + std::to_string(reached) + " of " +
                      std::to_string(frames) + at(reached));
    } else if (f.endPlayFrom && f.endPlayFrame != f.lastFrame) {
      const long ended = f.endPlayFrame.value_or(*f.endPlayFrom) + 1;
      parts.push_back("its last frames stop after frame " + std::to_string(ended) + " of " +
                      std::to_string(frames) + at(ended));
    } else if (f.finished) {
      parts.push_back("plays to its last frame");
    }
  }
  return Join({Join(parts, ", "), Join(advice, "; ")}, "; ");
}

std::string WaveOutcome(const Line& line, bool quoted) {
  const ClipFacts& f = line.facts;
  if (f.status != 0) {
    const std::string what = NotWhatItsNameSays(Kind::kWave, f);
    return what.empty() ? MciFailure(f, quoted) : what + " (" + MciFailure(f, quoted) + ")";
  }
  switch (f.sounding) {
    case Sounding::kStoppedUnplayed:
      return "the wave device stopped without playing it";
    case Sounding::kNeverStarted:
      return "the wave device did not start playing it within 10 s";
    case Sounding::kUnknown:
      return "";
    case Sounding::kSounded:
      break;
  }
  if (line.quick) return std::string("starts to play, ") + kEndNotChecked;
  if (!f.lengthMs || !f.waveEndMs) return "";
  if (*f.waveEndMs >= *f.lengthMs) return "plays to its end";
  if (f.hasWave && f.wave.hasData) {
    const std::uint64_t present = WaveDataPresent(f);
    if (present < f.wave.dataDeclared) {
      const auto held = WaveLengthMs(f.wave, present);
      const auto whole = WaveLengthMs(f.wave, f.wave.dataDeclared);
      if (held && whole) {
        return "does not play to its end: the file holds only " + std::to_string(*held) +
               " of its " + std::to_string(*whole) + " ms";
      }
    }
  }
  return "does not play to its end: it stops at " + std::to_string(*f.waveEndMs) + " of " +
         std::to_string(*f.lengthMs) + " ms";
}

// Eight digits and the ending null fill the array exactly; a 32-bit value cannot need more.
std::string Hex8(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
  return text;
}

// What became of the check, when it did not simply end.
std::string ChildOutcome(const ClipFacts& f) {
  if (f.hungSeconds) {
    return "did not finish within the limit of " + Decimal(*f.hungSeconds) + " s; raise /limit";
  }
  if (f.crashCode) {
    std::string text = "crashed the player: exception " + Hex8(*f.crashCode);
    if (!f.crashModule.empty()) text += " in " + f.crashModule;
    return text;
  }
  if (!f.finished) {
    return "the check ended before its end (exit code " + std::to_string(f.exitCode.value_or(0)) +
           ")";
  }
  return "";
}

// The reason a counted clip would not play, or the outcome of one that does.
std::string Outcome(const Line& line, bool quoted) {
  const ClipFacts& f = line.facts;
  std::vector<std::string> parts;
  // The player's answers are described only if a request was made; a child that ended earlier
  // leaves just the reason it ended.
  if (f.asked) {
    parts.push_back(line.entry.kind == Kind::kVideo ? VideoOutcome(line, quoted)
                                                    : WaveOutcome(line, quoted));
  }
  parts.push_back(ChildOutcome(f));
  // Added even when the clip plays, since a shortened video can still open and show frames.
  if (line.entry.kind == Kind::kVideo) parts.push_back(CutShort(f));
  return Join(parts, "; ");
}

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kVideo:
      return "video";
    case Kind::kWave:
      return "wave";
    case Kind::kNone:
      break;
  }
  return "-";
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPlays:
      return "plays";
    case Verdict::kWouldNotPlay:
      return "would not play";
    case Verdict::kCrashed:
      return "crashed";
    case Verdict::kHung:
      return "did not finish";
  }
  return "";
}

std::string CsvNumber(const std::optional<long>& number) {
  return number ? std::to_string(*number) : std::string();
}

// What the check's child printed besides its facts (a decoder's
// complaints), as the report shows it: its first lines, each cut to a
// width, and how many more there were.
std::vector<std::string> SaidLines(const ClipFacts& f) {
  constexpr std::size_t kLines = 5;
  constexpr std::size_t kWidth = 200;
  std::vector<std::string> lines;
  std::size_t more = 0;
  std::size_t at = 0;
  while (at < f.said.size()) {
    std::size_t end = f.said.find('\n', at);
    if (end == std::string::npos) end = f.said.size();
    if (lines.size() < kLines) {
      std::string line = f.said.substr(at, end - at);
      if (line.size() > kWidth) line = line.substr(0, kWidth) + "...";
      lines.push_back(line);
    } else {
      ++more;
    }
    at = end + 1;
  }
  if (more != 0)
    lines.push_back(Plural(static_cast<long>(more), "more line", "more lines") + " left out");
  return lines;
}

}  // namespace

std::optional<FrameSize> FrameSizeOf(const ClipFacts& f) {
  const VideoNumbers n = VideoNumbersOf(f);
  if (!n.width || !n.height) return std::nullopt;
  return FrameSize{*n.width, *n.height};
}

// No value means the line is not a clip to be judged: a skipped file, or a notice about a folder.
// A clip that counts but was not checked, as when its name cannot be handed over, is one that
// would not play.
std::optional<Verdict> VerdictOf(const Line& line) {
  if (!line.entry.counts || !line.entry.skipped.empty()) return std::nullopt;
  if (!line.checked) return Verdict::kWouldNotPlay;
  return Judge(line.entry.kind, line.facts, line.quick);
}

std::string Needs(const Line& line) {
  if (!line.entry.skipped.empty() || !line.checked) return "";
  return line.entry.kind == Kind::kVideo ? VideoSummary(line.facts) : WaveSummary(line.facts);
}

std::string Findings(const Line& line) {
  const Entry& entry = line.entry;
  if (!entry.skipped.empty()) return "skipped: " + entry.skipped;
  if (!line.checked) return entry.problem;
  return Outcome(line, true);
}

std::string Details(const Line& line) { return Join({Needs(line), Findings(line)}, "; "); }

std::string TextLine(const Line& line, std::size_t nameWidth) {
  const std::optional<Verdict> verdict = VerdictOf(line);
  const std::string status =
      line.checked && line.facts.asked ? std::to_string(line.facts.status) : "-";
  char head[32];
  std::snprintf(head, sizeof head, "  %-5s %c%2s  ", KindName(line.entry.kind),
                verdict && *verdict != Verdict::kPlays ? '!' : ' ', status.c_str());
  std::string text = line.entry.name;
  const std::size_t width = DisplayWidth(text);
  if (width < nameWidth) text.append(nameWidth - width, ' ');
  text += head + Details(line) + "\n";
  for (const std::string& said : SaidLines(line.facts)) {
    text += "    on standard error: " + said + "\n";
  }
  return text;
}

// A field is quoted only when it holds a comma, a quote or a line break, and quotes inside are
// doubled: a "b" becomes "a ""b""".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

// A video's codec in a column: its code, or for a bitmap compression
// (frames stored raw or run-length encoded), which has none, its name.
std::string CodecCell(std::uint32_t compression) {
  return compression <= 3 ? VideoCodecName(compression) : FourCcText(compression);
}

struct Cell {
  const char* column;
  std::string value;  // as it stands in the row, quoted where it must be
};

// The row's cells under their columns, one list for the header and the
// rows: release 1.0.0's thirteen columns first, in their order and
// meaning, as the spreadsheets and scripts built on it read them; the
// columns added since after them.
std::vector<Cell> CsvCells(const Line& line) {
  const Entry& entry = line.entry;
  const ClipFacts& f = line.facts;
  const std::optional<Verdict> verdict = VerdictOf(line);
  const bool video = entry.kind == Kind::kVideo && line.checked;
  const bool wave = entry.kind == Kind::kWave && line.checked;
  const bool aviVideo = video && f.hasAvi && f.avi.hasVideo;
  const bool waveFormat = wave && f.hasWave && f.wave.hasFormat;
  const VideoNumbers picture = video ? VideoNumbersOf(f) : VideoNumbers{};
  const WaveNumbers sound = wave ? WaveNumbersOf(f) : WaveNumbers{};

  std::string reason;
  if (!entry.skipped.empty()) {
    reason = entry.skipped;
  } else if (!line.checked) {
    reason = entry.problem;
  } else if (verdict != Verdict::kPlays) {
    reason = Outcome(line, false);
  }
  std::string firstFrame;
  if (video && f.firstFrame != Frame::kUnknown) {
    firstFrame = f.firstFrame == Frame::kDrawn ? "drawn" : "not drawn";
  }
  std::string verdictName;
  if (!entry.skipped.empty()) {
    verdictName = "skipped";
  } else if (verdict) {
    verdictName = VerdictName(*verdict);
  }
  return {
      {"clip", CsvField(entry.name)},
      {"kind", entry.kind == Kind::kNone ? "" : KindName(entry.kind)},
      {"status", line.checked && f.asked ? std::to_string(f.status) : ""},
      // 1.0.0 said "no" for a file that is no clip, and a sheet counting
      // the rows that do not play counts it still.
      {"plays", !entry.skipped.empty()        ? "no"
                : !verdict                    ? ""
                : *verdict == Verdict::kPlays ? "yes"
                                              : "no"},
      {"length_ms", CsvNumber(video  ? picture.lengthMs
                              : wave ? WaveLength(f)
                                     : std::nullopt)},
      {"frames", CsvNumber(picture.frames)},
      {"width", CsvNumber(picture.width)},
      {"height", CsvNumber(picture.height)},
      {"first_frame", firstFrame},
      {"channels", CsvNumber(sound.channels)},
      {"bits_per_sample", CsvNumber(sound.bits)},
      {"samples_per_sec", CsvNumber(sound.rate)},
      {"reason", CsvField(reason)},
      // Since 1.0.0:
      {"verdict", verdictName},
      {"fps", picture.fps ? Decimal(*picture.fps) : ""},
      {"codec", aviVideo ? CsvField(CodecCell(f.avi.compression)) : ""},
      {"frames_played", video && f.lastFrame ? std::to_string(*f.lastFrame + 1) : ""},
      {"format_tag", waveFormat ? std::to_string(EffectiveTag(f.wave.format)) : ""},
      {"played_to_ms", wave ? CsvNumber(f.waveEndMs) : ""},
      {"sound_track", video && f.hasAvi ? CsvField(SoundTrackText(f.avi)) : ""},
      {"checked", !line.checked || !verdict ? ""
                  : line.quick              ? "start"
                                            : "start and end"},
      {"stderr", CsvField(Join(SaidLines(f), " | "))},
  };
}

}  // namespace

std::string CsvHeader() {
  const Entry none;
  const ClipFacts facts;
  const std::vector<Cell> cells = CsvCells({none, facts, false, false});
  std::string header = cells.front().column;
  for (std::size_t i = 1; i < cells.size(); ++i) header += std::string(",") + cells[i].column;
  return header + "\n";
}

std::string CsvRow(const Line& line) {
  const std::vector<Cell> cells = CsvCells(line);
  std::string row = cells.front().value;
  for (std::size_t i = 1; i < cells.size(); ++i) row += "," + cells[i].value;
  return row + "\n";
}

// A skipped file adds to its own total and not to the clips, and a folder's notice adds to
// nothing. Each counted clip lands in at most one of the three failure totals.
void Count(const Line& line, Counts* counts) {
  if (!line.entry.skipped.empty()) {
    ++counts->skipped;
    return;
  }
  const std::optional<Verdict> verdict = VerdictOf(line);
  if (!verdict) return;
  ++counts->clips;
  switch (*verdict) {
    case Verdict::kPlays:
      break;
    case Verdict::kWouldNotPlay:
      ++counts->wouldNotPlay;
      break;
    case Verdict::kCrashed:
      ++counts->crashed;
      break;
    case Verdict::kHung:
      ++counts->hung;
      break;
  }
  if (line.checked && line.facts.leftOpen) {
    // The total stays unset until some checked clip reports a number, so that "not known" is kept
    // apart from 0.
    counts->leftOpen = counts->leftOpen.value_or(0) + *line.facts.leftOpen;
  }
}

std::string Summary(const Counts& c) {
  std::string text = "qvhost: " + Plural(c.clips, "clip", "clips") + ", " +
                     std::to_string(c.wouldNotPlay) + " would not play";
  if (c.crashed != 0) text += ", " + std::to_string(c.crashed) + " crashed the player";
  if (c.hung != 0) text += ", " + std::to_string(c.hung) + " did not finish";
  if (c.skipped != 0) text += "; " + Plural(c.skipped, "file", "files") + " skipped";
  if (c.inSubfolders != 0) {
    text += "; /s would check " + std::to_string(c.inSubfolders) + " more in subfolders";
  }
  text += "; " + (c.leftOpen ? std::to_string(*c.leftOpen) : std::string("?")) + " MCI " +
          (c.leftOpen == 1 ? "device" : "devices") + " left open";
  if (FoundNoClip(c)) text += "; no .avi or .wav clip found: check the path";
  return text + "\n";
}

bool FoundNoClip(const Counts& c) { return c.clips == 0 && c.inSubfolders == 0; }

int ExitStatus(const Counts& c) {
  return c.wouldNotPlay + c.crashed + c.hung == 0 && !FoundNoClip(c) ? 0 : 1;
}

std::string StatusMeaning(unsigned status) {
  switch (status) {
    case QVP_STATUS_OK:
      return "";
    case QVP_STATUS_WAVE_FAILED:
      return "MCI refused the wave clip";
    case QVP_STATUS_VIDEO_FAILED:
      return "MCI refused the video clip";
    case QVP_STATUS_SETUP_FAILED:
      return "this Windows is not supported, or there is no string service";
    case QVP_STATUS_REJECTED:
      return "unknown code, no clip, or a window the video cannot use";
    default:
      return "not a status the module gives";
  }
}

}  // namespace qvhost
