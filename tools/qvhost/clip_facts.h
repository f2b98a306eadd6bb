// What the check of one clip found out, in the child process that played it
// and in the parent that watched it, and the verdict drawn from it. The
// child hands its facts to the parent as lines of text ("key=value"), as it
// learns them, so that the parent knows how far it got when it crashed.
// Portable, tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "file_content.h"
#include "riff_headers.h"

namespace qvhost {

enum class Kind { kVideo, kWave, kNone };
enum class Frame { kUnknown, kDrawn, kNotDrawn };
// A wave device that refuses a clip's format may fail only once it tries
// to play, after "AWAV" has given status 0; it then stops by itself with
// its position still at the start.
enum class Sounding { kUnknown, kSounded, kStoppedUnplayed, kNeverStarted };

struct ClipFacts {
  // The file and its own headers.
  std::optional<std::uint64_t> fileBytes;
  Content content = Content::kUnknown;  // what its first bytes say it is
  bool hasRiff = false;
  RiffForm riff;
  bool hasAvi = false;
  AviHeader avi;
  bool hasWave = false;
  WaveHeader wave;

  // The module's answers; a number is empty when MCI did not give it.
  bool asked = false;
  unsigned status = 0;
  std::string mciText;  // MCI's text of the failure ("MCIE")
  std::string note;     // why Windows cannot open the file, when it cannot
  std::optional<long> lengthMs;
  std::optional<long> frames;
  std::optional<long> width;
  std::optional<long> height;
  Frame firstFrame = Frame::kUnknown;
  std::optional<long> lastFrame;     // where "seek ... to end" lands
  std::optional<long> endPlayFrom;   // the play of the last frames: from
  std::optional<long> endPlayFrame;  // ... and where it ended
  std::optional<long> channels;
  std::optional<long> bits;
  std::optional<long> rate;
  Sounding sounding = Sounding::kUnknown;
  std::optional<long> waveEndFrom;  // the play of the wave's end: from (ms)
  std::optional<long> waveEndMs;    // ... and where it ended
  std::optional<bool> codecInstalled;
  std::string installedCodecs;   // "MSVC (Microsoft Video 1), cvid (Cinepak)"
  std::optional<long> leftOpen;  // MCI devices open after the child closed its clips
  bool finished = false;         // the child came to its end

  // What the parent saw of the child.
  std::optional<std::uint32_t> crashCode;
  std::string crashModule;
  std::optional<std::uint32_t> exitCode;
  std::optional<double> hungSeconds;  // the time limit it ran into
  // What the child printed that is no fact (a decoder's complaints on
  // standard error, say), a line each, in UTF-8.
  std::string said;
};

// The facts as lines of "key=value"; only what is known.
std::string EncodeFacts(const ClipFacts& facts);

// Takes one such line into `facts`; false when it is not one.
bool DecodeFactLine(const std::string& line, ClipFacts* facts);

enum class Verdict { kPlays, kWouldNotPlay, kCrashed, kHung };

// A video plays when it opened, its first frame drew and, unless `quick`,
// the player reaches its last frame and plays the last ones to it; a wave
// when it opened, sounded and, unless `quick`, played its end to the end.
Verdict Judge(Kind kind, const ClipFacts& facts, bool quick);

// The frames a second of a video's headers; none when they give none.
std::optional<double> FramesPerSecond(const AviHeader& header);

// The bytes of a wave's sound that the file holds.
std::uint64_t WaveDataPresent(const ClipFacts& facts);

}  // namespace qvhost
