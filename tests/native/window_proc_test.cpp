// QVP_wndProc against the simulated user32 and winmm: each message it
// handles, the windows it serves and those it does not, and messages that
// arrive nested inside a request, or requests made from inside a message.
#include <string>

#include "common/named_case.h"
#include "video_support.h"

namespace {

using namespace video_test;
using sim::Api;

LPARAM SizeParam(int width, int height) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(height) << 16) |
                             static_cast<std::uint32_t>(width));
}

// The clip plays in W1, which runs QVP_wndProc.
class WindowProcTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    Play("clip.avi", w1);
    device = VideoId();
  }

  // Adds calls to the log: for the end of a test.
  void ExpectStillServing() {
    EXPECT_EQ(VideoId(), device);
    EXPECT_EQ(Subclassed(), w1);
    EXPECT_TRUE(ReachesOwnProcedure(w1)) << "the procedure W1 had no longer gets its messages";
  }

  MCIDEVICEID device = 0;
};

// --- WM_PAINT ---------------------------------------------------------------

TEST_F(WindowProcTest, PaintRedrawsIntoThePaintDcThenPassesOn) {
  const LRESULT result = sim::SendMessage(w1, kWmPaint, 11, 22);

  EXPECT_EQ(Contract(), "begin update end pass host");
  const sim::Call& begin = Made(Api::BeginWindowPaint);
  EXPECT_EQ(begin.window, w1);
  ASSERT_NE(begin.dc, nullptr);
  const sim::Call& update = Made(Api::SendMciCommand, kMciUpdate);
  EXPECT_EQ(update.device, device);
  EXPECT_EQ(update.flags, kUpdateFlags);
  EXPECT_EQ(update.dc, begin.dc);
  EXPECT_EQ(Str(update.rect), "0,0,0,0");
  EXPECT_EQ(update.callback, 0u);
  EXPECT_EQ(Made(Api::EndWindowPaint).window, w1);
  EXPECT_EQ(Made(Api::EndWindowPaint).dc, begin.dc);
  const sim::Call& pass = Made(Api::CallWindowProcedure);
  EXPECT_EQ(pass.procedure, &sim::HostWndProc);
  EXPECT_EQ(pass.window, w1);
  EXPECT_EQ(pass.message, kWmPaint);
  EXPECT_EQ(pass.wParam, 11u);
  EXPECT_EQ(pass.lParam, 22);
  EXPECT_EQ(result, sim::HostResult(kWmPaint));
  EXPECT_EQ(DeviceOf(device).updates, 1);
  ExpectStillServing();
}

struct PaintFailure : NamedCase {
  Api api;
  UINT command;
  std::uintptr_t result;
};

class PaintStepFails : public WindowProcTest, public ::testing::WithParamInterface<PaintFailure> {};

// Nothing on the paint path is tested: the message still reaches the window,
// and the error text an earlier request left stays as it was.
TEST_P(PaintStepFails, StillPassesOnAndRecordsNoError) {
  LeaveBothKeptTexts();
  sim::FailNext(GetParam().api, GetParam().command, GetParam().result);
  const LRESULT result = sim::SendMessage(w1, kWmPaint);

  EXPECT_EQ(Contract(), "begin update end pass host");
  EXPECT_EQ(result, sim::HostResult(kWmPaint));
  EXPECT_EQ(ErrorTextHandedBack(), HandedBackErrorText(kInvalidDeviceName));
  ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PaintStepFails,
    ::testing::Values(PaintFailure{{"BeginPaint"}, Api::BeginWindowPaint, sim::kAnyMessage, 0},
                      PaintFailure{{"Update"}, Api::SendMciCommand, kMciUpdate, kOutOfRange},
                      PaintFailure{{"EndPaint"}, Api::EndWindowPaint, sim::kAnyMessage, 0}),
    CaseName<PaintFailure>);

// --- WM_SIZE ----------------------------------------------------------------

