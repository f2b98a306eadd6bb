// "SWAV" and "AWAV" on the simulated platform: the MCI calls and records of
// each request, the one wave clip kept open between requests, what the caller
// reads back, and that the video clip and its window are left alone.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/named_case.h"
#include "module_fixture.h"

namespace {

using namespace numbers;
using calls::MciContract;
using observed::WaveClip;
using observed::WaveId;
using sim::Api;

// The simulation hands out device ids from 1 and never reuses one; the
// fixture's video clip had 1.
constexpr MCIDEVICEID kFirstId = 2;
constexpr MCIDEVICEID kSecondId = 3;

// Errors to inject; the simulation has a text for each (256 to 511).
constexpr MCIERROR kInjectedError = kOutOfRange;
constexpr MCIERROR kOtherError = kInvalidDeviceName;

// The MCI commands of a request as calls::MciContract() shows them.
std::string Command(const char* name, MCIDEVICEID device, std::uint32_t flags) {
  char text[48];
  std::snprintf(text, sizeof text, "%s(%u,0x%x)", name, device, flags);
  return text;
}
std::string OpenStep() { return Command("open", 0, kWaveOpenFlags); }
std::string CloseStep(MCIDEVICEID device) { return Command("close", device, kMciWait); }
std::string PlayStep(MCIDEVICEID device, const char* code) {
  return Command("play", device, std::strcmp(code, "SWAV") == 0 ? kPlayAndWait : kPlayAtOnce);
}
std::string PauseStep(MCIDEVICEID device) { return Command("pause", device, kMciWait); }
std::string StopStep(MCIDEVICEID device) { return Command("stop", device, kMciWait); }

std::string Steps(std::initializer_list<std::string> steps) {
  std::string trace;
  for (const std::string& step : steps) trace += (trace.empty() ? "" : " ") + step;
  return trace;
}

// "MCIE" after `error` was reported.
std::string MciText(MCIERROR error) { return SpacePadded(calls::ErrorText(error)); }

class WaveTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    CompleteSetUp();
    // A video clip in a pop-up, opened and closed again: it leaves what
    // such requests put in MCI's records (a window style, a device id) for
    // the wave requests not to pass on.
    ASSERT_EQ(Request("SAVI", "stale.avi").status(), 0u);
    ASSERT_EQ(Request("AAVI", "").status(), 3u) << "the empty name closes it";
    ASSERT_EQ(sim::OpenDeviceCount(), 0);
    sim::ClearCalls();
  }

  void TearDown() override {
    ExpectTheModuleLetsGoOfItsClips();
    ModuleTest::TearDown();
  }

  // Opens `name` as the wave clip, which then plays to its end (unless
  // `mode` says otherwise), and forgets the calls that took.
  void OpenClip(const std::string& name, DWORD mode = sim::kModeStop) {
    ASSERT_EQ(Request("AWAV", name).status(), 0u) << name;
    ASSERT_NE(WaveClip(), nullptr) << name;
    sim::SetDeviceMode("QVwaveaudio", mode);
    sim::ClearCalls();
  }

  // A request whose open fails, leaving no clip open.
  void FailToOpen(const std::string& name) {
    sim::FailNext(Api::SendMciCommand, kMciOpen, kOtherError);
    ASSERT_EQ(Request("AWAV", name).status(), 2u) << name;
    ASSERT_EQ(WaveClip(), nullptr) << name;
    sim::ClearCalls();
  }

  // Whether the open clip answers to `name`: a request for it plays the open
  // device again, without a close or an open. Makes that request.
  bool AnswersTo(const std::string& name) {
    const MCIDEVICEID open = WaveId();
    sim::ClearCalls();
    const Block block = Request("AWAV", name);
    return open != 0 && block.status() == 0 && sim::Count(Api::SendMciCommand, kMciOpen) == 0 &&
           sim::Count(Api::SendMciCommand, kMciClose) == 0 && WaveId() == open;
  }

  std::string ErrorText() { return ErrorTextHandedBack(); }
};

// ---------------------------------------------------------------------------
// The two states, every kind of request in each.

