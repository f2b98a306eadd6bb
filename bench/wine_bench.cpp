// The module under Wine against the real winmm and user32: "MCI " against
// mciSendStringA called directly with the same command, the module's own
// requests per call, and replay against reopen for "AAVI" and "AWAV".
// Rounds of the two sides of a comparison alternate (which side goes first
// alternates too) and the medians of the rounds are reported, so that a
// slow spell of the machine falls on both sides alike.
//
// Prints one line per figure: `wine<TAB>name<TAB>nanoseconds per call`, then
// the comparisons as `wine<TAB>name<TAB>ratio`.
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "wine_support.h"

namespace {

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nanoseconds per call of `calls` calls of `step(i)`.
double TimePerCall(int calls, const std::function<void(int)>& step) {
  const double start = Now();
  for (int i = 0; i < calls; ++i) step(i);
  return (Now() - start) * 1e9 / calls;
}

struct Pair {
  double first, second;
};

// `rounds` rounds of each side, interleaved; `between` runs untimed after each.
Pair Compare(int rounds, int calls, const std::function<void(int)>& first,
             const std::function<void(int)>& second, const std::function<void()>& between) {
  std::vector<double> a, b;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      a.push_back(TimePerCall(calls, first));
      between();
      b.push_back(TimePerCall(calls, second));
    } else {
      b.push_back(TimePerCall(calls, second));
      between();
      a.push_back(TimePerCall(calls, first));
    }
    between();
  }
  return {Median(a), Median(b)};
}

double Alone(int rounds, int calls, const std::function<void(int)>& step) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(TimePerCall(calls, step));
  return Median(times);
}

void Report(const char* name, double value) { std::printf("wine\t%s\t%.1f\n", name, value); }

bool Check(bool holds, const char* what) {
  if (!holds) std::fprintf(stderr, "wine_bench: %s\n", what);
  return holds;
}

void Call(Block& block) { LoadModule().entry(nullptr, block.bytes, nullptr); }

}  // namespace

int main() {
  LoadModule();
  bool ok = true;

  // "MCI " against mciSendStringA: the same status query of an open wave
  // device, with no callback window on either side. What the module adds is
  // a few per cent of MCI's time, and at 41 rounds the shared machine moved
  // it by a per cent from run to run: 201 rounds (some 0.4 s).
  {
    const std::string open = "open \"" + Clip("tone_a.wav") + "\" type waveaudio alias qvbench";
    ok &= Check(mciSendStringA(open.c_str(), nullptr, 0, nullptr) == 0, "cannot open the wave");
    const char command[] = "status qvbench length";
    Block block("MCI ", command);
    char text[256];
    // The entry as a host keeps it, found once: each side makes its one call.
    const QVPLAYER_ENTRY entry = LoadModule().entry;
    const Pair times = Compare(
        201, 400, [&](int) { entry(nullptr, block.bytes, nullptr); },
        [&](int) { mciSendStringA(command, text, sizeof text, nullptr); }, [] {});
    ok &= Check(Request("MCIR").value() != 0 && std::atoi(text) != 0, "the status query failed");
    Report("MCI status through the module", times.first);
    Report("MCI status, mciSendStringA directly", times.second);
    std::printf("wine\tMCI overhead\t%.4f\n", times.first / times.second - 1);
    mciSendStringA("close qvbench", nullptr, 0, nullptr);
  }

  // The module's own requests, which make no MCI call.
  {
    Request("MCI ", "status nothing length");  // leaves an error text for MCIE
    for (const char* code : {"MCIR", "MCIE", "RESZ"}) {
      Block block(code);
      const double time = Alone(21, 20000, [&](int) { Call(block); });
      ok &= Check(block.status() == 0, "a request failed");
      Report(code, time);
    }
  }

  // Replay of the open clip against a request that has to close and open.
  {
    HWND window = CreateTestWindow(160, 120, "wine_bench");
    const std::string clips[] = {Clip("red.avi"), Clip("blue.avi")};
    bool played = true;
    auto video = [&](const std::string& clip) {
      played &= Request("AAVI", clip, window).status() == 0;
    };
    video(clips[0]);
    int next = 0;  // the clip open; a replay asks for it, a reopen for the other
    const Pair times = Compare(
        15, 8, [&](int) { video(clips[next]); },
        [&](int) {
          next = 1 - next;
          video(clips[next]);
        },
        [] { PumpMessages(20); });
    ok &= Check(played, "an AAVI request failed");
    Report("AAVI replay", times.first);
    Report("AAVI reopen", times.second);
    std::printf("wine\tAAVI replay/reopen\t%.4f\n", times.first / times.second);
    DestroyWindow(window);
    PumpMessages(50);
  }
  // The wave requests are compared on a tone that has played to its end, and
  // again on one that has played for 0.2 s and still sounds (the module
  // pauses and stops it first). The two tones have the same format and
  // nearly the same length. Last, requests straight after one another: in
  // the first millisecond or so of a play Wine's wave device takes no pause,
  // and its stop waits about 0.4 s for the queued sound.
  {
    const std::string tones[] = {Clip("tone_a.wav"), Clip("format_s16le_1ch_22050.wav")};
    bool played = true;
    int next = 0;  // the tone open; a replay asks for it, a reopen for the other
    auto replay = [&](int) { played &= Request("AWAV", tones[next]).status() == 0; };
    auto reopen = [&](int) {
      next = 1 - next;
      played &= Request("AWAV", tones[next]).status() == 0;
    };
    auto untilEnded = [] {
      for (int i = 0; i < 300 && Ask("status QVwaveaudio mode") == "playing"; ++i) Sleep(5);
    };
    replay(0);
    untilEnded();
    const Pair ended = Compare(21, 1, replay, reopen, untilEnded);
    Report("AWAV replay, tone ended", ended.first);
    Report("AWAV reopen, tone ended", ended.second);
    std::printf("wine\tAWAV replay/reopen, tone ended\t%.4f\n", ended.first / ended.second);
    auto letPlay = [] { Sleep(200); };
    replay(0);
    letPlay();
    const Pair playing = Compare(21, 1, replay, reopen, letPlay);
    Report("AWAV replay, tone playing", playing.first);
    Report("AWAV reopen, tone playing", playing.second);
    std::printf("wine\tAWAV replay/reopen, tone playing\t%.4f\n", playing.first / playing.second);
    Report("AWAV replay, straight after the last", Alone(3, 4, replay));
    ok &= Check(played, "an AWAV request failed (no sound sink?)");
    Request("MCI ", "close QVwaveaudio");
  }
  return ok ? 0 : 1;
}
