// replay_after_pause CODE TIMES: a host that plays blue_then_red.avi in its
// window, pauses it by command string once the red part shows, and asks for
// the same clip again with CODE ("AAVI" or "SAVI"), which plays it again from
// its start; then a request for a missing clip closes it. TIMES times in this
// one process, then a fresh "AAVI" in a new window. The replay of a paused
// clip has made Wine's video driver fault after the close, so this runs as a
// process of its own that wine_replay_test.exe watches.
// Prints one line per step; exit codes: 0 every answer as expected and the
// process lived, 1 an answer was not as expected, 3 usage, 4 the process
// faulted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wine_support.h"

namespace {

constexpr int kFaulted = 4;

LONG WINAPI OnFault(EXCEPTION_POINTERS* pointers) {
  std::printf("replay_after_pause: FAULT: exception 0x%08lx at %p\n",
              pointers->ExceptionRecord->ExceptionCode, pointers->ExceptionRecord->ExceptionAddress);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), kFaulted);
  return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void Fail(const std::string& what) {
  std::printf("replay_after_pause: FAIL: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(1);
}

void Expect(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

std::string OpenDevices() { return Ask("sysinfo all quantity open"); }

// The colour at the centre of the client area is near `r`, `g`, `b`.
bool CentreIs(HWND window, int r, int g, int b) {
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  const COLORREF pixel = GetPixel(dc, client.right / 2, client.bottom / 2);
  ReleaseDC(window, dc);
  return std::abs(GetRValue(pixel) - r) <= 40 && std::abs(GetGValue(pixel) - g) <= 40 &&
         std::abs(GetBValue(pixel) - b) <= 40;
}

// Pumps messages until the window shows the colour; false after `milliseconds`.
bool Shows(HWND window, int r, int g, int b, int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (!CentreIs(window, r, g, b)) {
    if (static_cast<LONG>(GetTickCount() - end) >= 0) return false;
    PumpMessages(10);
  }
  return true;
}

bool ShowsBlue(HWND window, int milliseconds) { return Shows(window, 0, 0, 255, milliseconds); }
bool ShowsRed(HWND window, int milliseconds) { return Shows(window, 255, 0, 0, milliseconds); }

void ExpectNoKeptTexts(const std::string& after) {
  const Block returned = Request("MCIR");
  Expect(returned.trimmedText().empty() && returned.value() == 0, after + ": MCIR \"" + returned.trimmedText() + "\"");
  const std::string error = Request("MCIE").trimmedText();
  Expect(error.empty(), after + ": MCIE \"" + error + "\"");
}

void PlayPauseReplayClose(const std::string& code, HWND window, int round) {
  const std::string clip = Clip("blue_then_red.avi");
  const std::string name = "round " + std::to_string(round) + ": ";

  const Block first = Request("AAVI", clip, window);
  Expect(first.status() == 0, name + "AAVI status " + std::to_string(first.status()) + ", MCIE: " +
                                  Request("MCIE").trimmedText());
  // The last round left the window red: the play has begun once it is blue,
  // and a pause sent before that (on a loaded machine, before the player has
  // started) finds the clip stopped, not playing.
  Expect(ShowsBlue(window, 20000), name + "the blue part never showed");
  Expect(ShowsRed(window, 20000), name + "the red part never showed");
  Request("MCI ", "pause QVanimation");
  Expect(Request("MCIE").trimmedText().empty(), name + "the pause was refused: " + Request("MCIE").trimmedText());
  const std::string paused = Ask("status QVanimation mode");
  Expect(paused == "paused", name + "not paused but \"" + paused + "\"");
  PumpMessages(30);

  const DWORD start = GetTickCount();
  const Block replay = Request(code.c_str(), clip, window);
  const DWORD taken = GetTickCount() - start;
  std::printf("replay_after_pause: %sreplay by %s: status %u after %lu ms\n", name.c_str(), code.c_str(),
              replay.status(), static_cast<unsigned long>(taken));
  Expect(replay.status() == 0, name + code + " status " + std::to_string(replay.status()));
  ExpectNoKeptTexts(name + "the replay");
  if (code == "SAVI") {
    // Played again from its start it takes the clip's six seconds (Wine: 5.8);
    // resumed where it was paused, four.
    Expect(taken >= 5000, name + "SAVI returned after " + std::to_string(taken) + " ms: not played from the start");
    Expect(ShowsRed(window, 5000), name + "the last frame is not shown");
  } else {
    Expect(ShowsBlue(window, 1900), name + "the window never showed the first frames again");
    const std::string playing = Ask("status QVanimation mode");
    Expect(playing == "playing", name + "after the replay the clip is not playing but \"" + playing + "\"");
  }

  PumpMessages(20);
  const Block closed = Request("AAVI", Clip("missing.avi"), window);
  Expect(closed.status() == 3, name + "the request for a missing clip gave status " + std::to_string(closed.status()));
  Expect(mciGetDeviceIDA("QVanimation") == 0, name + "the clip was not closed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "AAVI" && std::string(argv[1]) != "SAVI")) {
    std::fprintf(stderr, "usage: replay_after_pause AAVI|SAVI TIMES\n");
    return 3;
  }
  SetUnhandledExceptionFilter(OnFault);
  const std::string code = argv[1];
  const int times = std::atoi(argv[2]);

  LoadModule();
  const std::string before = OpenDevices();
  HWND window = CreateTestWindow(160, 120, "replay_after_pause");
  for (int round = 1; round <= times; ++round) {
    PlayPauseReplayClose(code, window, round);
    const std::string open = OpenDevices();
    Expect(open == before, "round " + std::to_string(round) + ": " + open + " MCI devices open, " + before + " before");
  }
  // A fault in a player thread comes a little after the close.
  PumpMessages(500);

  DestroyWindow(window);
  HWND fresh = CreateTestWindow(160, 120, "replay_after_pause: fresh");
  const Block fresh_play = Request("AAVI", Clip("red.avi"), fresh);
  Expect(fresh_play.status() == 0, "a fresh AAVI gave status " + std::to_string(fresh_play.status()));
  Expect(ShowsRed(fresh, 10000), "a fresh AAVI in a new window drew nothing");
  DestroyWindow(fresh);
  PumpMessages(50);
  Expect(OpenDevices() == before, "after the fresh window: " + OpenDevices() + " MCI devices open, " + before + " before");
  std::printf("replay_after_pause: %d rounds of %s, %s MCI devices open as before: ok\n", times, code.c_str(),
              before.c_str());
  return 0;
}