enum class Before { kNoneOpen, kClipOpen, kOpenFailed };  // the clip is "a.wav"

struct StateCase : NamedCase {
  Before before;
  const char* code;
  const char* text;
  UINT failing;  // the command that fails with kInjectedError, 0 for none
  std::string steps;
  unsigned status;
  MCIDEVICEID openAfter;      // the device open under "QVwaveaudio" afterwards
  const char* clipNameAfter;  // the name the open clip answers to afterwards, and the name
                              // an open was sent with; null: not looked at
};

const StateCase kStateCases[] = {
    {{"NoneOpenEmptyName"}, Before::kNoneOpen, "AWAV", "", 0, "", 5, 0, nullptr},
    {{"EmptyNameAfterFailedOpenKeepsName"}, Before::kOpenFailed, "SWAV", "", 0, "", 5, 0,
     nullptr},
    {{"NoneOpenNameWaits"}, Before::kNoneOpen, "SWAV", "a.wav", 0,
     Steps({OpenStep(), PlayStep(kFirstId, "SWAV")}), 0, kFirstId, "a.wav"},
    {{"NoneOpenNameAtOnce"}, Before::kNoneOpen, "AWAV", "a.wav", 0,
     Steps({OpenStep(), PlayStep(kFirstId, "AWAV")}), 0, kFirstId, "a.wav"},
    {{"NoneOpenOpenFails"}, Before::kNoneOpen, "AWAV", "a.wav", kMciOpen, Steps({OpenStep()}), 2,
     0, "a.wav"},
    {{"NoneOpenPlayFails"}, Before::kNoneOpen, "SWAV", "a.wav", kMciPlay,
     Steps({OpenStep(), PlayStep(kFirstId, "SWAV"), CloseStep(kFirstId)}), 2, 0, "a.wav"},
    {{"SameNameAfterFailedOpenOpens"}, Before::kOpenFailed, "AWAV", "a.wav", 0,
     Steps({OpenStep(), PlayStep(kFirstId, "AWAV")}), 0, kFirstId, "a.wav"},
    // The clip open has played to its end: asked for its mode, it is left as it is.
    {{"SameNameReplays"}, Before::kClipOpen, "SWAV", "a.wav", 0,
     Steps({PlayStep(kFirstId, "SWAV")}), 0, kFirstId, "a.wav"},
    {{"SameNameOtherPaddingReplays"}, Before::kClipOpen, "AWAV", "    a.wav", 0,
     Steps({PlayStep(kFirstId, "AWAV")}), 0, kFirstId, "a.wav"},
    {{"EmptyNameReplaysAndEmptiesName"}, Before::kClipOpen, "SWAV", "", 0,
     Steps({PlayStep(kFirstId, "SWAV")}), 0, kFirstId, ""},
    {{"AnotherNameReplaces"}, Before::kClipOpen, "AWAV", "b.wav", 0,
     Steps({CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}),
     0, kSecondId, "b.wav"},
    {{"OtherLetterCaseReplaces"}, Before::kClipOpen, "AWAV", "A.WAV", 0,
     Steps({CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}),
     0, kSecondId, "A.WAV"},
    {{"PrefixOfOpenNameReplaces"}, Before::kClipOpen, "AWAV", "a.wa", 0,
     Steps({CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}),
     0, kSecondId, "a.wa"},
    {{"AnotherNameOpenFails"}, Before::kClipOpen, "SWAV", "b.wav", kMciOpen,
     Steps({CloseStep(kFirstId), OpenStep()}), 2, 0, "b.wav"},
    {{"OpenClipPlayFails"}, Before::kClipOpen, "AWAV", "a.wav", kMciPlay,
     Steps({PlayStep(kFirstId, "AWAV"), CloseStep(kFirstId)}), 2, 0,
     nullptr},
    {{"EmptyNamePlayFails"}, Before::kClipOpen, "SWAV", "", kMciPlay,
     Steps({PlayStep(kFirstId, "SWAV"), CloseStep(kFirstId)}), 2, 0,
     nullptr},
};

