// "SWAV" and "AWAV" under Wine against the real winmm, with the null sound
// sink running: timing of the waiting and the non-waiting request, the open
// clip kept or replaced, failures with MCI's own texts, the video left alone,
// and every common wave format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// Has to match the alias the module opens its clip under, because the tests reach that clip by
// name alone.
constexpr char kWaveAlias[] = "QVwaveaudio";

// Wine's "SWAV" returns 40 to 80 ms after the clip's length, never before it:
// returning early is the fault the lower bound catches. The upper bound only
// keeps a hang from passing, with room for a slow, busy machine.
constexpr double kEarlySlack = 0.05;
constexpr double kLateSlack = 10.0;
// "AWAV" returns within a few milliseconds. A wait for the clip shows as the
// mode "stopped" afterwards, whatever the machine's speed; the bound is a
// second line, below the 3 s of the clip that the waiting fault would take.
constexpr double kAtOnce = 2.0;

struct Played {
  Block block;
  double seconds;
};

// The block built from the code is a placeholder that the lambda overwrites with the request's
// result. The time covers the request and nothing else, so for "SWAV" it includes the wait for the
// clip.
Played Play(const char* code, const std::string& text) {
  Played played{Block(code), 0};
  played.seconds = SecondsTaken([&] { played.block = Request(code, text); });
  return played;
}

// What "MCIE" holds, for a failure message.
std::string WaveFailure() {
  // Makes a request of its own. In the assertions below it stands in the streamed message, which
  // gtest evaluates on failure, so a passing run does not make this extra request.
  const std::string text = Request("MCIE").trimmedText();
  return "MCIE: \"" + text + "\"" + NoSinkHint(text);
}

// "position" and "length" are answered in the time format set on the device, so a caller has to
// know whether samples or milliseconds are in force.
std::string AskWave(const std::string& what) { return Ask(std::string("status ") + kWaveAlias + " " + what); }
// Text that does not start with a number gives 0.
unsigned long NumberIn(const std::string& text) { return std::strtoul(text.c_str(), nullptr, 10); }
// 0 when no open device has the alias.
MCIDEVICEID WaveId() { return mciGetDeviceIDA(kWaveAlias); }

// A play without wait fails later, when the wave device finds no sink.
constexpr char kNotPlaying[] =
    "the clip is not playing: without a reachable sound sink (PulseAudio's null sink, PULSE_SERVER) "
    "Wine's wave device stops at once";

// The lambda takes an unsigned char because toupper is undefined for negative values other than
// EOF, which a plain char above 127 can be.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// MCI's answer to the module's open of `path`, asked directly.
MCIERROR DirectOpenError(const std::string& path) {
  // The alias differs from the module's, so this open cannot fail as a duplicate of a clip the
  // module holds. The structure borrows the pointer into `path`, which outlives the call.
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "waveaudio";
  open.lpstrElementName = path.c_str();
  open.lpstrAlias = "direct";
  const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ALIAS | MCI_OPEN_ELEMENT | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&open));
  // An open that succeeds is closed again, so that it does not show up in a later device count.
  // The caller still sees the 0 and stops there.
  if (error == 0) {
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
  }
  return error;
}

class WaveRequests : public WithoutWaveClip {};

}  // namespace

// ---- Timing of the waiting and the non-waiting request ----

TEST_F(WaveRequests, SwavReturnsOnlyWhenTheClipHasPlayed) {
  struct Case {
    const char* clip;
    double seconds;
  };
  for (const Case& c : {Case{"tone_a.wav", 0.5}, Case{"tone_b.wav", 1.0}, Case{"tone_long.wav", 3.0}}) {
    const Played played = Play("SWAV", Clip(c.clip));
    ASSERT_EQ(played.block.status(), 0u) << c.clip << ": " << WaveFailure();
    // For tone_b.wav the request must take at least 0.95 s and, by the next line, less than 11 s.
    EXPECT_GE(played.seconds, c.seconds - kEarlySlack) << c.clip << ": returned before the end";
    EXPECT_LT(played.seconds, c.seconds + kLateSlack) << c.clip;
    // A closed device has no mode to report, so this also shows that the clip stays open after its
    // end.
    EXPECT_EQ(AskWave("mode"), "stopped") << c.clip;
    EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << c.clip;
  }
}

