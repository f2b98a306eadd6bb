// host_actions SCENARIO: one sequence of ordinary host actions against the
// module (an unload, a replay with window 0, a host's own subclass, a dead
// window's handle, requests from other threads...), in a process of its own
// that wine_host_actions_test.exe starts and watches: a crash or a hang ends
// this process, not the test program. Prints one "key value" line per
// finding, flushed at once, so that what was found before a crash or a hang
// still reaches the test, which asserts on it and on the exit code.
// Exit codes: 0 the scenario ran to its end, 3 usage, an exception's code
// when the process faulted.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "wine_support.h"

namespace {

// ---------------------------------------------------------------------------
// Reporting

void Put(const std::string& key, const std::string& value) {
  std::printf("%s %s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}
void Put(const std::string& key, unsigned number) { Put(key, std::to_string(number)); }
void PutYes(const std::string& key, bool holds) { Put(key, holds ? "yes" : "no"); }

std::string Hex(std::uintptr_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(number));
  return text;
}
std::string Hex(HWND window) { return Hex(reinterpret_cast<std::uintptr_t>(window)); }

LONG WINAPI ExitWithTheException(EXCEPTION_POINTERS* exception) {
  Put("fault", Hex(exception->ExceptionRecord->ExceptionCode) + " at " +
                   Hex(reinterpret_cast<std::uintptr_t>(exception->ExceptionRecord->ExceptionAddress)));
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// ---------------------------------------------------------------------------
// MCI and the module, as a host sees them

// Asked of MCI directly: an "MCI " request would blank the module's kept texts.
std::string OpenDevices() {
  char text[64] = {};
  mciSendStringA("sysinfo all quantity open", text, sizeof text, nullptr);
  return text;
}

// MCI's answer to a command string, or "error N".
std::string AskMci(const std::string& command) {
  char text[256] = {};
  const MCIERROR error = mciSendStringA(command.c_str(), text, sizeof text, nullptr);
  return error != 0 ? "error " + std::to_string(error) : std::string(text);
}

std::string ErrorText() { return Request("MCIE").trimmedText(); }

// The value the entry returns for the request.
int CallEntry(Block& block) { return LoadModule().entry(nullptr, block.bytes, nullptr); }

WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

LRESULT CALLBACK HostSubclassProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK HostSubclassOfEach(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ActivatedScreenProc(HWND, UINT, WPARAM, LPARAM);

// Whose procedure `window` has: the module's, the host's own (its class
// procedure), the host's subclass, or another.
std::string ProcedureName(HWND window, WNDPROC moduleProc) {
  const WNDPROC procedure = ProcedureOf(window);
  if (procedure == nullptr) return "none";
  if (procedure == moduleProc) return "module";
  if (procedure == TestWindowProc || procedure == ActivatedScreenProc) return "own";
  if (procedure == HostSubclassProc || procedure == HostSubclassOfEach) return "subclass";
  return "other " + Hex(reinterpret_cast<std::uintptr_t>(procedure));
}
std::string ProcedureName(HWND window) { return ProcedureName(window, LoadModule().windowProc); }

// Sends the probe message: "reached" when the window's own procedure got it
// once and its answer came back whole.
std::string Probe(HWND window) {
  const int before = OwnProcMessages(kProbeMessage);
  const LRESULT answer = SendMessageA(window, kProbeMessage, 0, 0);
  const int reached = OwnProcMessages(kProbeMessage) - before;
  if (reached == 1 && answer == kOwnProcResult) return "reached";
  return "own procedure got it " + std::to_string(reached) + " times, answer " +
         Hex(static_cast<std::uintptr_t>(answer));
}

// ---------------------------------------------------------------------------
// Pixels

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

bool Near(COLORREF pixel, const Rgb& colour) {
  return std::abs(GetRValue(pixel) - colour.r) <= 40 && std::abs(GetGValue(pixel) - colour.g) <= 40 &&
         std::abs(GetBValue(pixel) - colour.b) <= 40;
}

COLORREF Centre(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  const COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom / 2);
  ReleaseDC(window, dc);
  return pixel;
}

// Pumps messages until the centre shows `colour`; false after `milliseconds`.
bool ShowsWithin(HWND window, const Rgb& colour, int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (!Near(Centre(window), colour)) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    PumpMessages(10);
  }
  return true;
}

// Watches the centre for `milliseconds`, pumping: whether it ever showed one
// of `colours` (a clip's), which a window nobody plays in never does.
bool DrawnIntoWithin(HWND window, std::initializer_list<Rgb> colours, int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    const COLORREF pixel = Centre(window);
    for (const Rgb& colour : colours) {
      if (Near(pixel, colour)) return true;
    }
    PumpMessages(20);
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
  return false;
}

// ---------------------------------------------------------------------------
// Window slots: Wine gives a new window the slot, and so the low 16 bits, of
// the window destroyed last, with other upper bits.

bool SameLow16(HWND a, HWND b) { return (Number(a) & 0xFFFFu) == (Number(b) & 0xFFFFu); }

// Whether a handle's upper 16 bits make it a full handle rather than a
// 16-bit name of its window (0 or 0xFFFF above them).
bool IsFullHandle(HWND window) {
  const std::uint32_t high = Number(window) >> 16;
  return high != 0 && high != 0xFFFF;
}

// Creates windows until one takes the low 16 bits of `dead` (another process
// may have taken them for a while); those that did not are destroyed once
// one has. Null when none did.
HWND TakeSlotOf(HWND dead) {
  std::vector<HWND> others;
  HWND taker = nullptr;
  for (int attempt = 0; attempt < 100 && taker == nullptr; ++attempt) {
    HWND made = CreateTestWindow(160, 120, "host_actions: the dead window's bits");
    if (SameLow16(made, dead) && made != dead) {
      taker = made;
    } else {
      others.push_back(made);
    }
  }
  for (HWND other : others) DestroyWindow(other);
  return taker;
}

// The message-only window that has the low 16 bits of `dead`, if any.
HWND MessageOnlyWindowWithBitsOf(HWND dead) {
  HWND found = nullptr;
  while ((found = FindWindowExA(HWND_MESSAGE, found, nullptr, nullptr)) != nullptr) {
    if (SameLow16(found, dead) && found != dead) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Threads of the host

// A thread of the host that runs the jobs it is given, one at a time: MCI
// ties a device to the thread that opened it, so the thread must outlive
// the job. While waiting for a job, the caller's thread still takes the
// messages sent to its windows.
class Worker {
 public:
  Worker()
      : go_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
        done_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
        thread_(CreateThread(nullptr, 0, Main, this, 0, nullptr)) {}
  ~Worker() {
    Start(nullptr);
    Wait();
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(done_);
    CloseHandle(go_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Start(std::function<void()> job) {
    job_ = std::move(job);
    SetEvent(go_);
  }
  void Wait() {
    while (MsgWaitForMultipleObjects(1, &done_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      PumpMessages(0);
    }
  }
  void Run(std::function<void()> job) {
    Start(std::move(job));
    Wait();
  }

 private:
  static DWORD WINAPI Main(void* argument) {
    Worker* self = static_cast<Worker*>(argument);
    for (;;) {
      WaitForSingleObject(self->go_, INFINITE);
      if (!self->job_) break;
      self->job_();
      SetEvent(self->done_);
    }
    SetEvent(self->done_);
    return 0;
  }

  HANDLE go_;
  HANDLE done_;
  HANDLE thread_;
  std::function<void()> job_;
};

// Another GUI thread of the host: it makes a window and runs its own message
// loop until it is told to close the window.
class OtherGuiThread {
 public:
  OtherGuiThread() : ready_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    thread_ = CreateThread(nullptr, 0, Main, this, 0, &id_);
    WaitForSingleObject(ready_, INFINITE);
  }
  ~OtherGuiThread() {
    CloseHandle(thread_);
    CloseHandle(ready_);
  }
  OtherGuiThread(const OtherGuiThread&) = delete;
  OtherGuiThread& operator=(const OtherGuiThread&) = delete;

  HWND window() const { return window_; }

  // Has the thread close its window (WM_CLOSE, then DestroyWindow on that
  // thread) and end; whether it ended within `milliseconds`.
  bool CloseAndEnd(int milliseconds) {
    PostMessageA(window_, WM_CLOSE, 0, 0);
    PostThreadMessageA(id_, WM_QUIT, 0, 0);
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT) {
      if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
      PumpMessages(10);
    }
    return true;
  }

 private:
  static DWORD WINAPI Main(void* argument) {
    OtherGuiThread* self = static_cast<OtherGuiThread*>(argument);
    self->window_ = CreateTestWindow(160, 120, "host_actions: another GUI thread's window");
    SetEvent(self->ready_);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    return 0;
  }

  HANDLE ready_;
  HANDLE thread_ = nullptr;
  DWORD id_ = 0;
  HWND window_ = nullptr;
};

// ---------------------------------------------------------------------------
// The scenarios

// The host's FreeLibrary, its only reference, while a window runs the
// module's procedure; then the window lives on, and the module is loaded
// again. Loaded and called here by hand: LoadModule's reference would keep
// the module loaded.
void UnloadWhileSubclassed() {
  Put("openBefore", OpenDevices());
  HMODULE module = LoadLibraryA("qvplayer.dll");
  auto entryOf = [](HMODULE loaded) {
    return reinterpret_cast<QVPLAYER_ENTRY>(reinterpret_cast<void*>(GetProcAddress(loaded, "QVPLAYER")));
  };
  const WNDPROC moduleProc =
      reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(GetProcAddress(module, "QVP_wndProc")));
  HWND window = CreateTestWindow(160, 120, "host_actions: unload");
  Block play("AAVI", Clip("red.avi"), Number(window));
  entryOf(module)(nullptr, play.bytes, nullptr);
  Put("play", play.status());
  Put("procedure", ProcedureName(window, moduleProc));

  PutYes("freed", FreeLibrary(module) != 0);
  PutYes("stillLoaded", GetModuleHandleA("qvplayer.dll") != nullptr);
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  PumpMessages(200);
  Put("repainted", "yes");
  const int sizes = OwnProcMessages(WM_SIZE);
  SetWindowPos(window, nullptr, 0, 0, 260, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages(200);
  Put("resized", "yes");
  Put("sizesReachingTheHost", static_cast<unsigned>(OwnProcMessages(WM_SIZE) - sizes));
  Put("probe", Probe(window));
  DestroyWindow(window);
  PumpMessages(200);
  Put("destroyed", "yes");
  Put("openAfterDestroy", OpenDevices());

  HMODULE again = LoadLibraryA("qvplayer.dll");
  PutYes("loadedAgain", again != nullptr);
  if (again == nullptr) return;
  HWND next = CreateTestWindow(160, 120, "host_actions: after the reload");
  Block nextPlay("AAVI", Clip("red.avi"), Number(next));
  entryOf(again)(nullptr, nextPlay.bytes, nullptr);
  Put("nextPlay", nextPlay.status());
  PutYes("nextShowsItsClip", ShowsWithin(next, kRed, 10000));
  DestroyWindow(next);
  PumpMessages(100);
  Put("openAtTheEnd", OpenDevices());
  FreeLibrary(again);
}

// "AAVI clip" with W, the same clip with window 0, then W destroyed; a
// window that takes W's low 16 bits, and the clip asked for with window 0.
void Window0ReplayThenDestroy() {
  const std::string clip = Clip("blue_then_red.avi");
  Put("openBefore", OpenDevices());
  HWND window = CreateTestWindow(160, 120, "host_actions: window 0 replay");
  Put("first", Request("AAVI", clip, window).status());
  Put("procedureAfterFirst", ProcedureName(window));
  PutYes("firstShowsRed", ShowsWithin(window, kRed, 20000));

  const Block replay = Request("AAVI", clip);
  Put("replay", replay.status());
  Put("replayError", ErrorText());
  Put("procedureAfterReplay", ProcedureName(window));
  // Played again from its start, in the window it already had.
  PutYes("replayShowsBlueInW", ShowsWithin(window, kBlue, 1900));
  Put("probe", Probe(window));

  DestroyWindow(window);
  PumpMessages(200);
  Put("openAfterDestroy", OpenDevices());
  Put("modeAfterDestroy", AskMci("status QVanimation mode"));

  HWND taker = TakeSlotOf(window);
  PutYes("slotTaken", taker != nullptr);
  if (taker == nullptr) return;
  PutYes("takerDrawnInto", DrawnIntoWithin(taker, {kRed, kBlue}, 1500));
  Put("takerProcedure", ProcedureName(taker));

  const Block next = Request("AAVI", clip);
  Put("next", next.status());
  Put("nextError", ErrorText());
  Request("MCI ", "status QVanimation window handle");
  const HWND shownIn = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Request("MCIR").value()));
  PutYes("nextShownInAWindow", IsWindow(shownIn) != 0);
  PutYes("nextShownInTheDeadWindowsBits", SameLow16(shownIn, window));
  PutYes("nextShownInAPopUp", (GetWindowLongA(shownIn, GWL_STYLE) & WS_CAPTION) == WS_CAPTION &&
                                  GetParent(shownIn) == nullptr && !SameLow16(shownIn, taker));
  Put("openWhileNextPlays", OpenDevices());
  Request("MCI ", "close QVanimation");
  DestroyWindow(taker);
  PumpMessages(100);
  Put("openAtTheEnd", OpenDevices());
}

// "AAVI" into W, the clip closed by a command string, then `command` (whose
// texts the module keeps), then two resizes of W.
void CloseThenResize(const std::string& command) {
  HWND window = CreateTestWindow(160, 120, "host_actions: close then resize");
  Put("play", Request("AAVI", Clip("red.avi"), window).status());
  Put("procedure", ProcedureName(window));
  Request("MCI ", "close QVanimation");
  Put("closeError", ErrorText());
  Put("openAfterClose", OpenDevices());
  Request("MCI ", command);
  const Block returnBefore = Request("MCIR");
  const std::string errorBefore = ErrorText();
  Put("returnBefore", "\"" + returnBefore.trimmedText() + "\" " + std::to_string(returnBefore.value()));
  Put("errorBefore", "\"" + errorBefore + "\"");
  PutYes("aTextIsKept", !returnBefore.trimmedText().empty() || !errorBefore.empty());

  const int sizes = OwnProcMessages(WM_SIZE);
  SetWindowPos(window, nullptr, 0, 0, 220, 170, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages(100);
  SetWindowPos(window, nullptr, 0, 0, 280, 210, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages(100);
  Put("sizesReachingTheHost", static_cast<unsigned>(OwnProcMessages(WM_SIZE) - sizes));

  const Block returnAfter = Request("MCIR");
  const std::string errorAfter = ErrorText();
  Put("returnAfter", "\"" + returnAfter.trimmedText() + "\" " + std::to_string(returnAfter.value()));
  Put("errorAfter", "\"" + errorAfter + "\"");
  Put("probe", Probe(window));
  DestroyWindow(window);
  PumpMessages(50);
  Put("openAtTheEnd", OpenDevices());
}

void CloseThenResizeAfterAFailedCommand() { CloseThenResize("bogus command"); }
void CloseThenResizeAfterAQuery() { CloseThenResize("sysinfo all quantity open"); }

// The entry's value for each request of a row; "row.status",
// "row.returned", and "row.nameLength" (the clip name's length).
void ReturnValues() {
  auto row = [](const char* name, const char* code, const std::string& clip) {
    Block block(code, clip);
    const int returned = CallEntry(block);
    Put(std::string(name) + ".status", block.status());
    Put(std::string(name) + ".returned", std::to_string(returned));
    Put(std::string(name) + ".nameLength", static_cast<unsigned>(clip.size()));
    if (block.status() != 0) Put(std::string(name) + ".error", ErrorText());
  };
  const std::string tone = Clip("tone_a.wav");  // 0.5 s
  row("awavFirst", "AWAV", tone);
  Put("modeBeforeWhilePlaying", AskMci("status QVwaveaudio mode"));
  row("awavWhilePlaying", "AWAV", tone);
  const DWORD end = GetTickCount() + 10000;
  while (AskMci("status QVwaveaudio mode") == "playing" && static_cast<LONG>(GetTickCount() - end) < 0) {
    PumpMessages(20);
  }
  Put("modeBeforeAfterItsEnd", AskMci("status QVwaveaudio mode"));
  row("awavAfterItsEnd", "AWAV", tone);
  row("awavAnotherClip", "AWAV", Clip("tone_long.wav"));
  row("aaviWindow0First", "AAVI", Clip("red.avi"));
  row("aaviWindow0Replay", "AAVI", Clip("red.avi"));
  Request("MCI ", "close QVanimation");
  Request("MCI ", "close QVwaveaudio");
  Put("openAtTheEnd", OpenDevices());
}

// The host's subclass of W: counts W's messages and passes them on to the
// procedure it displaced.
WNDPROC displacedByHost = nullptr;
int hostSubclassProbes = 0;

LRESULT CALLBACK HostSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbeMessage) ++hostSubclassProbes;
  return CallWindowProcA(displacedByHost, window, message, wParam, lParam);
}

// "AAVI" into W, the host's own subclass on W, then "AAVI" of `secondClip`
// into V; later the host takes its subclass off again.
void HostSubclassSurvives(const std::string& secondClip) {
  Put("openBefore", OpenDevices());
  HWND w = CreateTestWindow(160, 120, "host_actions: W");
  HWND v = CreateTestWindow(160, 120, "host_actions: V");
  Put("first", Request("AAVI", Clip("red.avi"), w).status());
  Put("procedureAfterFirst", ProcedureName(w));

  displacedByHost = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostSubclassProc)));
  Put("hostDisplaced", displacedByHost == LoadModule().windowProc ? "module" : "other");

