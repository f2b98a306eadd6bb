// Which files are clips, why the others are skipped, and which names a
// screen cannot hand to MCI.
#include "clip_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qvhost {
namespace {

// Checks the rules for clip names, one table or list per rule: the kind and skip reason taken from
// the extension, the problems that keep a name from reaching MCI, the sort order in a folder and
// the width of a name in a column. The functions under test work on strings and numbers alone, so
// no clip has to exist on disk.
TEST(ClipNames, KindsAndSkipReasonsByExtension) {
  struct Case {
    const char* name;
    Kind kind;
    const char* skipped;  // when it is no clip
  };
  const char* const kVideo = "a screen's video requests play AVI clips; re-encode to AVI";
  const char* const kAudio = "a screen's wave requests play WAV clips; re-encode to WAV";
  // Case does not matter in an extension. In "clips.avi\\notes" the dot belongs to the folder, and
  // ".avi" has nothing before its dot, so neither is a clip.
  const Case kCases[] = {
      {"intro.avi", Kind::kVideo, nullptr},
      {"C:\\Clips\\INTRO.AVI", Kind::kVideo, nullptr},
      {"chime.Wav", Kind::kWave, nullptr},
      {"movie.mp4", Kind::kNone, kVideo},
      {"old.MPG", Kind::kNone, kVideo},
      {"talk.wmv", Kind::kNone, kVideo},
      {"phone.mov", Kind::kNone, kVideo},
      {"song.mp3", Kind::kNone, kAudio},
      {"demo.qvs", Kind::kNone, "a qvhost script, not a clip"},
      {"notes.txt", Kind::kNone, "not a clip"},
      {"README", Kind::kNone, "not a clip"},
      {"clips.avi\\notes", Kind::kNone, "not a clip"},
      {".avi", Kind::kNone, "not a clip"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(KindOf(c.name), c.kind) << c.name;
    if (c.skipped != nullptr) {
      EXPECT_EQ(SkipReason(c.name), c.skipped) << c.name;
    }
  }
}

TEST(ClipNames, WhatKeepsAScreenFromNamingAClip) {
  struct Case {
    const char* name;
    bool representable;
    std::size_t nameLength;
    std::size_t fullPathLength;
    const char* problem;
  };
  // The first row sits exactly on both limits, 256 for the name and 259 for the full path. The row
  // with 257 and 257 breaks only the first, the row with 200 and 260 only the second, by one
  // character each.
  const Case kCases[] = {
      {"fits", true, 256, 259, ""},
      {"a character the code page lacks", false, 9, 30,
       "this name has characters that the screen's code page (cp 1252) cannot hold: rename it"},
      {"more than a block holds", true, 257, 257, "the name has 257 characters; a block holds 256"},
      {"a relative name whose full path is too long", true, 251, 270,
       "the full path MCI is given has 270 characters, MCI opens at most 259: shorten the folder "
       "or the name"},
      {"one character too many", true, 200, 260,
       "the full path MCI is given has 260 characters, MCI opens at most 259: shorten the folder "
       "or the name"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(NameProblem(c.representable, 1252, c.nameLength, c.fullPathLength), c.problem)
        << c.name;
  }
}

TEST(ClipNames, FolderOrderIgnoresCaseThenKeepsItApart) {
  // Ignoring case means comparing as lower case: '_' sorts before 'b' but after 'B', so a_b.wav
  // comes before ab.wav only that way. A.avi and a.avi then tie, and the capital goes first.
  std::vector<std::string> names = {"b.avi", "Bob's clip.avi", "a_b.wav",  "A.avi",
                                    "a.avi", "ab.wav",         "Chime.wav"};
  std::sort(names.begin(), names.end(), ByName);
  EXPECT_EQ(names, (std::vector<std::string>{"A.avi", "a.avi", "a_b.wav", "ab.wav", "b.avi",
                                             "Bob's clip.avi", "Chime.wav"}));
}

TEST(ClipNames, DisplayWidthCountsCharactersNotBytes) {
  EXPECT_EQ(DisplayWidth("clip.avi"), 8u);
  EXPECT_EQ(DisplayWidth("\xCE\xA9mega.avi"), 9u);              // Omega
  // Six bytes make two characters here, and with the four of ".avi" that gives 6, not 10.
  EXPECT_EQ(DisplayWidth("\xE6\x97\xA5\xE6\x9C\xAC.avi"), 6u);  // two CJK characters
}

}  // namespace
}  // namespace qvhost
