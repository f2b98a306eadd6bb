// The facts a child hands its parent, line by line, and the verdict drawn
// from them.
#include "clip_facts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qvhost {
namespace {

// Checks that the facts about a clip survive being written as text and read back, and that the
// verdict follows from them. Decoded splits encoded text at line feeds and gives each line to
// DecodeFactLine, which adds to the same ClipFacts, so that a round trip through EncodeFacts can
// be compared field by field. The verdict cases fill a ClipFacts through a function, often by
// spoiling one that passes, and hand it to Judge with the clip's kind and the quick flag.
ClipFacts Decoded(const std::string& text) {
  ClipFacts facts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(DecodeFactLine(line, &facts)) << line;
  }
  return facts;
}

TEST(ClipFactsLines, EveryFactComesThroughAndTextsKeepTheirLineBreaks) {
  ClipFacts facts;
  facts.fileBytes = 23740;
  facts.content = Content::kMp4;
  facts.hasRiff = true;
  facts.riff = {FourCc("AVI "), 23740, 20000};
  facts.hasAvi = true;
  facts.avi.compression = FourCc("MSVC");
  facts.avi.height = -48;
  facts.avi.hasSound = true;
  facts.avi.sound.tag = 0xFFFE;
  facts.avi.sound.subTag = 3;
  facts.asked = true;
  facts.status = 3;
  facts.mciText = "two\nlines, a \\ and a\r";
  facts.frames = 20;
  facts.lastFrame = -1;
  facts.firstFrame = Frame::kNotDrawn;
  facts.sounding = Sounding::kStoppedUnplayed;
  facts.codecInstalled = false;
  facts.finished = true;
  facts.crashCode = 0xC0000094u;
  facts.hungSeconds = 2.5;

  const std::string encoded = EncodeFacts(facts);
  EXPECT_EQ(encoded.find("wave."), std::string::npos) << "no wave header was read";
  const ClipFacts back = Decoded(encoded);
  EXPECT_EQ(back.fileBytes, facts.fileBytes);
  EXPECT_EQ(back.content, Content::kMp4);
  EXPECT_TRUE(back.hasRiff);
  EXPECT_EQ(back.riff.fileBytes, 20000u);
  EXPECT_TRUE(back.hasAvi);
  EXPECT_EQ(back.avi.compression, FourCc("MSVC"));
  EXPECT_EQ(back.avi.height, -48);
  EXPECT_EQ(back.avi.sound.subTag, 3);
  EXPECT_FALSE(back.hasWave);
  EXPECT_TRUE(back.asked);
  EXPECT_EQ(back.status, 3u);
  EXPECT_EQ(back.mciText, facts.mciText);
  EXPECT_EQ(back.frames, std::optional<long>(20));
  EXPECT_EQ(back.lastFrame, std::optional<long>(-1));
  EXPECT_FALSE(back.lengthMs);
  EXPECT_EQ(back.firstFrame, Frame::kNotDrawn);
  EXPECT_EQ(back.sounding, Sounding::kStoppedUnplayed);
  EXPECT_EQ(back.codecInstalled, std::optional<bool>(false));
  EXPECT_TRUE(back.finished);
  EXPECT_EQ(back.crashCode, std::optional<std::uint32_t>(0xC0000094u));
  EXPECT_EQ(back.hungSeconds, std::optional<double>(2.5));
}

// The child may send its facts again as it learns more: the later lines win.
TEST(ClipFactsLines, LaterLinesOverrideEarlierOnes) {
  ClipFacts facts;
  ASSERT_TRUE(DecodeFactLine("status=0", &facts));
  // Reading up to the line feed leaves the carriage return of a Windows line ending in place, so a
  // number followed by one must still decode.
  ASSERT_TRUE(DecodeFactLine("status=3\r", &facts));
  EXPECT_EQ(facts.status, 3u);
}

TEST(ClipFactsLines, LinesThatAreNoFactAreRefused) {
  // The rows cover a missing key, equals sign or value, text after the digits (1e3), a flag other
  // than 0 or 1, an unknown key, a number too large for its field, and a minus sign where the
  // field takes none.
  const char* const kBad[] = {
      "",
      "status",
      "=3",
      "status=",
      "status=three",
      "status=-1",
      "frames=1e3",
      "finished=2",
      "nosuchkey=1",
      "avi.width=99999999999",
      "file_bytes=-5",
  };
  for (const char* line : kBad) {
    ClipFacts facts;
    EXPECT_FALSE(DecodeFactLine(line, &facts)) << line;
  }
}

