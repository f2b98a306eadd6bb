// Long use under Wine: a thousand video requests and a thousand wave
// requests, alternating clips and windows, with windows created, resized and
// destroyed between them. Nothing may fail, MCI may never hold more than the
// module's two devices, the process must end up with no more windows and
// threads than it started with, and its GDI objects must not grow with the
// number of requests.
#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

constexpr int kRequests = 1000;

// What the process holds. GetGuiResources gives the GDI and USER object
// counts; where it is not implemented (Wine answers 0 with
// ERROR_CALL_NOT_IMPLEMENTED) the GDI handle table is probed instead, every
// index with GetObjectType, and the USER objects are counted as the
// process's windows, top-level, child and message-only.
struct Resources {
  DWORD gdi;
  DWORD user;
  int threads;
  const char* source;
};

// The kind of the GDI object at each index of the handle table (0: none).
std::vector<DWORD> GdiTable() {
  std::vector<DWORD> kinds(0x10000);
  for (ULONG_PTR index = 1; index < kinds.size(); ++index) {
    kinds[index] = GetObjectType(reinterpret_cast<HGDIOBJ>(index));
  }
  return kinds;
}

DWORD ProbeGdiObjects() {
  DWORD count = 0;
  for (const DWORD kind : GdiTable()) count += kind != 0 ? 1 : 0;
  return count;
}

// The objects `after` holds that `before` did not, as "index:kind" (OBJ_*).
std::string NewGdiObjects(const std::vector<DWORD>& before, const std::vector<DWORD>& after) {
  std::string list;
  for (std::size_t index = 1; index < after.size(); ++index) {
    if (after[index] != 0 && before[index] != after[index]) {
      list += " " + std::to_string(index) + ":" + std::to_string(after[index]);
    }
  }
  return list;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM counter);

void CountWindowAndChildren(HWND window, DWORD* count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) ++*count;
  EnumChildWindows(window, CountWindow, reinterpret_cast<LPARAM>(count));
}

BOOL CALLBACK CountWindow(HWND window, LPARAM counter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) ++*reinterpret_cast<DWORD*>(counter);
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM counter) {
  CountWindowAndChildren(window, reinterpret_cast<DWORD*>(counter));
  return TRUE;
}

DWORD CountOwnWindows() {
  DWORD count = 0;
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) {
    CountWindowAndChildren(window, &count);
  }
  return count;
}

int CountOwnThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 thread{};
  thread.dwSize = sizeof thread;
  int count = 0;
  if (Thread32First(snapshot, &thread)) {
    do {
      if (thread.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    } while (Thread32Next(snapshot, &thread));
  }
  CloseHandle(snapshot);
  return count;
}

Resources Snapshot() {
  SetLastError(0);
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const bool implemented = gdi != 0 || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED;
  if (implemented) {
    return {gdi, GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), CountOwnThreads(),
            "GetGuiResources"};
  }
  return {ProbeGdiObjects(), CountOwnWindows(), CountOwnThreads(),
          "GDI handle table probed, USER objects counted as windows"};
}

