// "SAVI" and "AAVI" against the simulated winmm and user32: the records the
// device gets, the failures, the four states of the video side and the
// moves between them, and what a host can pass that must not hurt.
#include <string>

#include "common/named_case.h"
#include "video_support.h"

namespace {

using namespace video_test;
using sim::Api;

// --- A clip played in a window, and in a pop-up -------------------------

struct PlayCase : NamedCase {
  const char* code;
  DWORD playFlags;
};

class PlayInWindow : public VideoFixture, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayInWindow, SendsTheRecordsThenSubclasses) {
  const PlayCase& c = GetParam();
  Block block(c.code, "clip.avi", Number(w1));
  Call(block);

  EXPECT_EQ(Contract(), "open keep window rect put play setproc setprop");
  // One question: the window the open made, by which the module tells its
  // device from another that a host may open under the alias.
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciStatus), 1u);
  EXPECT_EQ(Made(Api::SendMciCommand, kMciStatus).item, kStatusWindow);
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(block.code(), c.playFlags == kPlayAndWait ? "SAVI" : "AAVI");

  const sim::Call& open = MadeFirst(Api::SendMciCommand, kMciOpen);
  EXPECT_EQ(open.device, 0u);
  EXPECT_EQ(open.flags, kVideoOpenFlags);
  EXPECT_EQ(Field(open.deviceType, 16), NulPadded("AVIVideo", 16));
  EXPECT_EQ(Field(open.alias, 16), NulPadded("QVanimation", 16));
  EXPECT_EQ(Field(open.text, 260), NulPadded("clip.avi", 260));
  EXPECT_EQ(open.style, 0u);
  EXPECT_EQ(open.callback, 0u);
  EXPECT_EQ(open.openedId, 0u);
  EXPECT_EQ(open.parent, nullptr);

  const MCIDEVICEID device = VideoId();
  ASSERT_NE(device, 0u);
  const sim::Call& window = MadeFirst(Api::SendMciCommand, kMciWindow);
  EXPECT_EQ(window.device, device);
  EXPECT_EQ(window.flags, kWindowFlags);
  EXPECT_EQ(window.window, Low16(w1)) << "the window travels as its low 16 bits";
  EXPECT_EQ(window.callback, 0u);
  EXPECT_EQ(window.cmdShow, 0u);

  const sim::Call& rect = MadeFirst(Api::ReadClientRect);
  EXPECT_EQ(rect.window, w1) << "a full handle is measured as it is";

  const sim::Call& put = MadeFirst(Api::SendMciCommand, kMciPut);
  EXPECT_EQ(put.device, device);
  EXPECT_EQ(put.flags, kPutFlags);
  EXPECT_EQ(Str(put.rect), "0,0,320,240");
  EXPECT_EQ(put.callback, 0u);

  const sim::Call& play = MadeFirst(Api::SendMciCommand, kMciPlay);
  EXPECT_EQ(play.device, device);
  EXPECT_EQ(play.flags, c.playFlags);
  EXPECT_EQ(play.from, 0u);
  EXPECT_EQ(play.to, 0u);
  EXPECT_EQ(play.callback, 0u);

  const sim::Call& install = MadeFirst(Api::SetWindowProc);
  EXPECT_EQ(install.window, w1) << "SetWindowLongA gets the full handle";
  EXPECT_EQ(install.procedure, &QVP_wndProc);

  EXPECT_EQ(DeviceOf(device).window, Low16(w1));
  EXPECT_EQ(Str(DeviceOf(device).destination), "0,0,320,240");
  EXPECT_EQ(Subclassed(), w1);
  EXPECT_TRUE(ReachesOwnProcedure(w1)) << "the procedure it displaced still gets the messages";
}

INSTANTIATE_TEST_SUITE_P(Codes, PlayInWindow,
                         ::testing::Values(PlayCase{{"AAVI"}, "AAVI", kPlayAtOnce},
                                           PlayCase{{"SAVI"}, "SAVI", kPlayAndWait},
                                           PlayCase{{"LowerAavi"}, "aavi", kPlayAtOnce},
                                           PlayCase{{"LowerSavi"}, "savi", kPlayAndWait}),
                         CaseName<PlayCase>);

using VideoTest = VideoFixture;

TEST_F(VideoTest, WindowZeroOpensAPopUpAndSubclassesNothing) {
  Block block("savi", "clip.avi", 0);
  Call(block);

  EXPECT_EQ(Contract(), "open keep play");
  EXPECT_EQ(block.status(), 0u);
  const sim::Call& open = MadeFirst(Api::SendMciCommand, kMciOpen);
  EXPECT_EQ(open.flags, kPopUpOpenFlags);
  EXPECT_EQ(open.style, kPopUpStyle);
  EXPECT_EQ(open.parent, nullptr);
  EXPECT_EQ(Made(Api::SendMciCommand, kMciPlay).flags, kPlayAndWait);
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_TRUE(VideoClip()->popUpShown);
  EXPECT_EQ(Subclassed(), nullptr);
}

