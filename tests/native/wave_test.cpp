// "SWAV" and "AWAV" on the simulated platform: the MCI calls and records of
// each request, the one wave clip kept open between requests, what the caller
// reads back, and that the video clip and its window are left alone.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/str_mgr.h"
#include "module_fixture.h"

namespace {

using sim::Api;

// MCI's own numbers, written out here so that a wrong constant in the module
// shows.
constexpr UINT kOpen = 0x0803;
constexpr UINT kClose = 0x0804;
constexpr UINT kPlay = 0x0806;
constexpr UINT kStop = 0x0808;
constexpr UINT kPause = 0x0809;
constexpr UINT kStatus = 0x0814;
constexpr UINT kPut = 0x0842;
constexpr DWORD_PTR kWait = 0x00000002;
constexpr DWORD_PTR kOpenFlags = 0x00002602;  // type, alias, element, wait
constexpr DWORD_PTR kPlayAndWait = 0x00000006;
constexpr DWORD_PTR kPlayAtOnce = 0x00000004;
constexpr DWORD_PTR kStatusItemAndWait = 0x00000102;

// The simulation hands out device ids from 1 and never reuses one.
constexpr MCIDEVICEID kFirstId = 1;
constexpr MCIDEVICEID kSecondId = 2;

// Errors to inject; the simulation has a text for each (256 to 511).
constexpr MCIERROR kInvalidDeviceId = 257;  // MCI's answer for a closed device
constexpr MCIERROR kInjectedError = 277;
constexpr MCIERROR kOtherError = 263;
constexpr MCIERROR kUnknownError = 0x1234;  // no text: mciGetErrorString answers 0

// A string service that does the built-in one's work but answers with a tag
// per operation, so that returnCode shows which call it came from.
constexpr std::uint32_t kFirstFindTag = 0x0F150001u;
constexpr std::uint32_t kLastFindTag = 0x1A570002u;
constexpr std::uint32_t kClassifyTag = 0xC1A50003u;

std::uint32_t TaggedFirstFind(std::uint8_t* request, const char* text) {
  qvp::strmgr::FindFirstNonSpace(request, text);
  return kFirstFindTag;
}
std::uint32_t TaggedLastFind(std::uint8_t* request, const char* text) {
  qvp::strmgr::FindLastNonSpace(request, text);
  return kLastFindTag;
}
std::uint32_t TaggedClassify(std::uint8_t* request, const char* text) {
  qvp::strmgr::ClassifyCharAt(request, text);
  return kClassifyTag;
}
std::uint32_t BindTaggedService(void* table) {
  auto* slots = static_cast<qvp::StringOperation*>(table);
  slots[qvp::kFindFirstNonSpace] = TaggedFirstFind;
  slots[qvp::kFindLastNonSpace] = TaggedLastFind;
  slots[qvp::kClassifyCharAt] = TaggedClassify;
  return 0;
}

// One mciSendCommand as the module sent it.
struct MciStep {
  UINT command;
  MCIDEVICEID device;
  DWORD_PTR flags;
  bool operator==(const MciStep& other) const {
    return command == other.command && device == other.device && flags == other.flags;
  }
};

std::ostream& operator<<(std::ostream& out, const MciStep& step) {
  const char* name = step.command == kOpen    ? "open"
                     : step.command == kClose ? "close"
                     : step.command == kPlay  ? "play"
                     : step.command == kStop  ? "stop"
                     : step.command == kPause ? "pause"
                     : step.command == kStatus ? "status"
                                              : "command";
  return out << name << "(0x" << std::hex << step.command << ") device " << std::dec << step.device
             << " flags 0x" << std::hex << step.flags << std::dec;
}

MciStep OpenStep() { return {kOpen, 0, kOpenFlags}; }
MciStep CloseStep(MCIDEVICEID device) { return {kClose, device, kWait}; }
MciStep PlayStep(MCIDEVICEID device, const char* code) {
  return {kPlay, device, std::strcmp(code, "SWAV") == 0 ? kPlayAndWait : kPlayAtOnce};
}
MciStep StatusStep(MCIDEVICEID device) { return {kStatus, device, kStatusItemAndWait}; }
MciStep PauseStep(MCIDEVICEID device) { return {kPause, device, kWait}; }
MciStep StopStep(MCIDEVICEID device) { return {kStop, device, kWait}; }

// The mciSendCommand calls logged since the calls were last cleared.
std::vector<MciStep> MciSteps() {
  std::vector<MciStep> steps;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (call.api == Api::SendMciCommand) steps.push_back({call.message, call.device, call.flags});
  }
  return steps;
}