TEST_F(WindowProcTest, SizeFitsTheVideoToTheClientAreaThenPassesOn) {
  sim::ResizeWindow(w1, 500, 400);
  LeaveBothKeptTexts();
  const LRESULT result = sim::SendMessage(w1, kWmSize, 0, SizeParam(500, 400));

  EXPECT_EQ(Contract(), "rect put pass host");
  EXPECT_EQ(Made(Api::ReadClientRect).window, Low16(w1))
      << "the window the video was put in, as 16 bits, not the hwnd argument";
  const sim::Call& put = Made(Api::SendMciCommand, kMciPut);
  EXPECT_EQ(put.device, device);
  EXPECT_EQ(put.flags, kPutFlags);
  EXPECT_EQ(Str(put.rect), "0,0,500,400");
  EXPECT_EQ(put.callback, 0u);
  EXPECT_EQ(Made(Api::CallWindowProcedure).lParam, SizeParam(500, 400));
  EXPECT_EQ(Str(DeviceOf(device).destination), "0,0,500,400");
  EXPECT_EQ(result, sim::HostResult(kWmSize));
  EXPECT_EQ(ErrorTextHandedBack(), Spaces());
  EXPECT_EQ(ReturnTextHandedBack(), Spaces());
  ExpectStillServing();
}

TEST_F(WindowProcTest, SizeWhoseClientRectFailsEndsWithZeroAndIsNotPassedOn) {
  LeaveBothKeptTexts();
  sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0);
  const LRESULT result = sim::SendMessage(w1, kWmSize);

  EXPECT_EQ(Contract(), "rect") << "no error to report";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ErrorTextHandedBack(), Spaces()) << "blanked whether or not the fitting succeeds";
  ExpectStillServing();
}

TEST_F(WindowProcTest, SizeWhosePutFailsKeepsTheErrorAndIsNotPassedOn) {
  sim::FailNext(Api::SendMciCommand, kMciPut, kOutOfRange);
  const LRESULT result = sim::SendMessage(w1, kWmSize);

  EXPECT_EQ(Contract(), "rect put errortext");
  EXPECT_EQ(Made(Api::GetMciErrorText).error, kOutOfRange);
  EXPECT_EQ(result, 1) << "mciGetErrorStringA's result";
  ExpectStillServing();
  EXPECT_EQ(ErrorTextHandedBack(), HandedBackErrorText(kOutOfRange));
}

// --- WM_DESTROY -------------------------------------------------------------

// The clip closed by a command string, its id since given to another
// device: the window keeps working, and its paint, size and destroy send
// that device nothing.
TEST_F(WindowProcTest, MessagesAfterTheClipWasClosedBehindItsBackLeaveTheNewDeviceAlone) {
  sim::SetDeviceIdReuse(true);
  ASSERT_EQ(Request("MCI ", "close QVanimation").status(), 0u);
  ASSERT_EQ(Request("AWAV", "tone.wav").status(), 0u);
  ASSERT_EQ(WaveId(), device) << "the wave clip got the video's old id";
  sim::ClearCalls();

  sim::SendMessage(w1, kWmPaint);
  sim::ResizeWindow(w1, 200, 100);
  EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u) << "no refit of a clip that is gone";
  EXPECT_EQ(sim::Count(Api::HostWindowProc, kWmSize), 1u) << "the resize reaches the host";
  sim::DestroyWindow(w1);

  EXPECT_EQ(sim::Count(Api::SendMciCommand), 0u);
  EXPECT_EQ(Made(Api::HostWindowProc, kWmDestroy).procedure, &sim::HostWndProc);
  EXPECT_FALSE(Serves(w1)) << "the dead window is served";
  EXPECT_EQ(WaveId(), device);
}

// user32 takes a window's low 16 bits for the window; a host that names its
// window so still has the window served, though Windows passes the full
// handle to the procedure.
TEST_F(VideoFixture, AWindowNamedByItsLow16BitsIsServed) {
  for (const WindowName form : {WindowName::kLow16, WindowName::kLow16HighOnes}) {
    SCOPED_TRACE(WindowNameText(form));
    HWND window = sim::CreateWindow(160, 120);
    const HWND named = NamedAs(window, form);
    ASSERT_NE(named, window);
    ASSERT_EQ(Request("AAVI", "clip.avi", named).status(), 0u);
    ASSERT_EQ(sim::WindowProc(window), &QVP_wndProc);
    sim::ClearCalls();

    EXPECT_EQ(sim::SendMessage(window, kWmUser), sim::HostResult(kWmUser));
    sim::SendMessage(window, kWmPaint);
    EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciUpdate), 1u);
    sim::DestroyWindow(window);
    EXPECT_EQ(Made(Api::HostWindowProc, kWmDestroy).procedure, &sim::HostWndProc);
    EXPECT_EQ(VideoClip(), nullptr) << "the clip closes with its window";
    EXPECT_FALSE(Serves(window)) << "the dead window is served";
  }
}