TEST_F(VideoTest, SaviSubclassesOnlyOnceThePlayHasEnded) {
  HWND subclassedDuringPlay = w2;
  WNDPROC procedureDuringPlay = nullptr;
  sim::During(Api::SendMciCommand, kMciPlay, [&] {
    subclassedDuringPlay = Subclassed();
    procedureDuringPlay = sim::WindowProc(w1);
    sim::SendMessage(w1, kWmPaint);  // the window's own procedure paints it meanwhile
  });
  const Block block = Request("SAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(subclassedDuringPlay, nullptr);
  EXPECT_EQ(procedureDuringPlay, &sim::HostWndProc);
  EXPECT_EQ(Contract(), "open keep window rect put play host setproc setprop");
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
}

// --- Failures ----------------------------------------------------------

struct FailureCase : NamedCase {
  bool popUp;
  Api api;  // SendMciCommand with `command`, or ReadClientRect
  UINT command;
  MCIERROR error;  // 0: the call answers FALSE and no error is reported
  unsigned status;
  const char* trace;
};

class FailedRequest : public VideoFixture, public ::testing::WithParamInterface<FailureCase> {};

// The close after a failure fails too, so that it shows that its error is
// not the one reported.
TEST_P(FailedRequest, ReportsAndClosesWhatItOpened) {
  const FailureCase& c = GetParam();
  LeaveBothKeptTexts();
  sim::FailNext(c.api, c.command, c.error);
  if (std::string(c.trace).find("close") != std::string::npos) {
    sim::FailNext(Api::SendMciCommand, kMciClose, kInvalidDeviceName);
  }
  Block block("AAVI", "clip.avi", c.popUp ? 0 : Number(w1));
  Call(block);

  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(Contract(), c.trace);
  if (c.error != 0) {
    EXPECT_EQ(Made(Api::GetMciErrorText).error, c.error) << "the close's error must not replace it";
  }
  EXPECT_EQ(Field(MadeFirst(Api::SendMciCommand, kMciOpen).text, 260), NulPadded("clip.avi", 260));

  const std::size_t close = sim::Find(Api::SendMciCommand, kMciClose);
  if (close != sim::CallCount()) {
    ASSERT_NE(sim::FindDevice(1), nullptr);
    EXPECT_EQ(sim::CallAt(close).device, DeviceOf(1).id);
    EXPECT_EQ(sim::CallAt(close).flags, kMciWait);
    EXPECT_EQ(sim::CallAt(close).callback, 0u);
    sim::CloseBehindBack("QVanimation");  // what the failed close left open
  }
  EXPECT_EQ(ErrorTextHandedBack(), c.error != 0 ? HandedBackErrorText(c.error) : Spaces());
  EXPECT_EQ(ReturnTextHandedBack(), Spaces());
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_EQ(Subclassed(), nullptr);
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);

  // The module holds no clip: the same clip asked for again is opened afresh.
  // It took its reference on itself at the first open that succeeded.
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi", w1).status(), 0u);
  EXPECT_EQ(Contract(), std::string(c.command == kMciOpen ? "open keep" : "open") +
                            " window rect put play setproc setprop");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedRequest,
    ::testing::Values(
        FailureCase{{"Open"}, false, Api::SendMciCommand, kMciOpen, kFileNotFound, 3,
                    "open errortext"},
        FailureCase{{"Window"}, false, Api::SendMciCommand, kMciWindow, kNoWindow, 5,
                    "open keep window close errortext"},
        FailureCase{{"ClientRect"}, false, Api::ReadClientRect, sim::kAnyMessage, 0, 5,
                    "open keep window rect close"},
        FailureCase{{"Put"}, false, Api::SendMciCommand, kMciPut, kOutOfRange, 5,
                    "open keep window rect put close errortext"},
        FailureCase{{"Play"}, false, Api::SendMciCommand, kMciPlay, kCannotPlay, 3,
                    "open keep window rect put play close errortext"},
        FailureCase{{"PopUpOpen"}, true, Api::SendMciCommand, kMciOpen, kCannotPlay, 3,
                    "open errortext"},
        FailureCase{{"PopUpPlay"}, true, Api::SendMciCommand, kMciPlay, kCannotPlay, 3,
                    "open keep play close errortext"}),
    CaseName<FailureCase>);

TEST_F(VideoTest, EmptyNameWithNoClipOpenIsRejectedWithoutMci) {
  LeaveBothKeptTexts();
  const Block block = Request("AAVI", "", w1);

  EXPECT_EQ(block.status(), 5u);
  EXPECT_EQ(Contract(), "");
  EXPECT_EQ(ErrorTextHandedBack(), Spaces());
  EXPECT_EQ(ReturnTextHandedBack(), Spaces());
}

TEST_F(VideoTest, EmptyNameWithAClipOpenClosesItAndOpensTheEmptyName) {
  Play("clip.avi", w1);
  const MCIDEVICEID first = VideoId();
  const Block block = Request("AAVI", "", w1);

  EXPECT_EQ(Contract(), "close setproc removeprop open errortext") << "no replay";
  EXPECT_EQ(Made(Api::SendMciCommand, kMciClose).device, first);
  EXPECT_EQ(Field(Made(Api::SendMciCommand, kMciOpen).text, 260), NulPadded("", 260));
  EXPECT_EQ(block.status(), 3u) << "the open's outcome decides";
  EXPECT_EQ(Made(Api::GetMciErrorText).error, kFileNotFound);
  EXPECT_EQ(Subclassed(), nullptr);
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);
}

// --- The four states and the moves between them ------------------------

enum class State { Idle, Open, OpenInW1, OpenInW2, W1Orphaned, None };
enum class Target { None, W1, W2 };

const char* StateName(State state) {
  switch (state) {
    case State::Idle: return "idle";
    case State::Open: return "open";
    case State::OpenInW1: return "open in W1";
    case State::OpenInW2: return "open in W2";
    case State::W1Orphaned: return "W1 orphaned";
    case State::None: return "none of the four";
  }
  return "?";
}

struct Transition : NamedCase {
  State from;
  const char* clip;
  Target target;
  UINT failing;  // the MCI command that fails, or 0
  unsigned status;
  const char* trace;
  State to;
};

