// The host's windows as the module meets them: one window however the host
// names it (its full handle, its low 16 bits, those with 0xFFFF above), the
// host's own subclasses of any number of them, put on and taken off, and a
// device the host opens itself under the clip's alias. No message may go
// round a loop of procedures, none may reach a procedure twice or not at
// all, and a window's end leaves nothing of the module's behind.
#include <map>
#include <string>

#include "common/mci_numbers.h"
#include "common/named_case.h"
#include "common/sim_calls.h"
#include "common/window_names.h"
#include "video_support.h"

namespace {

using calls::Contract;
using observed::VideoClip;
using sim::Api;
namespace n = numbers;

// The host's own subclass of any number of windows, as a host writes one:
// each window's messages counted, then passed on with CallWindowProc to the
// procedure it displaced on that window.
struct HostSubclasses {
  std::map<std::uint32_t, WNDPROC> displaced;
  std::map<std::uint32_t, int> messages;

  static HostSubclasses* current;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++current->messages[Number(window)];
    return current->displaced[Number(window)](window, message, wParam, lParam);
  }

  // Puts the subclass on `window`; what it displaced.
  WNDPROC On(HWND window) {
    const WNDPROC previous = sim::SubclassWindow(window, Proc);
    displaced[Number(window)] = previous;
    return previous;
  }
  // Takes it off again, as a host does: what it displaced goes back.
  void Off(HWND window) { sim::SubclassWindow(window, displaced[Number(window)]); }

  int Got(HWND window) { return messages[Number(window)]; }
};
HostSubclasses* HostSubclasses::current = nullptr;

class HostWindows : public video_test::VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    HostSubclasses::current = &host;
  }
  void TearDown() override {
    VideoFixture::TearDown();
    HostSubclasses::current = nullptr;
  }

  void Expect(const char* code, const std::string& text, HWND window, unsigned status) {
    ASSERT_EQ(Request(code, text, window).status(), status) << code << " " << text;
    sim::ClearCalls();
  }

  std::size_t HostGot(UINT message) { return sim::Count(Api::HostWindowProc, message); }

  // A message to `window` goes once through the host's subclass and once to
  // the window's own procedure, and its answer comes back whole.
  void ExpectOnceThroughTheHostsSubclass(HWND window) {
    const int before = host.Got(window);
    const std::size_t own = HostGot(n::kWmUser);
    EXPECT_EQ(sim::SendMessage(window, n::kWmUser), sim::HostResult(n::kWmUser));
    EXPECT_EQ(host.Got(window) - before, 1) << "the host's subclass";
    EXPECT_EQ(HostGot(n::kWmUser) - own, 1u) << "the window's own procedure";
    EXPECT_EQ(sim::MessageLoops(), 0) << "the message went round a loop of procedures";
  }

  HostSubclasses host;
};

// --- No message goes round a loop ----------------------------------------------

struct NameChange : NamedCase {
  WindowName first;   // the name of the request that shows the clip in W
  WindowName second;  // the name of the request for W after the host's subclass
  bool leftBetween;   // a request for another window between: W left in the chain
};

class ChainTest : public HostWindows, public ::testing::WithParamInterface<NameChange> {};