// MCI's text for `error` as "MCIE" hands it back: 256 characters, spaces after.
std::string MciText(MCIERROR error) {
  char text[256] = {};
  sim::ErrorTextOf(error, text, sizeof text);
  std::string field(text);
  field.resize(256, ' ');
  return field;
}

const std::string kSpaces(256, ' ');

// Cases of the tables below are named by their `name`, in test names and in
// failure messages alike.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

class WaveTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    sim::SetStringService(BindTaggedService);
    CompleteSetUp();
    // Other requests leave stale bytes in the shared records.
    std::memset(&qvp::player.openParms, 0xA5, sizeof qvp::player.openParms);
    std::memset(&qvp::player.playParms, 0xA5, sizeof qvp::player.playParms);
    std::memset(&qvp::player.closeParms, 0xA5, sizeof qvp::player.closeParms);
  }

  // Opens `name` as the wave clip, which then plays to its end (unless
  // `mode` says otherwise), and forgets the calls that took.
  void OpenClip(const std::string& name, DWORD mode = sim::kModeStop) {
    ASSERT_EQ(Request("AWAV", name).status(), 0u) << name;
    ASSERT_NE(qvp::player.waveDeviceId, 0u) << name;
    sim::SetDeviceMode("QVwaveaudio", mode);
    sim::ClearCalls();
  }

  // A request whose open fails, leaving `name` in waveClipName and no clip open.
  void FailToOpen(const std::string& name) {
    sim::FailNext(Api::SendMciCommand, kOpen, kOtherError);
    ASSERT_EQ(Request("AWAV", name).status(), 2u) << name;
    ASSERT_EQ(qvp::player.waveDeviceId, 0u) << name;
    sim::ClearCalls();
  }

  std::string ErrorText() { return Request("MCIE").text(); }
  static std::string WaveClipName() { return Field(qvp::player.waveClipName, sim::kNameBytes); }
};

// ---------------------------------------------------------------------------
// The two states, every kind of request in each.

enum class Before { kNoneOpen, kClipOpen, kOpenFailed };  // the clip is "a.wav"

struct StateCase {
  const char* name;
  Before before;
  const char* code;
  const char* text;
  UINT failing;  // the command that fails with kInjectedError, 0 for none
  std::vector<MciStep> steps;
  unsigned status;
  MCIDEVICEID openAfter;      // waveDeviceId afterwards
  const char* clipNameAfter;  // waveClipName afterwards; null: not looked at
};
std::ostream& operator<<(std::ostream& out, const StateCase& c) { return out << c.name; }