class StateTransition : public VideoFixture, public ::testing::WithParamInterface<Transition> {
 protected:
  HWND WindowOf(Target target) const {
    return target == Target::W1 ? w1 : target == Target::W2 ? w2 : nullptr;
  }

  void Arrive(State state) {
    switch (state) {
      case State::Idle: break;
      case State::Open: Play("a.avi", nullptr); break;
      case State::OpenInW1: Play("a.avi", w1); break;
      case State::OpenInW2: Play("a.avi", w2); break;
      case State::W1Orphaned: Orphan("a.avi", w1); break;
      case State::None: break;
    }
  }

  // The state the video side is in, as the device table and the windows'
  // procedures show it.
  State Now() const {
    const bool open = VideoClip() != nullptr;
    const HWND subclassed = Subclassed();
    if (subclassed == nullptr) return open ? State::Open : State::Idle;
    if (subclassed == w1) return open ? State::OpenInW1 : State::W1Orphaned;
    if (subclassed == w2 && open) return State::OpenInW2;
    return State::None;
  }
};

TEST_P(StateTransition, MovesTheVideoSide) {
  const Transition& t = GetParam();
  Arrive(t.from);
  if (HasFatalFailure()) return;
  const MCIDEVICEID before = VideoId();
  if (t.failing != 0) sim::FailNext(Api::SendMciCommand, t.failing, kCannotPlay);

  const Block block = Request("AAVI", t.clip, WindowOf(t.target));

  EXPECT_EQ(block.status(), t.status);
  EXPECT_EQ(Contract(), t.trace);
  EXPECT_STREQ(StateName(Now()), StateName(t.to));
  const HWND subclassed = Subclassed();
  for (HWND window : {w1, w2}) {
    EXPECT_EQ(sim::WindowProc(window), window == subclassed ? &QVP_wndProc : &sim::HostWndProc)
        << (window == w1 ? "W1" : "W2");
  }
  const bool reopened = sim::Count(Api::SendMciCommand, kMciOpen) != 0;
  if (VideoId() != 0 && !reopened) {
    EXPECT_EQ(VideoId(), before) << "no open, so the same device";
  }
  if (subclassed != nullptr) {
    EXPECT_TRUE(ReachesOwnProcedure(subclassed)) << "the procedure it displaced gets the messages";
  }
}

constexpr UINT kOk = 0;

INSTANTIATE_TEST_SUITE_P(
    Table, StateTransition,
    ::testing::Values(
        Transition{{"IdleToOpenInW"}, State::Idle, "a.avi", Target::W1, kOk, 0,
                   "open keep window rect put play setproc setprop", State::OpenInW1},
        Transition{{"IdleToOpen"}, State::Idle, "a.avi", Target::None, kOk, 0,
                   "open keep play", State::Open},
        Transition{{"IdleFailedPlay"}, State::Idle, "a.avi", Target::W1, kMciPlay, 3,
                   "open keep window rect put play close errortext", State::Idle},
        Transition{{"IdleEmptyName"}, State::Idle, "", Target::None, kOk, 5, "",
                   State::Idle},
        Transition{{"OpenSameClipIntoW"}, State::Open, "a.avi", Target::W1, kOk, 0,
                   "window rect put play setproc setprop", State::OpenInW1},
        Transition{{"OpenSameClipAgain"}, State::Open, "a.avi", Target::None, kOk, 0,
                   "play", State::Open},
        Transition{{"OpenOtherClip"}, State::Open, "b.avi", Target::None, kOk, 0,
                   "close open play", State::Open},
        Transition{{"OpenEmptyName"}, State::Open, "", Target::None, kOk, 3,
                   "close open errortext", State::Idle},
        Transition{{"InWSameClipSameWindow"}, State::OpenInW1, "a.avi", Target::W1, kOk, 0,
                   "window rect put play", State::OpenInW1},
        Transition{{"InWOtherClipSameWindow"}, State::OpenInW1, "b.avi", Target::W1, kOk, 0,
                   "close setproc removeprop open window rect put play setproc setprop",
                   State::OpenInW1},
        Transition{{"InWSameClipOtherWindow"}, State::OpenInW1, "a.avi", Target::W2, kOk, 0,
                   "setproc removeprop window rect put play setproc setprop", State::OpenInW2},
        // It plays where it shows, and that window keeps being served.
        Transition{{"InWSameClipWindowZero"}, State::OpenInW1, "a.avi", Target::None, kOk, 0,
                   "play", State::OpenInW1},
        Transition{{"InWOtherClipOtherWindow"}, State::OpenInW1, "b.avi", Target::W2, kOk, 0,
                   "close setproc removeprop open window rect put play setproc setprop",
                   State::OpenInW2},
        Transition{{"InWFailedWindowOrphans"}, State::OpenInW1, "a.avi", Target::W1, kMciWindow,
                   5, "window close errortext", State::W1Orphaned},
        Transition{{"InWFailedPutOrphans"}, State::OpenInW1, "a.avi", Target::W1, kMciPut, 5,
                   "window rect put close errortext", State::W1Orphaned},
        Transition{{"InWFailedPlayOrphans"}, State::OpenInW1, "a.avi", Target::W1, kMciPlay, 3,
                   "window rect put play close errortext", State::W1Orphaned},
        Transition{{"InWOtherClipFailedOpen"}, State::OpenInW1, "b.avi", Target::W1, kMciOpen, 3,
                   "close setproc removeprop open errortext", State::Idle},
        Transition{{"InWOtherClipFailedPlay"}, State::OpenInW1, "b.avi", Target::W1, kMciPlay, 3,
                   "close setproc removeprop open window rect put play close errortext", State::Idle},
        Transition{{"InWOtherWindowFailedPlay"}, State::OpenInW1, "a.avi", Target::W2, kMciPlay,
                   3, "setproc removeprop window rect put play close errortext", State::Idle},
        Transition{{"InWEmptyName"}, State::OpenInW1, "", Target::W1, kOk, 3,
                   "close setproc removeprop open errortext", State::Idle},
        Transition{{"OrphanedSameWindowReopens"}, State::W1Orphaned, "a.avi", Target::W1, kOk, 0,
                   "open window rect put play", State::OpenInW1},
        Transition{{"OrphanedOtherClipSameWindow"}, State::W1Orphaned, "b.avi", Target::W1, kOk,
                   0, "open window rect put play", State::OpenInW1},
        Transition{{"OrphanedOtherWindow"}, State::W1Orphaned, "a.avi", Target::W2, kOk, 0,
                   "setproc removeprop open window rect put play setproc setprop", State::OpenInW2},
        Transition{{"OrphanedWindowZero"}, State::W1Orphaned, "a.avi", Target::None, kOk, 0,
                   "setproc removeprop open play", State::Open},
        Transition{{"OrphanedFailedAgain"}, State::W1Orphaned, "a.avi", Target::W1, kMciPlay, 3,
                   "open window rect put play close errortext", State::W1Orphaned},
        Transition{{"OrphanedFailedOtherWindow"}, State::W1Orphaned, "a.avi", Target::W2,
                   kMciOpen, 3, "setproc removeprop open errortext", State::Idle},
        Transition{{"OrphanedEmptyNameTouchesNothing"}, State::W1Orphaned, "", Target::W2, kOk,
                   5, "", State::W1Orphaned}),
    CaseName<Transition>);

