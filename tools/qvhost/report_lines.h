// The check's report: one line of text or one CSV row per name, and the
// summary; and the short meaning of a status, for transcripts. Texts are
// UTF-8. Portable, tested natively.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "clip_facts.h"

namespace qvhost {

// One name of the report: a clip, a file skipped, or a name given that
// holds none.
struct Entry {
  std::string name;  // as shown (UTF-8)
  Kind kind = Kind::kNone;
  std::string problem;  // why the module is not asked: it would not play
  std::string skipped;  // why a file is not checked: it is no clip
  bool counts = true;   // a folder's own line counts for nothing
};

// What the report says of an entry, checked or not.
struct Line {
  const Entry& entry;
  const ClipFacts& facts;  // of the check, when there was one
  bool checked;
  bool quick;
};

// The entry's verdict when the check's outcome counts; skipped files and
// folders' lines have none.
std::optional<Verdict> VerdictOf(const Line& line);

// What the text line says after the status.
std::string Details(const Line& line);

// A video's frame size as the line gives it: MCI's, else its headers'.
struct FrameSize {
  long width;
  long height;
};
std::optional<FrameSize> FrameSizeOf(const ClipFacts& f);

// Details in its two parts, which it joins with "; ": what the clip needs
// (empty for a name not checked), and the rest: how far it played, the
// reason it would not play and what to do, or why a file is skipped.
std::string Needs(const Line& line);
std::string Findings(const Line& line);

// "name  kind  ! status  details", the name padded to `nameWidth`; below
// it, what the check's child printed besides its facts (a decoder's
// complaints on standard error), a line each.
std::string TextLine(const Line& line, std::size_t nameWidth);

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& text);

// The header of the CSV, and a row of it.
std::string CsvHeader();
std::string CsvRow(const Line& line);

struct Counts {
  long clips = 0;
  long wouldNotPlay = 0;
  long crashed = 0;
  long hung = 0;
  long skipped = 0;
  long inSubfolders = 0;  // clips below folders checked without /s
  std::optional<long> leftOpen;
};

void Count(const Line& line, Counts* counts);

// The last line.
std::string Summary(const Counts& counts);

// Whether the names given hold no clip at all, not even in subfolders: a
// wrong path is the likeliest cause.
bool FoundNoClip(const Counts& counts);

// The exit status: 1 when a clip would not play, crashed or hung, or when
// there was no clip to check.
int ExitStatus(const Counts& counts);

// What a status other than 0 means, in a few words; empty for 0.
std::string StatusMeaning(unsigned status);

}  // namespace qvhost
