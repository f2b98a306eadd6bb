// Clips asked for again, or replaced, while they still play or after a host
// paused them, under Wine against the real winmm: the host lives, every
// answer is the usual one, the clip plays again from its start, and no
// request waits for a wave device's queued sound to drain.
#include <gtest/gtest.h>

#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

constexpr char kWaveAlias[] = "QVwaveaudio";

// Wine's stop of a playing wave device, which a play from a position and a
// close go through, waits 0.39 s and more for the queued sound; paused first,
// the device stops in about 15 ms. The bound is far above the latter.
constexpr double kNoDrain = 0.3;

std::string AskWave(const std::string& what) { return Ask(std::string("status ") + kWaveAlias + " " + what); }

std::string WaveFailure() {
  const std::string text = Request("MCIE").trimmedText();
  return "MCIE: \"" + text + "\"" + NoSinkHint(text);
}

// Pumps messages until `alias` reports `mode`; false after `milliseconds`.
bool BecomesMode(const char* alias, const std::string& mode, int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (Ask(std::string("status ") + alias + " mode") != mode) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    PumpMessages(10);
  }
  return true;
}

// Starts tone_long.wav (3 s) and lets it play for a while, so that the
// device has sound queued. (In the first millisecond or so of a play Wine's
// wave device ignores a pause: a stop then waits for the queue all the same.)
void StartLongTone() {
  ASSERT_EQ(Request("AWAV", Clip("tone_long.wav")).status(), 0u) << WaveFailure();
  ASSERT_TRUE(BecomesMode(kWaveAlias, "playing", 5000))
      << "the tone is not playing: without a reachable sound sink Wine's wave device stops at once";
  PumpMessages(300);
  ASSERT_EQ(AskWave("mode"), "playing");
}

class WaveReplays : public WithoutWaveClip {};

}  // namespace

// ---- The paused video, replayed in a process of its own ----

struct PausedVideoCase {
  const char* code;
  int times;
};

void PrintTo(const PausedVideoCase& c, std::ostream* out) { *out << c.code << " " << c.times << " times"; }

class PausedVideoReplay : public ::testing::TestWithParam<PausedVideoCase> {};

// Play, pause by command string, the same clip again, then a request that
// closes it: the host lives through every round, and each round restarts the
// clip from its first frame in the same window (replay_after_pause.cpp).
TEST_P(PausedVideoReplay, TheHostLivesAndTheClipRestarts) {
  const PausedVideoCase& c = GetParam();
  const std::string command = "replay_after_pause.exe " + std::string(c.code) + " " + std::to_string(c.times);
  const ProgramRun run = RunProgram(command, 280000, 99);
  ASSERT_TRUE(run.finished) << command << " did not end in time:\n" << run.output;
  EXPECT_EQ(run.exitCode, 0u) << (run.exitCode == 4 ? "the host process faulted" : "") << "\n" << run.output;
  // Under Wine a host whose stack overflowed ends with 0 as well: only its
  // last line tells that it got to its end.
  EXPECT_NE(run.output.find("MCI devices open as before: ok"), std::string::npos)
      << "the host did not reach its end:\n" << run.output;
}

INSTANTIATE_TEST_SUITE_P(Video, PausedVideoReplay,
                         ::testing::Values(PausedVideoCase{"AAVI", 10}, PausedVideoCase{"SAVI", 3}),
                         [](const ::testing::TestParamInfo<PausedVideoCase>& info) {
                           return std::string(info.param.code);
                         });

// ---- A wave clip that still plays ----

struct WhilePlayingCase {
  const char* name;
  std::string (*text)();
  unsigned status;
  bool playsAfter;  // a clip plays when the request has returned
};

void PrintTo(const WhilePlayingCase& c, std::ostream* out) { *out << c.name; }

class WaveWhilePlaying : public WaveReplays, public ::testing::WithParamInterface<WhilePlayingCase> {};