// --- The moves, call by call ---------------------------------------------

TEST_F(VideoTest, SameClipForTheSameWindowRewindsAndReplays) {
  Play("clip.avi", w1);
  const MCIDEVICEID device = VideoId();
  const Block block = Request("SAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play");
  const sim::Call& play = Made(Api::SendMciCommand, kMciPlay);
  EXPECT_EQ(play.device, device);
  EXPECT_EQ(play.flags, kPlayAndWait);
  EXPECT_EQ(play.from, 0u);
  EXPECT_EQ(DeviceOf(device).plays, 2);
}

TEST_F(VideoTest, AnotherClipForTheSameWindowClosesRestoresAndSubclassesAfresh) {
  Play("a.avi", w1);
  const MCIDEVICEID first = VideoId();
  const Block block = Request("AAVI", "b.avi", w1);

  ASSERT_EQ(block.status(), 0u);
  const sim::Call& close = Made(Api::SendMciCommand, kMciClose);
  EXPECT_EQ(close.device, first);
  EXPECT_EQ(close.flags, kMciWait);
  const std::size_t restore = sim::Find(Api::SetWindowProc);
  ASSERT_LT(restore, sim::CallCount());
  EXPECT_EQ(sim::CallAt(restore).window, w1);
  EXPECT_EQ(sim::CallAt(restore).procedure, &sim::HostWndProc);
  const std::size_t install = sim::Find(Api::SetWindowProc, sim::kAnyMessage, restore + 1);
  ASSERT_LT(install, sim::CallCount());
  EXPECT_EQ(sim::CallAt(install).procedure, &QVP_wndProc);
  EXPECT_EQ(sim::CallAt(install).result, reinterpret_cast<std::uintptr_t>(&sim::HostWndProc))
      << "the previous procedure is saved afresh";
  EXPECT_FALSE(DeviceOf(first).open);
  ASSERT_NE(VideoId(), 0u);
  EXPECT_NE(VideoId(), first);
  EXPECT_EQ(Field(DeviceOf(VideoId()).element, 6), std::string("b.avi\0", 6));
  EXPECT_TRUE(ReachesOwnProcedure(w1));
}

TEST_F(VideoTest, TheOpenClipForAnotherWindowMovesOver) {
  Play("clip.avi", w1);
  const MCIDEVICEID device = VideoId();
  const Block block = Request("AAVI", "clip.avi", w2);

  ASSERT_EQ(block.status(), 0u);
  const sim::Call& restore = MadeFirst(Api::SetWindowProc);
  EXPECT_EQ(restore.window, w1);
  EXPECT_EQ(restore.procedure, &sim::HostWndProc);
  EXPECT_EQ(Made(Api::SendMciCommand, kMciWindow).window, Low16(w2));
  EXPECT_EQ(Made(Api::ReadClientRect).window, w2) << "a full handle is measured as it is";
  EXPECT_EQ(Str(Made(Api::SendMciCommand, kMciPut).rect), "0,0,640,480");
  EXPECT_EQ(Made(Api::SetWindowProc).window, w2);
  EXPECT_EQ(VideoId(), device);
  EXPECT_EQ(DeviceOf(device).window, Low16(w2));
}

// The window the clip shows in stays served, so that the clip closes with it.
TEST_F(VideoTest, WindowZeroForTheClipOpenInAWindowReplaysWhereItIs) {
  Play("clip.avi", w1);
  const MCIDEVICEID device = VideoId();
  const Block block = Request("AAVI", "clip.avi", nullptr);

  ASSERT_EQ(block.status(), 0u);
  EXPECT_EQ(Contract(), "play");
  EXPECT_EQ(Made(Api::SendMciCommand, kMciPlay).device, device);
  EXPECT_EQ(DeviceOf(device).window, Low16(w1)) << "the display window it already had";
  EXPECT_EQ(Subclassed(), w1);
}