// Another window that only shares the low 16 bits is not the subclassed one.
TEST_F(WindowProcTest, AWindowSharingOnlyTheLow16BitsIsNotServed) {
  HWND lookalike = HandleOf<HWND>(0x00B70000u | NameOf(w1, WindowName::kLow16));
  sim::ClearCalls();
  QVP_wndProc(lookalike, kWmPaint, 0, 0);
  EXPECT_EQ(Contract(), "default");
  ExpectStillServing();
}

struct DestroyCase : NamedCase {
  MCIERROR closeError;
};

class DestroyWhileServing : public WindowProcTest,
                            public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyWhileServing, ClosesRestoresThenPassesOn) {
  const MCIERROR closeError = GetParam().closeError;
  if (closeError != 0) sim::FailNext(Api::SendMciCommand, kMciClose, closeError);
  const LRESULT result = sim::SendMessage(w1, kWmDestroy, 5, 6);

  EXPECT_EQ(Contract(), "close setproc removeprop pass host") << "a failed close fetches no text";
  const sim::Call& close = Made(Api::SendMciCommand, kMciClose);
  EXPECT_EQ(close.device, device);
  EXPECT_EQ(close.flags, kMciWait);
  EXPECT_EQ(close.callback, 0u);
  const sim::Call& restore = Made(Api::SetWindowProc);
  EXPECT_EQ(restore.window, w1);
  EXPECT_EQ(restore.procedure, &sim::HostWndProc);
  EXPECT_EQ(Made(Api::CallWindowProcedure).procedure, &sim::HostWndProc);
  EXPECT_EQ(Made(Api::HostWindowProc).procedure, &sim::HostWndProc)
      << "the window has its own procedure back before that procedure sees WM_DESTROY";
  EXPECT_EQ(Made(Api::HostWindowProc).wParam, 5u);
  EXPECT_EQ(result, sim::HostResult(kWmDestroy));
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);
  EXPECT_FALSE(Serves(w1)) << "the subclass has ended";
  EXPECT_EQ(ErrorTextHandedBack(), Spaces());
  if (closeError != 0) sim::CloseBehindBack("QVanimation");  // what the failed close left open
  EXPECT_EQ(VideoClip(), nullptr);

  // The name is kept, but with no device open the clip opens afresh.
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(Contract(), "open window rect put play setproc setprop");
}

INSTANTIATE_TEST_SUITE_P(Close, DestroyWhileServing,
                         ::testing::Values(DestroyCase{{"CloseSucceeds"}, 0},
                                           DestroyCase{{"CloseFails"}, kInvalidDeviceName}),
                         CaseName<DestroyCase>);

// --- Any other message ------------------------------------------------------