TEST_F(WaveRequests, AwavReturnsAtOnceWhileTheClipPlays) {
  const Played played = Play("AWAV", Clip("tone_long.wav"));  // 3 s
  ASSERT_EQ(played.block.status(), 0u) << WaveFailure();
  EXPECT_LT(played.seconds, kAtOnce);
  // The clip's 3 s leave ample time for this question; a short clip could have ended before it was
  // asked.
  EXPECT_EQ(AskWave("mode"), "playing") << kNotPlaying;
  EXPECT_NE(WaveId(), 0u);
}

// ---- The open clip kept or replaced ----

struct Replay {
  // Becomes part of gtest's test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;  // the second request's
  bool reopens;
  unsigned long milliseconds;  // the length of what plays then
};

std::string LongClip() { return Clip("tone_long.wav"); }

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Replay.
// Without it a failure would print the parameter's raw bytes.
void PrintTo(const Replay& replay, std::ostream* out) { *out << replay.name; }

class WaveReplay : public WaveRequests, public ::testing::WithParamInterface<Replay> {};

// A kept device keeps a time format set on it; a fresh open starts in
// milliseconds. (MCI hands a closed device's id to the next open, so the id
// alone cannot tell a reopen.)
TEST_P(WaveReplay, KeepsTheOpenClipOrReplacesIt) {
  const Replay& c = GetParam();
  ASSERT_EQ(Request("AWAV", LongClip()).status(), 0u) << WaveFailure();
  const MCIDEVICEID id = WaveId();
  // Samples are the mark: still set after the second request, they show that the device was kept.
  Request("MCI ", std::string("set ") + kWaveAlias + " time format samples");
  ASSERT_EQ(Request("MCIE").text(), AllSpaces());
  Sleep(800);
  const unsigned long before = NumberIn(AskWave("position"));
  // 22050 * 3 / 10 is 6615, which is 0.3 s at 22050 samples a second, well under the 0.8 s slept.
  // A position still counted in milliseconds, about 800, would fail here too.
  ASSERT_GT(before, 22050ul * 3 / 10) << kNotPlaying;

  const Played played = Play("AWAV", c.text);
  ASSERT_EQ(played.block.status(), 0u) << WaveFailure();
  EXPECT_LT(played.seconds, kAtOnce);
  EXPECT_EQ(AskWave("mode"), "playing") << kNotPlaying;
  if (c.reopens) {
    EXPECT_EQ(AskWave("time format"), "milliseconds") << "the open clip was kept";
    EXPECT_EQ(NumberIn(AskWave("length")), c.milliseconds);
  } else {
    EXPECT_EQ(AskWave("time format"), "samples") << "the open clip was reopened";
    EXPECT_EQ(WaveId(), id);
    // Both positions are in samples, since the kept device kept its format. A clip started again
    // reads lower than one that had played for 0.8 s.
    EXPECT_LT(NumberIn(AskWave("position")), before) << "the clip did not start again";
    // The expected length is in milliseconds, so the mark has to be taken off first. A reopened
    // clip needs no such step.
    Request("MCI ", std::string("set ") + kWaveAlias + " time format milliseconds");
    EXPECT_EQ(NumberIn(AskWave("length")), c.milliseconds);
  }
}

// The expected rule: surrounding spaces and quotes do not count and an empty name means the open
// clip, but case does count, so the same file in upper case is opened anew.
INSTANTIATE_TEST_SUITE_P(
    SecondRequest, WaveReplay,
    ::testing::Values(Replay{"same_name", LongClip(), false, 3000},
                      Replay{"empty_name", "", false, 3000},
                      Replay{"same_name_in_quotes", "\"" + LongClip() + "\"", false, 3000},
                      Replay{"same_name_between_spaces", "   " + LongClip() + "   ", false, 3000},
                      Replay{"same_file_in_upper_case", Upper(LongClip()), true, 3000},
                      Replay{"another_clip", Clip("tone_b.wav"), true, 1000}),
    [](const ::testing::TestParamInfo<Replay>& info) { return std::string(info.param.name); });