TEST_F(VideoTest, AFailedReplayLeavesTheWindowSubclassedWithItsProcedure) {
  Play("clip.avi", w1);
  sim::FailNext(Api::SendMciCommand, kMciPlay, kCannotPlay);
  const Block block = Request("SAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 3u);
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_EQ(Subclassed(), w1);
  EXPECT_EQ(sim::Count(Api::SetWindowProc), 0u);
  // The window still works, and its own procedure comes back with WM_DESTROY.
  EXPECT_EQ(sim::SendMessage(w1, kWmUser), sim::HostResult(kWmUser));
  EXPECT_EQ(Made(Api::HostWindowProc, kWmUser).procedure, &QVP_wndProc);
  sim::DestroyWindow(w1);
  EXPECT_EQ(Made(Api::HostWindowProc, kWmDestroy).procedure, &sim::HostWndProc);
  EXPECT_FALSE(Serves(w1)) << "the dead window is served still";
}

// The module answers for a device that is no longer its clip as MCI does for
// a closed one, without sending it anything.
TEST_F(VideoTest, AClipClosedBehindTheModulesBackFailsOnceThenOpensAfresh) {
  Play("clip.avi", nullptr);
  const MCIDEVICEID first = VideoId();
  sim::CloseBehindBack("QVanimation");

  EXPECT_EQ(Request("AAVI", "clip.avi", nullptr).status(), 3u);
  EXPECT_EQ(Contract(), "errortext");
  EXPECT_EQ(Made(Api::GetMciErrorText).error, kInvalidDeviceId);
  EXPECT_EQ(ErrorTextHandedBack(), HandedBackErrorText(kInvalidDeviceId));

  sim::ClearCalls();
  EXPECT_EQ(Request("AAVI", "clip.avi", nullptr).status(), 0u);
  EXPECT_EQ(Contract(), "open play");
  EXPECT_NE(VideoId(), first);
}

// MCI hands a closed device's id to the next device opened. A clip closed by
// a command string must not have its commands, or its closes, go to whatever
// device got its id: here the wave clip, which then plays on untouched.
struct StaleIdCase : NamedCase {
  bool inWindow;
  unsigned status;  // the step that would have failed on a closed device
};

class StaleIdTest : public VideoTest, public ::testing::WithParamInterface<StaleIdCase> {};

TEST_P(StaleIdTest, ACommandStringClosedClipLeavesTheDeviceThatGotItsIdAlone) {
  sim::SetDeviceIdReuse(true);
  HWND window = GetParam().inWindow ? w1 : nullptr;
  Play("clip.avi", window);
  const MCIDEVICEID stale = VideoId();
  ASSERT_EQ(Request("MCI ", "close QVanimation").status(), 0u);
  ASSERT_EQ(Request("AWAV", "tone.wav").status(), 0u);
  ASSERT_EQ(WaveId(), stale) << "the wave clip got the video's old id";
  const int wavePlays = DeviceOf(stale).plays;
  sim::ClearCalls();

  EXPECT_EQ(Request("AAVI", "clip.avi", window).status(), GetParam().status);
  EXPECT_EQ(sim::Count(Api::SendMciCommand), 0u) << "nothing goes to the wave clip's device";
  EXPECT_EQ(Made(Api::GetMciErrorText).error, kInvalidDeviceId);
  EXPECT_EQ(ErrorTextHandedBack(), HandedBackErrorText(kInvalidDeviceId));
  EXPECT_EQ(WaveId(), stale);
  EXPECT_EQ(DeviceOf(stale).plays, wavePlays);

  sim::ClearCalls();
  EXPECT_EQ(Request("AAVI", "clip.avi", window).status(), 0u);
  EXPECT_EQ(Made(Api::SendMciCommand, kMciOpen).result, 0u);
  EXPECT_NE(VideoId(), stale);
  EXPECT_EQ(WaveId(), stale);
}

INSTANTIATE_TEST_SUITE_P(Video, StaleIdTest,
                         ::testing::Values(StaleIdCase{{"InWindow"}, true, 5},
                                           StaleIdCase{{"InPopUp"}, false, 3}),
                         CaseName<StaleIdCase>);

// Names are compared over the whole field: a 256-character name fills it
// but for its NUL and three spaces.
TEST_F(VideoTest, AFullLengthNameOpensAndIsComparedInFull) {
  const std::string name = std::string(252, 'n') + ".avi";
  ASSERT_EQ(Request("AAVI", name, w1).status(), 0u);
  EXPECT_EQ(Field(Made(Api::SendMciCommand, kMciOpen).text, 260), NulPadded(name, 260));

  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", name, w1).status(), 0u);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciOpen), 0u);

  std::string other = name;
  other[255] = 'j';
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", other, w1).status(), 0u);
  EXPECT_EQ(Contract(), "close setproc removeprop open window rect put play setproc setprop");
}

// --- The clip's own pop-up, named as the request's window -----------------

// The pop-up MCI made for the clip belongs to the video driver, and its
// procedure goes with the driver when the clip closes: the module must never
// put the video into it as a caller's window or subclass it. A request that
// names it plays as one with window 0 does.
enum class Before { InPopUp, MovedToW1, PopUpClosedByUser, ThenItsClipClosed };

struct PopUpCase : NamedCase {
  Before before;
  const char* code;
  const char* clip;
  WindowName named;
  unsigned status;
  const char* trace;
};

class RequestForTheClipsPopUp : public VideoFixture,
                                public ::testing::WithParamInterface<PopUpCase> {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    Play("clip.avi", nullptr);
    popUp = DeviceOf(VideoId()).popUp;
    ASSERT_TRUE(sim::WindowExists(popUp));
  }

  HWND popUp = nullptr;
};

