// What a host may reasonably do around the module, message by message on the
// simulated platform: unload it, replay with window 0, close a clip itself,
// subclass its window after the module, name a window that has gone, ask for
// a wave clip inside a play that waits, or call from more than one thread.
// None of it may leave a clip playing for a window that is gone, cut off a
// procedure, or wedge a clip for the rest of the process.
#include <string>

#include "common/mci_numbers.h"
#include "common/named_case.h"
#include "common/sim_calls.h"
#include "common/window_names.h"
#include "video_support.h"

namespace {

using calls::Contract;
using observed::VideoClip;
using observed::WaveClip;
using sim::Api;
namespace n = numbers;

// MCI's text for `error` in the simulation, as "MCIE" hands it back.
std::string MciText(MCIERROR error) {
  char text[256] = {};
  sim::ErrorTextOf(error, text, sizeof text);
  return text;
}

class HostActions : public video_test::VideoFixture {
 protected:

  // A request that must give `status`; its calls are forgotten.
  void Expect(const char* code, const std::string& text, HWND window, unsigned status) {
    ASSERT_EQ(Request(code, text, window).status(), status) << code << " " << text;
    sim::ClearCalls();
  }

  std::size_t HostGot(UINT message) { return sim::Count(Api::HostWindowProc, message); }

  // The kept error text as "MCIE" hands it back, without its padding.
  std::string ErrorText() { return Request("MCIE").trimmedText(); }
};

// --- The module stays loaded once it holds a device or a window calls it -----

TEST_F(HostActions, TakesAReferenceOnItselfBeforeItFirstSubclasses) {
  Expect("AAVI", "a.avi", nullptr, 0);
  EXPECT_EQ(sim::ModuleReferences(), 1) << "taken at the open: the device would outlive the module";

  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play setproc setprop");
  EXPECT_EQ(sim::ModuleReferences(), 1);

  Expect("AAVI", "a.avi", w2, 0);
  Expect("AAVI", "b.avi", w1, 0);
  EXPECT_EQ(sim::Count(Api::KeepModuleLoaded), 0u) << "one reference is enough";
  EXPECT_EQ(sim::ModuleReferences(), 1);
}

TEST_F(HostActions, AReferenceNotTakenIsAskedForAgainAtTheNextSubclass) {
  sim::FailNext(Api::KeepModuleLoaded, sim::kAnyMessage, 0, 2);  // at the open, and the subclass
  Expect("AAVI", "a.avi", w1, 0);
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc) << "the video is served all the same";
  EXPECT_EQ(sim::ModuleReferences(), 0);
  EXPECT_EQ(sim::Count(Api::KeepModuleLoaded), 0u) << "its calls forgotten by Expect";

  ASSERT_EQ(Request("AAVI", "a.avi", w2).status(), 0u);
  EXPECT_EQ(Contract(), "setproc removeprop window rect put play keep setproc setprop");
  EXPECT_EQ(sim::ModuleReferences(), 1);
}

TEST_F(HostActions, AReferenceNotTakenAtTheOpenIsAskedForAgainAtTheSubclass) {
  sim::FailNext(Api::KeepModuleLoaded, sim::kAnyMessage, 0);
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  EXPECT_EQ(Contract(), "open keep window rect put play keep setproc setprop");
  EXPECT_EQ(sim::ModuleReferences(), 1);
}

// --- A replay with window 0 keeps serving the window the clip shows in -------

TEST_F(HostActions, AWindowZeroReplayKeepsTheWindowServedUntilItsEnd) {
  Expect("AAVI", "a.avi", w1, 0);
  ASSERT_EQ(Request("AAVI", "a.avi", nullptr).status(), 0u);
  EXPECT_EQ(Contract(), "play") << "no restore, no new window: it plays where it is";
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_EQ(VideoClip()->window, Low16(w1));

  const std::uint32_t low16 = NameOf(w1, WindowName::kLow16);
  sim::SetWindowHandleReuse(true);
  sim::DestroyWindow(w1);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip closes with the window it shows in";
  EXPECT_EQ(HostGot(n::kWmDestroy), 1u);

  // The window that takes the dead one's 16 bits is not drawn into: no
  // device is left to draw.
  const HWND successor = sim::CreateWindow(320, 240);
  ASSERT_EQ(NameOf(successor, WindowName::kLow16), low16);
  EXPECT_EQ(sim::OpenDeviceCount(), 0);

  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "a.avi", nullptr).status(), 0u);
  EXPECT_EQ(Contract(), "open play") << "the next request opens the clip anew";
  EXPECT_EQ(calls::Made(Api::SendMciCommand, n::kMciOpen).flags, n::kPopUpOpenFlags);
  EXPECT_EQ(ErrorText(), "");
}