TEST_F(WaveRequests, EmptyNameReplaysButTheNameAfterItReopens) {
  ASSERT_EQ(Request("AWAV", LongClip()).status(), 0u) << WaveFailure();
  Request("MCI ", std::string("set ") + kWaveAlias + " time format samples");
  ASSERT_EQ(Request("AWAV", "").status(), 0u) << WaveFailure();
  // Must hold before the third request, or a later "milliseconds" could come from a reopening by
  // the empty name.
  ASSERT_EQ(AskWave("time format"), "samples") << "the empty name reopened the clip";

  // The same name twice running keeps the clip, as the "same_name" case shows; the empty request
  // in between is what makes this one reopen.
  ASSERT_EQ(Request("AWAV", LongClip()).status(), 0u) << WaveFailure();
  EXPECT_EQ(AskWave("time format"), "milliseconds") << "the clip named after an empty name was kept";
  EXPECT_EQ(AskWave("mode"), "playing") << kNotPlaying;
}

// ---- Failures ----

TEST_F(WaveRequests, FileMciCannotOpenGivesStatus2AndMcisText) {
  struct Case {
    const char* clip;
    MCIERROR measured;  // what Wine answers
  };
  const Case cases[] = {{"no_such_clip.wav", 275}, {"text.wav", 296}, {"broken.wav", 296}};
  for (const Case& c : cases) {
    // The second pass starts with a good clip open, so it also checks that a failed request closes
    // the clip it was to replace.
    for (const bool clipOpen : {false, true}) {
      const std::string name = std::string(c.clip) + (clipOpen ? " (a clip open before)" : "");
      if (clipOpen) {
        ASSERT_EQ(Request("AWAV", Clip("tone_a.wav")).status(), 0u) << WaveFailure();
      }
      // Asked in the same run, so the text expected from "MCIE" follows MCI's own answer;
      // `measured` separately pins the code.
      const MCIERROR direct = DirectOpenError(Clip(c.clip));
      ASSERT_NE(direct, 0u) << name << ": MCI opens it";
      EXPECT_EQ(direct, c.measured) << name;

      // Twice: the failure is not remembered, every request tries again.
      for (int attempt = 1; attempt <= 2; ++attempt) {
        for (const char* code : {"SWAV", "AWAV"}) {
          EXPECT_EQ(Request(code, Clip(c.clip)).status(), 2u) << name << ", " << code << " " << attempt;
          const Block error = Request("MCIE");
          EXPECT_EQ(error.text(), Padded(MciErrorText(direct))) << name << ", " << code;
          EXPECT_TRUE(HoldsNoNul(error)) << name;
          const Block returned = Request("MCIR");
          EXPECT_EQ(returned.text(), AllSpaces()) << name;
          EXPECT_EQ(returned.value(), 0u) << name;
          EXPECT_EQ(WaveId(), 0u) << name << ": a clip is open";
          // Counts devices under any alias, and so catches one left open that WaveId() cannot see.
          EXPECT_EQ(OpenDeviceCount(), "0") << name;
        }
      }
    }
  }
}

TEST_F(WaveRequests, NextRequestTriesAgain) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string path = std::string(temp) + "qvp_appears_later.wav";
  // A copy left by an interrupted run would let the first request succeed.
  DeleteFileA(path.c_str());

  EXPECT_EQ(Request("SWAV", path).status(), 2u);
  ASSERT_TRUE(CopyFileA(Clip("tone_a.wav").c_str(), path.c_str(), FALSE));
  const Played played = Play("SWAV", path);
  EXPECT_EQ(played.block.status(), 0u) << WaveFailure();
  EXPECT_GE(played.seconds, 0.5 - kEarlySlack);
  EXPECT_NE(WaveId(), 0u);

  // The clip is let go before the delete, because Windows can refuse to delete a file that is
  // still open.
  ForgetWaveClip();
  DeleteFileA(path.c_str());
}