TEST_P(RequestForTheClipsPopUp, PlaysAsForWindowZeroAndLeavesThePopUpToTheDriver) {
  const PopUpCase& c = GetParam();
  if (c.before == Before::MovedToW1) Play("clip.avi", w1);
  if (c.before == Before::PopUpClosedByUser || c.before == Before::ThenItsClipClosed) {
    sim::SetWindowHandleReuse(true);  // the next window made gets the pop-up's low 16 bits
    sim::SendMessage(popUp, kWmClose);
    ASSERT_FALSE(sim::WindowExists(popUp));
    sim::ClearCalls();
  }
  if (c.before == Before::ThenItsClipClosed) {
    ASSERT_EQ(Request("AAVI", "clip.avi").status(), 3u) << "a clip without its window";
    ASSERT_EQ(VideoClip(), nullptr);
    sim::ClearCalls();
  }

  const Block block = Request(c.code, c.clip, NamedAs(popUp, c.named));

  EXPECT_EQ(block.status(), c.status);
  EXPECT_EQ(Contract(), c.trace);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciWindow), 0u);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciPut), 0u);
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    EXPECT_NE(sim::CallAt(i).procedure, &QVP_wndProc) << "a procedure was installed";
  }
  const bool shownInW1 = c.before == Before::MovedToW1;
  EXPECT_EQ(Subclassed({popUp}), shownInW1 ? w1 : nullptr);
  if (sim::WindowExists(popUp)) {
    EXPECT_EQ(sim::WindowProc(popUp), &sim::DriverWndProc);
  }

  // The clip closes as a command string closes it; its driver is gone then.
  Request("MCI ", "close QVanimation");
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_FALSE(sim::WindowExists(popUp));
  ASSERT_EQ(Request("AAVI", "blue.avi", w2).status(), 0u);
  EXPECT_EQ(Subclassed(), w2);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestForTheClipsPopUp,
    ::testing::Values(
        PopUpCase{{"Aavi"}, Before::InPopUp, "AAVI", "clip.avi", WindowName::kFullHandle, 0,
                  "play"},
        PopUpCase{{"Savi"}, Before::InPopUp, "SAVI", "clip.avi", WindowName::kFullHandle, 0,
                  "play"},
        PopUpCase{{"ByLow16Bits"}, Before::InPopUp, "AAVI", "clip.avi", WindowName::kLow16, 0,
                  "play"},
        PopUpCase{{"ByLow16BitsHighOnes"}, Before::InPopUp, "AAVI", "clip.avi",
                  WindowName::kLow16HighOnes, 0, "play"},
        // The pop-up lives on, hidden, while the video is in W1; as window 0
        // does, the request takes W1's subclass away and plays where it is.
        // As window 0: it plays in w1, which stays served.
        PopUpCase{{"AfterTheClipMovedToAWindow"}, Before::MovedToW1, "AAVI", "clip.avi",
                  WindowName::kFullHandle, 0, "play"},
        // Another clip closes this one and its pop-up, and opens in a pop-up
        // of its own.
        PopUpCase{{"AnotherClip"}, Before::InPopUp, "AAVI", "other.avi", WindowName::kFullHandle,
                  0, "close open play"},
        PopUpCase{{"AnotherClipByLow16Bits"}, Before::InPopUp, "SAVI", "other.avi",
                  WindowName::kLow16, 0, "close open play"},
        // The user closed the pop-up: the device, still open, can no longer play.
        PopUpCase{{"AfterTheUserClosedIt"}, Before::PopUpClosedByUser, "AAVI", "clip.avi",
                  WindowName::kFullHandle, 3, "play close errortext"},
        // No clip is open, and the window the open makes takes the dead
        // pop-up's low 16 bits: the name is as good as a window that is gone.
        PopUpCase{{"ByLow16BitsAfterTheUserClosedItAndItsClipClosed"}, Before::ThenItsClipClosed,
                  "AAVI", "other.avi", WindowName::kLow16, 5, "open close"},

        PopUpCase{{"Awav"}, Before::InPopUp, "AWAV", "tone.wav", WindowName::kFullHandle, 0,
                  "open play"}),
    CaseName<PopUpCase>);

// An open for a window, named by its low 16 bits here, costs one question:
// the window the open made, by which the module tells its device from
// another under the alias. A replay asks none of it.
TEST_F(VideoTest, AWindowNamedByItsLow16BitsHasTheClipsOwnWindowAskedAtTheOpen) {
  // The question and its place are the subject here: the whole sequence.
  ASSERT_EQ(Request("AAVI", "clip.avi", Low16(w1)).status(), 0u);
  EXPECT_EQ(Trace(), "upper open keep status window rect put play setproc setprop");
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi", Low16(w1)).status(), 0u);
  EXPECT_EQ(Trace(), "upper status window rect put play") << "a replay asks the mode only";
  EXPECT_EQ(Made(Api::SendMciCommand, kMciStatus).item, kStatusMode);
}

// The pop-up's handle as a host learns it, at the open of a clip in a pop-up.
TEST_F(VideoTest, AClipOpenedInAPopUpHasItsWindowAskedOnce) {
  ASSERT_EQ(Request("AAVI", "clip.avi").status(), 0u);
  const sim::Call& status = Made(Api::SendMciCommand, kMciStatus);
  EXPECT_EQ(status.device, VideoId());
  EXPECT_EQ(status.flags, kStatusFlags) << "MCI_STATUS_ITEM | MCI_WAIT";
  EXPECT_EQ(status.item, kStatusWindow) << "MCI_DGV_STATUS_HWND";
  EXPECT_EQ(status.callback, 0u);

  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi").status(), 0u);
  ASSERT_EQ(Request("AAVI", "clip.avi", w1).status(), 0u);
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (call.api != Api::SendMciCommand || call.message != kMciStatus) continue;
    EXPECT_EQ(call.item, kStatusMode) << "replays ask the mode (MCI_STATUS_MODE) only, call " << i;
  }
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciStatus), 2u) << "one question a replay";
}