TEST_F(HostActions, AWindowZeroRequestStillEndsAnOrphanedSubclass) {
  Expect("AAVI", "a.avi", w1, 0);
  sim::FailNext(Api::SendMciCommand, n::kMciPlay, n::kCannotPlay);
  Expect("AAVI", "a.avi", w1, 3);
  ASSERT_EQ(sim::WindowProc(w1), &QVP_wndProc) << "orphaned: subclassed, no clip open";

  ASSERT_EQ(Request("AAVI", "a.avi", nullptr).status(), 0u);
  EXPECT_EQ(Contract(), "setproc removeprop open play");
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);
}

// --- A clip the host closed itself ------------------------------------------

TEST_F(HostActions, AfterTheHostClosedTheClipItsWindowGetsEveryWmSize) {
  Expect("AAVI", "a.avi", w1, 0);
  Expect("MCI ", "close QVanimation", w1, 0);
  ASSERT_EQ(VideoClip(), nullptr);
  // A kept text from before the resizes: a query of the closed clip.
  sim::SetStringHandler([](const char*, char* returnText, UINT, HWND) -> MCIERROR {
    returnText[0] = '\0';
    return n::kInvalidDeviceName;
  });
  Expect("MCI ", "status QVanimation mode", w1, 0);

  sim::ResizeWindow(w1, 400, 300);
  sim::ResizeWindow(w1, 500, 400);
  EXPECT_EQ(HostGot(n::kWmSize), 2u) << "the host's layout sees every resize";
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciPut), 0u) << "nothing to refit";
  EXPECT_EQ(ErrorText(), MciText(n::kInvalidDeviceName)) << "the resizes leave the texts";
}

// --- A host that subclasses its window after the module --------------------

// The host's own subclass of a window: counts its messages and passes them
// on to the procedure it displaced, as CallWindowProc would.
WNDPROC hostDisplaced = nullptr;
int hostSubclassMessages = 0;
LRESULT CALLBACK HostSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++hostSubclassMessages;
  return hostDisplaced(window, message, wParam, lParam);
}

class HostSubclassAfterModule : public HostActions {
 protected:
  void SetUp() override {
    HostActions::SetUp();
    hostSubclassMessages = 0;
    Expect("AAVI", "a.avi", w1, 0);
    hostDisplaced = sim::SubclassWindow(w1, HostSubclass);
    ASSERT_EQ(hostDisplaced, &QVP_wndProc);
  }
};

TEST_F(HostSubclassAfterModule, MovingTheVideoAwayLeavesTheHostsSubclassInPlace) {
  ASSERT_EQ(Request("AAVI", "a.avi", w2).status(), 0u);
  EXPECT_EQ(sim::WindowProc(w1), &HostSubclass) << "the host's subclass was cut off";
  EXPECT_EQ(sim::Count(Api::SetWindowProc), 1u) << "only w2's subclass";
  EXPECT_EQ(sim::WindowProc(w2), &QVP_wndProc);

  const LRESULT answer = sim::SendMessage(w1, n::kWmUser);
  EXPECT_EQ(hostSubclassMessages, 1);
  EXPECT_EQ(HostGot(n::kWmUser), 1u) << "w1's own procedure, through the module's in the chain";
  EXPECT_EQ(answer, sim::HostResult(n::kWmUser));

  // The host takes its subclass off: the module's procedure is w1's again,
  // and still passes w1's messages on.
  sim::SubclassWindow(w1, hostDisplaced);
  sim::SendMessage(w1, n::kWmUser);
  EXPECT_EQ(HostGot(n::kWmUser), 2u);

  sim::DestroyWindow(w1);
  EXPECT_EQ(HostGot(n::kWmDestroy), 1u);
  EXPECT_EQ(HostGot(n::kWmNcDestroy), 1u);
  EXPECT_EQ(sim::Count(Api::DefaultWindowProc), 0u) << "no message of w1 went astray";
}