  Put("second", Request("AAVI", Clip(secondClip), v).status());
  Put("procedureOfW", ProcedureName(w));
  Put("procedureOfV", ProcedureName(v));
  const int subclassBefore = hostSubclassProbes;
  Put("probeW", Probe(w));
  Put("probeWReachedTheSubclass", static_cast<unsigned>(hostSubclassProbes - subclassBefore));
  Put("probeV", Probe(v));

  // The host takes its subclass off: it puts back what it displaced.
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(displacedByHost));
  Put("procedureOfWWithoutTheSubclass", ProcedureName(w));
  const int subclassAfter = hostSubclassProbes;
  Put("probeWWithoutTheSubclass", Probe(w));
  Put("probeWWithoutTheSubclassReachedTheSubclass", static_cast<unsigned>(hostSubclassProbes - subclassAfter));

  DestroyWindow(w);
  PumpMessages(200);
  Put("wDestroyed", "yes");
  Put("openAfterWGone", OpenDevices());
  Put("probeVAfterWGone", Probe(v));
  DestroyWindow(v);
  PumpMessages(100);
  Put("openAtTheEnd", OpenDevices());
}

void HostSubclassSurvivesTheSameClipInV() { HostSubclassSurvives("red.avi"); }
void HostSubclassSurvivesAnotherClipInV() { HostSubclassSurvives("blue.avi"); }