class WaveStateTest : public WaveTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WaveStateTest, CallsStatusAndClipAfterwards) {
  const StateCase& c = GetParam();
  if (c.before == Before::kClipOpen) OpenClip("a.wav");
  if (c.before == Before::kOpenFailed) FailToOpen("a.wav");
  if (HasFatalFailure()) return;
  if (c.failing != 0) sim::FailNext(Api::SendMciCommand, c.failing, kInjectedError);

  const Block block = Request(c.code, c.text);

  EXPECT_EQ(MciContract(), c.steps);
  for (std::size_t i = sim::Find(Api::SendMciCommand); i < sim::CallCount();
       i = sim::Find(Api::SendMciCommand, sim::kAnyMessage, i + 1)) {
    EXPECT_FALSE(sim::CallAt(i).parmsNull) << "call " << i;
    EXPECT_EQ(sim::CallAt(i).callback, 0u) << "call " << i;
  }
  if (const sim::Call* open = sim::Last(Api::SendMciCommand, kMciOpen); open && c.clipNameAfter) {
    EXPECT_EQ(Field(open->text, sim::kNameBytes), NulPadded(c.clipNameAfter, sim::kNameBytes));
  }
  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(WaveId(), c.openAfter);
  EXPECT_EQ(sim::OpenDeviceCount(), c.openAfter != 0 ? 1 : 0);

  // Only status 2 fetches a text, and it is the failing call's.
  if (c.status == 2) {
    ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
    EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
    EXPECT_EQ(ErrorText(), MciText(kInjectedError));
  } else {
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), Spaces());
  }
  if (c.openAfter != 0 && c.clipNameAfter != nullptr) {
    EXPECT_TRUE(AnswersTo(c.clipNameAfter)) << "a request for \"" << c.clipNameAfter << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveStateTest, ::testing::ValuesIn(kStateCases),
                         CaseName<StateCase>);

// ---------------------------------------------------------------------------
// A clip that may still play: before it plays again from the start, or is
// closed for another clip, it is asked for its mode; a playing one is paused
// and stopped, a paused one stopped. None of these reports anything.

struct SilenceCase : NamedCase {
  DWORD mode;  // of "a.wav", open before the request
  const char* code;
  const char* text;
  UINT unreported;  // fails with kOtherError, 0 for none
  UINT reported;    // fails with kInjectedError, 0 for none
  std::string steps;
  unsigned status;
};

class WaveSilenceTest : public WaveTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(WaveSilenceTest, PausesAndStopsWhatStillPlaysAndReportsNone) {
  const SilenceCase& c = GetParam();
  OpenClip("a.wav", c.mode);
  if (HasFatalFailure()) return;
  if (c.unreported != 0) sim::FailNext(Api::SendMciCommand, c.unreported, kOtherError);
  if (c.reported != 0) sim::FailNext(Api::SendMciCommand, c.reported, kInjectedError);

  const Block block = Request(c.code, c.text);

  EXPECT_EQ(MciContract(), c.steps);
  EXPECT_EQ(block.status(), c.status);
  if (const sim::Call* status = sim::Last(Api::SendMciCommand, kMciStatus)) {
    EXPECT_EQ(status->item, kStatusMode) << "MCI_STATUS_MODE";
    EXPECT_EQ(status->callback, 0u);
  }
  for (const UINT command : {kMciPause, kMciStop}) {
    if (const sim::Call* call = sim::Last(Api::SendMciCommand, command)) {
      EXPECT_FALSE(call->parmsNull);
      EXPECT_EQ(call->callback, 0u);
    }
  }
  if (c.status == 0) {
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), Spaces());
    const sim::Device* device = WaveClip();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->mode, std::strcmp(c.code, "SWAV") == 0 ? sim::kModeStop : sim::kModePlay)
        << "played from the start";
  } else {
    // What is reported is the open's or the play's error, never theirs.
    ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
    EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
    EXPECT_EQ(ErrorText(), MciText(kInjectedError));
  }
}

