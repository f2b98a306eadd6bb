// The video's windows under Wine, from their first message to their last, as
// a host sees them: a screen that plays a clip from its own window's
// WM_DESTROY handler, and a host that names the clip's own pop-up as its
// window. Subclassed, that pop-up takes the process down when the clip
// closes, so those cases run in a child process (this program again, told so
// by its environment) and a crash is reported as a failure of its case.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// ---------------------------------------------------------------------------
// What both kinds of case look at

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 128, 0};  // Cinepak draws 127

// Whether the client area shows `wanted` at its corners and centre. Wine
// draws from its own thread and paints through the message loop, so the
// colour is given time to arrive; a window that shows it returns at once.
bool Shows(HWND window, const Rgb& wanted, std::string* seen) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    RECT client{};
    GetClientRect(window, &client);
    const POINT points[] = {{3, 3},
                            {client.right - 4, 3},
                            {3, client.bottom - 4},
                            {client.right - 4, client.bottom - 4},
                            {client.right / 2, client.bottom / 2}};
    std::ostringstream colours;
    bool all = true;
    HDC dc = GetDC(window);
    for (const POINT& p : points) {
      const COLORREF pixel = GetPixel(dc, p.x, p.y);
      const Rgb c{GetRValue(pixel), GetGValue(pixel), GetBValue(pixel)};
      colours << " (" << c.r << "," << c.g << "," << c.b << ")";
      all = all && std::abs(c.r - wanted.r) <= 40 && std::abs(c.g - wanted.g) <= 40 &&
            std::abs(c.b - wanted.b) <= 40;
    }
    ReleaseDC(window, dc);
    *seen = colours.str();
    if (all) return true;
    PumpMessages(50);
  }
  return false;
}

WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

HWND WindowFromNumber(std::uint32_t number) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number));
}

HWND Low16(HWND window) { return WindowFromNumber(Number(window) & 0xFFFFu); }

// ---------------------------------------------------------------------------
// A request from the window's own WM_DESTROY handler

// The screen's window: on WM_DESTROY it makes the request it was given for
// itself, as a screen's "on close" event or closing animation would.
struct DestroyHandler {
  const char* code = nullptr;
  std::string clip;
  bool byLow16 = false;
  unsigned status = 0xFFFF;  // the request's status; untouched if none was made
};
DestroyHandler destroyHandler;