// A dead window named by its full handle after a new window took its low
// 16 bits, in a request with `code`.
void DeadFullHandle(const char* code) {
  Put("openBefore", OpenDevices());
  HWND dead = CreateTestWindow(160, 120, "host_actions: the window that goes");
  PutYes("fullHandle", IsFullHandle(dead));
  DestroyWindow(dead);
  PumpMessages(50);
  HWND taker = TakeSlotOf(dead);
  PutYes("slotTaken", taker != nullptr);
  if (taker == nullptr) return;
  Put("dead", Hex(dead));
  Put("taker", Hex(taker));

  const Block block = Request(code, Clip("red.avi"), dead);
  Put("status", block.status());
  Put("error", "\"" + ErrorText() + "\"");
  PutYes("takerDrawnInto", DrawnIntoWithin(taker, {kRed}, 1500));
  Put("takerProcedure", ProcedureName(taker));
  Put("openAfter", OpenDevices());
  Put("probeTaker", Probe(taker));
  Request("MCI ", "close QVanimation");
  DestroyWindow(taker);
  PumpMessages(50);
  Put("openAtTheEnd", OpenDevices());
}

void DeadFullHandleAavi() { DeadFullHandle("AAVI"); }
void DeadFullHandleSavi() { DeadFullHandle("SAVI"); }