const SilenceCase kSilenceCases[] = {
    {{"ReplayWhilePlaying"}, sim::kModePlay, "AWAV", "a.wav", 0, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "AWAV")}),
     0},
    {{"WaitingReplayWhilePlaying"}, sim::kModePlay, "SWAV", "a.wav", 0, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "SWAV")}),
     0},
    {{"EmptyNameWhilePlaying"}, sim::kModePlay, "AWAV", "", 0, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "AWAV")}),
     0},
    {{"ReplayWhilePaused"}, sim::kModePause, "AWAV", "a.wav", 0, 0,
     Steps({StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}), 0},
    {{"ReplayOfAnEndedClip"}, sim::kModeStop, "AWAV", "a.wav", 0, 0,
     Steps({PlayStep(kFirstId, "AWAV")}), 0},
    {{"AnotherClipWhilePlaying"}, sim::kModePlay, "AWAV", "b.wav", 0, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId), CloseStep(kFirstId),
            OpenStep(), PlayStep(kSecondId, "AWAV")}),
     0},
    {{"AnotherClipWhilePaused"}, sim::kModePause, "SWAV", "b.wav", 0, 0,
     Steps({StopStep(kFirstId), CloseStep(kFirstId), OpenStep(),
            PlayStep(kSecondId, "SWAV")}),
     0},
    {{"AnotherClipThatFailsToOpenWhilePlaying"}, sim::kModePlay, "AWAV", "b.wav", 0, kMciOpen,
     Steps({PauseStep(kFirstId), StopStep(kFirstId), CloseStep(kFirstId),
            OpenStep()}),
     2},
    {{"PauseFails"}, sim::kModePlay, "AWAV", "a.wav", kMciPause, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "AWAV")}),
     0},
    {{"StopFails"}, sim::kModePlay, "AWAV", "a.wav", kMciStop, 0,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "AWAV")}),
     0},
    {{"StatusFails"}, sim::kModePlay, "AWAV", "a.wav", kMciStatus, 0,
     Steps({PlayStep(kFirstId, "AWAV")}), 0},
    {{"StopAndPlayFail"}, sim::kModePlay, "AWAV", "a.wav", kMciStop, kMciPlay,
     Steps({PauseStep(kFirstId), StopStep(kFirstId),
            PlayStep(kFirstId, "AWAV"), CloseStep(kFirstId)}),
     2},
};

INSTANTIATE_TEST_SUITE_P(Wave, WaveSilenceTest, ::testing::ValuesIn(kSilenceCases),
                         CaseName<SilenceCase>);

// ---------------------------------------------------------------------------
// The records handed to MCI.

TEST_F(WaveTest, OpenAndPlayRecordsHoldExactlyTheWaveFields) {
  const Block block = Request("SWAV", "  C:\\Clips\\my tone.wav   ");
  ASSERT_EQ(block.status(), 0u);

  const sim::Call* open = sim::Last(Api::SendMciCommand, kMciOpen);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(Field(open->deviceType, 16), NulPadded("waveaudio", 16));
  EXPECT_EQ(Field(open->alias, 16), NulPadded("QVwaveaudio", 16));
  EXPECT_EQ(Field(open->text, sim::kNameBytes),
            NulPadded("C:\\Clips\\my tone.wav", sim::kNameBytes));
  EXPECT_EQ(open->style, 0u) << "no window style from the video's pop-up";
  EXPECT_EQ(open->parent, nullptr);
  EXPECT_EQ(open->openedId, 0u) << "no device id from the video's open";
  EXPECT_EQ(open->callback, 0u);

  // From 0 to 0, and no MCI_TO among the flags: the whole clip plays.
  const sim::Call* play = sim::Last(Api::SendMciCommand, kMciPlay);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->callback, 0u);
  EXPECT_EQ(play->from, 0u);
  EXPECT_EQ(play->to, 0u);
  EXPECT_EQ(play->flags, kPlayAndWait);
  const sim::Device* device = WaveClip();
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->type, "waveaudio");
  EXPECT_EQ(device->plays, 1);
}

// ---------------------------------------------------------------------------
// Sequences of requests.