const StateCase kStateCases[] = {
    {"NoneOpenEmptyName", Before::kNoneOpen, "AWAV", "", 0, {}, 5, 0, nullptr},
    {"EmptyNameAfterFailedOpenKeepsName", Before::kOpenFailed, "SWAV", "", 0, {}, 5, 0, "a.wav"},
    {"NoneOpenNameWaits", Before::kNoneOpen, "SWAV", "a.wav", 0,
     {OpenStep(), PlayStep(kFirstId, "SWAV")}, 0, kFirstId, "a.wav"},
    {"NoneOpenNameAtOnce", Before::kNoneOpen, "AWAV", "a.wav", 0,
     {OpenStep(), PlayStep(kFirstId, "AWAV")}, 0, kFirstId, "a.wav"},
    {"NoneOpenOpenFails", Before::kNoneOpen, "AWAV", "a.wav", kOpen, {OpenStep()}, 2, 0, "a.wav"},
    {"NoneOpenPlayFails", Before::kNoneOpen, "SWAV", "a.wav", kPlay,
     {OpenStep(), PlayStep(kFirstId, "SWAV"), CloseStep(kFirstId)}, 2, 0, "a.wav"},
    {"SameNameAfterFailedOpenOpens", Before::kOpenFailed, "AWAV", "a.wav", 0,
     {OpenStep(), PlayStep(kFirstId, "AWAV")}, 0, kFirstId, "a.wav"},
    // The clip open has played to its end: asked for its mode, it is left as it is.
    {"SameNameReplays", Before::kClipOpen, "SWAV", "a.wav", 0,
     {StatusStep(kFirstId), PlayStep(kFirstId, "SWAV")}, 0, kFirstId, "a.wav"},
    {"SameNameOtherPaddingReplays", Before::kClipOpen, "AWAV", "    a.wav", 0,
     {StatusStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0, kFirstId, "a.wav"},
    {"EmptyNameReplaysAndEmptiesName", Before::kClipOpen, "SWAV", "", 0,
     {StatusStep(kFirstId), PlayStep(kFirstId, "SWAV")}, 0, kFirstId, ""},
    {"AnotherNameReplaces", Before::kClipOpen, "AWAV", "b.wav", 0,
     {StatusStep(kFirstId), CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}, 0,
     kSecondId, "b.wav"},
    {"OtherLetterCaseReplaces", Before::kClipOpen, "AWAV", "A.WAV", 0,
     {StatusStep(kFirstId), CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}, 0,
     kSecondId, "A.WAV"},
    {"PrefixOfOpenNameReplaces", Before::kClipOpen, "AWAV", "a.wa", 0,
     {StatusStep(kFirstId), CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}, 0,
     kSecondId, "a.wa"},
    {"AnotherNameOpenFails", Before::kClipOpen, "SWAV", "b.wav", kOpen,
     {StatusStep(kFirstId), CloseStep(kFirstId), OpenStep()}, 2, 0, "b.wav"},
    {"OpenClipPlayFails", Before::kClipOpen, "AWAV", "a.wav", kPlay,
     {StatusStep(kFirstId), PlayStep(kFirstId, "AWAV"), CloseStep(kFirstId)}, 2, 0, "a.wav"},
    {"EmptyNamePlayFails", Before::kClipOpen, "SWAV", "", kPlay,
     {StatusStep(kFirstId), PlayStep(kFirstId, "SWAV"), CloseStep(kFirstId)}, 2, 0, ""},
};

class WaveStateTest : public WaveTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WaveStateTest, CallsStatusAndClipAfterwards) {
  const StateCase& c = GetParam();
  if (c.before == Before::kClipOpen) OpenClip("a.wav");
  if (c.before == Before::kOpenFailed) FailToOpen("a.wav");
  if (HasFatalFailure()) return;
  if (c.failing != 0) sim::FailNext(Api::SendMciCommand, c.failing, kInjectedError);

  const Block block = Request(c.code, c.text);

  EXPECT_EQ(MciSteps(), c.steps);
  for (std::size_t i = sim::Find(Api::SendMciCommand); i < sim::CallCount();
       i = sim::Find(Api::SendMciCommand, sim::kAnyMessage, i + 1)) {
    EXPECT_FALSE(sim::CallAt(i).parmsNull) << "call " << i;
    EXPECT_EQ(sim::CallAt(i).callback, 0u) << "call " << i;
  }
  if (const sim::Call* open = sim::Last(Api::SendMciCommand, kOpen); open && c.clipNameAfter) {
    EXPECT_EQ(Field(open->text, sim::kNameBytes), NulPadded(c.clipNameAfter, sim::kNameBytes));
  }
  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(qvp::player.waveDeviceId, c.openAfter);
  EXPECT_EQ(sim::OpenDeviceCount(), c.openAfter != 0 ? 1 : 0);
  if (c.openAfter != 0) {
    const sim::Device* device = sim::FindAlias("QVwaveaudio");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->id, c.openAfter);
  }
  if (c.clipNameAfter != nullptr) {
    EXPECT_EQ(WaveClipName(), NulPadded(c.clipNameAfter, sim::kNameBytes));
  }

  // Only status 2 fetches a text, and it is the failing call's.
  if (c.status == 2) {
    EXPECT_EQ(qvp::player.lastMciError, kInjectedError);
    ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
    EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
    EXPECT_EQ(ErrorText(), MciText(kInjectedError));
  } else {
    if (c.status == 0) {
      EXPECT_EQ(qvp::player.lastMciError, 0u);
    }
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), kSpaces);
  }
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveStateTest, ::testing::ValuesIn(kStateCases),
                         CaseName<StateCase>);