// The dead window's low 16 bits gone to the message-only window winmm makes
// for its device thread when the first wave plays; then "SAVI" names the
// dead window by its full handle.
void DeadFullHandleOfWinmmsWindow() {
  HWND dead = CreateTestWindow(160, 120, "host_actions: the window that goes");
  PutYes("fullHandle", IsFullHandle(dead));
  // Nothing between: the next window made takes the bits.
  DestroyWindow(dead);
  Put("wave", Request("AWAV", Clip("tone_a.wav")).status());
  Put("waveError", ErrorText());
  PumpMessages(100);
  HWND messageOnly = MessageOnlyWindowWithBitsOf(dead);
  PutYes("winmmTookTheBits", messageOnly != nullptr);
  if (messageOnly == nullptr) return;
  char className[64] = {};
  GetClassNameA(messageOnly, className, sizeof className);
  Put("winmmWindow", Hex(messageOnly) + " of class " + className);
  Put("dead", Hex(dead));
  Put("savi", "sent");
  const Block block = Request("SAVI", Clip("red.avi"), dead);
  Put("status", block.status());
  Put("error", "\"" + ErrorText() + "\"");
  Request("MCI ", "close QVwaveaudio");
  Put("openAtTheEnd", OpenDevices());
}

// A wave request made by the screen window's procedure for a message another
// thread sends it while "SWAV" waits.
constexpr UINT kNestedRequestMessage = WM_USER + 21;
struct NestedRequest {
  const char* code = nullptr;
  const char* clip = nullptr;
  bool video = false;  // a video request, with window 0
  bool ran = false;
  DWORD tookMilliseconds = 0;
  unsigned status = 0xFFFF;
  std::string errorText;
  std::string openAfter;  // MCI devices open after it
};
NestedRequest nested;
bool swavUnderWay = false;
DWORD swavStart = 0;

