// Video clips under Wine, as a host sees them: what the window shows, how
// long the requests take, which procedure the window has, and what is left
// open afterwards.
#include <gtest/gtest.h>
#include <windows.h>

#include <digitalv.h>  // needs windows.h first

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "wine_support.h"

namespace {

// ---------------------------------------------------------------------------
// Pixels

struct Rgb {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// ffmpeg's colours; the codecs round them a little (Cinepak draws green 128 as 127).
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr int kTolerance = 40;

bool Near(const Rgb& seen, const Rgb& wanted) {
  return std::abs(seen.r - wanted.r) <= kTolerance && std::abs(seen.g - wanted.g) <= kTolerance &&
         std::abs(seen.b - wanted.b) <= kTolerance;
}

Rgb ColourAt(HWND window, POINT point) {
  HDC dc = GetDC(window);
  const COLORREF pixel = GetPixel(dc, point.x, point.y);
  ReleaseDC(window, dc);
  return {GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
}

RECT ClientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

// The four corners of the client area, a few pixels in, and its centre.
std::vector<POINT> SpreadOver(HWND window) {
  const RECT r = ClientRect(window);
  const LONG right = r.right - 4, bottom = r.bottom - 4;
  return {{3, 3}, {right, 3}, {3, bottom}, {right, bottom}, {r.right / 2, r.bottom / 2}};
}

std::vector<POINT> NearBottomRight(HWND window) {
  const RECT r = ClientRect(window);
  return {{r.right - 4, r.bottom - 4}, {r.right - 12, r.bottom - 4}, {r.right - 4, r.bottom - 12}};
}

// Wine draws the frames from its own thread and paints through the message
// loop, so the colour is given time to arrive: up to 10 s on a busy machine
// (a correct drawing takes some 50 ms; a missing one never arrives).
::testing::AssertionResult Shows(HWND window, const Rgb& wanted, const std::vector<POINT>& points) {
  std::ostringstream seen;
  for (int attempt = 0; attempt < 200; ++attempt) {
    seen.str("");
    bool all = true;
    for (const POINT& p : points) {
      const Rgb colour = ColourAt(window, p);
      seen << " (" << p.x << "," << p.y << ")=" << colour;
      all = all && Near(colour, wanted);
    }
    if (all) return ::testing::AssertionSuccess();
    PumpMessages(50);
  }
  return ::testing::AssertionFailure() << "wanted " << wanted << ", saw" << seen.str();
}

::testing::AssertionResult Shows(HWND window, const Rgb& wanted) {
  return Shows(window, wanted, SpreadOver(window));
}

// ---------------------------------------------------------------------------
// MCI, asked directly rather than through the module

std::string MciText(MCIERROR error) {
  char text[256] = "";
  mciGetErrorStringA(error, text, sizeof text);
  return text;
}

std::string MciAnswer(const char* command) {
  char answer[128] = "";
  const MCIERROR error = mciSendStringA(command, answer, sizeof answer, nullptr);
  return error == 0 ? std::string(answer) : "error " + std::to_string(error);
}

MCIERROR MciErrorOf(const char* command) {
  char answer[128] = "";
  return mciSendStringA(command, answer, sizeof answer, nullptr);
}

std::string OpenDevices() { return MciAnswer("sysinfo all quantity open"); }
std::string VideoMode() { return MciAnswer("status QVanimation mode"); }
MCIDEVICEID VideoDevice() { return mciGetDeviceIDA("QVanimation"); }

// The window MCI draws the open clip in.
HWND DisplayWindow() {
  MCI_DGV_STATUS_PARMSA status{};
  status.dwItem = MCI_DGV_STATUS_HWND;
  if (mciSendCommandA(VideoDevice(), MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&status)) != 0) {
    return nullptr;
  }
  return reinterpret_cast<HWND>(status.dwReturn);
}

// ---------------------------------------------------------------------------
// Windows and the module

WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}
WNDPROC ModuleProc() { return LoadModule().windowProc; }
WNDPROC OwnProc() { return TestWindowProc; }

// The window still answers through its own procedure, exactly once.
::testing::AssertionResult OwnProcAnswers(HWND window) {
  const int before = OwnProcMessages(kProbeMessage);
  const LRESULT result = SendMessageA(window, kProbeMessage, 0, 0);
  const int reached = OwnProcMessages(kProbeMessage) - before;
  if (result == kOwnProcResult && reached == 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "probe answered " << result << " and reached the own procedure " << reached << " times";
}

std::string ErrorText() { return Request("MCIE").trimmedText(); }

long long MillisecondsOf(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A full path of exactly 256 characters in the clips folder.
std::string PathOf256(char fill) {
  const std::string folder = ProgramFolder() + "clips\\";
  const std::size_t nameLength = 256 - folder.size() - 4;
  return folder + std::string(nameLength, fill) + ".avi";
}

// Every test starts with no clip open and no window subclassed, and leaves
// nothing open behind it.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadModule();
    ResetOwnProcMessages();
    ASSERT_EQ(OpenDevices(), "0");
  }

  void TearDown() override {
    for (HWND window : windows_) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    // A request for a clip that does not exist closes whatever clip is open
    // and gives any subclassed window its procedure back.
    Request("AAVI", Clip("missing.avi"));
    PumpMessages(20);
    EXPECT_EQ(OpenDevices(), "0") << "an MCI device outlived the test";
    mciSendStringA("close all", nullptr, 0, nullptr);  // keep a leak out of the next test
  }

  HWND Window(int width = 160, int height = 120, int left = 40) {
    HWND window = CreateTestWindow(width, height);
    SetWindowPos(window, HWND_TOP, left, 40, 0, 0, SWP_NOSIZE);
    PumpMessages(20);
    windows_.push_back(window);
    return window;
  }

  std::vector<HWND> windows_;
};

// ---------------------------------------------------------------------------
// In the caller's window

TEST_F(VideoTest, PlaysInTheWindowAtOnceAndSubclassesIt) {
  HWND window = Window();
  const Block block = Request("AAVI", Clip("red.avi"), window);
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(ProcedureOf(window), ModuleProc());
  EXPECT_TRUE(Shows(window, kRed)) << "the video fills the client area";
  EXPECT_EQ(OpenDevices(), "1");
}

struct RefitCase {
  const char* name;
  const char* code;
  const char* clip;
  Rgb colour;
};
void PrintTo(const RefitCase& c, std::ostream* out) { *out << c.name; }

class RefitTest : public VideoTest, public ::testing::WithParamInterface<RefitCase> {};

// WM_SIZE refits the video: it is stretched to the new client area, whether
// it is still playing (the next frames) or has stopped (the repaint).
TEST_P(RefitTest, VideoFollowsTheWindowWhenItGrows) {
  HWND window = Window(160, 120);
  ASSERT_EQ(Request(GetParam().code, Clip(GetParam().clip), window).status(), 0u);
  ASSERT_TRUE(Shows(window, GetParam().colour));

  MoveWindow(window, 40, 40, 460, 360, TRUE);
  const RECT grown = ClientRect(window);
  ASSERT_GT(grown.right, 300);
  ASSERT_GT(grown.bottom, 200);
  EXPECT_TRUE(Shows(window, GetParam().colour, NearBottomRight(window)));
  EXPECT_TRUE(Shows(window, GetParam().colour));
}

INSTANTIATE_TEST_SUITE_P(Video, RefitTest,
                         ::testing::Values(RefitCase{"WhilePlaying", "AAVI", "yellow_long.avi",
                                                     kYellow},
                                           RefitCase{"AfterItStopped", "SAVI", "red.avi", kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, RepaintShowsTheStoppedClipAgain) {
  HWND window = Window();
  ASSERT_EQ(Request("SAVI", Clip("red.avi"), window).status(), 0u);
  ASSERT_EQ(VideoMode(), "stopped");
  ASSERT_TRUE(Shows(window, kRed));

  const RECT client = ClientRect(window);
  HDC dc = GetDC(window);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window, dc);
  ASSERT_TRUE(Shows(window, kBlack)) << "the erase itself";

  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_TRUE(Shows(window, kRed)) << "WM_PAINT draws the last frame again";
}

TEST_F(VideoTest, MessagesStillReachTheWindowsOwnProcedure) {
  HWND window = Window();
  ASSERT_EQ(Request("AAVI", Clip("yellow_long.avi"), window).status(), 0u);
  ResetOwnProcMessages();

  EXPECT_TRUE(OwnProcAnswers(window));

  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_GE(OwnProcMessages(WM_PAINT), 1);
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << "the paint validated the window";

  MoveWindow(window, 40, 40, 300, 250, TRUE);
  EXPECT_GE(OwnProcMessages(WM_SIZE), 1);

  DestroyWindow(window);
  EXPECT_EQ(OwnProcMessages(WM_DESTROY), 1);
  EXPECT_EQ(VideoDevice(), 0u) << "the clip closed with its window";
  EXPECT_EQ(OpenDevices(), "0");
  Request("MCI ", "status QVanimation mode");
  const MCIERROR gone = MciErrorOf("status QVanimation mode");
  EXPECT_NE(gone, 0u) << "the alias is gone";
  EXPECT_EQ(ErrorText(), MciText(gone));
}

// ---------------------------------------------------------------------------
// Waiting and not waiting

struct TimingCase {
  const char* name;
  const char* code;
  const char* clip;
  bool alreadyPlayed;  // the same clip played to its end just before
  long long atLeastMs;
  long long belowMs;
  const char* modeAfter;
};
void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class TimingTest : public VideoTest, public ::testing::WithParamInterface<TimingCase> {};

// red.avi has 20 frames at 10 fps: Wine plays it in about 1.8 s. yellow_long.avi
// runs 6 s. A waiting request that returns early, or a request that waits
// when it should not, shows in the mode afterwards whatever the machine's
// speed; the bounds are a second line: the lower one is what the clip takes
// to play, the upper ones leave room for a slow, busy machine and stay below
// what a wrong wait would take.
TEST_P(TimingTest, ReturnsWhenTheClipHasPlayedOrAtOnce) {
  const TimingCase& c = GetParam();
  HWND window = Window();
  if (c.alreadyPlayed) {
    ASSERT_EQ(Request("SAVI", Clip(c.clip), window).status(), 0u);
    ASSERT_EQ(VideoMode(), "stopped");
  }
  Block block("");
  const long long elapsed = MillisecondsOf([&] { block = Request(c.code, Clip(c.clip), window); });
  EXPECT_EQ(block.status(), 0u);
  EXPECT_GE(elapsed, c.atLeastMs);
  EXPECT_LT(elapsed, c.belowMs);
  EXPECT_EQ(VideoMode(), c.modeAfter);
  EXPECT_EQ(ProcedureOf(window), ModuleProc());
}

INSTANTIATE_TEST_SUITE_P(
    Video, TimingTest,
    ::testing::Values(TimingCase{"WaitingFresh", "SAVI", "red.avi", false, 1500, 15000, "stopped"},
                      TimingCase{"WaitingReplay", "SAVI", "red.avi", true, 1500, 15000, "stopped"},
                      TimingCase{"NotWaitingFresh", "AAVI", "yellow_long.avi", false, 0, 4500,
                                 "playing"},
                      TimingCase{"NotWaitingReplay", "AAVI", "red.avi", true, 0, 1500, "playing"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Moving on: the same clip, another clip, another window, no window

TEST_F(VideoTest, TheSameClipAgainReplaysWithoutReopening) {
  HWND window = Window();
  ASSERT_EQ(Request("SAVI", Clip("red.avi"), window).status(), 0u);
  const MCIDEVICEID device = VideoDevice();
  ASSERT_NE(device, 0u);
  ASSERT_EQ(VideoMode(), "stopped");

  EXPECT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  EXPECT_EQ(VideoDevice(), device);
  EXPECT_EQ(VideoMode(), "playing") << "played again from the start";
  EXPECT_EQ(OpenDevices(), "1");
  EXPECT_EQ(ProcedureOf(window), ModuleProc());
  // A second subclass would pass messages on to the module's own procedure.
  EXPECT_TRUE(OwnProcAnswers(window));
}

struct NextClipCase {
  const char* name;
  const char* clip;
  Rgb colour;
};
void PrintTo(const NextClipCase& c, std::ostream* out) { *out << c.name; }

class NextClipTest : public VideoTest, public ::testing::WithParamInterface<NextClipCase> {};

TEST_P(NextClipTest, AnotherClipInTheSameWindowShowsItsColour) {
  HWND window = Window();
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  ASSERT_TRUE(Shows(window, kRed));

  EXPECT_EQ(Request("AAVI", Clip(GetParam().clip), window).status(), 0u);
  EXPECT_TRUE(Shows(window, GetParam().colour));
  EXPECT_EQ(OpenDevices(), "1") << "the first clip was closed";
  EXPECT_EQ(ProcedureOf(window), ModuleProc());
  EXPECT_TRUE(OwnProcAnswers(window)) << "the freshly saved procedure is the window's own";
}

INSTANTIATE_TEST_SUITE_P(Video, NextClipTest,
                         ::testing::Values(NextClipCase{"VideoOne", "blue.avi", kBlue},
                                           NextClipCase{"Cinepak", "green.avi", kGreen}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, TheOpenClipMovesToAnotherWindow) {
  HWND first = Window(160, 120, 40);
  HWND second = Window(160, 120, 400);
  ASSERT_EQ(Request("AAVI", Clip("yellow_long.avi"), first).status(), 0u);
  const MCIDEVICEID device = VideoDevice();

  EXPECT_EQ(Request("AAVI", Clip("yellow_long.avi"), second).status(), 0u);
  EXPECT_EQ(VideoDevice(), device) << "not reopened";
  EXPECT_EQ(ProcedureOf(first), OwnProc());
  EXPECT_EQ(ProcedureOf(second), ModuleProc());
  EXPECT_TRUE(Shows(second, kYellow));
  EXPECT_TRUE(OwnProcAnswers(first));
  EXPECT_TRUE(OwnProcAnswers(second));
}

TEST_F(VideoTest, WithoutAWindowPlaysInAPopUpWithACaption) {
  EXPECT_EQ(Request("AAVI", Clip("red.avi")).status(), 0u);
  HWND popUp = DisplayWindow();
  ASSERT_NE(popUp, nullptr);
  EXPECT_TRUE(IsWindowVisible(popUp));
  EXPECT_EQ(GetWindowLongA(popUp, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  EXPECT_NE(ProcedureOf(popUp), ModuleProc());
  EXPECT_TRUE(Shows(popUp, kRed, {{4, 4}, {32, 24}, {60, 44}})) << "the clip is 64x48";
}

// The open clip replayed without a window plays where it shows, and that
// window keeps being served: the clip still closes with it.
TEST_F(VideoTest, WithoutAWindowTheOpenClipReplaysInItsWindow) {
  HWND window = Window();
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  const MCIDEVICEID device = VideoDevice();

  EXPECT_EQ(Request("AAVI", Clip("red.avi")).status(), 0u);
  EXPECT_EQ(VideoDevice(), device) << "not reopened";
  EXPECT_EQ(VideoMode(), "playing");
  EXPECT_TRUE(Shows(window, kRed));
  EXPECT_EQ(ProcedureOf(window), ModuleProc());
  EXPECT_TRUE(OwnProcAnswers(window));
  DestroyWindow(window);
  EXPECT_EQ(VideoDevice(), 0u) << "the clip closes with the window it shows in";
}

// ---------------------------------------------------------------------------
// Names as hosts write them

struct NameCase {
  const char* name;
  const char* code;
  std::string (*text)();
  Rgb colour;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NameTest : public VideoTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, Plays) {
  HWND window = Window();
  const std::string text = GetParam().text();
  ASSERT_LE(text.size(), 256u);
  const Block block = Request(GetParam().code, text, window);
  EXPECT_EQ(block.status(), 0u) << text << ": " << ErrorText();
  EXPECT_TRUE(Shows(window, GetParam().colour)) << text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A copy of red.avi whose full path fills the block's text: no room for a NUL.
std::string LongNamedCopy() {
  const std::string path = PathOf256('r');
  CopyFileA(Clip("red.avi").c_str(), path.c_str(), FALSE);
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Video, NameTest,
    ::testing::Values(
        NameCase{"InDoubleQuotes", "AAVI", [] { return Quoted(Clip("red.avi")); }, kRed},
        NameCase{"WithAnInnerSpace", "AAVI", [] { return Clip("my clip.avi"); }, kBlue},
        NameCase{"QuotedWithAnInnerSpace", "AAVI", [] { return Quoted(Clip("my clip.avi")); },
                 kBlue},
        NameCase{"BetweenSpaces", "AAVI", [] { return "   " + Clip("red.avi"); }, kRed},
        NameCase{"OfFullWidth", "AAVI", LongNamedCopy, kRed},
        NameCase{"LowerCaseCode", "aavi", [] { return Clip("green.avi"); }, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoTest, AnEmptyNameWithNoClipOpenIsRejectedWithoutText) {
  HWND window = Window();
  ASSERT_EQ(Request("AAVI", Clip("missing.avi"), window).status(), 3u);
  ASSERT_NE(ErrorText(), "") << "a text for the empty name to clear";

  EXPECT_EQ(Request("AAVI", "", window).status(), 5u);
  EXPECT_EQ(ErrorText(), "");
  EXPECT_EQ(Request("SAVI", "  \"\"  ", window).status(), 5u);
  EXPECT_EQ(VideoDevice(), 0u);
  EXPECT_EQ(ProcedureOf(window), OwnProc());
}

// ---------------------------------------------------------------------------
// Failures

enum class Target { kSubclassed, kNoSuchWindow, kDestroyedWindow };

struct FailureCase {
  const char* name;
  std::string (*text)();
  Target target;
  unsigned status;
  MCIERROR error;  // 0: no error text
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailureTest : public VideoTest, public ::testing::WithParamInterface<FailureCase> {};

// The window plays a clip, then a request fails: the clip is closed, nothing
// is left open, the window has its own procedure back, and the next request
// plays.
TEST_P(FailureTest, LeavesNothingOpenAndTheWindowWorking) {
  const FailureCase& c = GetParam();
  HWND window = Window();
  HWND target = window;
  if (c.target == Target::kNoSuchWindow) target = reinterpret_cast<HWND>(0x12345678);
  if (c.target == Target::kDestroyedWindow) {
    target = Window(80, 60, 400);
    DestroyWindow(target);
  }
  ASSERT_EQ(Request("AAVI", Clip("yellow_long.avi"), window).status(), 0u);

  const std::string text = c.text();
  EXPECT_EQ(Request("AAVI", text, target).status(), c.status) << text;
  EXPECT_EQ(ErrorText(), c.error == 0 ? std::string() : MciText(c.error));
  EXPECT_EQ(VideoDevice(), 0u);
  EXPECT_EQ(OpenDevices(), "0");
  EXPECT_EQ(ProcedureOf(window), OwnProc());
  EXPECT_TRUE(OwnProcAnswers(window));

  EXPECT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  EXPECT_TRUE(Shows(window, kRed));
}

INSTANTIATE_TEST_SUITE_P(
    Video, FailureTest,
    ::testing::Values(FailureCase{"MissingClip", [] { return Clip("missing.avi"); },
                                  Target::kSubclassed, 3, MCIERR_FILE_NOT_FOUND},
                      FailureCase{"TextFile", [] { return Clip("text.avi"); }, Target::kSubclassed,
                                  3, MCIERR_INVALID_FILE},
                      FailureCase{"EmptyFile", [] { return Clip("empty.avi"); },
                                  Target::kSubclassed, 3, MCIERR_INVALID_FILE},
                      FailureCase{"TruncatedFile", [] { return Clip("truncated.avi"); },
                                  Target::kSubclassed, 3, MCIERR_INVALID_FILE},
                      FailureCase{"Folder", [] { return Clip("folder.avi"); }, Target::kSubclassed,
                                  3, MCIERR_FILE_NOT_FOUND},
                      FailureCase{"MissingNameOfFullWidth", [] { return PathOf256('m'); },
                                  Target::kSubclassed, 3, MCIERR_FILE_NOT_FOUND},
                      // An empty name does not replay the open clip: it closes it and asks
                      // MCI to open an empty name, which MCI refuses.
                      FailureCase{"EmptyNameWhileOpen", [] { return std::string(); },
                                  Target::kSubclassed, 3, MCIERR_UNSUPPORTED_FUNCTION},
                      // Wine's MCI_WINDOW ignores a handle that is no window, so GetClientRect
                      // is what refuses it: status 5 without error text.
                      FailureCase{"NoSuchWindow", [] { return Clip("red.avi"); },
                                  Target::kNoSuchWindow, 5, 0},
                      FailureCase{"DestroyedWindow", [] { return Clip("red.avi"); },
                                  Target::kDestroyedWindow, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A full handle that names no window, though its low 16 bits are a live
// window's (as a window that has gone leaves its handle): the request
// measures the handle itself, finds no window and draws into none.
TEST_F(VideoTest, AHandleSharingOnlyItsLow16BitsWithAWindowNamesNone) {
  HWND window = Window();
  HWND alias =
      reinterpret_cast<HWND>(static_cast<std::uintptr_t>((Number(window) & 0xFFFFu) | 0xABCD0000u));
  ASSERT_FALSE(IsWindow(alias));

  EXPECT_EQ(Request("AAVI", Clip("red.avi"), alias).status(), 5u);
  EXPECT_EQ(Request("MCIE").trimmedText(), "") << "no MCI failure";
  EXPECT_EQ(VideoDevice(), 0u) << "the clip is closed";
  PumpMessages(300);
  for (const POINT& p : SpreadOver(window)) EXPECT_FALSE(Near(ColourAt(window, p), kRed));
  EXPECT_EQ(ProcedureOf(window), OwnProc());
  EXPECT_TRUE(OwnProcAnswers(window));
}

// user32 also takes a window's low 16 bits, with the upper 16 bits 0 or
// 0xFFFF, for the window itself; Windows then passes the full handle to the
// window procedure, and the window must be served all the same.
TEST_F(VideoTest, AWindowNamedByItsLow16BitsIsServed) {
  for (const std::uint32_t high : {0x00000000u, 0xFFFF0000u}) {
    SCOPED_TRACE(high);
    ResetOwnProcMessages();
    HWND window = Window();
    HWND named = reinterpret_cast<HWND>(static_cast<std::uintptr_t>((Number(window) & 0xFFFFu) | high));
    ASSERT_NE(named, window);

    EXPECT_EQ(Request("AAVI", Clip("red.avi"), named).status(), 0u);
    EXPECT_TRUE(Shows(window, kRed));
    EXPECT_EQ(ProcedureOf(window), LoadModule().windowProc) << "subclassed";
    EXPECT_TRUE(OwnProcAnswers(window)) << "its own procedure still gets its messages";

    DestroyWindow(window);
    EXPECT_EQ(OwnProcMessages(WM_DESTROY), 1);
    EXPECT_EQ(VideoDevice(), 0u) << "the clip closed with its window";
    EXPECT_EQ(OpenDevices(), "0");
  }
}

struct ClosedBehindCase {
  const char* name;
  bool inWindow;
  unsigned status;  // with a window MCI_WINDOW meets the stale device first, else MCI_PLAY
};
void PrintTo(const ClosedBehindCase& c, std::ostream* out) { *out << c.name; }

class ClosedBehindTest : public VideoTest,
                         public ::testing::WithParamInterface<ClosedBehindCase> {};

TEST_P(ClosedBehindTest, NextRequestFailsAndTheOneAfterReopens) {
  HWND window = GetParam().inWindow ? Window() : nullptr;
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  Request("MCI ", "close QVanimation");
  ASSERT_EQ(VideoDevice(), 0u);

  EXPECT_EQ(Request("AAVI", Clip("red.avi"), window).status(), GetParam().status);
  EXPECT_EQ(ErrorText(), MciText(MCIERR_INVALID_DEVICE_ID));
  EXPECT_EQ(OpenDevices(), "0");

  EXPECT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  EXPECT_NE(VideoDevice(), 0u);
  EXPECT_EQ(VideoMode(), "playing");
  HWND shown = window != nullptr ? window : DisplayWindow();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(Shows(shown, kRed, {{4, 4}, {32, 24}, {60, 44}}));
  if (window != nullptr) {
    EXPECT_EQ(ProcedureOf(window), ModuleProc());
    EXPECT_TRUE(OwnProcAnswers(window));
  }
}

INSTANTIATE_TEST_SUITE_P(Video, ClosedBehindTest,
                         ::testing::Values(ClosedBehindCase{"InAWindow", true, 5},
                                           ClosedBehindCase{"InAPopUp", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed request for the subclassed window leaves it subclassed with no
// clip open: it must still answer, paint and close through its own procedure.
TEST_F(VideoTest, AWindowLeftSubclassedWithoutAClipKeepsWorking) {
  HWND window = Window();
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
  Request("MCI ", "close QVanimation");
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 5u);
  ASSERT_EQ(ProcedureOf(window), ModuleProc());
  ResetOwnProcMessages();

  EXPECT_TRUE(OwnProcAnswers(window));
  EXPECT_TRUE(OwnProcAnswers(window)) << "and again: the procedure passed on to is kept";
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(OwnProcMessages(WM_PAINT), 1);
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  MoveWindow(window, 40, 40, 300, 250, TRUE);
  EXPECT_GE(OwnProcMessages(WM_SIZE), 1);

  DestroyWindow(window);
  EXPECT_EQ(OwnProcMessages(WM_DESTROY), 1);

  HWND next = Window();
  EXPECT_EQ(Request("AAVI", Clip("blue.avi"), next).status(), 0u);
  EXPECT_TRUE(Shows(next, kBlue));
  EXPECT_TRUE(OwnProcAnswers(next));
}

}  // namespace