// ---------------------------------------------------------------------------
// A clip that may still play: before it plays again from the start, or is
// closed for another clip, it is asked for its mode; a playing one is paused
// and stopped, a paused one stopped. None of these reports anything: their
// results go to returnCode only.

struct SilenceCase {
  const char* name;
  DWORD mode;  // of "a.wav", open before the request
  const char* code;
  const char* text;
  UINT unreported;  // fails with kOtherError, 0 for none
  UINT reported;    // fails with kInjectedError, 0 for none
  std::vector<MciStep> steps;
  unsigned status;
  std::int64_t returnCode;  // -1: kOtherError, the failing call's
};
std::ostream& operator<<(std::ostream& out, const SilenceCase& c) { return out << c.name; }

class WaveSilenceTest : public WaveTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(WaveSilenceTest, PausesAndStopsWhatStillPlaysAndReportsNone) {
  const SilenceCase& c = GetParam();
  OpenClip("a.wav", c.mode);
  if (HasFatalFailure()) return;
  if (c.unreported != 0) sim::FailNext(Api::SendMciCommand, c.unreported, kOtherError);
  if (c.reported != 0) sim::FailNext(Api::SendMciCommand, c.reported, kInjectedError);

  Block block(c.code, c.text);
  const std::uint32_t result = static_cast<std::uint32_t>(Call(block));

  EXPECT_EQ(MciSteps(), c.steps);
  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(result, c.returnCode < 0 ? kOtherError : static_cast<std::uint32_t>(c.returnCode));
  if (const sim::Call* status = sim::Last(Api::SendMciCommand, kStatus)) {
    EXPECT_EQ(status->item, 4u) << "MCI_STATUS_MODE";
    EXPECT_EQ(status->callback, 0u);
  }
  for (const UINT command : {kPause, kStop}) {
    if (const sim::Call* call = sim::Last(Api::SendMciCommand, command)) {
      EXPECT_FALSE(call->parmsNull);
      EXPECT_EQ(call->callback, 0u);
    }
  }
  if (c.status == 0) {
    EXPECT_EQ(qvp::player.lastMciError, 0u);
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), kSpaces);
    const sim::Device* device = sim::FindAlias("QVwaveaudio");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->mode, std::strcmp(c.code, "SWAV") == 0 ? sim::kModeStop : sim::kModePlay)
        << "played from the start";
  } else {
    // What is reported is the open's or the play's error, never theirs.
    EXPECT_EQ(qvp::player.lastMciError, kInjectedError);
    ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
    EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
    EXPECT_EQ(ErrorText(), MciText(kInjectedError));
  }
}

const SilenceCase kSilenceCases[] = {
    {"ReplayWhilePlaying", sim::kModePlay, "AWAV", "a.wav", 0, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0,
     0},
    {"WaitingReplayWhilePlaying", sim::kModePlay, "SWAV", "a.wav", 0, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "SWAV")}, 0,
     0},
    {"EmptyNameWhilePlaying", sim::kModePlay, "AWAV", "", 0, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0,
     0},
    {"ReplayWhilePaused", sim::kModePause, "AWAV", "a.wav", 0, 0,
     {StatusStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0, 0},
    {"ReplayOfAnEndedClip", sim::kModeStop, "AWAV", "a.wav", 0, 0,
     {StatusStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0, 0},
    {"AnotherClipWhilePlaying", sim::kModePlay, "AWAV", "b.wav", 0, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), CloseStep(kFirstId), OpenStep(),
      PlayStep(kSecondId, "AWAV")},
     0, 0},
    {"AnotherClipWhilePaused", sim::kModePause, "SWAV", "b.wav", 0, 0,
     {StatusStep(kFirstId), StopStep(kFirstId), CloseStep(kFirstId), OpenStep(),
      PlayStep(kSecondId, "SWAV")},
     0, 0},
    {"AnotherClipThatFailsToOpenWhilePlaying", sim::kModePlay, "AWAV", "b.wav", 0, kOpen,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), CloseStep(kFirstId), OpenStep()},
     2, 1},
    {"PauseFails", sim::kModePlay, "AWAV", "a.wav", kPause, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0,
     0},
    {"StopFails", sim::kModePlay, "AWAV", "a.wav", kStop, 0,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0,
     -1},
    {"StatusFails", sim::kModePlay, "AWAV", "a.wav", kStatus, 0,
     {StatusStep(kFirstId), PlayStep(kFirstId, "AWAV")}, 0, -1},
    {"StopAndPlayFail", sim::kModePlay, "AWAV", "a.wav", kStop, kPlay,
     {StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId), PlayStep(kFirstId, "AWAV"),
      CloseStep(kFirstId)},
     2, 1},
};