// An empty name replays the open clip but takes its place as the clip's
// name, so naming the clip again no longer matches and reopens it.
TEST_F(WaveTest, EmptyNameReplayMakesTheNextRequestForTheClipReopenIt) {
  OpenClip("a.wav");

  ASSERT_EQ(Request("AWAV", "").status(), 0u);
  EXPECT_EQ(MciContract(), Steps({PlayStep(kFirstId, "AWAV")}));
  sim::ClearCalls();

  // The replay still plays: it is paused and stopped before it is closed.
  ASSERT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(MciContract(), Steps({PauseStep(kFirstId), StopStep(kFirstId),
                               CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}));
  EXPECT_EQ(WaveId(), kSecondId);
  EXPECT_EQ(Field(calls::Made(Api::SendMciCommand, kMciOpen).text, sim::kNameBytes),
            NulPadded("a.wav", sim::kNameBytes));
}

// The clip is closed by someone else while the module still holds its id: the
// next request fails as MCI fails a closed device, sending it nothing (MCI
// may have given the id to another device), and the one after opens afresh.
struct BehindBackCase : NamedCase {
  bool byCommandString;  // "MCI " close QVwaveaudio, else straight in MCI
};

class WaveBehindBackTest : public WaveTest, public ::testing::WithParamInterface<BehindBackCase> {};

TEST_P(WaveBehindBackTest, NextRequestFailsOnTheStaleIdTheOneAfterReopens) {
  OpenClip("a.wav");
  if (GetParam().byCommandString) {
    ASSERT_EQ(Request("MCI ", "close QVwaveaudio").status(), 0u);
  } else {
    sim::CloseBehindBack("QVwaveaudio");
  }
  ASSERT_EQ(WaveClip(), nullptr);
  sim::ClearCalls();

  const Block stale = Request("AWAV", "a.wav");
  EXPECT_EQ(stale.status(), 2u) << "the module still took the clip for open";
  EXPECT_EQ(MciContract(), "");
  EXPECT_EQ(calls::Made(Api::GetMciErrorText).error, kInvalidDeviceId);
  EXPECT_EQ(ErrorText(), MciText(kInvalidDeviceId));
  sim::ClearCalls();

  const Block fresh = Request("AWAV", "a.wav");
  EXPECT_EQ(fresh.status(), 0u);
  EXPECT_EQ(MciContract(), Steps({OpenStep(), PlayStep(kSecondId, "AWAV")}));
  EXPECT_EQ(WaveId(), kSecondId);
  EXPECT_EQ(ErrorText(), Spaces());
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveBehindBackTest,
                         ::testing::Values(BehindBackCase{{"InMci"}, false},
                                           BehindBackCase{{"ByCommandString"}, true}),
                         CaseName<BehindBackCase>);

// ---------------------------------------------------------------------------
// Failed closes.

// The close of the replaced clip fails. A device MCI closed all the same is
// forgotten and the open goes ahead; one that MCI kept open still holds the
// alias, so the request ends with the close's error and the device stays the
// clip's, for the next request to close.
struct FailedCloseCase : NamedCase {
  bool deviceGoneAnyway;  // MCI closed it despite the error
  unsigned status;
  MCIDEVICEID openAfter;  // the device open under "QVwaveaudio" afterwards
};

class WaveFailedCloseTest : public WaveTest,
                            public ::testing::WithParamInterface<FailedCloseCase> {};

TEST_P(WaveFailedCloseTest, EndsTheRequestOnlyWhileTheDeviceIsStillOpen) {
  const FailedCloseCase& c = GetParam();
  OpenClip("a.wav");
  sim::FailNext(Api::SendMciCommand, kMciClose, kOtherError);
  if (c.deviceGoneAnyway) {
    sim::During(Api::SendMciCommand, kMciClose, [] { sim::CloseBehindBack("QVwaveaudio"); });
  }

  const Block block = Request("AWAV", "b.wav");

  std::string expected = Steps({CloseStep(kFirstId)});
  if (c.deviceGoneAnyway) expected += " " + OpenStep() + " " + PlayStep(c.openAfter, "AWAV");
  EXPECT_EQ(MciContract(), expected);
  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(WaveId(), c.openAfter);
  if (c.deviceGoneAnyway) {
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), Spaces());
    return;
  }
  ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
  EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kOtherError) << "the close's error";
  EXPECT_EQ(ErrorText(), MciText(kOtherError));

  // The next request closes the device it kept, then opens the clip.
  sim::ClearCalls();
  ASSERT_EQ(Request("AWAV", "b.wav").status(), 0u);
  EXPECT_EQ(calls::Contract(), "close open play");
  EXPECT_EQ(WaveId(), kSecondId);
}