LRESULT CALLBACK ScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kNestedRequestMessage) return TestWindowProc(window, message, wParam, lParam);
  // Reported before the request, which may not return.
  PutYes("nested.duringSwav", swavUnderWay);
  Put("nested.atMilliseconds", static_cast<unsigned>(GetTickCount() - swavStart));
  Put("nested.sent", nested.code);
  const DWORD start = GetTickCount();
  nested.status = Request(nested.code, Clip(nested.clip), nested.video ? nullptr : window).status();
  nested.tookMilliseconds = GetTickCount() - start;
  nested.errorText = ErrorText();
  nested.openAfter = OpenDevices();
  nested.ran = true;
  return 0;
}

HWND CreateScreen() {
  static const char* const className = RegisterWindowClass("host-actions-screen", ScreenProc);
  HWND window = CreateWindowA(className, "host_actions: screen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              200, 160, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  PumpMessages(50);
  return window;
}

void NestedInSwav(const char* code, const char* clip) {
  HWND screen = CreateScreen();
  nested = NestedRequest{};
  nested.code = code;
  nested.clip = clip;
  nested.video = code[1] == 'A' && code[2] == 'V';
  Worker other;
  // Sent well into the 3 s tone; Wine delivers it inside the waiting play.
  other.Start([screen] {
    Sleep(500);
    SendMessageA(screen, kNestedRequestMessage, 0, 0);
  });
  swavUnderWay = true;
  swavStart = GetTickCount();
  const Block outer = Request("SWAV", Clip("tone_long.wav"), screen);
  const DWORD took = GetTickCount() - swavStart;
  swavUnderWay = false;
  Put("outer", outer.status());
  Put("outerError", "\"" + ErrorText() + "\"");
  Put("outerMilliseconds", static_cast<unsigned>(took));
  other.Wait();
  PutYes("nested.ran", nested.ran);
  Put("nested.tookMilliseconds", static_cast<unsigned>(nested.tookMilliseconds));
  Put("nested.status", nested.status);
  Put("nested.error", "\"" + nested.errorText + "\"");
  Put("nested.openAfter", nested.openAfter);

  Put("probe", Probe(screen));
  // Nothing is left failing: the next wave request plays.
  Put("after", Request("AWAV", Clip("tone_b.wav"), screen).status());
  Request("MCI ", "close QVwaveaudio");
  Request("MCI ", "close QVanimation");
  DestroyWindow(screen);
  Put("openAtTheEnd", OpenDevices());
}

void NestedAwavInSwav() { NestedInSwav("AWAV", "tone_a.wav"); }
void NestedSwavInSwav() { NestedInSwav("SWAV", "tone_a.wav"); }
void NestedAaviInSwav() { NestedInSwav("AAVI", "red.avi"); }

// "AWAV" from a worker thread, then from the GUI thread, then from the worker
// again; the worker closes the clip, and the GUI thread asks for a clip.
void WaveFromAWorkerThenTheGuiThread() {
  Put("openBefore", OpenDevices());
  const std::string clip = Clip("tone_long.wav");
  Worker worker;
  auto fromWorker = [&worker](const std::string& key, std::function<Block()> request) {
    worker.Run([&] {
      const Block block = request();
      Put(key, block.status());
      Put(key + "Error", "\"" + ErrorText() + "\"");
    });
  };
  auto fromGui = [](const std::string& key, const Block& block) {
    Put(key, block.status());
    Put(key + "Error", "\"" + ErrorText() + "\"");
  };

  fromWorker("workerFirst", [&] { return Request("AWAV", clip); });
  Put("gui", "sent");
  fromGui("gui", Request("AWAV", clip));
  fromWorker("workerAgain", [&] { return Request("AWAV", clip); });
  fromWorker("workerClose", [] { return Request("MCI ", "close QVwaveaudio"); });
  worker.Run([] { Put("openAfterTheWorkersClose", OpenDevices()); });
  fromGui("guiAfterTheWorkersClose", Request("AWAV", Clip("tone_b.wav")));
  Put("openWhileGuiPlays", OpenDevices());
  Request("MCI ", "close QVwaveaudio");
  Put("openAtTheEnd", OpenDevices());
}

// "AAVI" into a window that another GUI thread owns.
void WindowOfAnotherThread() {
  Put("openBefore", OpenDevices());
  OtherGuiThread other;
  HWND foreign = other.window();
  PutYes("otherThreadsWindow", GetWindowThreadProcessId(foreign, nullptr) != GetCurrentThreadId());
  Put("play", Request("AAVI", Clip("red.avi"), foreign).status());
  Put("playError", "\"" + ErrorText() + "\"");
  Put("openAfterPlay", OpenDevices());
  Put("procedure", ProcedureName(foreign));
  Put("probe", Probe(foreign));
  PutYes("otherThreadEnded", other.CloseAndEnd(20000));
  Put("openAfterItsWindowWent", OpenDevices());

  // Nothing is left failing: a clip for a window of this thread plays.
  HWND own = CreateTestWindow(160, 120, "host_actions: the GUI thread's window");
  Put("next", Request("AAVI", Clip("red.avi"), own).status());
  Put("nextError", "\"" + ErrorText() + "\"");
  PutYes("nextShowsItsClip", ShowsWithin(own, kRed, 10000));
  DestroyWindow(own);
  PumpMessages(100);
  Put("openAtTheEnd", OpenDevices());
}

// ---------------------------------------------------------------------------
// A window, however the host names it

// The host's subclass of any number of windows: each window's message is
// counted and passed on to the procedure the subclass displaced on it.
std::map<HWND, WNDPROC> displacedOf;
std::map<HWND, int> subclassProbesOf;

LRESULT CALLBACK HostSubclassOfEach(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbeMessage) ++subclassProbesOf[window];
  return CallWindowProcA(displacedOf[window], window, message, wParam, lParam);
}