// --- What a host can pass that must not hurt ---------------------------

struct BadWindowCase : NamedCase {
  std::uint32_t window;  // 0: W1 after it was destroyed with its clip open
};

class BadWindow : public VideoFixture, public ::testing::WithParamInterface<BadWindowCase> {};

TEST_P(BadWindow, IsRejectedAndLeavesNothingOpen) {
  HWND window = HandleOf<HWND>(GetParam().window);
  if (window == nullptr) {
    Play("clip.avi", w1);
    sim::DestroyWindow(w1);
    window = w1;
    sim::ClearCalls();
  }
  for (const char* code : {"AAVI", "SAVI"}) {
    const Block block = Request(code, "clip.avi", window);
    EXPECT_EQ(block.status(), 5u) << code;
    EXPECT_EQ(VideoClip(), nullptr) << code;
    EXPECT_EQ(Subclassed(), nullptr) << code;
  }
  EXPECT_EQ(sim::Count(Api::SetWindowProc), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, BadWindow,
                         ::testing::Values(BadWindowCase{{"NeverExisted"}, 0x00BEEF00u},
                                           BadWindowCase{{"AllBitsSet"}, 0xFFFFFFFFu},
                                           BadWindowCase{{"Destroyed"}, 0}),
                         CaseName<BadWindowCase>);

// A window whose handle SetWindowLongA refuses is not taken as subclassed,
// so no later request writes a null procedure into it.
TEST_F(VideoTest, AWindowThatRefusesTheProcedureIsNotCountedAsSubclassed) {
  sim::FailNext(Api::SetWindowProc, sim::kAnyMessage, 0);
  ASSERT_EQ(Request("AAVI", "clip.avi", w1).status(), 0u);
  EXPECT_EQ(Subclassed(), nullptr);
  EXPECT_FALSE(Serves(w1));

  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play setproc setprop") << "no restore of W1";
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);
  EXPECT_EQ(Subclassed(), w2);
}

// The window goes while "SAVI" plays: the handle may be given to a new
// window before the next request, which must not touch that window.
TEST_F(VideoTest, AWindowDestroyedDuringThePlayIsNotSubclassed) {
  const std::uint32_t handle = Number(w1);
  sim::During(Api::SendMciCommand, kMciPlay, [&] { sim::DestroyWindow(w1); });
  ASSERT_EQ(Request("SAVI", "clip.avi", w1).status(), 0u);
  EXPECT_FALSE(Serves(w1)) << "the dead window is served";

  const HWND successor = sim::CreateWindowWithHandle(handle, 100, 100);
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(sim::WindowProc(successor), &sim::HostWndProc);
  EXPECT_EQ(sim::SendMessage(successor, kWmUser), sim::HostResult(kWmUser));
}

// A window whose own procedure is QVP_wndProc has no procedure of its own to
// pass messages on to: taking it as subclassed would make QVP_wndProc pass
// every message to itself.
TEST_F(VideoTest, AWindowAlreadyRunningTheModulesProcedureIsNotSubclassed) {
  const HWND own = sim::CreateWindow(200, 100, &QVP_wndProc);
  ASSERT_EQ(Request("AAVI", "clip.avi", own).status(), 0u);
  EXPECT_EQ(Subclassed(), nullptr);

  sim::SetDefaultWindowProcResult(0x77);
  sim::ClearCalls();
  EXPECT_EQ(sim::SendMessage(own, kWmUser), 0x77) << "the default handling, once";
  EXPECT_EQ(Contract(), "default");
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play setproc setprop");
  EXPECT_EQ(sim::WindowProc(own), &QVP_wndProc);
}

struct DestroyedCase : NamedCase {
  bool replay;  // the clip is open in W1 already, which runs QVP_wndProc
  UINT during;  // the MCI command, or 0 for GetClientRect
  unsigned status;
  bool open;  // a clip is open afterwards
};

class WindowDestroyedInsideTheRequest : public VideoFixture,
                                        public ::testing::WithParamInterface<DestroyedCase> {};

// Whenever the window goes, the request ends with W1 not subclassed and
// nothing leaked, the clip gone with its window, and the window given W1's
// handle next is left alone.
TEST_P(WindowDestroyedInsideTheRequest, LeavesNoTraceOnTheHandle) {
  const DestroyedCase& c = GetParam();
  if (c.replay) Play("clip.avi", w1);
  const std::uint32_t handle = Number(w1);
  const auto destroy = [&] { sim::DestroyWindow(w1); };
  if (c.during == 0) {
    sim::During(Api::ReadClientRect, sim::kAnyMessage, destroy);
  } else {
    sim::During(Api::SendMciCommand, c.during, destroy);
  }

  EXPECT_EQ(Request("SAVI", "clip.avi", w1).status(), c.status);
  EXPECT_FALSE(sim::WindowExists(w1)) << "the window was destroyed";
  EXPECT_FALSE(Serves(w1)) << "the dead window is served";
  EXPECT_EQ(VideoClip() != nullptr, c.open);

  const HWND successor = sim::CreateWindowWithHandle(handle, 100, 100);
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(sim::WindowProc(successor), &sim::HostWndProc);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WindowDestroyedInsideTheRequest,
    ::testing::Values(DestroyedCase{{"Open"}, false, kMciOpen, 5, false},
                      DestroyedCase{{"Window"}, false, kMciWindow, 5, false},
                      DestroyedCase{{"ClientRect"}, false, 0, 0, false},
                      DestroyedCase{{"Put"}, false, kMciPut, 0, false},
                      DestroyedCase{{"Play"}, false, kMciPlay, 0, false},
                      DestroyedCase{{"ReplayWindow"}, true, kMciWindow, 5, false},
                      DestroyedCase{{"ReplayClientRect"}, true, 0, 5, false},
                      DestroyedCase{{"ReplayPut"}, true, kMciPut, 3, false},
                      DestroyedCase{{"ReplayPlay"}, true, kMciPlay, 0, false}),
    CaseName<DestroyedCase>);

}  // namespace