// What the process holds once closed devices have let go of their windows
// and threads. Wine ends them from its own threads, later on a busy
// machine: the counts are read again until they reach `settled` or 20 s
// have passed. Something leaked never goes, so the wait hides no leak.
Resources Measure(const Resources* settled = nullptr) {
  Resources now{};
  const DWORD end = GetTickCount() + 20000;
  do {
    PumpMessages(100);
    now = Snapshot();
    if (settled == nullptr || (now.user <= settled->user && now.threads <= settled->threads)) break;
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
  return now;
}

std::string Describe(const Resources& r) {
  char line[160];
  std::snprintf(line, sizeof line, "%lu GDI objects, %lu USER objects, %d threads (%s)", r.gdi,
                r.user, r.threads, r.source);
  return line;
}

int OpenCount() { return std::atoi(OpenDeviceCount().c_str()); }

// By command string, behind the module's back: it keeps the ids until its
// next request of each kind, which here always names the other clip than the
// last one, so that request opens afresh.
void CloseModuleDevices() {
  AskMciDirectly("close QVanimation");
  AskMciDirectly("close QVwaveaudio");
}

// Two windows that the requests alternate between; every so often one is
// resized, and one is destroyed and made anew.
class Windows {
 public:
  Windows() : windows_{CreateTestWindow(96, 72, "soak A"), CreateTestWindow(80, 60, "soak B")} {}
  ~Windows() {
    for (HWND window : windows_) DestroyWindow(window);
    PumpMessages(50);
  }
  HWND at(int i) const { return windows_[i % 2]; }

  // What happens between request `i` and the next.
  void Between(int i) {
    if (i % 7 == 3) {
      HWND window = windows_[(i / 7) % 2];
      const int width = 60 + (i % 5) * 16, height = 40 + (i % 3) * 12;
      SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }
    if (i % 50 == 49) {
      HWND& window = windows_[(i / 50) % 2];
      DestroyWindow(window);
      window = CreateTestWindow(88, 66, "soak new");
    }
    PumpMessages(0);
  }

 private:
  HWND windows_[2];
};

struct Figures {
  int highestOpen = 0;
  double seconds = 0;
};

// `count` requests: clips alternate every request, windows every third.
Figures RunVideoRequests(int count) {
  const std::string clips[] = {Clip("red.avi"), Clip("blue.avi")};
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  Windows windows;
  for (int i = 0; i < count; ++i) {
    const Block block = Request("AAVI", clips[i % 2], windows.at(i / 3));
    EXPECT_EQ(block.status(), 0u) << "request " << i << ": " << Request("MCIE").trimmedText();
    const int open = OpenCount();
    if (open > figures.highestOpen) figures.highestOpen = open;
    EXPECT_LE(open, 2) << "request " << i;
    if (::testing::Test::HasFailure()) break;
    windows.Between(i);
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

// `count` wave requests alternating two tones, with the same window traffic.
// Between them the host mostly pauses the tone with a command string: Wine
// takes about 0.4 s to stop a wave device that is playing, against 10 ms for
// a paused one, and every request closes the tone before. Every fiftieth
// request still finds its tone playing. A video plays beside the tones from
// time to time, so that both of the module's devices are open.
Figures RunWaveRequests(int count) {
  const std::string tones[] = {Clip("tone_a.wav"), Clip("tone_b.wav")};
  Figures figures;
  const auto start = std::chrono::steady_clock::now();
  Windows windows;
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) {
      EXPECT_EQ(Request("AAVI", Clip("red.avi"), windows.at(i / 10)).status(), 0u) << "request " << i;
    }
    const Block block = Request("AWAV", tones[i % 2]);
    const std::string error = Request("MCIE").trimmedText();
    EXPECT_EQ(block.status(), 0u) << "request " << i << ": " << error << NoSinkHint(error);
    const int open = OpenCount();
    if (open > figures.highestOpen) figures.highestOpen = open;
    EXPECT_LE(open, 2) << "request " << i;
    if (::testing::Test::HasFailure()) break;
    if (i % 50 != 49) Request("MCI ", "pause QVwaveaudio");
    windows.Between(i);
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

// Wine makes some things once, on first use (window classes, the sound
// driver's thread), and its caches of window DCs and regions grow, a DC and
// its region at a time, when the video driver's thread draws while the host
// paints; how far depends on load and timing. A run of the same traffic
// comes first, so that most of that has happened before the counting starts.
//
// What is left of it is told from a leak by when it grows: a cache grows
// early and then keeps its size, a leak grows with the number of requests.
// The thousand requests run as two halves, counted after each: the second
// half may add at most kCacheGrowth GDI objects (one object leaked every 50
// requests adds 10), the whole run at most twice that. Windows and threads
// must come back to where they started.
constexpr DWORD kCacheGrowth = 4;

class Soak : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadModule();
    RunVideoRequests(50);
    RunWaveRequests(200);
    CloseModuleDevices();
  }

  void SetUp() override {
    ASSERT_EQ(OpenCount(), 0);
    start_ = MeasureSteady();
    startTable_ = GdiTable();
  }

  // The counts once two readings a moment apart agree (the warm-up's last
  // devices may still be letting go of their threads).
  static Resources MeasureSteady() {
    Resources last = Measure();
    for (int i = 0; i < 40; ++i) {
      const Resources now = Measure();
      if (now.gdi == last.gdi && now.user == last.user && now.threads == last.threads) break;
      last = now;
    }
    return last;
  }

  // `run` twice for half the requests each, with the module's devices closed
  // and the process counted after each half.
  template <typename Run>
  void ExpectNoGrowth(Run run, int mostOpen) {
    const Figures first = run(kRequests / 2);
    CloseModuleDevices();
    EXPECT_EQ(OpenCount(), 0);
    const Resources half = Measure(&start_);
    const std::vector<DWORD> halfTable = GdiTable();
    if (HasFailure()) return;

    const Figures second = run(kRequests / 2);
    CloseModuleDevices();
    EXPECT_EQ(OpenCount(), 0);
    const Resources end = Measure(&start_);
    std::printf("  %.1f s; at most %d MCI devices open\n  before:      %s\n  after %4d: %s\n"
                "  after %4d: %s\n",
                first.seconds + second.seconds, std::max(first.highestOpen, second.highestOpen),
                Describe(start_).c_str(), kRequests / 2, Describe(half).c_str(), kRequests,
                Describe(end).c_str());
    EXPECT_LE(end.gdi, half.gdi + kCacheGrowth)
        << "GDI objects grow with the requests; new in the second half (index:kind):"
        << NewGdiObjects(halfTable, GdiTable());
    EXPECT_LE(end.gdi, start_.gdi + 2 * kCacheGrowth)
        << "GDI objects; new ones (index:kind):" << NewGdiObjects(startTable_, GdiTable());
    EXPECT_LE(end.user, start_.user) << "USER objects";
    EXPECT_LE(end.threads, start_.threads) << "threads";
    EXPECT_EQ(std::max(first.highestOpen, second.highestOpen), mostOpen);
  }

  Resources start_{};
  std::vector<DWORD> startTable_;
};

// The counts see what the process makes and lets go of.
TEST_F(Soak, ResourceCountsFollowWhatTheProcessHolds) {
  HWND window = CreateTestWindow(40, 30, "counted");
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  const Resources held = Measure();
  EXPECT_GT(held.gdi, start_.gdi) << Describe(held);
  EXPECT_GT(held.user, start_.user) << Describe(held);
  DeleteObject(brush);
  DestroyWindow(window);
  const Resources end = Measure(&start_);
  EXPECT_EQ(end.gdi, start_.gdi) << Describe(end);
  EXPECT_EQ(end.user, start_.user) << Describe(end);
}

TEST_F(Soak, VideoRequestsAlternatingClipsAndWindows) {
  ExpectNoGrowth(RunVideoRequests, 1);
}

TEST_F(Soak, WaveRequestsAlternatingTones) {
  ExpectNoGrowth(RunWaveRequests, 2);
}

}  // namespace