TEST_F(HostSubclassAfterModule, TheVideoBackInTheWindowIsServedFromInsideTheChain) {
  Expect("AAVI", "a.avi", w2, 0);
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  EXPECT_EQ(sim::WindowProc(w1), &HostSubclass) << "no second replacement above the host's";
  EXPECT_EQ(sim::Count(Api::SetWindowProc), 1u) << "w2 gets its procedure back, w1 none";

  sim::ClearCalls();
  sim::SendMessage(w1, n::kWmPaint);
  EXPECT_EQ(Contract(), "begin update end pass host") << "painted once, passed on once";
  EXPECT_EQ(hostSubclassMessages, 1);

  sim::DestroyWindow(w1);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip closes with the window";
  EXPECT_EQ(HostGot(n::kWmNcDestroy), 1u);
}

TEST_F(HostSubclassAfterModule, TheWindowsEndLeavesNothingBehindInTheChain) {
  Expect("AAVI", "b.avi", w2, 0);  // another clip: w1 left in the chain
  sim::SetWindowHandleReuse(true);
  sim::DestroyWindow(w1);
  EXPECT_EQ(HostGot(n::kWmNcDestroy), 1u);

  // A new window under w1's 16 bits is a window of its own.
  const HWND successor = sim::CreateWindow(100, 100);
  sim::ClearCalls();
  sim::SendMessage(successor, n::kWmUser);
  EXPECT_EQ(Contract(), "host");
}

// --- A close MCI refuses -------------------------------------------------------

struct RefusedClose : NamedCase {
  const char* code;     // the request that closes the clip for another
  const char* first;    // the clip open before
  const char* second;   // the clip asked for
  unsigned status;      // when MCI refuses the close
};

class RefusedCloseTest : public HostActions, public ::testing::WithParamInterface<RefusedClose> {};

TEST_P(RefusedCloseTest, KeepsTheDeviceForTheNextRequestToClose) {
  const RefusedClose& c = GetParam();
  const bool video = c.code[1] == 'A';
  const HWND window = video ? w1 : nullptr;
  Expect(c.code, c.first, window, 0);
  const MCIDEVICEID device = (video ? VideoClip() : WaveClip())->id;

  sim::FailNext(Api::SendMciCommand, n::kMciClose, n::kOutOfRange);
  ASSERT_EQ(Request(c.code, c.second, window).status(), c.status);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciOpen), 0u) << "the alias is still taken";
  EXPECT_EQ(ErrorText(), MciText(n::kOutOfRange)) << "the close's error";
  const sim::Device* kept = video ? VideoClip() : WaveClip();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->id, device);

  sim::ClearCalls();
  ASSERT_EQ(Request(c.code, c.second, window).status(), 0u);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciClose), 1u);
  const sim::Device* opened = video ? VideoClip() : WaveClip();
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened->element, c.second);
  EXPECT_EQ(sim::OpenDeviceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Clips, RefusedCloseTest,
                         ::testing::Values(RefusedClose{{"Video"}, "AAVI", "a.avi", "b.avi", 3},
                                           RefusedClose{{"Wave"}, "AWAV", "a.wav", "b.wav", 2}),
                         CaseName<RefusedClose>);

TEST_F(HostActions, AClipWhoseCloseWithItsWindowFailedIsClosedBeforeItPlaysAgain) {
  Expect("AAVI", "a.avi", w1, 0);
  const MCIDEVICEID device = VideoClip()->id;
  sim::FailNext(Api::SendMciCommand, n::kMciClose, n::kOutOfRange);
  sim::DestroyWindow(w1);
  ASSERT_NE(VideoClip(), nullptr) << "MCI kept the device open";

  // The same clip with window 0 must not replay in the dead window.
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "a.avi", nullptr).status(), 0u);
  EXPECT_EQ(Contract(), "close open play");
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_NE(VideoClip()->id, device);
  EXPECT_EQ(VideoClip()->window, nullptr) << "in its own pop-up";
  EXPECT_EQ(sim::OpenDeviceCount(), 1);
}

TEST_F(HostActions, ACloseOfADeviceThatIsGoneForgetsIt) {
  Expect("AWAV", "a.wav", nullptr, 0);
  sim::CloseBehindBack(QVP_WAVE_ALIAS);
  Expect("AWAV", "b.wav", nullptr, 0);  // the close finds no device: forgotten, b opened
  ASSERT_NE(WaveClip(), nullptr);
  EXPECT_STREQ(WaveClip()->element, "b.wav");
}