TEST_P(WaveWhilePlaying, ReturnsWithoutWaitingForTheQueuedSound) {
  const WhilePlayingCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartLongTone());
  const std::string text = c.text();

  Block block("AWAV");
  const double seconds = SecondsTaken([&] { block = Request("AWAV", text); });

  EXPECT_EQ(block.status(), c.status) << WaveFailure();
  EXPECT_LT(seconds, kNoDrain) << "the request waited for the sound queued before it";
  const Block returned = Request("MCIR");
  EXPECT_EQ(returned.text(), AllSpaces());
  EXPECT_EQ(returned.value(), 0u);
  if (c.playsAfter) {
    EXPECT_EQ(Request("MCIE").text(), AllSpaces());
    EXPECT_EQ(AskWave("mode"), "playing");
  } else {
    EXPECT_EQ(mciGetDeviceIDA(kWaveAlias), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SecondRequest, WaveWhilePlaying,
    ::testing::Values(WhilePlayingCase{"same_name", [] { return Clip("tone_long.wav"); }, 0, true},
                      WhilePlayingCase{"empty_name", [] { return std::string(); }, 0, true},
                      WhilePlayingCase{"another_clip", [] { return Clip("tone_b.wav"); }, 0, true},
                      WhilePlayingCase{"a_clip_that_cannot_open", [] { return Clip("no_such_clip.wav"); }, 2,
                                       false}),
    [](const ::testing::TestParamInfo<WhilePlayingCase>& info) { return std::string(info.param.name); });

// Asked for again while it plays, "SWAV" plays the tone from its start: it
// returns only after the tone's whole length, not where the tone was.
TEST_F(WaveReplays, SwavWhilePlayingPlaysTheWholeToneAgain) {
  ASSERT_NO_FATAL_FAILURE(StartLongTone());
  Block block("SWAV");
  const double seconds = SecondsTaken([&] { block = Request("SWAV", Clip("tone_long.wav")); });
  EXPECT_EQ(block.status(), 0u) << WaveFailure();
  EXPECT_GE(seconds, 3.0 - 0.05) << "it went on from where the tone was";
  EXPECT_EQ(AskWave("mode"), "stopped");
}

// A host paused the tone; the same clip again plays it from its start, and
// the request that closes it then does not wait either. Ten times in this
// one process, which lives, with no device left open.
TEST_F(WaveReplays, APausedToneReplayedThenClosedTenTimes) {
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(StartLongTone());
    Request("MCI ", std::string("pause ") + kWaveAlias);
    ASSERT_EQ(Request("MCIE").text(), AllSpaces()) << Request("MCIE").trimmedText();
    ASSERT_EQ(AskWave("mode"), "paused");

    Block replay("AWAV");
    const double replaySeconds = SecondsTaken([&] { replay = Request("AWAV", Clip("tone_long.wav")); });
    EXPECT_EQ(replay.status(), 0u) << WaveFailure();
    EXPECT_LT(replaySeconds, kNoDrain);
    EXPECT_EQ(AskWave("mode"), "playing");
    EXPECT_EQ(Request("MCIE").text(), AllSpaces());

    // A moment later: Wine's wave device needs about a millisecond after a play
    // starts before a pause can clear its queue.
    PumpMessages(300);
    Block closed("AWAV");
    const double closeSeconds = SecondsTaken([&] { closed = Request("AWAV", Clip("no_such_clip.wav")); });
    EXPECT_EQ(closed.status(), 2u);
    EXPECT_LT(closeSeconds, kNoDrain) << "the close waited for the sound queued by the replay";
    EXPECT_EQ(OpenDeviceCount(), "0");
  }
  Block fresh("SWAV");
  const double seconds = SecondsTaken([&] { fresh = Request("SWAV", Clip("tone_a.wav")); });
  EXPECT_EQ(fresh.status(), 0u) << WaveFailure();
  EXPECT_GE(seconds, 0.5 - 0.05) << "tone_a.wav did not play";
}

// A host's own "play ... notify" is ended by the replay as it was by the play
// from 0 alone: one MCI_NOTIFY_ABORTED, and nothing later.
TEST_F(WaveReplays, AHostsPendingNotifyIsAbortedOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLongTone());
  NotifyWindow window;
  Request("MCI ", std::string("play ") + kWaveAlias + " notify", window.handle());
  ASSERT_EQ(Request("MCIE").text(), AllSpaces()) << Request("MCIE").trimmedText();

  ASSERT_EQ(Request("AWAV", Clip("tone_long.wav")).status(), 0u) << WaveFailure();
  NotifyWindow::PumpUntilNotified(window, 5000);
  ASSERT_EQ(window.count(), 1);
  EXPECT_EQ(window.last().flags, static_cast<WPARAM>(MCI_NOTIFY_ABORTED));
  PumpMessages(500);
  EXPECT_EQ(window.count(), 1);
}