TEST_F(WaveRequests, EmptyNameWithNoClipOpenGivesStatus5AndNoErrorText) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {{"all spaces", ""}, {"a pair of quotes", "\"\""}, {"quotes between spaces", "   \"\"  "}};
  for (const Case& c : cases) {
    for (const char* code : {"SWAV", "AWAV"}) {
      // Serves two ends: it leaves no clip open, and it fills the error text, so that blanks in
      // "MCIE" afterwards show it was cleared.
      ASSERT_EQ(Request("AWAV", Clip("no_such_clip.wav")).status(), 2u);  // an error text kept
      const Played played = Play(code, c.text);
      EXPECT_EQ(played.block.status(), 5u) << c.name << ", " << code;
      // With nothing to play, "SWAV" too must return without waiting.
      EXPECT_LT(played.seconds, kAtOnce) << c.name << ", " << code;
      EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << c.name << ", " << code;
      EXPECT_EQ(WaveId(), 0u) << c.name << ", " << code;
      EXPECT_EQ(OpenDeviceCount(), "0") << c.name << ", " << code;
    }
  }
}

TEST_F(WaveRequests, ClipClosedBehindTheModulesBackFailsOnceThenOpensAfresh) {
  for (const char* code : {"AWAV", "SWAV"}) {
    ASSERT_EQ(Request("AWAV", Clip("tone_a.wav")).status(), 0u) << WaveFailure();
    // Taken before the close, as the alias leads nowhere afterwards.
    const MCIDEVICEID stale = WaveId();
    ASSERT_NE(stale, 0u);
    Request("MCI ", std::string("close ") + kWaveAlias);
    ASSERT_EQ(Request("MCIE").text(), AllSpaces());
    ASSERT_EQ(WaveId(), 0u);

    // The name matches the last request, so the module tries to play a device that has gone. It
    // must report that and not quietly reopen.
    EXPECT_EQ(Request(code, Clip("tone_a.wav")).status(), 2u) << code;
    MCI_PLAY_PARMS play{};
    // Repeats the play on the stale id to learn which error MCI gives for it. If the failed
    // request had left a new device under the reused id, this would succeed and the next assertion
    // would stop the test.
    const MCIERROR direct = mciSendCommandA(stale, MCI_PLAY, MCI_FROM, reinterpret_cast<DWORD_PTR>(&play));
    ASSERT_NE(direct, 0u) << code << ": the stale id names a device again";
    EXPECT_EQ(Request("MCIE").text(), Padded(MciErrorText(direct))) << code;
    EXPECT_EQ(WaveId(), 0u) << code;
    EXPECT_EQ(OpenDeviceCount(), "0") << code;

    // The failure must have made the module drop the stale id, so the same request now opens the
    // file.
    const Played again = Play(code, Clip("tone_a.wav"));
    EXPECT_EQ(again.block.status(), 0u) << code << ": " << WaveFailure();
    EXPECT_NE(WaveId(), 0u) << code;
    ForgetWaveClip();
  }
}

// ---- The video clip is not the wave handler's ----