struct JudgeCase {
  const char* name;
  Kind kind;
  bool quick;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*set)(ClipFacts*);
  Verdict verdict;
};

// Frames count from 0, so 19 is the last of 20; the play of the last frames starts at 15 and also
// reaches 19.
void GoodVideo(ClipFacts* f) {
  f->asked = true;
  f->finished = true;
  f->firstFrame = Frame::kDrawn;
  f->frames = 20;
  f->lastFrame = 19;
  f->endPlayFrom = 15;
  f->endPlayFrame = 19;
}

void GoodWave(ClipFacts* f) {
  f->asked = true;
  f->finished = true;
  f->sounding = Sounding::kSounded;
  f->lengthMs = 1000;
  f->waveEndFrom = 980;
  f->waveEndMs = 1000;
}

const JudgeCase kJudgeCases[] = {
    {"a video that plays to its last frame", Kind::kVideo, false, GoodVideo, Verdict::kPlays},
    {"a video whose player stops at frame 4 of 20", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->lastFrame = 3;
     },
     Verdict::kWouldNotPlay},
    {"... which /quick does not look for", Kind::kVideo, true,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->lastFrame = 3;
     },
     Verdict::kPlays},
    {"a video whose player stops one frame before its end", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->lastFrame = 18;
       f->endPlayFrame = 18;
     },
     Verdict::kWouldNotPlay},
    {"a video whose last frames stop one frame before the player's last", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->endPlayFrame = 18;
     },
     Verdict::kWouldNotPlay},
    {"a video whose last frames stop short of its end", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->endPlayFrame = 16;
     },
     Verdict::kWouldNotPlay},
    {"a video too short for a play of its last frames", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->frames = 1;
       f->lastFrame = 0;
       // With a single frame, the missing result of an end play does not count against the clip.
       f->endPlayFrom.reset();
       f->endPlayFrame.reset();
     },
     Verdict::kPlays},
    {"a video whose end MCI did not tell", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       // An end that is not known fails a full check just as an early end does.
       f->lastFrame.reset();
     },
     Verdict::kWouldNotPlay},
    {"a video whose first frame did not draw", Kind::kVideo, true,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->firstFrame = Frame::kNotDrawn;
     },
     Verdict::kWouldNotPlay},
    {"a video the module refused", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->status = 3;
     },
     Verdict::kWouldNotPlay},
    {"a check that ended before its end", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->finished = false;
     },
     Verdict::kWouldNotPlay},
    {"a crash, after all else went well", Kind::kVideo, false,
     [](ClipFacts* f) {
       GoodVideo(f);
       f->crashCode = 0xC0000005u;
     },
     Verdict::kCrashed},
    {"a hang counts before a crash", Kind::kWave, false,
     [](ClipFacts* f) {
       f->crashCode = 0xC0000005u;
       // Both facts are set here, so the row fixes which of the two Judge looks at first.
       f->hungSeconds = 30;
     },
     Verdict::kHung},
    {"a wave that plays to its end", Kind::kWave, false, GoodWave, Verdict::kPlays},
    {"a wave whose end stops 20 ms short", Kind::kWave, false,
     [](ClipFacts* f) {
       GoodWave(f);
       f->waveEndMs = 980;
     },
     Verdict::kWouldNotPlay},
    {"... which /quick does not look for", Kind::kWave, true,
     [](ClipFacts* f) {
       GoodWave(f);
       f->waveEndMs = 980;
     },
     Verdict::kPlays},
    {"a wave the device stopped without playing", Kind::kWave, true,
     [](ClipFacts* f) {
       GoodWave(f);
       f->sounding = Sounding::kStoppedUnplayed;
     },
     Verdict::kWouldNotPlay},
    {"a wave whose end was not played", Kind::kWave, false,
     [](ClipFacts* f) {
       GoodWave(f);
       f->waveEndMs.reset();
     },
     Verdict::kWouldNotPlay},
};

TEST(Judge, EachFactThatFailsAClipFailsIt) {
  for (const JudgeCase& c : kJudgeCases) {
    ClipFacts facts;
    c.set(&facts);
    EXPECT_EQ(Judge(c.kind, facts, c.quick), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace qvhost