// "AAVI" into W, the host's subclass on W passing W's messages on to the
// module's procedure, then "AAVI" of the clip into W by another name: the
// module's procedure is in W's chain already and must not go above the
// host's, which would pass every message back to it.
TEST_P(ChainTest, ARequestForWByAnotherNameLeavesTheHostsSubclassOnTop) {
  const NameChange& c = GetParam();
  Expect("AAVI", "a.avi", NamedAs(w1, c.first), 0);
  ASSERT_EQ(host.On(w1), &QVP_wndProc);
  if (c.leftBetween) Expect("AAVI", "a.avi", w2, 0);

  ASSERT_EQ(Request("AAVI", "a.avi", NamedAs(w1, c.second)).status(), 0u);
  EXPECT_EQ(sim::WindowProc(w1), &HostSubclasses::Proc) << "the module went above the host's subclass";
  EXPECT_EQ(sim::Count(Api::SetWindowProc), c.leftBetween ? 1u : 0u) << "w2's restore only";
  ExpectOnceThroughTheHostsSubclass(w1);

  // Served from inside the chain: the paint repaints, once.
  sim::ClearCalls();
  sim::SendMessage(w1, n::kWmPaint);
  EXPECT_EQ(Contract(), "begin update end pass host");
  EXPECT_EQ(sim::MessageLoops(), 0);

  sim::DestroyWindow(w1);
  EXPECT_EQ(VideoClip(), nullptr) << "W's end did not close its clip";
  EXPECT_EQ(HostGot(n::kWmDestroy), 1u);
  EXPECT_EQ(HostGot(n::kWmNcDestroy), 1u);
  EXPECT_EQ(sim::MessageLoops(), 0);
  EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0) << "W went with the module's property on it";
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChainTest,
    ::testing::Values(
        NameChange{{"FullThenLow16"}, WindowName::kFullHandle, WindowName::kLow16, false},
        NameChange{{"FullThenHighOnes"}, WindowName::kFullHandle, WindowName::kLow16HighOnes, false},
        NameChange{{"Low16ThenFull"}, WindowName::kLow16, WindowName::kFullHandle, false},
        NameChange{{"HighOnesThenLow16"}, WindowName::kLow16HighOnes, WindowName::kLow16, false},
        NameChange{{"FullThenLow16AfterAnotherWindow"}, WindowName::kFullHandle, WindowName::kLow16,
                   true},
        NameChange{{"Low16ThenHighOnesAfterAnotherWindow"}, WindowName::kLow16,
                   WindowName::kLow16HighOnes, true},
        NameChange{{"HighOnesThenFullAfterAnotherWindow"}, WindowName::kLow16HighOnes,
                   WindowName::kFullHandle, true}),
    CaseName<NameChange>);

// The host takes its subclass off before the request by the other name: the
// module's procedure is W's own again, and W is served as before.
TEST_F(HostWindows, TheHostsSubclassTakenOffBeforeTheRequestLeavesWServedToItsEnd) {
  Expect("AAVI", "a.avi", w1, 0);
  ASSERT_EQ(host.On(w1), &QVP_wndProc);
  host.Off(w1);
  ASSERT_EQ(sim::WindowProc(w1), &QVP_wndProc);

  ASSERT_EQ(Request("AAVI", "a.avi", Low16(w1)).status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play") << "a replay in the window it serves";
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
  EXPECT_EQ(sim::PropertyCount(w1), 1) << "the procedure it displaced, with W";

  sim::ClearCalls();
  sim::ResizeWindow(w1, 400, 300);
  EXPECT_EQ(Contract(), "rect put pass host") << "refitted, passed on once";
  sim::DestroyWindow(w1);
  EXPECT_EQ(VideoClip(), nullptr) << "W's end did not close its clip";
  EXPECT_EQ(sim::WindowProc(w1), nullptr);
  EXPECT_EQ(HostGot(n::kWmNcDestroy), 1u);
  EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0);
}

// The same, with the clip moved to another window before: W is in the
// module's chain with its procedure on top again, and the request by its
// 16 bits serves it from there, putting nothing above.
TEST_F(HostWindows, ARequestForAWindowWhoseSubclassTheHostTookOffServesItFromTheChain) {
  Expect("AAVI", "a.avi", w1, 0);
  ASSERT_EQ(host.On(w1), &QVP_wndProc);
  Expect("AAVI", "a.avi", w2, 0);
  host.Off(w1);

  ASSERT_EQ(Request("AAVI", "a.avi", NamedAs(w1, WindowName::kLow16HighOnes)).status(), 0u);
  EXPECT_EQ(sim::WindowProc(w1), &QVP_wndProc);
  EXPECT_EQ(sim::WindowProc(w2), &sim::HostWndProc) << "w2 given its procedure back";
  sim::ClearCalls();
  EXPECT_EQ(sim::SendMessage(w1, n::kWmUser), sim::HostResult(n::kWmUser));
  EXPECT_EQ(Contract(), "pass host") << "passed on once, to w1's own procedure";

  sim::DestroyWindow(w1);
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_EQ(sim::MessageLoops(), 0);
  EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0);
}

