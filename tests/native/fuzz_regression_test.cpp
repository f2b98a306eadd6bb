// Faults the fuzzer (tests/fuzz) found, kept as unit tests so that they stay
// fixed. Each names its reproducer in tests/fuzz/crashes/.
#include "module_fixture.h"

namespace {

using namespace numbers;
using observed::ReachesOwnProcedure;
using observed::RunsModulesProcedure;
using observed::Serves;
using observed::VideoClip;
using observed::WaveClip;

using FuzzRegression = ModuleTest;

// crashes/short-window-number. Windows accepts a window's 16-bit number in
// place of its handle, so a host may pass it; the messages still arrive
// under the full handle, and must still reach the window's own procedure.
TEST_F(FuzzRegression, WindowNamedByItsSixteenBitNumberKeepsItsProcedure) {
  CompleteSetUp();
  const HWND window = sim::CreateWindow(64, 48);
  ASSERT_EQ(Request("AAVI", "red.avi", Low16(window)).status(), 0u);

  EXPECT_EQ(sim::SendMessage(window, kWmUser + 1), sim::HostResult(kWmUser + 1))
      << "the window's own procedure no longer gets its messages";
  sim::DestroyWindow(window);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived its window";
  EXPECT_FALSE(Serves(window)) << "the dead window is served";
}

// crashes/refused-restore. Another clip for the subclassed window: giving
// the window its procedure back fails and it keeps QVP_wndProc; the same
// request then subclasses it again and must not take QVP_wndProc for the
// procedure it displaced, or every message recurses.
TEST_F(FuzzRegression, RefusedRestoreNeverMakesTheProcedurePassToItself) {
  CompleteSetUp();
  const HWND window = sim::CreateWindow(64, 48);
  ASSERT_EQ(Request("AAVI", "red.avi", window).status(), 0u);
  sim::FailNext(sim::Api::SetWindowProc, sim::kAnyMessage, 0);
  ASSERT_EQ(Request("AAVI", "blue.avi", window).status(), 0u);

  WNDPROC passedTo = nullptr;
  if (Serves(window, &passedTo)) {
    ASSERT_NE(passedTo, &QVP_wndProc)
        << "a message to the window would recurse until the stack overflows";
  }
  sim::SendMessage(window, kWmUser + 1);
  EXPECT_EQ(sim::NullProcedureCalls(), 0);
}

LRESULT OtherWindowProc(HWND, UINT message, WPARAM, LPARAM) { return 0x6000 + message; }

// crashes/nested-destroy-in-paint. Something dispatched while QVP_wndProc
// repaints ends the subclass of the window being painted; its WM_PAINT must
// still go on to the procedure the window had when the message came in.
TEST_F(FuzzRegression, SubclassEndedDuringRepaintStillPassesThePaintOn) {
  struct Case {
    const char* name;
    sim::Api api;  // the call of the repaint in which it happens
    UINT message;
    bool requestForOtherWindow;  // else a WM_DESTROY for the window itself
  };
  const Case cases[] = {
      {"WM_DESTROY dispatched inside MCI_UPDATE", sim::Api::SendMciCommand, kMciUpdate, false},
      {"the host's erase handler asks for another clip in another window",
       sim::Api::BeginWindowPaint, sim::kAnyMessage, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    CompleteSetUp();
    const HWND window = sim::CreateWindow(64, 48);
    const HWND other = sim::CreateWindow(32, 24, OtherWindowProc);
    ASSERT_EQ(Request("AAVI", "red.avi", window).status(), 0u);
    sim::During(c.api, c.message, [this, &c, window, other] {
      if (c.requestForOtherWindow) {
        Request("AAVI", "blue.avi", other);
      } else {
        sim::SendMessage(window, kWmDestroy);
      }
    });
    sim::ClearCalls();

    EXPECT_EQ(sim::SendMessage(window, kWmPaint), sim::HostResult(kWmPaint));
    EXPECT_EQ(sim::NullProcedureCalls(), 0);
    EXPECT_EQ(sim::Count(sim::Api::HostWindowProc, kWmPaint), 1u)
        << "the WM_PAINT did not reach the window's own procedure";
  }
}

// crashes/nested-request-other-window. While a replay plays, a message
// reaches the window's own procedure, and the host makes a request there
// that names another window. However the replay ends, only one window may
// run QVP_wndProc, the subclassed one, and every other window gets its
// messages in its own procedure.
TEST_F(FuzzRegression, RequestFromTheHostsProcedureLeavesOneWindowSubclassed) {
  CompleteSetUp();
  const HWND window = sim::CreateWindow(64, 48);
  const HWND other = sim::CreateWindow(32, 24);
  ASSERT_EQ(Request("AAVI", "red.avi", window).status(), 0u);
  sim::During(sim::Api::SendMciCommand, kMciPlay,
              [window] { sim::SendMessage(window, kWmUser + 1); });
  sim::During(sim::Api::HostWindowProc, kWmUser + 1, [this, other] { Request("MCIR", "", other); });
  ASSERT_EQ(Request("AAVI", "red.avi", window).status(), 0u);

  for (const HWND w : {window, other}) {
    if (RunsModulesProcedure(w)) {
      EXPECT_TRUE(Serves(w)) << "a window runs QVP_wndProc unserved";
    }
    EXPECT_EQ(sim::SendMessage(w, kWmUser + 2), sim::HostResult(kWmUser + 2))
        << "a window's own procedure no longer gets its messages";
  }
  EXPECT_EQ(sim::NullProcedureCalls(), 0);
}

// A request made from the host's procedure while the module's own request
// waits in MCI shares the module's records with it; afterwards the module
// must still know every device open under its aliases, and close it when
// asked to. Two ways it went wrong: the nested request's open record taken
// for the outer open's (crashes/nested-request-during-open), and the outer
// request forgetting, after its close returned, the device the nested one
// had opened meanwhile (crashes/nested-request-during-close).
TEST_F(FuzzRegression, RequestFromTheHostsProcedureLeavesNoDeviceUnrecorded) {
  struct Case {
    const char* name;
    const char* first;  // a wave clip open before, or none
    UINT during;        // the outer request's MCI command the message arrives in
    const char* outerCode;
    const char* outerClip;
    const char* nestedCode;
    const char* nestedClip;
  };
  const Case cases[] = {
      {"a wave request inside the video's open", nullptr, kMciOpen, "AAVI", "red.avi", "AWAV",
       "tone_a.wav"},
      {"a wave request inside the close of the wave it replaces", "tone_a.wav", kMciClose, "AWAV",
       "tone_b.wav", "AWAV", "tone_c.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    sim::SetDeviceIdReuse(true);
    CompleteSetUp();
    const HWND window = sim::CreateWindow(64, 48);
    if (c.first != nullptr) {
      ASSERT_EQ(Request("AWAV", c.first).status(), 0u);
    }
    sim::During(sim::Api::SendMciCommand, c.during,
                [window] { sim::SendMessage(window, kWmUser + 1); });
    sim::During(sim::Api::HostWindowProc, kWmUser + 1,
                [this, &c] { Request(c.nestedCode, c.nestedClip); });
    Request(c.outerCode, c.outerClip);

    ExpectTheModuleLetsGoOfItsClips();
  }
}

// crashes/nested-request-in-destroy. The host's WM_DESTROY handler plays a
// clip in the window being destroyed, which the module had not subclassed
// before; the window's last message must take the clip and the subclass
// with it.
TEST_F(FuzzRegression, RequestFromTheDestroyHandlerLeavesNothingInTheDeadWindow) {
  CompleteSetUp();
  const HWND window = sim::CreateWindow(64, 48);
  unsigned status = 0;
  sim::During(sim::Api::HostWindowProc, kWmDestroy,
              [this, window, &status] { status = Request("AAVI", "red.avi", window).status(); });
  sim::DestroyWindow(window);

  EXPECT_EQ(status, 0u);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived its window";
  EXPECT_FALSE(Serves(window)) << "a dead window is still subclassed";
  ExpectTheModuleLetsGoOfItsClips();
}

// crashes/low16-name-taken-by-the-open. A host names its window by the low
// 16 bits of a window that has gone; the window MCI makes for the clip at
// the open takes those bits, as Windows gives a freed slot to the next
// window. That window belongs to the video driver, whose procedure goes
// with the clip: the request must not put the video in it or subclass it.
TEST_F(FuzzRegression, ALow16BitNameTheOpenGivesToItsOwnWindowIsNotSubclassed) {
  CompleteSetUp();
  sim::SetWindowHandleReuse(true);
  const HWND gone = sim::CreateWindow(64, 48);
  sim::DestroyWindow(gone);
  const HWND named = Low16(gone);

  EXPECT_EQ(Request("AAVI", "red.avi", named).status(), 5u) << "as for a window that is gone";
  const sim::Device* device = sim::FindDevice(1);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(Low16(device->popUp), named) << "the case needs the bits taken";
  EXPECT_FALSE(RunsModulesProcedure(device->popUp));
  EXPECT_FALSE(Serves(named)) << "the driver's window is served";
  EXPECT_EQ(VideoClip(), nullptr) << "the clip is closed";
  EXPECT_EQ(sim::UnloadedDriverCalls(), 0) << "a message reached the driver after the close";
}

// crashes/nested-open-takes-the-named-bits. The host names its window G by
// its low 16 bits in a request for another clip. While MCI closes the open
// clip, the host destroys G and its window procedure asks for a clip with
// window 0, whose pop-up takes G's bits, as Windows gives a freed slot to
// the next window. The request must not put its video in that pop-up nor
// subclass it: its procedure lives in the video driver, which MCI unloads
// with the clip, and a message passed on to it then crashes the host. The
// bits name a window that has gone: status 5, and no clip or subclass left
// in the driver's window, whether the request made there asked for this
// request's clip or another.
TEST_F(FuzzRegression, APopUpThatTakesTheNamedBitsDuringTheCloseIsNotSubclassed) {
  struct Case {
    const char* name;
    const char* nestedClip;
  };
  const Case cases[] = {
      {"the request made there asks for this request's clip", "blue.avi"},
      {"the request made there asks for another clip", "green.avi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    CompleteSetUp();
    sim::SetWindowHandleReuse(true);
    const HWND window = sim::CreateWindow(64, 48);
    const HWND named = sim::CreateWindow(64, 48);
    ASSERT_EQ(Request("AAVI", "red.avi", window).status(), 0u);
    HWND popUp = nullptr;
    sim::During(sim::Api::SendMciCommand, kMciClose, [window, named] {
      sim::DestroyWindow(named);
      sim::SendMessage(window, kWmUser + 1);
    });
    sim::During(sim::Api::HostWindowProc, kWmUser + 1, [this, &c, &popUp] {
      ASSERT_EQ(Request("AAVI", c.nestedClip).status(), 0u);
      popUp = VideoClip()->popUp;
    });

    EXPECT_EQ(Request("AAVI", "blue.avi", Low16(named)).status(), 5u)
        << "as for a window that is gone";
    ASSERT_NE(popUp, nullptr) << "the request from the host's procedure did not open";
    ASSERT_EQ(Low16(popUp), Low16(named)) << "the case needs the bits taken";
    if (sim::WindowExists(popUp)) {
      EXPECT_FALSE(RunsModulesProcedure(popUp)) << "the driver's window is subclassed";
    }
    EXPECT_FALSE(Serves(popUp)) << "the driver's window is served";
    Request("MCI ", "close QVanimation");
    EXPECT_EQ(sim::UnloadedDriverCalls(), 0) << "a message reached the driver after the close";
    ExpectTheModuleLetsGoOfItsClips();
  }
}

// crashes/nested-open-during-the-open. While MCI opens the clip (a video
// for a window), the host's procedure closes it by a command string and
// asks for another (a video with window 0, in a pop-up of its own). That
// clip is the one open and the module keeps it, a video with its pop-up as
// the clip's own window: a later request naming the pop-up (whose handle a
// host can ask MCI for) is served as one with window 0, and the driver's
// window is never subclassed. The first request's clip has gone: it gets
// MCI's answer for a closed device.
TEST_F(FuzzRegression, AClipOpenedDuringTheOpenStaysTheOneOpen) {
  struct Case {
    const char* name;
    const char* code;
    const char* close;
    const char* first;
    const char* nested;
    unsigned status;
  };
  const Case cases[] = {
      {"video", "AAVI", "close QVanimation", "red.avi", "blue.avi", 3},
      {"wave", "AWAV", "close QVwaveaudio", "tone_a.wav", "tone_b.wav", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    CompleteSetUp();
    const bool video = c.code[1] == 'A';
    const HWND window = sim::CreateWindow(64, 48);
    sim::During(sim::Api::SendMciCommand, kMciOpen,
                [window] { sim::SendMessage(window, kWmUser + 1); });
    unsigned nestedStatus = 0xFFFF;
    sim::During(sim::Api::HostWindowProc, kWmUser + 1, [this, &c, &nestedStatus] {
      Request("MCI ", c.close);
      nestedStatus = Request(c.code, c.nested).status();
    });

    const Block first = Request(c.code, c.first, window);
    ASSERT_EQ(nestedStatus, 0u);
    EXPECT_EQ(first.status(), c.status);
    EXPECT_EQ(ErrorTextHandedBack(), SpacePadded(calls::ErrorText(kInvalidDeviceId)));
    const sim::Device* open = video ? VideoClip() : WaveClip();
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(open->element, c.nested);
    EXPECT_FALSE(RunsModulesProcedure(window)) << "the first request's window is subclassed";
    if (video) {
      const HWND popUp = open->popUp;
      EXPECT_EQ(Request(c.code, c.nested, popUp).status(), 0u);
      EXPECT_FALSE(RunsModulesProcedure(popUp)) << "the driver's window is subclassed";
      Request("MCI ", c.close);
      EXPECT_EQ(sim::UnloadedDriverCalls(), 0) << "a message reached the driver after the close";
    }
    ExpectTheModuleLetsGoOfItsClips();
  }
}

// While MCI closes the open clip for another one, the host's procedure asks
// for a third, which opens: the request closes that one in turn and plays
// the clip it names, under its name, video and wave alike. (Kept, the third
// clip would play for the request, and a later request for the clip named
// would replay it.)
TEST_F(FuzzRegression, AClipOpenedDuringTheCloseGivesWayToTheClipAskedFor) {
  struct Case {
    const char* name;
    const char* code;
    const char* first;
    const char* nested;
    const char* asked;
  };
  const Case cases[] = {
      {"video", "AAVI", "red.avi", "green.avi", "blue.avi"},
      {"wave", "AWAV", "tone_a.wav", "tone_c.wav", "tone_b.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    sim::SetDeviceIdReuse(true);
    CompleteSetUp();
    const HWND window = sim::CreateWindow(64, 48);
    const bool video = c.code[1] == 'A';
    auto open = [video] { return video ? VideoClip() : WaveClip(); };
    ASSERT_EQ(Request(c.code, c.first).status(), 0u);
    sim::During(sim::Api::SendMciCommand, kMciClose,
                [window] { sim::SendMessage(window, kWmUser + 1); });
    unsigned nestedStatus = 0xFFFF;
    sim::During(sim::Api::HostWindowProc, kWmUser + 1,
                [this, &c, &nestedStatus] { nestedStatus = Request(c.code, c.nested).status(); });

    EXPECT_EQ(Request(c.code, c.asked).status(), 0u);
    ASSERT_EQ(nestedStatus, 0u) << "the case needs the clip opened meanwhile";
    ASSERT_NE(open(), nullptr);
    EXPECT_STREQ(open()->element, c.asked);
    EXPECT_EQ(sim::OpenDeviceCount(), 1);
    sim::ClearCalls();
    EXPECT_EQ(Request(c.code, c.asked).status(), 0u);
    EXPECT_EQ(sim::Count(sim::Api::SendMciCommand, kMciOpen), 0u) << "the clip asked is not replayed";
    EXPECT_STREQ(open()->element, c.asked);
    ExpectTheModuleLetsGoOfItsClips();
  }
}

// crashes/nested-play-in-the-close-at-the-end (-low16, -ffff: the same by
// the window's other names). The window is being
// destroyed and its end closes the clip; while MCI closes it, a message
// reaches the host's procedure, which plays a clip in the same window, still
// alive and still the one the module serves, whichever name the host gives
// it. That clip goes with the window too: at WM_DESTROY, or at WM_NCDESTROY
// for a clip the host's WM_DESTROY handler played there.
TEST_F(FuzzRegression, AClipPlayedInTheWindowWhileItsEndClosesTheClipGoesWithIt) {
  struct Case {
    const char* name;
    bool playedByTheDestroyHandler;  // else by an earlier request
    const char* code;                // of the request made during the close
    WindowName form;
  };
  const Case cases[] = {
      {"at WM_DESTROY, by its full handle", false, "AAVI", WindowName::kFullHandle},
      {"at WM_DESTROY, by its low 16 bits", false, "AAVI", WindowName::kLow16},
      {"at WM_DESTROY, by its low 16 bits with 0xFFFF above", false, "SAVI",
       WindowName::kLow16HighOnes},
      {"at WM_NCDESTROY, by its full handle", true, "AAVI", WindowName::kFullHandle},
      {"at WM_NCDESTROY, by its low 16 bits", true, "SAVI", WindowName::kLow16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    sim::SetDeviceIdReuse(true);
    CompleteSetUp();
    const HWND window = sim::CreateWindow(64, 48);
    const HWND named = NamedAs(window, c.form);
    unsigned firstStatus = 0xFFFF;
    if (c.playedByTheDestroyHandler) {
      sim::During(sim::Api::HostWindowProc, kWmDestroy, [this, named, &firstStatus] {
        firstStatus = Request("AAVI", "red.avi", named).status();
      });
    } else {
      firstStatus = Request("AAVI", "red.avi", named).status();
    }
    sim::During(sim::Api::SendMciCommand, kMciClose,
                [window] { sim::SendMessage(window, kWmUser + 1); });
    unsigned nestedStatus = 0xFFFF;
    sim::During(sim::Api::HostWindowProc, kWmUser + 1, [this, &c, named, &nestedStatus] {
      nestedStatus = Request(c.code, "blue.avi", named).status();
    });

    sim::DestroyWindow(window);

    EXPECT_EQ(firstStatus, 0u);
    ASSERT_EQ(nestedStatus, 0u) << "the case needs the clip played during the close";
    EXPECT_EQ(VideoClip(), nullptr) << "a clip outlived its window";
    EXPECT_EQ(sim::Count(sim::Api::SendMciCommand, kMciClose), 2u);
    EXPECT_FALSE(Serves(window)) << "a dead window is still served";
    ExpectTheModuleLetsGoOfItsClips();
  }
}

// crashes/nested-request-moves-the-video-during-the-play,
// crashes/nested-request-moves-the-video-during-the-window-step. While a
// request puts its clip in window B and plays it, the host's procedure asks
// for a clip in window A: that request is the later one, and the video
// stays in A, served there, so that it closes with A. The first request
// gives 0 when its clip had played before (its play had started), else 5,
// as when the video can no longer be put in its window; it neither fits the
// video in A to B nor plays it again.
TEST_F(FuzzRegression, AVideoARequestFromTheHostsProcedureMovesStaysWhereItPutIt) {
  struct Case {
    const char* name;
    UINT during;          // the first request's command that the message arrives in
    const char* nested;   // red.avi: the clip the first request plays, moved
    unsigned status;      // of the first request
    int plays;            // of the device open at the end
  };
  const Case cases[] = {
      {"another clip, during the play", kMciPlay, "blue.avi", 0, 1},
      {"the same clip, during the play", kMciPlay, "red.avi", 0, 2},
      {"another clip, during MCI_WINDOW", kMciWindow, "blue.avi", 5, 1},
      {"the same clip, during MCI_WINDOW", kMciWindow, "red.avi", 5, 1},
      {"another clip, during MCI_PUT", kMciPut, "blue.avi", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshMachine();
    sim::SetDeviceIdReuse(true);
    CompleteSetUp();
    const HWND a = sim::CreateWindow(64, 48);
    const HWND b = sim::CreateWindow(32, 24);
    sim::During(sim::Api::SendMciCommand, c.during, [b] { sim::SendMessage(b, kWmUser + 1); });
    unsigned nestedStatus = 0xFFFF;
    sim::During(sim::Api::HostWindowProc, kWmUser + 1,
                [this, &c, a, &nestedStatus] { nestedStatus = Request("AAVI", c.nested, a).status(); });

    EXPECT_EQ(Request("AAVI", "red.avi", b).status(), c.status);
    ASSERT_EQ(nestedStatus, 0u) << "the case needs the video moved";
    ASSERT_NE(VideoClip(), nullptr);
    EXPECT_STREQ(VideoClip()->element, c.nested);
    EXPECT_EQ(VideoClip()->windowNamed, a);
    EXPECT_EQ(VideoClip()->destination.right, 64) << "the video in A was fitted to B";
    EXPECT_EQ(VideoClip()->destination.bottom, 48) << "the video in A was fitted to B";
    EXPECT_EQ(VideoClip()->plays, c.plays) << "the video moved was played again";
    EXPECT_TRUE(Serves(a)) << "the window the video plays in is not served";
    EXPECT_FALSE(RunsModulesProcedure(b)) << "the first request's window is subclassed";
    EXPECT_TRUE(ReachesOwnProcedure(b));
    sim::DestroyWindow(a);
    EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived the window it played in";
    ExpectTheModuleLetsGoOfItsClips();
  }
}

// The same inside MCI_WINDOW, ordered as under Wine 8 (measured): a window
// activated as the video leaves its pop-up gets WM_ACTIVATE from inside the
// first request's MCI_WINDOW, before the driver takes the window it is
// handed, and the host's handler there asks for the clip in window A. The
// driver then completes the outer command: the video ends in B, the first
// request's window. B is the window served then, its refit measures B, and
// the clip closes with B.
TEST_F(FuzzRegression, AVideoTheDeviceKeptInTheRequestsWindowIsServedThere) {
  sim::SetDeviceIdReuse(true);
  CompleteSetUp();
  const HWND a = sim::CreateWindow(64, 48);
  const HWND b = sim::CreateWindow(32, 24);
  sim::During(sim::Api::SendMciCommand, kMciWindow, [b] { sim::SendMessage(b, kWmUser + 1); });
  unsigned nestedStatus = 0xFFFF;
  sim::During(sim::Api::HostWindowProc, kWmUser + 1, [this, a, b, &nestedStatus] {
    nestedStatus = Request("AAVI", "red.avi", a).status();
    // The outer MCI_WINDOW's own work, which the driver does after the
    // message: the device shows in B.
    MCI_DGV_WINDOW_PARMS parms{};
    parms.hWnd = Low16(b);
    platform::SendMciCommand(observed::VideoId(), kMciWindow, kWindowFlags, &parms);
  });

  EXPECT_EQ(Request("AAVI", "red.avi", b).status(), 0u);
  ASSERT_EQ(nestedStatus, 0u) << "the case needs the nested request played";
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_EQ(VideoClip()->windowNamed, b);
  EXPECT_EQ(VideoClip()->destination.right, 32);
  EXPECT_EQ(VideoClip()->destination.bottom, 24);
  EXPECT_TRUE(Serves(b)) << "the window the video plays in is not served";
  EXPECT_FALSE(RunsModulesProcedure(a)) << "a window the video left is still subclassed";
  EXPECT_TRUE(ReachesOwnProcedure(a));
  sim::ResizeWindow(b, 40, 30);
  EXPECT_EQ(VideoClip()->destination.right, 40) << "the refit measured another window than B";
  EXPECT_EQ(VideoClip()->destination.bottom, 30) << "the refit measured another window than B";
  sim::DestroyWindow(b);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived the window it played in";
  ExpectTheModuleLetsGoOfItsClips();
}

}  // namespace