// --- The replay of a paused clip ---------------------------------------

// A clip that is open already is asked for its mode before it plays again
// from the start; a paused one is stopped first. Neither call's result is
// reported, and a failed one stops nothing.
struct ReplayCase : NamedCase {
  DWORD mode;  // of the open clip before the request
  const char* code;
  bool inWindow;
  UINT failing;  // fails with kOutOfRange (0: none); the play fails with kCannotPlay
  bool playFails;
  const char* trace;
  unsigned status;
};

class PausedReplay : public video_test::VideoFixture,
                     public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(PausedReplay, StopsOnlyAPausedClipAndReportsNeither) {
  using namespace video_test;
  using sim::Api;
  const ReplayCase& c = GetParam();
  HWND window = c.inWindow ? w1 : nullptr;
  Play("clip.avi", window);
  const MCIDEVICEID device = VideoId();
  sim::SetDeviceMode("QVanimation", c.mode);
  const int plays = DeviceOf(device).plays;
  if (c.failing != 0) sim::FailNext(Api::SendMciCommand, c.failing, kOutOfRange);
  if (c.playFails) sim::FailNext(Api::SendMciCommand, kMciPlay, kCannotPlay);

  Block block(c.code, "clip.avi", Number(window));
  Call(block);

  EXPECT_EQ(Contract(), c.trace);
  EXPECT_EQ(block.status(), c.status);
  const sim::Call& status = MadeFirst(Api::SendMciCommand, kMciStatus);
  EXPECT_EQ(status.device, device);
  EXPECT_EQ(status.flags, kStatusFlags) << "MCI_STATUS_ITEM, MCI_WAIT";
  EXPECT_EQ(status.item, kStatusMode) << "MCI_STATUS_MODE";
  EXPECT_EQ(status.callback, 0u);
  if (const sim::Call* stop = sim::Last(Api::SendMciCommand, kMciStop)) {
    EXPECT_EQ(stop->device, device);
    EXPECT_EQ(stop->flags, kMciWait) << "MCI_WAIT";
    EXPECT_EQ(stop->callback, 0u);
  }
  if (c.playFails) {
    EXPECT_EQ(Made(Api::GetMciErrorText).error, kCannotPlay);
    EXPECT_EQ(ErrorTextHandedBack(), HandedBackErrorText(kCannotPlay));
    EXPECT_EQ(VideoClip(), nullptr);
    return;
  }
  EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
  EXPECT_EQ(VideoId(), device) << "not reopened";
  const sim::Call& play = Made(Api::SendMciCommand, kMciPlay);
  EXPECT_EQ(play.from, 0u);
  EXPECT_EQ(play.flags, std::string(c.code) == "SAVI" ? kPlayAndWait : kPlayAtOnce);
  EXPECT_EQ(DeviceOf(device).plays, plays + 1);
  EXPECT_EQ(DeviceOf(device).mode,
            std::string(c.code) == "SAVI" ? sim::kModeStop : sim::kModePlay);
  if (c.inWindow) {
    EXPECT_EQ(DeviceOf(device).window, Low16(w1)) << "the same window";
    EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
  }
  EXPECT_EQ(ErrorTextHandedBack(), Spaces()) << "the play's result";
}

INSTANTIATE_TEST_SUITE_P(
    Video, PausedReplay,
    ::testing::Values(
        ReplayCase{{"StoppedInWindow"}, sim::kModeStop, "AAVI", true, 0, false,
                   "window rect put play", 0},
        ReplayCase{{"PlayingInWindow"}, sim::kModePlay, "AAVI", true, 0, false,
                   "window rect put play", 0},
        ReplayCase{{"PausedInWindow"}, sim::kModePause, "AAVI", true, 0, false,
                   "stop window rect put play", 0},
        ReplayCase{{"PausedInWindowWaiting"}, sim::kModePause, "SAVI", true, 0, false,
                   "stop window rect put play", 0},
        ReplayCase{{"PausedStopFailsInWindow"}, sim::kModePause, "AAVI", true,
                   numbers::kMciStop, false, "stop window rect put play", 0},
        ReplayCase{{"StoppedInPopUp"}, sim::kModeStop, "AAVI", false, 0, false,
                   "play", 0},
        ReplayCase{{"PausedInPopUp"}, sim::kModePause, "SAVI", false, 0, false,
                   "stop play", 0},
        ReplayCase{{"PausedStopFailsInPopUp"}, sim::kModePause, "AAVI", false,
                   numbers::kMciStop, false, "stop play", 0},
        ReplayCase{{"PausedStatusFailsInPopUp"}, sim::kModePause, "AAVI", false,
                   numbers::kMciStatus, false, "play", 0},
        // The play's error is the one reported, not the stop's.
        ReplayCase{{"PausedStopAndPlayFail"}, sim::kModePause, "AAVI", true, numbers::kMciStop,
                   true, "stop window rect put play close errortext", 3}),
    CaseName<ReplayCase>);