INSTANTIATE_TEST_SUITE_P(Wave, WaveSilenceTest, ::testing::ValuesIn(kSilenceCases),
                         CaseName<SilenceCase>);

// ---------------------------------------------------------------------------
// The records handed to MCI.

TEST_F(WaveTest, OpenAndPlayRecordsHoldExactlyTheWaveFields) {
  const Block block = Request("SWAV", "  C:\\Clips\\my tone.wav   ");
  ASSERT_EQ(block.status(), 0u);

  const sim::Call* open = sim::Last(Api::SendMciCommand, kOpen);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(Field(open->deviceType, 16), NulPadded("waveaudio", 16));
  EXPECT_EQ(Field(open->alias, 16), NulPadded("QVwaveaudio", 16));
  EXPECT_EQ(Field(open->text, sim::kNameBytes),
            NulPadded("C:\\Clips\\my tone.wav", sim::kNameBytes));
  EXPECT_EQ(open->style, 0u);
  EXPECT_EQ(qvp::player.openParms.hWndParent, nullptr);

  // From 0 to 0, and no MCI_TO among the flags: the whole clip plays.
  EXPECT_EQ(qvp::player.playParms.dwCallback, 0u);
  EXPECT_EQ(qvp::player.playParms.dwFrom, 0u);
  EXPECT_EQ(qvp::player.playParms.dwTo, 0u);
  const sim::Device* device = sim::FindAlias("QVwaveaudio");
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->type, "waveaudio");
  EXPECT_EQ(device->plays, 1);
}

// ---------------------------------------------------------------------------
// Sequences of requests.

// An empty name replays the open clip but takes its place as waveClipName, so
// naming the clip again no longer matches and reopens it.
TEST_F(WaveTest, EmptyNameReplayMakesTheNextRequestForTheClipReopenIt) {
  OpenClip("a.wav");

  ASSERT_EQ(Request("AWAV", "").status(), 0u);
  EXPECT_EQ(MciSteps(), (std::vector<MciStep>{StatusStep(kFirstId), PlayStep(kFirstId, "AWAV")}));
  sim::ClearCalls();

  // The replay still plays: it is paused and stopped before it is closed.
  ASSERT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(MciSteps(),
            (std::vector<MciStep>{StatusStep(kFirstId), PauseStep(kFirstId), StopStep(kFirstId),
                                  CloseStep(kFirstId), OpenStep(), PlayStep(kSecondId, "AWAV")}));
  EXPECT_EQ(qvp::player.waveDeviceId, kSecondId);
  EXPECT_EQ(WaveClipName(), NulPadded("a.wav", sim::kNameBytes));
}

// The clip is closed by someone else while the module still holds its id: the
// next request fails as MCI fails a closed device, sending it nothing (MCI
// may have given the id to another device), and the one after opens afresh.
struct BehindBackCase {
  const char* name;
  bool byCommandString;  // "MCI " close QVwaveaudio, else straight in MCI
};
std::ostream& operator<<(std::ostream& out, const BehindBackCase& c) { return out << c.name; }

class WaveBehindBackTest : public WaveTest, public ::testing::WithParamInterface<BehindBackCase> {};