// The host subclasses `window`; what it displaced, by name.
std::string SubclassByHost(HWND window) {
  displacedOf[window] = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HostSubclassOfEach)));
  const WNDPROC displaced = displacedOf[window];
  return displaced == LoadModule().windowProc ? "module" : displaced == TestWindowProc ? "own" : "other";
}

// The probe through the host's subclass: "reached" when the window's own
// procedure got it once, and the subclass once.
std::string ProbeThroughSubclass(HWND window) {
  const int before = subclassProbesOf[window];
  const std::string reached = Probe(window);
  const int passed = subclassProbesOf[window] - before;
  return passed == 1 ? reached : reached + ", the host's subclass got it " + std::to_string(passed) + " times";
}

HWND Low16Name(HWND window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Number(window) & 0xFFFFu)); }
HWND HighOnesName(HWND window) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0xFFFF0000u | (Number(window) & 0xFFFFu))));
}

// "AAVI" into W by its full handle, the host's subclass on W (passing
// messages on to the module's procedure), then "AAVI" of the same clip into
// W by its low 16 bits: W's next message must not go round the two
// procedures until the stack overflows.
void EndlessChain() {
  Put("openBefore", OpenDevices());
  HWND w = CreateTestWindow(160, 120, "host_actions: W");
  Put("first", Request("AAVI", Clip("red.avi"), w).status());
  Put("procedureAfterFirst", ProcedureName(w));
  Put("hostDisplaced", SubclassByHost(w));
  Put("second", Request("AAVI", Clip("red.avi"), Low16Name(w)).status());
  Put("secondError", "\"" + ErrorText() + "\"");
  Put("procedureAfterSecond", ProcedureName(w));
  Put("probe", ProbeThroughSubclass(w));
  PutYes("showsItsClip", ShowsWithin(w, kRed, 10000));
  const int sizes = OwnProcMessages(WM_SIZE);
  SetWindowPos(w, nullptr, 0, 0, 240, 180, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpMessages(100);
  Put("sizesReachingTheHost", static_cast<unsigned>(OwnProcMessages(WM_SIZE) - sizes));
  DestroyWindow(w);
  PumpMessages(200);
  Put("openAtTheEnd", OpenDevices());
}

// Ten windows, each shown the clip in turn and subclassed by the host after
// the module, then an eleventh: every one of the ten keeps the host's
// procedure, and its messages still reach its own.
void TenthWindow() {
  constexpr int kSubclassed = 10;
  Put("openBefore", OpenDevices());
  std::vector<HWND> windows;
  std::string statuses, displaced;
  for (int i = 0; i < kSubclassed; ++i) {
    HWND w = CreateTestWindow(80, 60, "host_actions: one of ten");
    windows.push_back(w);
    statuses += std::to_string(Request("AAVI", Clip("red.avi"), w).status()) + " ";
    displaced += SubclassByHost(w) + " ";
  }
  HWND last = CreateTestWindow(80, 60, "host_actions: the eleventh");
  statuses += std::to_string(Request("AAVI", Clip("red.avi"), last).status());
  Put("statuses", statuses);
  Put("displaced", displaced);
  std::string procedures, probes;
  for (HWND w : windows) {
    procedures += ProcedureName(w) + " ";
    probes += (ProbeThroughSubclass(w) == "reached" ? "reached " : "lost ");
  }
  Put("procedures", procedures);
  Put("probes", probes);
  Put("procedureOfTheEleventh", ProcedureName(last));
  for (HWND w : windows) DestroyWindow(w);
  PumpMessages(100);
  Put("openWhileTheEleventhPlays", OpenDevices());
  DestroyWindow(last);
  PumpMessages(200);
  Put("openAtTheEnd", OpenDevices());
}

// W named by each of its names in turn, requests and host actions between,
// then destroyed: its end closes the clip whatever name served it last.
void MixedNames() {
  Put("openBefore", OpenDevices());
  HWND w = CreateTestWindow(160, 120, "host_actions: W by each name");
  struct Step {
    const char* key;
    const char* clip;
    HWND name;
  };
  const Step steps[] = {
      {"full", "red.avi", w},
      {"low16", "red.avi", Low16Name(w)},
      {"highOnes", "red.avi", HighOnesName(w)},
      {"window0", "red.avi", nullptr},
      {"low16Another", "blue.avi", Low16Name(w)},
      {"fullAgain", "blue.avi", w},
      {"highOnesAnother", "red.avi", HighOnesName(w)},
  };
  int width = 160;
  for (const Step& step : steps) {
    const std::string key = step.key;
    Put(key + ".status", Request("AAVI", Clip(step.clip), step.name).status());
    Put(key + ".error", "\"" + ErrorText() + "\"");
    Put(key + ".procedure", ProcedureName(w));
    Put(key + ".probe", Probe(w));
    PutYes(key + ".shows", ShowsWithin(w, std::string(step.clip) == "red.avi" ? kRed : kBlue, 10000));
    width += 20;
    const int sizes = OwnProcMessages(WM_SIZE);
    SetWindowPos(w, nullptr, 0, 0, width, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    PumpMessages(50);
    Put(key + ".sizes", static_cast<unsigned>(OwnProcMessages(WM_SIZE) - sizes));
  }
  Put("openBeforeTheEnd", OpenDevices());
  DestroyWindow(w);
  PumpMessages(200);
  Put("openAtTheEnd", OpenDevices());
  Put("modeAfterTheEnd", AskMci("status QVanimation mode"));
}

// A wave and a video in its pop-up open, the host's FreeLibrary of its only
// reference and a LoadLibrary later: the module's requests play after it.
// Loaded and called here by hand: LoadModule's reference would keep it.
void ReloadWithAWaveAndAPopUpOpen() {
  Put("openBefore", OpenDevices());
  HMODULE module = LoadLibraryA("qvplayer.dll");
  auto call = [](HMODULE loaded, const char* code, const std::string& text) {
    Block block(code, text);
    reinterpret_cast<QVPLAYER_ENTRY>(reinterpret_cast<void*>(GetProcAddress(loaded, "QVPLAYER")))(
        nullptr, block.bytes, nullptr);
    return block;
  };
  auto played = [&call](HMODULE loaded, const std::string& key, const char* code, const std::string& clip,
                        const char* alias) {
    Put(key, call(loaded, code, clip).status());
    Put(key + "Error", "\"" + call(loaded, "MCIE", "").trimmedText() + "\"");
    Put(key + "Mode", AskMci(std::string("status ") + alias + " mode"));
  };
  played(module, "wave", "AWAV", Clip("tone_long.wav"), "QVwaveaudio");
  played(module, "video", "AAVI", Clip("red.avi"), "QVanimation");
  Put("openWhileTheyPlay", OpenDevices());
  PutYes("freed", FreeLibrary(module) != 0);
  PutYes("stillLoaded", GetModuleHandleA("qvplayer.dll") != nullptr);
  PumpMessages(100);

  HMODULE again = LoadLibraryA("qvplayer.dll");
  PutYes("loadedAgain", again != nullptr);
  if (again == nullptr) return;
  played(again, "waveReplay", "AWAV", Clip("tone_long.wav"), "QVwaveaudio");
  played(again, "videoReplay", "AAVI", Clip("red.avi"), "QVanimation");
  played(again, "waveAnother", "AWAV", Clip("tone_a.wav"), "QVwaveaudio");
  played(again, "videoAnother", "AAVI", Clip("blue.avi"), "QVanimation");
  Put("openAfterTheReload", OpenDevices());
  call(again, "MCI ", "close QVwaveaudio");
  call(again, "MCI ", "close QVanimation");
  Put("openAtTheEnd", OpenDevices());
  FreeLibrary(again);
}

// ---------------------------------------------------------------------------
// A request from the host's WM_ACTIVATE handler while the video leaves its pop-up

// Once armed, the first WM_ACTIVATE that activates one of the screens asks
// for the clip in screen A, as a screen's "on activate" event would.
struct ActivationRequest {
  bool armed = false;
  HWND window = nullptr;
  std::string clip;
  bool ran = false;
  unsigned status = 0xFFFF;
  std::string activated;  // the screen whose WM_ACTIVATE made it
};
ActivationRequest activation;
HWND screenA = nullptr;

LRESULT CALLBACK ActivatedScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && activation.armed) {
    activation.armed = false;
    activation.activated = window == screenA ? "A" : "B";
    activation.status = Request("AAVI", activation.clip, activation.window).status();
    activation.ran = true;
  }
  return TestWindowProc(window, message, wParam, lParam);
}