struct OtherMessage : NamedCase {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class OtherMessageWhileServing : public WindowProcTest,
                                 public ::testing::WithParamInterface<OtherMessage> {};

TEST_P(OtherMessageWhileServing, ReachesThePreviousProcedureUnchanged) {
  const OtherMessage& m = GetParam();
  const LRESULT result = sim::SendMessage(w1, m.message, m.wParam, m.lParam);

  EXPECT_EQ(Contract(), "pass host");
  const sim::Call& host = Made(Api::HostWindowProc);
  EXPECT_EQ(host.window, w1);
  EXPECT_EQ(host.message, m.message);
  EXPECT_EQ(host.wParam, m.wParam);
  EXPECT_EQ(host.lParam, m.lParam);
  EXPECT_EQ(result, sim::HostResult(m.message));
  ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, OtherMessageWhileServing,
    ::testing::Values(OtherMessage{{"Move"}, kWmMove, 0, SizeParam(30, 40)},
                      OtherMessage{{"User"}, kWmUser + 7, 0xFFFFu, -1}),
    CaseName<OtherMessage>);

// --- Windows the guard keeps out of the video work --------------------------

struct OrphanedMessage : NamedCase {
  UINT message;
};

// W1 kept QVP_wndProc after a failed replay closed its clip.
class OrphanedWindowTest : public VideoFixture {
 protected:
  void SetUp() override {
    VideoFixture::SetUp();
    Orphan("clip.avi", w1);
  }
};

class OrphanedWindow : public OrphanedWindowTest,
                       public ::testing::WithParamInterface<OrphanedMessage> {};

TEST_P(OrphanedWindow, PassesOnWithoutVideoWorkAndKeepsThePreviousProcedure) {
  const UINT message = GetParam().message;
  const LRESULT result = sim::SendMessage(w1, message, 3, 4);

  EXPECT_EQ(Contract(), "pass host");
  EXPECT_EQ(Made(Api::CallWindowProcedure).procedure, &sim::HostWndProc);
  EXPECT_EQ(Made(Api::HostWindowProc).wParam, 3u);
  EXPECT_EQ(Made(Api::HostWindowProc).lParam, 4);
  EXPECT_EQ(result, sim::HostResult(message));
  EXPECT_EQ(Subclassed(), w1);
  EXPECT_EQ(sim::SendMessage(w1, message), sim::HostResult(message)) << "and again";
  EXPECT_TRUE(ReachesOwnProcedure(w1));
}

INSTANTIATE_TEST_SUITE_P(Messages, OrphanedWindow,
                         ::testing::Values(OrphanedMessage{{"Paint"}, kWmPaint},
                                           OrphanedMessage{{"Size"}, kWmSize},
                                           OrphanedMessage{{"Move"}, kWmMove}),
                         CaseName<OrphanedMessage>);

TEST_F(OrphanedWindowTest, DestroyGivesTheProcedureBackBeforePassingOn) {
  const LRESULT result = sim::SendMessage(w1, kWmDestroy);

  EXPECT_EQ(Contract(), "setproc removeprop pass host") << "no close: no clip is open";
  EXPECT_EQ(Made(Api::SetWindowProc).window, w1);
  EXPECT_EQ(Made(Api::SetWindowProc).procedure, &sim::HostWndProc);
  EXPECT_EQ(Made(Api::HostWindowProc).procedure, &sim::HostWndProc);
  EXPECT_EQ(result, sim::HostResult(kWmDestroy));
  EXPECT_EQ(sim::WindowProc(w1), &sim::HostWndProc);
  EXPECT_FALSE(Serves(w1)) << "the subclass has ended";
}

enum class Stranger { OwnProcedure, NullHandle, NoLongerSubclassed };

struct StrangerCase : NamedCase {
  Stranger who;
};

class MessageForAnotherWindow : public WindowProcTest,
                                public ::testing::WithParamInterface<StrangerCase> {};

// A window QVP_wndProc does not serve gets the default handling.
TEST_P(MessageForAnotherWindow, GoesToTheDefaultProcedure) {
  HWND window = nullptr;
  switch (GetParam().who) {
    case Stranger::OwnProcedure:  // a window the host gave QVP_wndProc itself
      window = sim::CreateWindow(100, 100, &QVP_wndProc);
      break;
    case Stranger::NullHandle:
      break;
    case Stranger::NoLongerSubclassed:  // the clip moved on to W2
      ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
      window = w1;
      break;
  }
  const MCIDEVICEID open = VideoId();
  const HWND subclassed = Subclassed();
  ASSERT_NE(subclassed, nullptr);
  sim::ClearCalls();
  sim::SetDefaultWindowProcResult(0x5150);

  const LRESULT result = QVP_wndProc(window, kWmPaint, 8, 9);

  EXPECT_EQ(Contract(), "default");
  const sim::Call& call = Made(Api::DefaultWindowProc);
  EXPECT_EQ(call.window, window);
  EXPECT_EQ(call.message, kWmPaint);
  EXPECT_EQ(call.wParam, 8u);
  EXPECT_EQ(call.lParam, 9);
  EXPECT_EQ(result, 0x5150);
  EXPECT_EQ(VideoId(), open);
  EXPECT_EQ(Subclassed(), subclassed);
  EXPECT_TRUE(ReachesOwnProcedure(subclassed));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, MessageForAnotherWindow,
    ::testing::Values(StrangerCase{{"GivenTheProcedureByTheHost"}, Stranger::OwnProcedure},
                      StrangerCase{{"NullHandle"}, Stranger::NullHandle},
                      StrangerCase{{"NoLongerSubclassed"}, Stranger::NoLongerSubclassed}),
    CaseName<StrangerCase>);

// --- Messages nested inside a request, and requests inside a message --------

TEST_F(WindowProcTest, SizeArrivingInsideTheRequestsWindowCommand) {
  sim::During(Api::SendMciCommand, kMciWindow, [&] { sim::ResizeWindow(w1, 500, 400); });
  const Block block = Request("AAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(Contract(), "window rect put pass host rect put play");
  EXPECT_EQ(MadeFirst(Api::ReadClientRect).window, Low16(w1));
  EXPECT_EQ(Str(MadeFirst(Api::SendMciCommand, kMciPut).rect), "0,0,500,400");
  EXPECT_EQ(Str(DeviceOf(device).destination), "0,0,500,400");
  ExpectStillServing();
}

TEST_F(WindowProcTest, PaintArrivingWhileSaviPlays) {
  sim::During(Api::SendMciCommand, kMciPlay, [&] { sim::SendMessage(w1, kWmPaint); });
  const Block block = Request("SAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(Contract(), "window rect put play begin update end pass host");
  EXPECT_EQ(Made(Api::SendMciCommand, kMciUpdate).device, device);
  ExpectStillServing();
}

// The window is closed while "SAVI" plays in it: the procedure ends the
// video, and the request must not subclass the dead window afterwards, nor
// hurt the window that is given its handle next.
TEST_F(WindowProcTest, DestroyArrivingWhileSaviPlays) {
  const std::uint32_t handle = Number(w1);
  sim::During(Api::SendMciCommand, kMciPlay, [&] { sim::DestroyWindow(w1); });
  const Block block = Request("SAVI", "clip.avi", w1);

  EXPECT_EQ(block.status(), 0u);
  // WM_DESTROY gives the window its own procedure back, so WM_NCDESTROY goes
  // straight to it.
  EXPECT_EQ(Contract(), "window rect put play close setproc removeprop pass host host setproc");
  EXPECT_EQ(Made(Api::HostWindowProc).message, kWmNcDestroy);
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_FALSE(Serves(w1)) << "the dead window is served";

  const HWND successor = sim::CreateWindowWithHandle(handle, 100, 100);
  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(sim::WindowProc(successor), &sim::HostWndProc);
}

// The window's own procedure makes a request that fails and leaves the
// window orphaned: the procedure it passes messages on to must survive the
// return from that message.
TEST_F(WindowProcTest, RequestFromThePreviousProcedureThatOrphansTheWindow) {
  unsigned nestedStatus = 0;
  sim::During(Api::HostWindowProc, kWmUser, [&] {
    sim::FailNext(Api::SendMciCommand, kMciPlay, kCannotPlay);
    nestedStatus = Request("AAVI", "clip.avi", w1).status();
  });
  const LRESULT result = sim::SendMessage(w1, kWmUser);

  EXPECT_EQ(nestedStatus, 3u);
  EXPECT_EQ(result, sim::HostResult(kWmUser));
  EXPECT_EQ(VideoClip(), nullptr);
  EXPECT_EQ(Subclassed(), w1);

  sim::ClearCalls();
  EXPECT_EQ(sim::SendMessage(w1, kWmUser + 1), sim::HostResult(kWmUser + 1));
  EXPECT_EQ(Contract(), "pass host");
  EXPECT_EQ(Made(Api::CallWindowProcedure).procedure, &sim::HostWndProc);
  sim::DestroyWindow(w1);
  ASSERT_NE(sim::Last(Api::HostWindowProc, kWmDestroy), nullptr);
  EXPECT_EQ(Made(Api::HostWindowProc, kWmDestroy).procedure, &sim::HostWndProc);
}

// --- A request from the window's own WM_DESTROY handler ----------------------

// While W1's end closes its clip, a message reaches W1's own procedure, and
// the host plays another clip in W2 there, which the module then serves: the
// end of W1 must leave that subclass alone (W1 had its procedure back from
// that request already), so that the clip still fits and closes with W2.
TEST_F(WindowProcTest, RequestForAnotherWindowDuringTheCloseAtTheEndLeavesItServed) {
  sim::During(Api::SendMciCommand, kMciClose, [this] { sim::SendMessage(w1, kWmUser + 1); });
  unsigned status = 0xFFFF;
  sim::During(Api::HostWindowProc, kWmUser + 1,
              [this, &status] { status = Request("AAVI", "other.avi", w2).status(); });
  sim::ClearCalls();

  sim::DestroyWindow(w1);

  ASSERT_EQ(status, 0u);
  EXPECT_EQ(Contract(),
            "close pass host setproc removeprop open window rect put play setproc setprop "
            "pass host host");
  EXPECT_EQ(Made(Api::HostWindowProc, kWmDestroy).procedure, &sim::HostWndProc);
  ASSERT_NE(VideoClip(), nullptr);
  EXPECT_STREQ(VideoClip()->element, "other.avi");
  EXPECT_EQ(Subclassed(), w2) << "the window the clip plays in was given its procedure back";
  EXPECT_TRUE(Serves(w2));
  EXPECT_TRUE(ReachesOwnProcedure(w2));
  sim::DestroyWindow(w2);
  EXPECT_EQ(VideoClip(), nullptr) << "the clip outlived the window it played in";
}

struct DestroyHandlerCase : NamedCase {
  const char* code;  // the request the host makes in its WM_DESTROY handler; null: none
  bool inPopUp;      // that request has window 0
  WindowName named;  // else how it names the window being destroyed
  bool replayFails;  // and then asks again for the same clip, whose play fails
  const char* trace;  // DestroyWindow, message by message
  const char* openAfter;  // the alias open once the window is gone, or null
};

class RequestFromTheDestroyHandler : public WindowProcTest,
                                     public ::testing::WithParamInterface<DestroyHandlerCase> {
 protected:
  HWND NameOfW1() const { return GetParam().inPopUp ? nullptr : NamedAs(w1, GetParam().named); }
};

// The window's WM_DESTROY handler plays a clip for the window itself, after
// the module's procedure has closed the clip and given the window its own
// procedure back. WM_NCDESTROY, its last message, must end what that request
// began: nothing may stay open in, or subclassed on, a window that is gone.
TEST_P(RequestFromTheDestroyHandler, LeavesNothingInTheDeadWindow) {
  const DestroyHandlerCase& c = GetParam();
  unsigned status = 0;
  if (c.code != nullptr) {
    sim::During(Api::HostWindowProc, kWmDestroy, [&] {
      const std::string clip = std::string(c.code) == "AWAV" ? "closing.wav" : "closing.avi";
      status = Request(c.code, clip, NameOfW1()).status();
      if (c.replayFails) {
        sim::FailNext(Api::SendMciCommand, kMciPlay, kCannotPlay);
        status = Request(c.code, clip, NameOfW1()).status();
      }
    });
  }
  sim::DestroyWindow(w1);

  EXPECT_EQ(status, c.replayFails ? 3u : 0u);
  EXPECT_EQ(Contract(), c.trace);
  EXPECT_EQ(Made(Api::HostWindowProc, kWmNcDestroy).procedure, &sim::HostWndProc)
      << "the window's own procedure again when its last message arrives";
  EXPECT_FALSE(Serves(w1)) << "the dead window is served";
  for (const char* alias : {"QVanimation", "QVwaveaudio"}) {
    const bool open = c.openAfter != nullptr && std::string(c.openAfter) == alias;
    EXPECT_EQ(sim::FindAlias(alias) != nullptr, open) << alias;
  }

  ASSERT_EQ(Request("AAVI", "clip.avi", w2).status(), 0u);
  EXPECT_EQ(Subclassed(), w2);
  EXPECT_EQ(DeviceOf(VideoId()).window, Low16(w2));
}

// The same however the request names the window.
constexpr char kAaviInDestroy[] =
    "close setproc removeprop pass host open window rect put play setproc setprop "
    "close setproc removeprop pass host";

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestFromTheDestroyHandler,
    ::testing::Values(
        // The ordinary path: QVP_wndProc never sees WM_NCDESTROY.
        DestroyHandlerCase{{"None"}, nullptr, false, WindowName::kFullHandle, false,
                           "close setproc removeprop pass host host", nullptr},
        DestroyHandlerCase{{"Aavi"}, "AAVI", false, WindowName::kFullHandle, false,
                           kAaviInDestroy, nullptr},
        DestroyHandlerCase{{"Savi"}, "SAVI", false, WindowName::kFullHandle, false,
                           kAaviInDestroy, nullptr},
        DestroyHandlerCase{{"AaviByLow16Bits"}, "AAVI", false, WindowName::kLow16, false,
                           kAaviInDestroy, nullptr},
        DestroyHandlerCase{{"AaviByLow16BitsHighOnes"}, "AAVI", false, WindowName::kLow16HighOnes,
                           false, kAaviInDestroy, nullptr},
        // The window is orphaned when WM_NCDESTROY comes: no clip to close.
        DestroyHandlerCase{{"AaviWhoseReplayFails"}, "AAVI", false, WindowName::kFullHandle, true,
                           "close setproc removeprop pass host open window rect put play setproc "
                           "setprop window rect put play close errortext setproc removeprop pass host",
                           nullptr},
        // Neither needs the window: the clip plays on once it is gone.
        DestroyHandlerCase{{"AaviInAPopUp"}, "AAVI", true, WindowName::kFullHandle, false,
                           "close setproc removeprop pass host open play host", "QVanimation"},
        DestroyHandlerCase{{"Awav"}, "AWAV", false, WindowName::kFullHandle, false,
                           "close setproc removeprop pass host open play host", "QVwaveaudio"}),
    CaseName<DestroyHandlerCase>);

}  // namespace