TEST_P(WaveBehindBackTest, NextRequestFailsOnTheStaleIdTheOneAfterReopens) {
  OpenClip("a.wav");
  if (GetParam().byCommandString) {
    ASSERT_EQ(Request("MCI ", "close QVwaveaudio").status(), 0u);
  } else {
    sim::CloseBehindBack("QVwaveaudio");
  }
  ASSERT_EQ(sim::FindAlias("QVwaveaudio"), nullptr);
  EXPECT_EQ(qvp::player.waveDeviceId, kFirstId);
  sim::ClearCalls();

  const Block stale = Request("AWAV", "a.wav");
  EXPECT_EQ(stale.status(), 2u);
  EXPECT_EQ(MciSteps(), std::vector<MciStep>{});
  EXPECT_EQ(qvp::player.lastMciError, kInvalidDeviceId);
  EXPECT_EQ(qvp::player.waveDeviceId, 0u);
  EXPECT_EQ(ErrorText(), MciText(kInvalidDeviceId));
  sim::ClearCalls();

  const Block fresh = Request("AWAV", "a.wav");
  EXPECT_EQ(fresh.status(), 0u);
  EXPECT_EQ(MciSteps(), (std::vector<MciStep>{OpenStep(), PlayStep(kSecondId, "AWAV")}));
  EXPECT_EQ(qvp::player.waveDeviceId, kSecondId);
  EXPECT_EQ(ErrorText(), kSpaces);
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveBehindBackTest,
                         ::testing::Values(BehindBackCase{"InMci", false},
                                           BehindBackCase{"ByCommandString", true}),
                         CaseName<BehindBackCase>);

// ---------------------------------------------------------------------------
// Failed closes.

// The close of the replaced clip fails: nobody looks. The id is dropped all
// the same and the open goes ahead with whatever MCI then answers.
struct FailedCloseCase {
  const char* name;
  bool deviceGoneAnyway;  // MCI closed it despite the error
  unsigned status;
  MCIDEVICEID openAfter;
};
std::ostream& operator<<(std::ostream& out, const FailedCloseCase& c) { return out << c.name; }

class WaveFailedCloseTest : public WaveTest,
                            public ::testing::WithParamInterface<FailedCloseCase> {};

TEST_P(WaveFailedCloseTest, GoesUnnoticedAndTheOpenGoesAhead) {
  const FailedCloseCase& c = GetParam();
  OpenClip("a.wav");
  sim::FailNext(Api::SendMciCommand, kClose, kOtherError);
  if (c.deviceGoneAnyway) {
    sim::During(Api::SendMciCommand, kClose, [] { sim::CloseBehindBack("QVwaveaudio"); });
  }

  const Block block = Request("AWAV", "b.wav");

  std::vector<MciStep> expected{StatusStep(kFirstId), CloseStep(kFirstId), OpenStep()};
  if (c.openAfter != 0) expected.push_back(PlayStep(c.openAfter, "AWAV"));
  EXPECT_EQ(MciSteps(), expected);
  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(qvp::player.waveDeviceId, c.openAfter);
  EXPECT_EQ(WaveClipName(), NulPadded("b.wav", sim::kNameBytes));
  // Only the open's answer can reach the error text.
  const sim::Call* open = sim::Last(Api::SendMciCommand, kOpen);
  ASSERT_NE(open, nullptr);
  if (c.status == 2) {
    ASSERT_NE(open->result, 0u);
    ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
    EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, open->result);
    EXPECT_EQ(ErrorText(), MciText(static_cast<MCIERROR>(open->result)));
  } else {
    EXPECT_EQ(qvp::player.lastMciError, 0u);
    EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
    EXPECT_EQ(ErrorText(), kSpaces);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wave, WaveFailedCloseTest,
    ::testing::Values(FailedCloseCase{"DeviceGoneAnyway", true, 0, kSecondId},
                      // The old device keeps the alias, so MCI refuses the open.
                      FailedCloseCase{"DeviceStillOpen", false, 2, 0}),
    CaseName<FailedCloseCase>);

// After a failed play the clean-up close reports nothing of its own: the
// error fetched and kept is the play's, even when the close fails as well.
TEST_F(WaveTest, FailedCloseAfterFailedPlayLeavesThePlayError) {
  OpenClip("a.wav");
  sim::FailNext(Api::SendMciCommand, kPlay, kInjectedError);
  sim::FailNext(Api::SendMciCommand, kClose, kOtherError);

  Block block("SWAV", "a.wav");
  const int result = Call(block);

  EXPECT_EQ(block.status(), 2u);
  EXPECT_EQ(MciSteps(), (std::vector<MciStep>{StatusStep(kFirstId), PlayStep(kFirstId, "SWAV"),
                                              CloseStep(kFirstId)}));
  EXPECT_EQ(qvp::player.lastMciError, kInjectedError);
  EXPECT_EQ(qvp::player.waveDeviceId, 0u);
  ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
  EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInjectedError);
  EXPECT_EQ(static_cast<std::uint32_t>(result), 1u);  // mciGetErrorString's, not the close's
  EXPECT_EQ(ErrorText(), MciText(kInjectedError));
}