// --- No table fills ------------------------------------------------------------

// Ten windows, each shown the clip and subclassed by the host after the
// module, each left for the next: every one keeps the host's procedure, with
// the module's in its chain passing its messages on, to its end.
TEST_F(HostWindows, TenWindowsSubclassedByTheHostAfterTheModuleAllKeepTheHostsProcedure) {
  constexpr int kWindows = 10;
  HWND windows[kWindows];
  for (HWND& window : windows) {
    window = sim::CreateWindow(100, 100);
    Expect("AAVI", "a.avi", window, 0);
    ASSERT_EQ(host.On(window), &QVP_wndProc);
  }
  Expect("AAVI", "a.avi", w1, 0);

  for (int i = 0; i < kWindows; ++i) {
    SCOPED_TRACE("window " + std::to_string(i + 1));
    EXPECT_EQ(sim::WindowProc(windows[i]), &HostSubclasses::Proc) << "the host's subclass was cut off";
    ExpectOnceThroughTheHostsSubclass(windows[i]);
  }
  for (HWND window : windows) sim::DestroyWindow(window);
  EXPECT_EQ(HostGot(n::kWmNcDestroy), static_cast<std::size_t>(kWindows));
  EXPECT_EQ(sim::Count(Api::DefaultWindowProc), 0u) << "a window's message went astray";
  EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0);
  ASSERT_NE(VideoClip(), nullptr) << "their ends touched w1's clip";
}

// Windows come and go, each chained below the host's subclass in its turn:
// what the module kept for a window goes with it, and every later window is
// kept as the first was.
TEST_F(HostWindows, WhatTheModuleKeptForAWindowGoesWithItForEveryLaterOne) {
  sim::SetWindowHandleReuse(true);  // as Wine does: the next window takes the slot
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const HWND window = sim::CreateWindow(100, 100);
    Expect("AAVI", "a.avi", window, 0);
    ASSERT_EQ(host.On(window), &QVP_wndProc);
    Expect("AAVI", "a.avi", w1, 0);
    EXPECT_EQ(sim::WindowProc(window), &HostSubclasses::Proc);
    EXPECT_EQ(sim::PropertyCount(window), 1) << "the procedure the module displaced, with the window";
    ExpectOnceThroughTheHostsSubclass(window);
    sim::DestroyWindow(window);
    EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0) << "its end left the module's property behind";
  }
  EXPECT_EQ(sim::Count(Api::DefaultWindowProc), 0u);
}

// --- A 16-bit name is of 16 bits -------------------------------------------------