INSTANTIATE_TEST_SUITE_P(
    Wave, WaveFailedCloseTest,
    ::testing::Values(FailedCloseCase{{"DeviceGoneAnyway"}, true, 0, kSecondId},
                      FailedCloseCase{{"DeviceStillOpen"}, false, 2, kFirstId}),
    CaseName<FailedCloseCase>);

// After a failed play the clean-up close reports nothing of its own: the
// error fetched and kept is the play's, even when the close fails as well.
TEST_F(WaveTest, FailedCloseAfterFailedPlayLeavesThePlayError) {
  OpenClip("a.wav");
  sim::FailNext(Api::SendMciCommand, kMciPlay, kInjectedError);
  sim::FailNext(Api::SendMciCommand, kMciClose, kOtherError);

  const Block block = Request("SWAV", "a.wav");

  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(MciContract(),
            Steps({PlayStep(kFirstId, "SWAV"), CloseStep(kFirstId)}));
  ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
  EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
  EXPECT_EQ(ErrorText(), MciText(kInjectedError));

  // The module keeps the device it could not close; once that is gone, the
  // clip opens afresh.
  sim::CloseBehindBack("QVwaveaudio");
  sim::ClearCalls();
  ASSERT_EQ(Request("SWAV", "a.wav").status(), 0u);
  EXPECT_EQ(calls::Contract(), "open play");
}

// ---------------------------------------------------------------------------
// The kept texts.

// A wave request blanks both texts whatever its outcome; only its own failure
// fills the error text again.
struct KeptTextCase : NamedCase {
  bool clipOpen;
  const char* text;
  UINT failing;
  unsigned status;
};

class WaveKeptTextTest : public WaveTest, public ::testing::WithParamInterface<KeptTextCase> {};

TEST_P(WaveKeptTextTest, BlanksBothTexts) {
  const KeptTextCase& c = GetParam();
  if (c.clipOpen) OpenClip("a.wav");
  // A rejected command string that left an answer: both texts hold something.
  sim::SetStringHandler([](const char*, char* returnText, UINT size, HWND) -> MCIERROR {
    std::snprintf(returnText, size, "7 left over");
    return kOtherError;
  });
  ASSERT_EQ(Request("MCI ", "status QVwaveaudio mode").status(), 0u);
  ASSERT_EQ(Request("MCIR").trimmedText(), "7 left over");
  ASSERT_EQ(ErrorText(), MciText(kOtherError));
  if (c.failing != 0) sim::FailNext(Api::SendMciCommand, c.failing, kInjectedError);

  EXPECT_EQ(Request("AWAV", c.text).status(), c.status);

  const Block returned = Request("MCIR");
  EXPECT_EQ(returned.text(), Spaces());
  EXPECT_EQ(returned.value(), 0u);
  EXPECT_EQ(ErrorText(), c.status == 2 ? MciText(kInjectedError) : Spaces());
}

INSTANTIATE_TEST_SUITE_P(
    Wave, WaveKeptTextTest,
    ::testing::Values(KeptTextCase{{"Opened"}, false, "a.wav", 0, 0},
                      KeptTextCase{{"Replayed"}, true, "a.wav", 0, 0},
                      KeptTextCase{{"NoNameNoneOpen"}, false, "", 0, 5},
                      KeptTextCase{{"OpenFails"}, false, "a.wav", kMciOpen, 2},
                      KeptTextCase{{"PlayFails"}, true, "a.wav", kMciPlay, 2}),
    CaseName<KeptTextCase>);

// ---------------------------------------------------------------------------
// The video clip and its window.