// --- A window named by the full handle of a window that has gone --------------

struct GoneWindowCase : NamedCase {
  const char* code;
};

class GoneWindowTest : public HostActions, public ::testing::WithParamInterface<GoneWindowCase> {};

TEST_P(GoneWindowTest, IsNotTakenForTheWindowThatHasItsBits) {
  sim::SetWindowHandleReuse(true);
  const HWND gone = sim::CreateWindow(200, 100);
  const std::uint32_t handle = Number(gone);
  sim::DestroyWindow(gone);
  const HWND successor = sim::CreateWindow(200, 100);
  ASSERT_EQ(NameOf(successor, WindowName::kLow16), handle & 0xFFFFu);
  sim::ClearCalls();

  Block block(GetParam().code, "a.avi", handle);
  Call(block);
  EXPECT_EQ(block.status(), 5u);
  // It names no window now: none is handed to MCI, measured or subclassed.
  EXPECT_EQ(Contract(), "open keep close");
  EXPECT_EQ(calls::MadeFirst(Api::FullWindowHandle).window, HandleOf<HWND>(handle));
  EXPECT_EQ(calls::MadeFirst(Api::FullWindowHandle).result, 0u) << "the full handle names no window";
  EXPECT_EQ(sim::OpenDeviceCount(), 0);
  EXPECT_EQ(sim::WindowProc(successor), &sim::HostWndProc);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciPlay), 0u);
  EXPECT_EQ(ErrorText(), "") << "no MCI failure";
}

INSTANTIATE_TEST_SUITE_P(Codes, GoneWindowTest,
                         ::testing::Values(GoneWindowCase{{"Aavi"}, "AAVI"},
                                           GoneWindowCase{{"Savi"}, "SAVI"}),
                         CaseName<GoneWindowCase>);

TEST_F(HostActions, ALiveWindowNamedByItsLow16BitsIsMeasuredByThem) {
  ASSERT_EQ(Request("AAVI", "a.avi", Low16(w1)).status(), 0u);
  EXPECT_EQ(calls::Made(Api::ReadClientRect).window, Low16(w1));
}

// --- A wave request inside a play that waits ------------------------------------

struct NestedCase : NamedCase {
  const char* code;  // asked for from a message delivered inside the waiting play
  const char* text;
  unsigned status;
};