// ---------------------------------------------------------------------------
// What the entry returns.

struct ReturnCodeCase {
  const char* name;
  bool clipOpen;  // "a.wav" is open before the request
  const char* text;
  UINT failing;  // fails with `error`, 0 for none
  MCIERROR error;
  unsigned status;
  std::uint32_t returnCode;
};
std::ostream& operator<<(std::ostream& out, const ReturnCodeCase& c) { return out << c.name; }

class WaveReturnCodeTest : public WaveTest, public ::testing::WithParamInterface<ReturnCodeCase> {};

TEST_P(WaveReturnCodeTest, IsTheLastResultKeptNowhereElse) {
  const ReturnCodeCase& c = GetParam();
  if (c.clipOpen) OpenClip("a.wav");
  if (c.failing != 0) sim::FailNext(Api::SendMciCommand, c.failing, c.error);

  Block block("AWAV", c.text);
  const int result = Call(block);

  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(static_cast<std::uint32_t>(result), c.returnCode);
  EXPECT_EQ(qvp::ReturnCode(), c.returnCode);
}

INSTANTIATE_TEST_SUITE_P(
    Wave, WaveReturnCodeTest,
    ::testing::Values(
        // Success and status 5 with no clip open: what the name's extraction left.
        ReturnCodeCase{"OpenedPlainName", false, "a.wav", 0, 0, 0, kLastFindTag},
        ReturnCodeCase{"OpenedQuotedName", false, "\"a.wav\"", 0, 0, 0, kClassifyTag},
        // A clip open already is asked for its mode: that query's result.
        ReturnCodeCase{"ReplayedEmptyName", true, "", 0, 0, 0, 0},
        ReturnCodeCase{"ReplacedClip", true, "b.wav", 0, 0, 0, 0},
        ReturnCodeCase{"NoNameNoneOpen", false, "", 0, 0, 5, kLastFindTag},
        ReturnCodeCase{"OnlyQuotesNoneOpen", false, "\"\"", 0, 0, 5, kClassifyTag},
        // Status 2: mciGetErrorString's answer, 0 for a number it does not know.
        ReturnCodeCase{"OpenFails", false, "a.wav", kOpen, kInjectedError, 2, 1},
        ReturnCodeCase{"OpenFailsUnknownError", false, "a.wav", kOpen, kUnknownError, 2, 0},
        ReturnCodeCase{"PlayFails", true, "a.wav", kPlay, kInjectedError, 2, 1},
        ReturnCodeCase{"PlayFailsUnknownError", true, "a.wav", kPlay, kUnknownError, 2, 0}),
    CaseName<ReturnCodeCase>);

// ---------------------------------------------------------------------------
// The kept texts.

// A wave request blanks both texts whatever its outcome; only its own failure
// fills the error text again.
struct KeptTextCase {
  const char* name;
  bool clipOpen;
  const char* text;
  UINT failing;
  unsigned status;
};
std::ostream& operator<<(std::ostream& out, const KeptTextCase& c) { return out << c.name; }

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
  EXPECT_EQ(returned.text(), kSpaces);
  EXPECT_EQ(returned.value(), 0u);
  EXPECT_EQ(ErrorText(), c.status == 2 ? MciText(kInjectedError) : kSpaces);
}

INSTANTIATE_TEST_SUITE_P(Wave, WaveKeptTextTest,
                         ::testing::Values(KeptTextCase{"Opened", false, "a.wav", 0, 0},
                                           KeptTextCase{"Replayed", true, "a.wav", 0, 0},
                                           KeptTextCase{"NoNameNoneOpen", false, "", 0, 5},
                                           KeptTextCase{"OpenFails", false, "a.wav", kOpen, 2},
                                           KeptTextCase{"PlayFails", true, "a.wav", kPlay, 2}),
                         CaseName<KeptTextCase>);

// ---------------------------------------------------------------------------
// The video clip and its window.