// The pop-up MCI made for the clip is taken as window 0. A window that shares
// only its low byte with it is a window of its own, by any of its names.
TEST_F(HostWindows, AWindowSharingOnlyItsLowByteWithThePopUpIsNotThePopUp) {
  for (const WindowName form : {WindowName::kLow16, WindowName::kLow16HighOnes, WindowName::kFullHandle}) {
    SCOPED_TRACE(WindowNameText(form));
    Expect("AAVI", "a.avi", nullptr, 0);
    const HWND popUp = VideoClip()->popUp;
    // The pop-up itself, by its 16 bits, is window 0: no MCI_WINDOW, no subclass.
    ASSERT_EQ(Request("AAVI", "a.avi", Low16(popUp)).status(), 0u);
    EXPECT_EQ(Contract(), "play");
    EXPECT_EQ(sim::WindowProc(popUp), &sim::DriverWndProc);

    const std::uint32_t near = (Number(popUp) & 0xFFu) | ((Number(popUp) + 0x100u) & 0xFF00u);
    const HWND window = sim::CreateWindowWithHandle(0x00A70000u | near, 200, 150);
    ASSERT_EQ(Number(window) & 0xFFu, Number(popUp) & 0xFFu);
    ASSERT_NE(Low16(window), Low16(popUp));
    sim::ClearCalls();
    ASSERT_EQ(Request("AAVI", "a.avi", NamedAs(window, form)).status(), 0u);
    EXPECT_EQ(Contract(), "window rect put play setproc setprop") << "a replay in that window";
    EXPECT_EQ(calls::Made(Api::SendMciCommand, n::kMciWindow).window, Low16(window));
    EXPECT_EQ(sim::WindowProc(window), &QVP_wndProc);
    EXPECT_EQ(VideoClip()->window, Low16(window));

    sim::DestroyWindow(window);  // the clip closes with it
    ASSERT_EQ(VideoClip(), nullptr);
  }
}

// --- The clip is open while its device is the one under the alias ------------

struct HostsDevice : NamedCase {
  const char* type;  // of the device the host opens under the clip's alias
};

class HostsDeviceTest : public HostWindows, public ::testing::WithParamInterface<HostsDevice> {};

// The host closes the clip and opens a device of its own under the alias,
// which MCI gives the closed device's id: W's resize and repaint are the
// host's alone, and W's end leaves the host's device open.
TEST_P(HostsDeviceTest, IsLeftAloneOnWmSizeWmPaintAndWsEnd) {
  sim::SetDeviceIdReuse(true);
  Expect("AAVI", "a.avi", w1, 0);
  const MCIDEVICEID clip = VideoClip()->id;
  Expect("MCI ", "close QVanimation", w1, 0);
  ASSERT_EQ(sim::OpenBehindBack(GetParam().type, QVP_VIDEO_ALIAS), clip) << "MCI gave it the clip's id";

  sim::ResizeWindow(w1, 400, 300);
  EXPECT_EQ(Contract(), "pass host") << "passed on, nothing sent to the host's device";
  EXPECT_EQ(HostGot(n::kWmSize), 1u);
  EXPECT_EQ(Request("MCIE").trimmedText(), "") << "an error text of the host's device";

  sim::ClearCalls();
  sim::SendMessage(w1, n::kWmPaint);
  EXPECT_EQ(Contract(), "begin end pass host") << "nothing sent to the host's device";
  sim::ClearCalls();
  sim::DestroyWindow(w1);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, n::kMciClose), 0u) << "W's end closed the host's device";
  ASSERT_NE(sim::FindAlias(QVP_VIDEO_ALIAS), nullptr);
  EXPECT_EQ(sim::FindAlias(QVP_VIDEO_ALIAS)->id, clip);
  EXPECT_EQ(calls::DeviceOf(clip).destination.right, 0) << "the host's video was refitted";
  sim::CloseBehindBack(QVP_VIDEO_ALIAS);
}

INSTANTIATE_TEST_SUITE_P(Devices, HostsDeviceTest,
                         ::testing::Values(HostsDevice{{"Wave"}, "waveaudio"},
                                           HostsDevice{{"Video"}, "AVIVideo"}),
                         CaseName<HostsDevice>);

// The same device met by the next video request: the module no longer takes
// it for its clip, and MCI answers the open for the alias the host holds.
TEST_F(HostWindows, TheNextRequestOpensTheClipAfreshAndLeavesTheHostsDevice) {
  sim::SetDeviceIdReuse(true);
  Expect("AAVI", "a.avi", w1, 0);
  Expect("MCI ", "close QVanimation", w1, 0);
  const MCIDEVICEID own = sim::OpenBehindBack("AVIVideo", QVP_VIDEO_ALIAS);
  ASSERT_NE(own, 0u);

  const Block block = Request("AAVI", "a.avi", w1);
  EXPECT_EQ(block.status(), 3u);
  EXPECT_EQ(Contract(), "open errortext") << "nothing sent to the host's device";
  EXPECT_EQ(Request("MCIE").trimmedText(), calls::ErrorText(n::kDuplicateAlias));
  EXPECT_EQ(calls::DeviceOf(own).plays, 0);
  EXPECT_EQ(calls::DeviceOf(own).window, nullptr) << "the host's video was moved into W";
  sim::CloseBehindBack(QVP_VIDEO_ALIAS);

  Expect("AAVI", "a.avi", w1, 0);  // the alias free again
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_EQ(VideoClip()->window, Low16(w1));
}