class WaveBesideVideoTest : public WaveTest {
 protected:
  void SetUp() override {
    WaveTest::SetUp();
    window_ = sim::CreateWindow(320, 240);
    ASSERT_EQ(Request("AAVI", "intro.avi", window_).status(), 0u);
    ASSERT_NE(observed::VideoClip(), nullptr);
    ASSERT_EQ(sim::WindowProc(window_), &QVP_wndProc);
    sim::ClearCalls();
  }

  HWND window_ = nullptr;
};

TEST_F(WaveBesideVideoTest, WaveRequestsLeaveTheVideoItsWindowAndProcedureAlone) {
  const MCIDEVICEID video = observed::VideoId();
  ASSERT_NE(sim::FindDevice(video), nullptr);
  const sim::Device videoDevice = *sim::FindDevice(video);

  // An open video is no wave clip: an empty name still has nothing to play.
  EXPECT_EQ(Request("AWAV", "").status(), 5u);
  EXPECT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(Request("SWAV", "a.wav").status(), 0u);
  EXPECT_EQ(Request("SWAV", "").status(), 0u);
  EXPECT_EQ(Request("AWAV", "b.wav").status(), 0u);
  sim::FailNext(Api::SendMciCommand, kMciPlay, kInjectedError);
  EXPECT_EQ(Request("AWAV", "b.wav").status(), 2u);
  EXPECT_EQ(WaveClip(), nullptr);

  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    EXPECT_TRUE(call.api == Api::UppercaseInPlace || call.api == Api::SendMciCommand ||
                call.api == Api::GetMciErrorText || calls::IsLookup(call.api))
        << "call " << i << ": " << sim::ApiName(call.api);
    if (call.api == Api::GetMciDeviceId) {
      EXPECT_STREQ(call.text, "QVwaveaudio") << "call " << i;
    }
    if (call.api != Api::SendMciCommand) continue;
    EXPECT_NE(call.device, video) << "call " << i;
    if (call.message == kMciOpen) {
      EXPECT_EQ(Field(call.alias, 16), NulPadded("QVwaveaudio", 16)) << "call " << i;
    }
  }
  // a.wav replaced, b.wav after its play
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciClose), 2u);

  EXPECT_EQ(observed::VideoId(), video);
  EXPECT_EQ(sim::WindowProc(window_), &QVP_wndProc);
  const sim::Device* after = sim::FindDevice(video);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->open);
  EXPECT_EQ(after->window, videoDevice.window);
  EXPECT_EQ(after->plays, videoDevice.plays);

  // The subclass still serves the video, in the window it was put in.
  sim::ClearCalls();
  sim::ResizeWindow(window_, 200, 100);
  EXPECT_EQ(calls::Contract(), "rect put pass host");
  EXPECT_EQ(calls::Made(Api::ReadClientRect).window, Low16(window_));
  const sim::Call* put = sim::Last(Api::SendMciCommand, kMciPut);
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->device, video);
  EXPECT_EQ(put->rect.right, 200);
  EXPECT_EQ(put->rect.bottom, 100);
  EXPECT_EQ(calls::Made(Api::CallWindowProcedure).procedure, &sim::HostWndProc);

  // And the video clip still answers to its name.
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "intro.avi", window_).status(), 0u);
  EXPECT_EQ(calls::Contract(), "window rect put play") << "a replay, not a reopen";
}

// Nothing but a wave request closes the wave clip: not a video request, not
// the video window going away.
TEST_F(WaveTest, WaveClipOutlivesVideoRequestsAndTheVideoWindow) {
  OpenClip("a.wav");
  const HWND window = sim::CreateWindow(320, 240);
  ASSERT_EQ(Request("AAVI", "intro.avi", window).status(), 0u);
  ASSERT_EQ(Request("SAVI", "other.avi", window).status(), 0u);
  sim::DestroyWindow(window);
  ASSERT_EQ(observed::VideoClip(), nullptr);
  sim::ClearCalls();

  ASSERT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(MciContract(), Steps({PlayStep(kFirstId, "AWAV")}));
  const sim::Device* device = WaveClip();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->id, kFirstId);
}

}  // namespace