LRESULT CALLBACK ClosingScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && destroyHandler.code != nullptr) {
    const char* code = destroyHandler.code;
    destroyHandler.code = nullptr;
    HWND named = destroyHandler.byLow16 ? Low16(window) : window;
    destroyHandler.status = Request(code, destroyHandler.clip, named).status();
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateClosingScreen() {
  static const char* const className = RegisterWindowClass("qvplayer-closing-screen", ClosingScreenProc);
  HWND window = CreateWindowA(className, "closing screen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                              40, 200, 160, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  PumpMessages(50);
  return window;
}

struct DestroyCase {
  const char* name;
  const char* code;
  bool byLow16;
};
std::ostream& operator<<(std::ostream& out, const DestroyCase& c) { return out << c.name; }

class RequestFromTheDestroyHandler : public ::testing::TestWithParam<DestroyCase> {
 protected:
  void SetUp() override {
    LoadModule();
    ASSERT_EQ(OpenDeviceCount(), "0");
  }
  void TearDown() override {
    destroyHandler = DestroyHandler{};
    if (next_ != nullptr) DestroyWindow(next_);  // closes the clip playing in it
    PumpMessages(20);
    EXPECT_EQ(OpenDeviceCount(), "0") << "an MCI device outlived the test";
    mciSendStringA("close all", nullptr, 0, nullptr);  // keep a leak out of the next test
  }
  HWND next_ = nullptr;
};

// The screen's window plays a clip; it is destroyed, and its WM_DESTROY
// handler plays another clip for itself. Once DestroyWindow has returned no
// clip may be open in the dead window, and the next screen's clip plays.
TEST_P(RequestFromTheDestroyHandler, LeavesNoClipOpenInTheDeadWindow) {
  HWND screen = CreateClosingScreen();
  ASSERT_EQ(Request("AAVI", Clip("red.avi"), screen).status(), 0u);
  ASSERT_EQ(ProcedureOf(screen), LoadModule().windowProc);
  destroyHandler.code = GetParam().code;
  destroyHandler.clip = Clip("blue.avi");
  destroyHandler.byLow16 = GetParam().byLow16;

  DestroyWindow(screen);

  ASSERT_FALSE(IsWindow(screen));
  EXPECT_EQ(destroyHandler.status, 0u) << "the handler's request played in the dying window";
  EXPECT_EQ(OpenDeviceCount(), "0") << "the handler's clip outlived its window";
  EXPECT_EQ(mciGetDeviceIDA("QVanimation"), 0u);

  next_ = CreateTestWindow(160, 120);
  EXPECT_EQ(Request("AAVI", Clip("red.avi"), next_).status(), 0u);
  std::string seen;
  EXPECT_TRUE(Shows(next_, kRed, &seen)) << "saw" << seen;
  EXPECT_EQ(OpenDeviceCount(), "1");
  EXPECT_EQ(ProcedureOf(next_), LoadModule().windowProc);
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestFromTheDestroyHandler,
                         ::testing::Values(DestroyCase{"Aavi", "AAVI", false},
                                           DestroyCase{"Savi", "SAVI", false},
                                           DestroyCase{"AaviByLow16Bits", "AAVI", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The clip's own pop-up named as the request's window

// What happens between learning the pop-up's handle and naming it.
enum class Before {
  kNothing,
  kClipMovesToAWindow,  // MCI answers that window then; the pop-up lives on, hidden
  kUserClosesItThenAFailedRequestClosesTheClip,
};
enum class Ending { kCommandString, kUserClosesThePopUp };

struct PopUpCase {
  const char* name;
  Before before;
  const char* code;  // the request that names the pop-up
  const char* clip;  // red.avi replays the open clip; another closes and opens
  bool byLow16;
  unsigned status;  // of that request
  Ending ending;
};
std::ostream& operator<<(std::ostream& out, const PopUpCase& c) { return out << c.name; }

const PopUpCase kPopUpCases[] = {
    {"CloseByCommandString", Before::kNothing, "AAVI", "red.avi", false, 0, Ending::kCommandString},
    {"UserClosesThePopUp", Before::kNothing, "AAVI", "red.avi", false, 0,
     Ending::kUserClosesThePopUp},
    {"SaviThenUserClosesThePopUp", Before::kNothing, "SAVI", "red.avi", false, 0,
     Ending::kUserClosesThePopUp},
    {"ByLow16Bits", Before::kNothing, "AAVI", "red.avi", true, 0, Ending::kCommandString},
    {"AfterTheClipMovedToAWindow", Before::kClipMovesToAWindow, "AAVI", "red.avi", false, 0,
     Ending::kCommandString},
    // The close of red.avi frees the pop-up's handle, and the window blue.avi
    // makes at its open takes the same low 16 bits.
    {"AnotherClipByLow16Bits", Before::kNothing, "AAVI", "blue.avi", true, 0,
     Ending::kCommandString},
    // No clip is open; the window blue.avi makes at its open takes the dead
    // pop-up's low 16 bits. The name is of a window that has gone: status 5.
    {"ByLow16BitsAfterTheUserClosedItAndItsClipClosed",
     Before::kUserClosesItThenAFailedRequestClosesTheClip, "AAVI", "blue.avi", true, 5,
     Ending::kCommandString},
};

constexpr char kChildCaseVariable[] = "QVP_POP_UP_CHILD";
constexpr char kChildReportVariable[] = "QVP_POP_UP_REPORT";

// The child's findings, one "key value" line each, read by the parent.
class Report {
 public:
  explicit Report(const char* path) : out_(path) {}
  void Put(const std::string& key, const std::string& value) {
    out_ << key << ' ' << value << std::endl;  // flushed: the next step may crash
  }

 private:
  std::ofstream out_;
};

LONG WINAPI ExitWithTheException(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The child: steps 1 to 4 as a host makes them, then the next screen's clip.
void RunPopUpCase(const PopUpCase& c, Report& report) {
  // A crash ends the process with its exception code, without Wine's debugger.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(ExitWithTheException);
  LoadModule();

  report.Put("first", std::to_string(Request("AAVI", Clip("red.avi")).status()));
  Request("MCI ", "status QVanimation window handle");
  const HWND popUp = WindowFromNumber(Request("MCIR").value());
  report.Put("popUpIsAWindow", IsWindow(popUp) ? "yes" : "no");
  HWND screen = nullptr;
  if (c.before == Before::kClipMovesToAWindow) {
    screen = CreateTestWindow(160, 120);
    report.Put("before", std::to_string(Request("AAVI", Clip("red.avi"), screen).status()));
  }
  if (c.before == Before::kUserClosesItThenAFailedRequestClosesTheClip) {
    SendMessageA(popUp, WM_CLOSE, 0, 0);
    report.Put("before", std::to_string(Request("AAVI", Clip("missing.avi")).status()));
  }

  const HWND named = c.byLow16 ? Low16(popUp) : popUp;
  report.Put("named", std::to_string(Request(c.code, Clip(c.clip), named).status()));
  Request("MCI ", "status QVanimation window handle");
  const HWND shownIn = WindowFromNumber(Request("MCIR").value());
  // The window the clip shows in is the driver's unless it is the host's
  // screen (which MCI names by the 16 bits it was given), and the screen
  // keeps being served while the clip plays there.
  const bool inScreen =
      screen != nullptr && (Number(shownIn) & 0xFFFFu) == (Number(screen) & 0xFFFFu);
  const bool subclassed = ProcedureOf(named) == LoadModule().windowProc ||
                          (!inScreen && ProcedureOf(shownIn) == LoadModule().windowProc);
  report.Put("driverWindowSubclassed", subclassed ? "yes" : "no");
  if (screen != nullptr) {
    report.Put("screenServed", ProcedureOf(screen) == LoadModule().windowProc ? "yes" : "no");
  }

  if (c.ending == Ending::kCommandString) {
    Request("MCI ", "close QVanimation");
  } else {
    SendMessageA(shownIn, WM_CLOSE, 0, 0);
  }
  PumpMessages(300);
  report.Put("lived", "yes");
  report.Put("openAfterTheEnding", OpenDeviceCount());

  // A clip not played above, so that none ended above is asked to replay.
  HWND next = CreateTestWindow(160, 120);
  report.Put("next", std::to_string(Request("AAVI", Clip("green.avi"), next).status()));
  std::string seen;
  report.Put("nextShowsItsClip", Shows(next, kGreen, &seen) ? "yes" : "no, saw" + seen);
  report.Put("openWhileNextPlays", OpenDeviceCount());
  DestroyWindow(next);
  if (screen != nullptr) DestroyWindow(screen);
  PumpMessages(20);
  report.Put("openAtTheEnd", OpenDeviceCount());
}

// Before main: a child runs its case and ends there.
const bool kChildRan = [] {
  char name[64], path[MAX_PATH];
  if (GetEnvironmentVariableA(kChildCaseVariable, name, sizeof name) == 0) return false;
  if (GetEnvironmentVariableA(kChildReportVariable, path, sizeof path) == 0) ExitProcess(2);
  for (const PopUpCase& c : kPopUpCases) {
    if (std::string(c.name) != name) continue;
    Report report(path);
    RunPopUpCase(c, report);
    report.Put("done", "yes");
    ExitProcess(0);
  }
  ExitProcess(3);
}();

struct ChildOutcome {
  DWORD exitCode;
  std::map<std::string, std::string> report;
};

// Runs this program again for `c`; waits generously, since only a hang is
// cut short.
ChildOutcome RunChild(const PopUpCase& c) {
  const std::string report = ProgramFolder() + "pop-up-" + c.name + ".report";
  DeleteFileA(report.c_str());
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  SetEnvironmentVariableA(kChildCaseVariable, c.name);
  SetEnvironmentVariableA(kChildReportVariable, report.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  std::string commandLine = std::string("\"") + program + "\"";
  const BOOL started = CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableA(kChildCaseVariable, nullptr);
  SetEnvironmentVariableA(kChildReportVariable, nullptr);
  ChildOutcome outcome{0xFFFFFFFFu, {}};
  if (!started) return outcome;
  if (WaitForSingleObject(child.hProcess, 180000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 0xDEAD);
    WaitForSingleObject(child.hProcess, 10000);
  }
  GetExitCodeProcess(child.hProcess, &outcome.exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  std::ifstream in(report);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) outcome.report[line.substr(0, space)] = line.substr(space + 1);
  }
  in.close();
  DeleteFileA(report.c_str());
  return outcome;
}

class PopUpNamedAsTheWindow : public ::testing::TestWithParam<PopUpCase> {};

TEST_P(PopUpNamedAsTheWindow, TheHostLivesAndTheNextClipPlays) {
  const ChildOutcome outcome = RunChild(GetParam());
  auto at = [&outcome](const char* key) {
    const auto found = outcome.report.find(key);
    return found == outcome.report.end() ? std::string("(not reached)") : found->second;
  };

  EXPECT_EQ(outcome.exitCode, 0u) << std::hex << "the host process ended with 0x"
                                  << outcome.exitCode << "; it got as far as: lived "
                                  << at("lived");
  EXPECT_EQ(at("first"), "0");
  EXPECT_EQ(at("popUpIsAWindow"), "yes") << "MCI named the pop-up";
  switch (GetParam().before) {
    case Before::kNothing: break;
    case Before::kClipMovesToAWindow: EXPECT_EQ(at("before"), "0"); break;
    case Before::kUserClosesItThenAFailedRequestClosesTheClip: EXPECT_EQ(at("before"), "3"); break;
  }
  EXPECT_EQ(at("named"), std::to_string(GetParam().status));
  EXPECT_EQ(at("driverWindowSubclassed"), "no");
  if (GetParam().before == Before::kClipMovesToAWindow) {
    EXPECT_EQ(at("screenServed"), "yes") << "the clip still shows in the screen window";
  }
  EXPECT_EQ(at("lived"), "yes");
  if (GetParam().ending == Ending::kCommandString) {
    EXPECT_EQ(at("openAfterTheEnding"), "0");
  }
  EXPECT_EQ(at("next"), "0");
  EXPECT_EQ(at("nextShowsItsClip"), "yes");
  EXPECT_EQ(at("openWhileNextPlays"), "1") << "only the next clip is open";
  EXPECT_EQ(at("openAtTheEnd"), "0");
  EXPECT_EQ(at("done"), "yes");
}

INSTANTIATE_TEST_SUITE_P(Cases, PopUpNamedAsTheWindow, ::testing::ValuesIn(kPopUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