// --- No device left open for a window that has gone ----------------------------

struct GoneDuring : NamedCase {
  const char* code;
  UINT command;  // the MCI command during which the host destroys the window
};

class WindowGoneDuringTheRequest : public HostWindows,
                                   public ::testing::WithParamInterface<GoneDuring> {};

// The window goes while the request is under way, before the module's
// procedure is in its chain to see its end: the clip goes with it all the
// same, and nothing is left to draw into the window that takes its handle.
TEST_P(WindowGoneDuringTheRequest, TakesTheClipWithIt) {
  const GoneDuring& c = GetParam();
  const std::uint32_t handle = Number(w1);
  sim::During(Api::SendMciCommand, c.command, [this] { sim::DestroyWindow(w1); });
  ASSERT_EQ(Request(c.code, "a.avi", w1).status(), 0u) << "the clip played";
  EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived its window";
  EXPECT_EQ(sim::OpenDeviceCount(), 0);

  const HWND successor = sim::CreateWindowWithHandle(handle, 100, 100);
  EXPECT_EQ(sim::WindowProc(successor), &sim::HostWndProc);
  EXPECT_EQ(sim::PropertyCount(successor), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, WindowGoneDuringTheRequest,
                         ::testing::Values(GoneDuring{{"SaviPlay"}, "SAVI", n::kMciPlay},
                                           GoneDuring{{"AaviPlay"}, "AAVI", n::kMciPlay},
                                           GoneDuring{{"AaviPut"}, "AAVI", n::kMciPut}),
                         CaseName<GoneDuring>);

// --- The module stays loaded while it holds a device -----------------------------

struct FirstClip : NamedCase {
  const char* code;
  bool window;  // into w1, else with window 0
};

class StaysLoaded : public HostWindows, public ::testing::WithParamInterface<FirstClip> {};

// The first clip opened takes a reference on the module: a host's
// FreeLibrary then leaves it loaded, its devices and its record of them.
TEST_P(StaysLoaded, TheFirstClipOpenedTakesOneReference) {
  const FirstClip& c = GetParam();
  sim::FailNext(Api::SendMciCommand, n::kMciOpen, n::kFileNotFound);
  Expect(c.code, "missing", c.window ? w1 : nullptr, c.code[1] == 'A' ? 3 : 2);
  EXPECT_EQ(sim::ModuleReferences(), 0) << "no device, no reference";

  ASSERT_EQ(Request(c.code, "a.clip", c.window ? w1 : nullptr).status(), 0u);
  EXPECT_EQ(sim::ModuleReferences(), 1);
  EXPECT_EQ(Contract().rfind("open keep ", 0), 0u) << "taken as the open succeeds: " << Contract();
  Expect(c.code, "b.clip", c.window ? w2 : nullptr, 0);
  Expect("AAVI", "c.avi", w1, 0);
  EXPECT_EQ(sim::ModuleReferences(), 1) << "one is enough";
}

INSTANTIATE_TEST_SUITE_P(Clips, StaysLoaded,
                         ::testing::Values(FirstClip{{"Wave"}, "AWAV", false},
                                           FirstClip{{"PopUpVideo"}, "AAVI", false},
                                           FirstClip{{"VideoInAWindow"}, "SAVI", true}),
                         CaseName<FirstClip>);

}  // namespace