TEST_F(WaveRequests, LeavesTheOpenVideoItsWindowAndSubclassButBlanksBothTexts) {
  struct Case {
    const char* name;
    const char* command;  // leaves one of the two kept texts filled
    const char* code;
  };
  const Case cases[] = {
      {"after an accepted command", "status QVanimation length", "SWAV"},
      {"after a rejected command", "no such command", "AWAV"},
  };
  const Module& module = LoadModule();
  for (const Case& c : cases) {
    HWND window = CreateTestWindow(160, 120);
    const Block video = Request("AAVI", Clip("red.avi"), window);
    ASSERT_EQ(video.status(), 0u) << c.name << ": the video did not play: " << Request("MCIE").trimmedText();
    const WNDPROC procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
    // A precondition: the check after the wave request means something only if the window was
    // subclassed before it.
    ASSERT_EQ(procedure, module.windowProc) << c.name;
    const MCIDEVICEID videoId = mciGetDeviceIDA("QVanimation");
    const std::string videoWindow = Ask("status QVanimation window handle");
    ASSERT_NE(videoWindow, "") << c.name;

    Request("MCI ", c.command);
    // The two texts are compared as one string, so it is enough that either is filled: a length in
    // "MCIR" or an error in "MCIE".
    ASSERT_NE(Request("MCIR").text() + Request("MCIE").text(), AllSpaces() + AllSpaces()) << c.name;
    const Played played = Play(c.code, Clip("tone_a.wav"));
    ASSERT_EQ(played.block.status(), 0u) << c.name << ": " << WaveFailure();

    const Block returned = Request("MCIR");
    EXPECT_EQ(returned.text(), AllSpaces()) << c.name;
    EXPECT_EQ(returned.value(), 0u) << c.name;
    EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << c.name;

    EXPECT_TRUE(IsWindow(window)) << c.name;
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)), module.windowProc) << c.name;
    EXPECT_EQ(mciGetDeviceIDA("QVanimation"), videoId) << c.name;
    const std::string mode = Ask("status QVanimation mode");
    // The video may run out while the sound plays, so both modes are right; a closed device would
    // give neither.
    EXPECT_TRUE(mode == "playing" || mode == "stopped") << c.name << ": mode \"" << mode << "\"";
    EXPECT_EQ(Ask("status QVanimation window handle"), videoWindow) << c.name;

    DestroyWindow(window);
    PumpMessages(50);
    // Closes a video that is still open, past the module, so that the next case does not start
    // with it.
    if (mciGetDeviceIDA("QVanimation") != 0) {
      ADD_FAILURE() << c.name << ": the video outlived its window (a fault of the window procedure)";
      AskMciDirectly("close QVanimation");
    }
    ForgetWaveClip();
  }
}

// ---- Formats: 8 and 16 bits, mono and stereo, 8 to 48 kHz ----

struct Format {
  const char* bits;
  int channels;
  int rate;
  // For example, "s16le", 2 and 44100 give "format_s16le_2ch_44100.wav".
  std::string file() const {
    return std::string("format_") + bits + "_" + std::to_string(channels) + "ch_" + std::to_string(rate) + ".wav";
  }
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.file(); }

class WaveFormats : public WaveRequests, public ::testing::WithParamInterface<Format> {};

TEST_P(WaveFormats, PlaysForItsOwnLength) {
  const Format& f = GetParam();
  const Played played = Play("SWAV", Clip(f.file()));
  ASSERT_EQ(played.block.status(), 0u) << WaveFailure();

  EXPECT_EQ(NumberIn(AskWave("bitspersample")), std::string(f.bits) == "u8" ? 8ul : 16ul);
  EXPECT_EQ(NumberIn(AskWave("channels")), static_cast<unsigned long>(f.channels));
  EXPECT_EQ(NumberIn(AskWave("samplespersec")), static_cast<unsigned long>(f.rate));
  // In milliseconds, because a freshly opened device starts in that format. The time bounds below
  // use this length: 600 ms asks for at least 0.55 s and less than 10.6 s.
  const unsigned long milliseconds = NumberIn(AskWave("length"));
  EXPECT_NEAR(static_cast<double>(milliseconds), 600.0, 5.0) << "make_clips.sh makes 0.6 s";
  EXPECT_GE(played.seconds, milliseconds / 1000.0 - kEarlySlack);
  EXPECT_LT(played.seconds, milliseconds / 1000.0 + kLateSlack);
}

// 2 sample formats, 2 channel counts and 5 rates give 20 cases. `bits` points to string literals,
// so the copies gtest keeps stay valid.
std::vector<Format> AllFormats() {
  std::vector<Format> formats;
  for (const char* bits : {"u8", "s16le"}) {
    for (int channels : {1, 2}) {
      for (int rate : {8000, 11025, 22050, 44100, 48000}) formats.push_back({bits, channels, rate});
    }
  }
  return formats;
}

INSTANTIATE_TEST_SUITE_P(Clips, WaveFormats, ::testing::ValuesIn(AllFormats()),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           // file() would not do here, since gtest does not allow the dot of
                           // ".wav" in a test name.
                           return std::string(info.param.bits) + "_" + std::to_string(info.param.channels) +
                                  "ch_" + std::to_string(info.param.rate);
                         });