HWND CreateActivatedScreen(int x, int width, int height, const char* title) {
  static const char* const className = RegisterWindowClass("host-actions-activated-screen", ActivatedScreenProc);
  RECT frame{0, 0, width, height};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowA(className, title, style, x, 40, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  PumpMessages(50);
  return window;
}

std::string ClientArea(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return "0 0 " + std::to_string(client.right) + " " + std::to_string(client.bottom);
}

// The clip plays in its pop-up, which is active, and the host asks for it in
// screen B. MCI_WINDOW hides the pop-up, Windows activates a screen, and its
// WM_ACTIVATE handler asks for the same clip in screen A, inside the
// module's MCI_WINDOW for B. Then the screen the video shows in grows, and
// goes.
void AaviFromWmActivateInTheWindowStep() {
  const std::string clip = Clip("red.avi");
  Put("openBefore", OpenDevices());
  screenA = CreateActivatedScreen(40, 200, 150, "host_actions: screen A");
  HWND b = CreateActivatedScreen(300, 160, 120, "host_actions: screen B");
  Put("popUp", Request("AAVI", clip).status());
  PumpMessages(300);
  activation = ActivationRequest{};
  activation.window = screenA;
  activation.clip = clip;
  activation.armed = true;
  Put("outer", Request("AAVI", clip, b).status());
  activation.armed = false;
  PutYes("nested.ran", activation.ran);
  Put("nested.activated", activation.activated);
  Put("nested.status", activation.status);

  Request("MCI ", "status QVanimation window handle");
  const HWND shownIn = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Request("MCIR").value()));
  const bool inA = SameLow16(shownIn, screenA), inB = SameLow16(shownIn, b);
  Put("shownIn", inA ? "A" : inB ? "B" : Hex(shownIn));
  Put("procedureOfA", ProcedureName(screenA));
  Put("procedureOfB", ProcedureName(b));
  Put("probeA", Probe(screenA));
  Put("probeB", Probe(b));
  if (!inA && !inB) return;
  HWND shown = inA ? screenA : b;
  HWND other = inA ? b : screenA;
  // Grown, the video follows the client area of the window it shows in.
  RECT frame{};
  GetWindowRect(shown, &frame);
  SetWindowPos(shown, nullptr, 0, 0, frame.right - frame.left + 80, frame.bottom - frame.top + 60,
               SWP_NOMOVE | SWP_NOZORDER);
  PumpMessages(100);
  Put("clientOfItsWindow", ClientArea(shown));
  Put("destination", AskMci("where QVanimation destination"));
  DestroyWindow(shown);
  PumpMessages(200);
  Put("openAfterItsWindowWent", OpenDevices());
  Put("probeOther", Probe(other));
  DestroyWindow(other);
  PumpMessages(100);
  Put("openAtTheEnd", OpenDevices());
}

