// The check's lines as a screen programmer reads them: what a clip needs,
// where it stops, why it is skipped; the CSV and the summary; and the
// meaning of a status in transcripts.
#include "report_lines.h"

#include <gtest/gtest.h>

#include "sample_facts.h"

namespace qvhost {
namespace {

using test::VideoFacts;
using test::WaveFacts;

// Fields under a column split on the commas outside quotes.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (const char c : row) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      fields.emplace_back();
    } else if (c != '\n') {
      fields.back() += c;
    }
  }
  return fields;
}

struct LineCase {
  const char* name;
  Kind kind;
  bool quick;
  // A function rather than a value, so each row builds facts of its own and can change them
  // without touching another row.
  ClipFacts (*facts)();
  const char* line;  // after the name and its padding
};

const LineCase kLines[] = {
    {"a video that plays to its end", Kind::kVideo, false, VideoFacts,
     "video   0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, plays to its last frame"},
    {"/quick: the first frame only", Kind::kVideo, true,
     [] {
       ClipFacts f = VideoFacts();
       // Without the results for the end, the line stops at the first frame and makes no claim
       // about the last one.
       f.lastFrame.reset();
       f.endPlayFrom.reset();
       f.endPlayFrame.reset();
       return f;
     },
     "video   0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, its end not checked (/quick)"},
    {"/quick: a wave's start only", Kind::kWave, true,
     [] {
       ClipFacts f = WaveFacts();
       f.waveEndFrom.reset();
       f.waveEndMs.reset();
       return f;
     },
     "wave    0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; starts to play, its end not "
     "checked (/quick)"},
    {"/quick: a first frame not drawn is all there is to say", Kind::kVideo, true,
     [] {
       ClipFacts f = VideoFacts();
       f.firstFrame = Frame::kNotDrawn;
       f.lastFrame.reset();
       f.endPlayFrom.reset();
       f.endPlayFrame.reset();
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame not drawn"},
    {"damaged in its middle: the player's last frame is the fourth", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       // Frame 3 counted from 0 is the fourth, and four frames of 100 ms each give the "at 400 ms"
       // in the line.
       f.lastFrame = 3;
       f.endPlayFrom = 0;
       f.endPlayFrame = 3;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, stops after frame 4 of 20, at 400 ms"},
    {"cut short near its end", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       f.lastFrame = 14;
       f.endPlayFrom = 10;
       f.endPlayFrame = 14;
       // Only riff.fileBytes shrinks. That adds the words about the cut file to the stop at frame
       // 15, which lastFrame alone would report.
       f.riff.fileBytes = 20000;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, stops after frame 15 of 20, at 1500 ms; the file is cut short: "
     "20000 of its 23740 bytes"},
    {"one frame short of its end", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       f.lastFrame = 18;
       f.endPlayFrame = 18;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, stops after frame 19 of 20, at 1900 ms"},
    {"its last frames stop short", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       // lastFrame still says 19, so it is the end play that falls short: 17 is the eighteenth
       // frame, ending at 1800 ms. The wording differs from a stop found by lastFrame.
       f.endPlayFrame = 17;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn, its last frames stop after frame 18 of 20, at 1800 ms"},
    {"a codec that is not installed", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       f.avi.handler = f.avi.compression = FourCc("FFV1");
       f.avi.hasSound = true;
       f.avi.sound = {1, 2, 44100, 176400, 4, 16, 0};
       f.status = 3;
       f.mciText = "There is an undetectable problem in loading the specified device driver.";
       // With nothing from MCI, the line takes length, frames and size from the AVI header: 20
       // frames at 10 fps are 2000 ms.
       f.lengthMs.reset();
       f.frames.reset();
       f.width.reset();
       f.height.reset();
       // kUnknown leaves the first frame out of the line, whereas kNotDrawn would report it as a
       // failure.
       f.firstFrame = Frame::kUnknown;
       f.lastFrame.reset();
       f.endPlayFrom.reset();
       f.endPlayFrame.reset();
       // A missing codec becomes the main reason and brings the list of installed ones; MCI's own
       // text follows in parentheses.
       f.codecInstalled = false;
       f.installedCodecs = "MSVC (Microsoft Video 1), cvid (Cinepak)";
       return f;
     },
     "video ! 3  2000 ms, 20 frames at 10 fps, 160x120, FFV1 (FFV1 lossless), sound PCM (tag 1) "
     "2 ch 44100 Hz (not checked); the codec FFV1 (FFV1 lossless) is not installed on this PC, "
     "which has MSVC (Microsoft Video 1), cvid (Cinepak): re-encode the clip with one of them "
     "(\"There is an undetectable problem in loading the specified device driver.\")"},
    {"top-down frames the player does not draw", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       // A compression of 0 has no four letters to print, so the line says uncompressed RGB.
       f.avi.compression = f.avi.handler = 0;
       f.avi.height = -120;
       // The minus sign marks top-down frames and is printed as it is, 160x-120. Since the first
       // frame was not drawn, the line adds this as the explanation.
       f.height = -120;
       f.firstFrame = Frame::kNotDrawn;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x-120, uncompressed RGB, no sound track; first "
     "frame not drawn, plays to its last frame; its frames are stored top-down, which this PC's "
     "player does not draw: re-encode the clip"},
    {"a file Windows cannot open", Kind::kVideo, false,
     [] {
       // Starts from empty facts: with no header read there is nothing to describe, so only MCI's
       // text and the note remain.
       ClipFacts f;
       f.asked = true;
       f.finished = true;
       f.status = 3;
       f.mciText = "Cannot find the specified file.";
       f.note =
           "the file is in use by another "
           "program";
       return f;
     },
     "video ! 3  \"Cannot find the specified file.\" (the file is in use by another program)"},
    {"a wave that plays to its end", Kind::kWave, false, WaveFacts,
     "wave    0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; plays to its end"},
    {"a compressed wave whose length MCI misjudges", Kind::kWave, false,
     [] {
       ClipFacts f = WaveFacts();
       f.wave.format = {2, 1, 22050, 11155, 1024, 4, 0};
       f.wave.hasFact = true;
       // 22400 samples at 22050 Hz are 1015.8 ms, printed as 1015. The data size would give 1013
       // ms (11300 bytes at 11155 a second), so the row shows that the sample count is what
       // decides.
       f.wave.factSamples = 22400;
       f.wave.dataDeclared = 11300;
       f.fileBytes = 56 + 11300;
       f.wave.dataOffset = 56;
       f.lengthMs = 1408;
       f.bits = 4;
       // The end play is placed by MCI's length, 20 ms before 1408, and reaching 1408 counts as
       // the end although the line puts 1015 ms first.
       f.waveEndFrom = 1388;
       f.waveEndMs = 1408;
       return f;
     },
     "wave    0  1015 ms (MCI says 1408 ms), Microsoft ADPCM (tag 2), 1 channel, 4 bits, 22050 "
     "Hz; plays to its end"},
    {"a wave cut short", Kind::kWave, false,
     [] {
       ClipFacts f = WaveFacts();
       // 30000 bytes less the 44 of the header leave 29956, which at 44100 bytes a second is 679
       // ms.
       f.fileBytes = 30000;
       f.waveEndMs = 980;
       return f;
     },
     "wave  ! 0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; does not play to its end: "
     "the file holds only 679 of its 1000 ms"},
    {"an IMA ADPCM wave cut short: the samples of the blocks it holds", Kind::kWave, false,
     [] {
       ClipFacts f = WaveFacts();
       f.wave.format = {0x11, 1, 22050, 16000, 1024, 4, 0, 2041};
       f.wave.hasFact = true;
       f.wave.factSamples = 22451;
       f.wave.dataOffset = 60;
       f.wave.dataDeclared = 11264;
       f.fileBytes = 60 + 2500;
       f.lengthMs = 704;
       f.bits = 4;
       f.waveEndFrom = 684;
       f.waveEndMs = 640;
       return f;
     },
     "wave  ! 0  1018 ms (MCI says 704 ms), IMA ADPCM (tag 17), 1 channel, 4 bits, 22050 Hz; "
     "does not play to its end: the file holds only 185 of its 1018 ms"},
    {"a wave whose end stops although the file holds it", Kind::kWave, false,
     [] {
       ClipFacts f = WaveFacts();
       // Here the file holds all its data, so the line can only say where the sound stopped.
       f.waveEndMs = 990;
       return f;
     },
     "wave  ! 0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; does not play to its end: it "
     "stops at 990 of 1000 ms"},
    {"a wave format the device refuses once it plays", Kind::kWave, false,
     [] {
       ClipFacts f = WaveFacts();
       // This outcome replaces the words about the end, for which there are no results either.
       f.sounding = Sounding::kStoppedUnplayed;
       f.waveEndFrom.reset();
       f.waveEndMs.reset();
       return f;
     },
     "wave  ! 0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; the wave device stopped "
     "without playing it"},
    {"a wave that crashes the player as it opens", Kind::kWave, false,
     [] {
       ClipFacts f;
       f.hasWave = true;
       f.wave.hasFormat = true;
       // No channels and no bytes per second: the line must be built without dividing by either,
       // and it gives no length.
       f.wave.format = {1, 0, 22050, 0, 0, 16, 0};
       // The module was never marked as asked, so the status prints as "-"; the code appears in
       // lower-case hex.
       f.crashCode = 0xC0000094u;
       f.crashModule = "mciwave.dll";
       return f;
     },
     "wave  ! -  PCM (tag 1), 0 channels, 16 bits, 22050 Hz; crashed the player: exception "
     "c0000094 in mciwave.dll"},
    {"a clip the player hangs on", Kind::kVideo, false,
     [] {
       ClipFacts f = VideoFacts();
       f.finished = false;
       f.lastFrame.reset();
       f.endPlayFrom.reset();
       f.endPlayFrame.reset();
       // What was learnt before the hang stays in the line, and the hang is added after it. The
       // seconds are a double, yet 30 prints without decimals.
       f.hungSeconds = 30;
       return f;
     },
     "video ! 0  2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound "
     "track; first frame drawn; did not finish within the limit of 30 s; raise /limit"},
    {"a check that ended without a word", Kind::kWave, false,
     [] {
       ClipFacts f;
       // The exit code is all that is known, so it is the whole explanation.
       f.exitCode = 7;
       return f;
     },
     "wave  ! -  the check ended before its end (exit code 7)"},
};

TEST(ReportLines, SayWhatAClipNeedsAndWhereItStops) {
  for (const LineCase& c : kLines) {
    const Entry entry{"clip", c.kind, "", "", true};
    const ClipFacts facts = c.facts();
    // The name column is 4 wide, exactly the length of "clip", which leaves the two spaces that
    // part it from the kind.
    EXPECT_EQ(TextLine({entry, facts, true, c.quick}, 4), std::string("clip  ") + c.line + "\n")
        << c.name;
  }
}

// A file whose first bytes say it is not what its name says is named for
// what it is, before MCI's text, which calls it corrupt.
TEST(ReportLines, AFileIsNamedForWhatItIs) {
  const std::string kCorrupt =
      "The specified file cannot be played on the specified MCI device. The file may be corrupt, "
      "or not in the correct format.";
  struct Case {
    Kind kind;
    Content content;
    const char* reason;  // before MCI's text; none when it is what its name says
  };
  const Case kCases[] = {
      {Kind::kVideo, Content::kEmpty, "the file is empty"},
      {Kind::kWave, Content::kEmpty, "the file is empty"},
      {Kind::kVideo, Content::kMp4, "an MP4 file, not an AVI: re-encode to AVI"},
      {Kind::kVideo, Content::kMatroska, "a Matroska or WebM file, not an AVI: re-encode to AVI"},
      {Kind::kWave, Content::kMp4, "an MP4 file, not a WAV: re-encode to AVI"},
      {Kind::kWave, Content::kMp3, "an MP3 file, not a WAV: re-encode to WAV"},
      {Kind::kVideo, Content::kText, "a text file, not an AVI"},
      {Kind::kWave, Content::kText, "a text file, not a WAV"},
      {Kind::kWave, Content::kAvi,
       "an AVI file, not a WAV: a screen plays it with a video request"},
      {Kind::kVideo, Content::kWave,
       "a WAV file, not an AVI: a screen plays it with a wave request"},
      {Kind::kWave, Content::kOtherRiff, "a RIFF file of the type RMID, not a WAV"},
      {Kind::kVideo, Content::kAvi, nullptr},
      {Kind::kWave, Content::kWave, nullptr},
      {Kind::kVideo, Content::kUnknown, nullptr},
  };
  for (const Case& c : kCases) {
    ClipFacts f;
    f.asked = true;
    f.finished = true;
    f.status = c.kind == Kind::kVideo ? 3 : 2;
    f.mciText = kCorrupt;
    f.content = c.content;
    f.hasRiff = c.content == Content::kOtherRiff;
    f.riff.type = FourCc("RMID");
    const Entry entry{"clip", c.kind, "", "", true};
    const std::string quoted = "\"" + kCorrupt + "\"";
    EXPECT_EQ(Details({entry, f, true, false}),
              c.reason == nullptr ? quoted : std::string(c.reason) + " (" + quoted + ")")
        << (c.reason == nullptr ? "none" : c.reason);
  }
}

// What the clip's check printed besides its facts (here an MP3 decoder's
// complaint about a cut frame) stands under its line, never apart from
// it: its first lines, each cut to a width, and a count of the rest.
TEST(ReportLines, WhatTheCheckPrintedStandsUnderItsClip) {
  const std::string mpg123 =
      "[libs/mpg123/src/libmpg123/layer3.c:INT123_do_layer3():1771] error: part2_3_length (1280) "
      "too large for available bit count (736)";
  const Entry entry{"cut.wav", Kind::kWave, "", "", true};
  ClipFacts f = WaveFacts();
  f.said = mpg123 + "\n" + std::string(250, 'x');
  EXPECT_EQ(TextLine({entry, f, true, false}, 7),
            "cut.wav  wave    0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; plays to its "
            "end\n"
            "    on standard error: " +
                mpg123 +
                "\n"
                "    on standard error: " +
                std::string(200, 'x') + "...\n");
  EXPECT_EQ(Fields(CsvRow({entry, f, true, false})).back(),
            mpg123 + " | " + std::string(200, 'x') + "...");

  f.said.clear();
  for (int i = 1; i <= 8; ++i)
    f.said += (i == 1 ? "" : "\n") + std::string("line ") + std::to_string(i);
  const std::string lines = TextLine({entry, f, true, false}, 7);
  EXPECT_EQ(lines.substr(lines.find('\n') + 1),
            "    on standard error: line 1\n"
            "    on standard error: line 2\n"
            "    on standard error: line 3\n"
            "    on standard error: line 4\n"
            "    on standard error: line 5\n"
            "    on standard error: 3 more lines left out\n");
  EXPECT_EQ(Fields(CsvRow({entry, f, true, false})).back(),
            "line 1 | line 2 | line 3 | line 4 | line 5 | 3 more lines left out");
}

TEST(ReportLines, NamesNotCheckedSaySoAndTheNameColumnCountsCharacters) {
  const ClipFacts none;
  const Entry skipped{"movie.mp4", Kind::kNone, "",
                      "a screen's video requests play AVI clips; "
                      "re-encode to AVI",
                      true};
  // A clip whose name cannot be used keeps its kind and gets the "!", while a skipped file shows
  // neither.
  const Entry problem{"\xCE\xA9mega.avi", Kind::kVideo,
                      "this name has characters that the "
                      "screen's code page (cp 1252) cannot hold: rename it",
                      "", true};
  const Entry folder{"empty", Kind::kNone, "a folder with no .avi or .wav clips", "", false};
  EXPECT_EQ(TextLine({skipped, none, false, false}, 11),
            "movie.mp4    -       -  skipped: a screen's video requests play AVI clips; re-encode "
            "to AVI\n");
  // The name is 9 characters in 10 bytes. Padded to 11 by characters, it gets the same four spaces
  // as movie.mp4 above; padded by bytes, it would get three.
  EXPECT_EQ(TextLine({problem, none, false, false}, 11),
            "\xCE\xA9mega.avi    video ! -  this name has characters that the screen's code page "
            "(cp 1252) cannot hold: rename it\n");
  EXPECT_EQ(TextLine({folder, none, false, false}, 5),
            "empty  -       -  a folder with no .avi or .wav clips\n");
}

TEST(ReportLines, CsvFieldsAreQuotedWhenTheyMustBe) {
  struct Case {
    const char* text;
    const char* field;
  };
  // A comma, a quote, a line feed or a carriage return calls for quotes, and quotes inside are
  // doubled. An apostrophe does not, and an empty text stays empty.
  const Case kCases[] = {
      {"plain.avi", "plain.avi"},
      {"Bob's clip, take 2.avi", "\"Bob's clip, take 2.avi\""},
      {"say \"hello\".avi", "\"say \"\"hello\"\".avi\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

// Release 1.0.0's thirteen columns come first, in their order and meaning
// (plays: yes or no), so that a spreadsheet or script built on 1.0.0 reads
// the same; the columns added since come after them.
TEST(ReportLines, CsvKeepsTheColumnsOfRelease100First) {
  const std::string release100 =
      "clip,kind,status,plays,length_ms,frames,width,height,first_frame,channels,bits_per_sample,"
      "samples_per_sec,reason,";
  const std::string header = CsvHeader();
  EXPECT_EQ(header.substr(0, release100.size()), release100);
  EXPECT_EQ(header.substr(release100.size()),
            "verdict,fps,codec,frames_played,format_tag,played_to_ms,sound_track,checked,stderr\n");
}

TEST(ReportLines, CsvRowsHoldTheSameFactsAsColumns) {
  const Entry video{"clips\\a, b.avi", Kind::kVideo, "", "", true};
  ClipFacts cut = VideoFacts();
  cut.lastFrame = 14;
  cut.endPlayFrom = 10;
  cut.endPlayFrame = 14;
  // A codec that is not installed: MCI gave no numbers, the headers do,
  // the frames the video stream's (the main header counts 12).
  ClipFacts missing = VideoFacts();
  missing.avi.handler = missing.avi.compression = FourCc("FFV1");
  missing.avi.length = 30;
  missing.avi.totalFrames = 12;
  missing.status = 3;
  missing.mciText = "There is an undetectable problem in loading the specified device driver.";
  missing.lengthMs.reset();
  missing.frames.reset();
  missing.width.reset();
  missing.height.reset();
  missing.firstFrame = Frame::kUnknown;
  missing.lastFrame.reset();
  missing.endPlayFrom.reset();
  missing.endPlayFrame.reset();
  missing.codecInstalled = false;
  // Raw frames have no code: the row names their format, not "0".
  ClipFacts raw = VideoFacts();
  raw.avi.handler = raw.avi.compression = 0;
  ClipFacts bitFields = VideoFacts();
  bitFields.avi.handler = bitFields.avi.compression = 3;
  const Entry wave{"w.wav", Kind::kWave, "", "", true};
  const Entry skipped{"demo.qvs", Kind::kNone, "", "a qvhost script, not a clip", true};
  const Entry folder{"empty", Kind::kNone, "a folder with no .avi or .wav clips", "", false};
  struct Case {
    const char* name;
    Line line;
    const char* row;
  };
  const Case kCases[] = {
      {"a video that stops short",
       {video, cut, true, false},
       "\"clips\\a, b.avi\",video,0,no,2000,20,160,120,drawn,,,,\"first frame drawn, stops after "
       "frame 15 of 20, at 1500 ms\",would not play,10,MSVC,15,,,no sound track,start and end,\n"},
      {"a video whose codec is missing",
       {video, missing, true, false},
       "\"clips\\a, b.avi\",video,3,no,3000,30,160,120,,,,,the codec FFV1 (FFV1 lossless) is not "
       "installed on this PC: re-encode the clip with one that is (There is an undetectable "
       "problem "
       "in loading the specified device driver.),would not play,10,FFV1,,,,no sound track,"
       "start and end,\n"},
      {"raw frames",
       {video, raw, true, false},
       "\"clips\\a, b.avi\",video,0,yes,2000,20,160,120,drawn,,,,,plays,10,uncompressed RGB,20,,,"
       "no sound track,start and end,\n"},
      {"raw frames with bit fields",
       {video, bitFields, true, false},
       "\"clips\\a, b.avi\",video,0,yes,2000,20,160,120,drawn,,,,,plays,10,uncompressed RGB,20,,,"
       "no sound track,start and end,\n"},
      {"a video under /quick",
       {video, VideoFacts(), true, true},
       "\"clips\\a, b.avi\",video,0,yes,2000,20,160,120,drawn,,,,,plays,10,MSVC,20,,,"
       "no sound track,start,\n"},
      {"a wave that plays",
       {wave, WaveFacts(), true, false},
       "w.wav,wave,0,yes,1000,,,,,1,16,22050,,plays,,,,1,1000,,start and end,\n"},
      {"a file skipped",
       {skipped, ClipFacts(), false, false},
       "demo.qvs,,,no,,,,,,,,,\"a qvhost script, not a clip\",skipped,,,,,,,,\n"},
      {"a folder with no clips",
       {folder, ClipFacts(), false, false},
       "empty,,,,,,,,,,,,a folder with no .avi or .wav clips,,,,,,,,,\n"},
  };
  const std::size_t columns = Fields(CsvHeader()).size();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string row = CsvRow(c.line);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(Fields(row).size(), columns) << "a field for each column";
  }
}

TEST(ReportLines, TheSummaryCountsEachOutcomeApart) {
  const ClipFacts plays = VideoFacts();
  ClipFacts stops = VideoFacts();
  stops.lastFrame = 3;
  ClipFacts crashed;
  crashed.crashCode = 0xC0000094u;
  ClipFacts hung;
  hung.hungSeconds = 30;
  const Entry video{"v.avi", Kind::kVideo, "", "", true};
  const Entry skipped{"n.txt", Kind::kNone, "", "not a clip", true};
  const Entry gone{"gone.avi", Kind::kVideo, "no such file or folder", "", true};
  const Entry folder{"empty", Kind::kNone, "a folder with no .avi or .wav clips", "", false};

  // Nothing to check: a wrong path, most likely.
  Counts none;
  EXPECT_EQ(Summary(none),
            "qvhost: 0 clips, 0 would not play; ? MCI devices left open; no .avi or .wav clip "
            "found: check the path\n");
  EXPECT_EQ(ExitStatus(none), 1);
  Counts onlySkipped;
  Count({skipped, ClipFacts(), false, false}, &onlySkipped);
  Count({folder, ClipFacts(), false, false}, &onlySkipped);
  onlySkipped.leftOpen = 0;
  EXPECT_EQ(Summary(onlySkipped),
            "qvhost: 0 clips, 0 would not play; 1 file skipped; 0 MCI devices left open; no .avi "
            "or .wav clip found: check the path\n");
  EXPECT_EQ(ExitStatus(onlySkipped), 1);
  // Clips in subfolders, which the last line says /s would check, are some.
  Counts below;
  below.inSubfolders = 2;
  below.leftOpen = 0;
  EXPECT_EQ(Summary(below),
            "qvhost: 0 clips, 0 would not play; /s would check 2 more in subfolders; 0 MCI devices "
            "left open\n");
  EXPECT_EQ(ExitStatus(below), 0);

  Counts counts;
  for (const Line& line :
       {Line{video, plays, true, false}, Line{video, stops, true, false},
        Line{video, crashed, true, false}, Line{video, hung, true, false},
        Line{skipped, ClipFacts(), false, false}, Line{gone, ClipFacts(), false, false},
        Line{folder, ClipFacts(), false, false}}) {
    Count(line, &counts);
  }
  counts.inSubfolders = 2;
  EXPECT_EQ(Summary(counts),
            "qvhost: 5 clips, 2 would not play, 1 crashed the player, 1 did not finish; 1 file "
            "skipped; /s would check 2 more in subfolders; 0 MCI devices left open\n");
  EXPECT_EQ(ExitStatus(counts), 1);

  Counts good;
  Count({video, plays, true, false}, &good);
  Count({skipped, ClipFacts(), false, false}, &good);
  EXPECT_EQ(ExitStatus(good), 0) << "a file skipped does not fail the check";
  Counts crash;
  Count({video, crashed, true, false}, &crash);
  EXPECT_EQ(ExitStatus(crash), 1);
  Counts hang;
  Count({video, hung, true, false}, &hang);
  EXPECT_EQ(ExitStatus(hang), 1);
}

TEST(ReportLines, EachStatusHasItsMeaning) {
  EXPECT_EQ(StatusMeaning(0), "");
  EXPECT_EQ(StatusMeaning(2), "MCI refused the wave clip");
  EXPECT_EQ(StatusMeaning(3), "MCI refused the video clip");
  EXPECT_EQ(StatusMeaning(4), "this Windows is not supported, or there is no string service");
  EXPECT_EQ(StatusMeaning(5), "unknown code, no clip, or a window the video cannot use");
  // 1 lies between two known statuses and still has no meaning, so it gets the general text
  // instead of an empty one, which stands for success.
  EXPECT_EQ(StatusMeaning(1), "not a status the module gives");
}

}  // namespace
}  // namespace qvhost