class WaveBesideVideoTest : public WaveTest {
 protected:
  void SetUp() override {
    WaveTest::SetUp();
    window_ = sim::CreateWindow(320, 240);
    ASSERT_EQ(Request("AAVI", "intro.avi", window_).status(), 0u);
    ASSERT_NE(qvp::player.videoDeviceId, 0u);
    ASSERT_EQ(sim::WindowProc(window_), &QVP_wndProc);
    sim::ClearCalls();
  }

  HWND window_ = nullptr;
};

TEST_F(WaveBesideVideoTest, WaveRequestsLeaveTheVideoItsWindowAndProcedureAlone) {
  const qvp::PlayerState before = qvp::player;
  const MCIDEVICEID video = before.videoDeviceId;
  ASSERT_NE(sim::FindDevice(video), nullptr);
  const sim::Device videoDevice = *sim::FindDevice(video);

  // An open video is no wave clip: an empty name still has nothing to play.
  EXPECT_EQ(Request("AWAV", "").status(), 5u);
  EXPECT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(Request("SWAV", "a.wav").status(), 0u);
  EXPECT_EQ(Request("SWAV", "").status(), 0u);
  EXPECT_EQ(Request("AWAV", "b.wav").status(), 0u);
  sim::FailNext(Api::SendMciCommand, kPlay, kInjectedError);
  EXPECT_EQ(Request("AWAV", "b.wav").status(), 2u);
  EXPECT_EQ(qvp::player.waveDeviceId, 0u);

  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    EXPECT_TRUE(call.api == Api::UppercaseInPlace || call.api == Api::SendMciCommand ||
                call.api == Api::GetMciErrorText || call.api == Api::GetMciDeviceId)
        << "call " << i << ": " << sim::ApiName(call.api);
    if (call.api == Api::GetMciDeviceId) {
      EXPECT_STREQ(call.text, "QVwaveaudio") << "call " << i;
    }
    if (call.api != Api::SendMciCommand) continue;
    EXPECT_NE(call.device, video) << "call " << i;
    if (call.message == kOpen) {
      EXPECT_EQ(Field(call.alias, 16), NulPadded("QVwaveaudio", 16)) << "call " << i;
    }
  }
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kClose), 2u);  // a.wav replaced, b.wav after its play

  EXPECT_EQ(qvp::player.videoDeviceId, video);
  EXPECT_EQ(Field(qvp::player.videoClipName, sim::kNameBytes),
            Field(before.videoClipName, sim::kNameBytes));
  EXPECT_EQ(qvp::player.subclassedWindow, before.subclassedWindow);
  EXPECT_EQ(qvp::player.previousWndProc, before.previousWndProc);
  EXPECT_EQ(qvp::player.windowParms.hWnd, before.windowParms.hWnd);
  EXPECT_EQ(sim::WindowProc(window_), &QVP_wndProc);
  const sim::Device* after = sim::FindDevice(video);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->open);
  EXPECT_EQ(after->window, videoDevice.window);
  EXPECT_EQ(after->plays, videoDevice.plays);

  // The subclass still serves the video.
  sim::ResizeWindow(window_, 200, 100);
  const sim::Call* put = sim::Last(Api::SendMciCommand, kPut);
  ASSERT_NE(put, nullptr);
  EXPECT_EQ(put->device, video);
  EXPECT_EQ(put->rect.right, 200);
  EXPECT_EQ(put->rect.bottom, 100);
}

// Nothing but a wave request closes the wave clip: not a video request, not
// the video window going away.
TEST_F(WaveTest, WaveClipOutlivesVideoRequestsAndTheVideoWindow) {
  OpenClip("a.wav");
  const HWND window = sim::CreateWindow(320, 240);
  ASSERT_EQ(Request("AAVI", "intro.avi", window).status(), 0u);
  ASSERT_EQ(Request("SAVI", "other.avi", window).status(), 0u);
  sim::DestroyWindow(window);
  ASSERT_EQ(qvp::player.videoDeviceId, 0u);
  sim::ClearCalls();

  ASSERT_EQ(Request("AWAV", "a.wav").status(), 0u);
  EXPECT_EQ(MciSteps(), (std::vector<MciStep>{StatusStep(kFirstId), PlayStep(kFirstId, "AWAV")}));
  const sim::Device* device = sim::FindAlias("QVwaveaudio");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->id, kFirstId);
}

}  // namespace