class NestedInWaitingPlay : public HostActions,
                            public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedInWaitingPlay, AnotherWaveRequestAnswersAtOnceAndTheRestRuns) {
  const NestedCase& c = GetParam();
  Block nested(c.code, c.text, Number(w1));
  std::string nestedCalls;
  sim::During(Api::SendMciCommand, n::kMciPlay, [&] {
    const std::size_t from = sim::CallCount();
    Call(nested);
    nestedCalls = calls::ContractFrom(from);
  });
  const Block outer = Request("SWAV", "tone.wav");
  EXPECT_EQ(outer.status(), 0u) << "the waiting play ends normally";
  EXPECT_EQ(nested.status(), c.status);
  if (c.status == 2) {
    EXPECT_EQ(nestedCalls, "") << "nothing sent to the clip that plays";
    EXPECT_NE(ErrorText().find("still playing"), std::string::npos) << ErrorText();
    ASSERT_NE(WaveClip(), nullptr);
    EXPECT_STREQ(WaveClip()->element, "tone.wav") << "the waiting clip stays";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NestedInWaitingPlay,
    ::testing::Values(NestedCase{{"Awav"}, "AWAV", "other.wav", 2},
                      NestedCase{{"Swav"}, "SWAV", "other.wav", 2},
                      NestedCase{{"SameClip"}, "AWAV", "tone.wav", 2},
                      NestedCase{{"Video"}, "AAVI", "a.avi", 0},
                      NestedCase{{"CommandString"}, "MCI ", "status QVanimation mode", 0}),
    CaseName<NestedCase>);

TEST_F(HostActions, AWaveRequestInsideAPlayThatDoesNotWaitRuns) {
  Block nested("AWAV", "other.wav");
  sim::During(Api::SendMciCommand, n::kMciPlay, [&] { Call(nested); });
  EXPECT_EQ(Request("AWAV", "tone.wav").status(), 0u);
  EXPECT_EQ(nested.status(), 0u);
}

// --- More than one thread ------------------------------------------------------

constexpr DWORD kGuiThread = 1;
constexpr DWORD kWorkerThread = 2;

struct ThreadCase : NamedCase {
  const char* code;
  const char* clip;
  unsigned status;  // of the request from the thread that did not open the clip
};

class OtherThreadTest : public HostActions, public ::testing::WithParamInterface<ThreadCase> {};

TEST_P(OtherThreadTest, NeitherTouchesNorForgetsTheClipOfAnotherThread) {
  const ThreadCase& c = GetParam();
  sim::SetCurrentThread(kWorkerThread);
  Expect(c.code, c.clip, nullptr, 0);
  const bool video = c.code[1] == 'A';
  ASSERT_NE(video ? VideoClip() : WaveClip(), nullptr);
  const MCIDEVICEID device = (video ? VideoClip() : WaveClip())->id;

  sim::SetCurrentThread(kGuiThread);
  ASSERT_EQ(Request(c.code, c.clip, nullptr).status(), c.status);
  EXPECT_EQ(Contract(), "") << "nothing sent to the worker's device";
  EXPECT_NE(ErrorText().find("another thread"), std::string::npos) << ErrorText();

  sim::SetCurrentThread(kWorkerThread);
  ASSERT_EQ(Request(c.code, c.clip, nullptr).status(), 0u) << "the worker's clip still works";
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciOpen), 0u) << "a replay";
  EXPECT_EQ((video ? VideoClip() : WaveClip())->id, device);

  // Once its thread has closed it, the clip opens afresh on the GUI thread:
  // as after any close behind the module's back, one request fails first.
  sim::SetCurrentThread(kWorkerThread);
  sim::CloseBehindBack(video ? QVP_VIDEO_ALIAS : QVP_WAVE_ALIAS);
  sim::SetCurrentThread(kGuiThread);
  Expect(c.code, c.clip, nullptr, c.status);
  Expect(c.code, c.clip, nullptr, 0);
  EXPECT_EQ(sim::OpenDeviceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Clips, OtherThreadTest,
                         ::testing::Values(ThreadCase{{"Wave"}, "AWAV", "a.wav", 2},
                                           ThreadCase{{"Video"}, "AAVI", "a.avi", 3}),
                         CaseName<ThreadCase>);

TEST_F(HostActions, AWindowOfAnotherThreadIsAWindowThatCannotBeUsed) {
  sim::SetWindowThread(w2, kWorkerThread);
  ASSERT_EQ(Request("AAVI", "a.avi", w2).status(), 5u);
  EXPECT_EQ(Contract(), "open keep close") << "no MCI_WINDOW to that window";
  EXPECT_EQ(sim::OpenDeviceCount(), 0);
  EXPECT_EQ(sim::WindowProc(w2), &sim::HostWndProc);
  EXPECT_EQ(ErrorText(), "");

  // The open clip asked for in such a window closes, as for any window
  // that cannot be used.
  Expect("AAVI", "a.avi", w1, 0);
  ASSERT_EQ(Request("AAVI", "a.avi", w2).status(), 5u);
  EXPECT_EQ(sim::OpenDeviceCount(), 0);
}

// --- A request nested in the play of a first request for another window -------

TEST_F(HostActions, ARequestForAnotherWindowDuringTheFirstPlayLeavesOneWindowServed) {
  Block nested("AAVI", "a.avi", Number(w2));
  sim::During(Api::SendMciCommand, n::kMciPlay, [&] { Call(nested); });
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  ASSERT_EQ(nested.status(), 0u);

  const bool first = sim::WindowProc(w1) == &QVP_wndProc;
  const bool second = sim::WindowProc(w2) == &QVP_wndProc;
  ASSERT_NE(first, second) << "exactly one window runs the module's procedure";
  const HWND served = first ? w1 : w2;
  const HWND other = first ? w2 : w1;

  // The one that runs it is the one the module serves: its paint redraws.
  sim::ClearCalls();
  sim::SendMessage(served, n::kWmPaint);
  EXPECT_EQ(Contract(), "begin update end pass host");
  sim::ClearCalls();
  sim::SendMessage(other, n::kWmUser);
  EXPECT_EQ(Contract(), "host") << "the other window's own procedure gets its messages again";
}

}  // namespace