struct Scenario {
  const char* name;
  void (*run)();
};

const Scenario kScenarios[] = {
    {"unload_while_subclassed", UnloadWhileSubclassed},
    {"window0_replay_then_destroy", Window0ReplayThenDestroy},
    {"close_then_resize_after_a_failed_command", CloseThenResizeAfterAFailedCommand},
    {"close_then_resize_after_a_query", CloseThenResizeAfterAQuery},
    {"return_values", ReturnValues},
    {"host_subclass_same_clip_in_v", HostSubclassSurvivesTheSameClipInV},
    {"host_subclass_another_clip_in_v", HostSubclassSurvivesAnotherClipInV},
    {"dead_full_handle_aavi", DeadFullHandleAavi},
    {"dead_full_handle_savi", DeadFullHandleSavi},
    {"dead_full_handle_of_winmms_window", DeadFullHandleOfWinmmsWindow},
    {"nested_awav_in_swav", NestedAwavInSwav},
    {"nested_swav_in_swav", NestedSwavInSwav},
    {"nested_aavi_in_swav", NestedAaviInSwav},
    {"wave_from_a_worker_then_the_gui_thread", WaveFromAWorkerThenTheGuiThread},
    {"window_of_another_thread", WindowOfAnotherThread},
    {"endless_chain", EndlessChain},
    {"tenth_window", TenthWindow},
    {"mixed_names", MixedNames},
    {"reload_with_a_wave_and_a_pop_up_open", ReloadWithAWaveAndAPopUpOpen},
    {"aavi_from_wm_activate_in_the_window_step", AaviFromWmActivateInTheWindowStep},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const Scenario& scenario : kScenarios) {
      if (std::string(scenario.name) != argv[1]) continue;
      SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
      SetUnhandledExceptionFilter(ExitWithTheException);
      scenario.run();
      Put("done", "yes");
      return 0;
    }
  }
  std::fprintf(stderr, "usage: host_actions SCENARIO, one of:\n");
  for (const Scenario& scenario : kScenarios) std::fprintf(stderr, "  %s\n", scenario.name);
  return 3;
}
