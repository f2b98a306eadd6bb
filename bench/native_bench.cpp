// The module's own cost per request, natively against the simulated
// platform. Each figure includes the simulation's bookkeeping of the platform
// calls the request makes (the `calls` counter); SimulatedPlatformCall is the
// price of one, so what is left is the module's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bindings/sim/sim.h"
#include "callout/entry.h"
#include "host/str_mgr.h"
#include "host/string_request.h"
#include "platform/window_messages.h"
#include "platform/window_number.h"
#include "qvplayer.h"
#include "state/player_state.h"

namespace {

using wm::kPaint;
using wm::kSize;
using wm::kUser;

struct Block {
  unsigned char bytes[QVP_BLOCK_SIZE];
  Block(const char* code, const char* text = "", HWND window = nullptr) {
    qvp_make_request(bytes, code, qvp::NumberOf(window), text);
  }
  unsigned status() const { return qvp_status(bytes); }
};

int Call(Block& block) { return QVPLAYER(nullptr, block.bytes, nullptr); }

// A module that has completed its set-up, on a machine with no windows or
// devices; the simulation answers command strings with a status text.
void FreshModule() {
  sim::Reset();
  qvp::player = qvp::PlayerState{};
  sim::SetStringHandler([](const char*, char* text, UINT size, HWND) -> MCIERROR {
    std::strncpy(text, "2000", size);
    return 0;
  });
  Block setUp("RESZ");
  Call(setUp);
}

// Platform calls per request, for the counter.
double CallsOf(Block& block) {
  sim::ClearCalls();
  Call(block);
  return static_cast<double>(sim::CallCount());
}

void Expect(bool holds, benchmark::State& state, const char* what) {
  if (!holds) state.SkipWithError(what);
}

// A request that changes nothing the next one depends on, over and over.
void RunRepeated(benchmark::State& state, Block& block) {
  state.counters["calls"] = CallsOf(block);
  for (auto _ : state) {
    Call(block);
    benchmark::DoNotOptimize(block.bytes);
  }
  Expect(block.status() == 0, state, "the request failed");
}

void SimulatedPlatformCall(benchmark::State& state) {
  FreshModule();
  char code[4] = {'r', 'e', 's', 'z'};
  state.counters["calls"] = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::UppercaseInPlace(code, 4));
    code[0] = 'r';
  }
}
BENCHMARK(SimulatedPlatformCall);

void Mcir(benchmark::State& state) {
  FreshModule();
  Block command("MCI ", "status QVwaveaudio length");
  Call(command);
  Block block("MCIR");
  RunRepeated(state, block);
}
BENCHMARK(Mcir);

void Mcie(benchmark::State& state) {
  FreshModule();
  sim::FailNext(sim::Api::SendMciString, sim::kAnyMessage, 263);
  Block command("MCI ", "status nothing length");
  Call(command);
  Block block("MCIE");
  RunRepeated(state, block);
}
BENCHMARK(Mcie);

void Resz(benchmark::State& state) {
  FreshModule();
  Block block("RESZ");
  RunRepeated(state, block);
}
BENCHMARK(Resz);

void CommandString(benchmark::State& state) {
  FreshModule();
  Block block("MCI ", "status QVwaveaudio length");
  RunRepeated(state, block);
}
BENCHMARK(CommandString)->Name("MCI status");

// Part of every "MCI " request: the string service finds the end of the
// command in the 256 characters of the block text, scanning back over the
// spaces.
void FindEndOfCommand(benchmark::State& state) {
  Block block("MCI ", "status QVwaveaudio length");
  const char* text = reinterpret_cast<const char*>(block.bytes + QVP_TEXT_OFFSET);
  std::uint8_t request[qvp::kStringRequestSize] = {};
  state.counters["calls"] = 0;
  for (auto _ : state) {
    qvp::SetRequestRange(request, 1, QVP_TEXT_SIZE);
    benchmark::DoNotOptimize(qvp::strmgr::FindLastNonSpace(request, text));
  }
}
BENCHMARK(FindEndOfCommand)->Name("str-mgr FindLastNonSpace of a command");

// The simulation hands out device ids without reusing them and keeps a
// fixed table: requests that open are run in batches on a fresh machine.
constexpr int kBatch = 100;

template <typename Prepare, typename Next>
void RunInBatches(benchmark::State& state, Prepare prepare, Next next) {
  int inBatch = kBatch;
  bool ok = true;
  for (auto _ : state) {
    if (inBatch == kBatch) {
      state.PauseTiming();
      prepare();
      inBatch = 0;
      state.ResumeTiming();
    }
    Block& block = next(inBatch++);
    Call(block);
    ok = ok && block.status() == 0;
  }
  Expect(ok, state, "a request failed");
}

void VideoReplay(benchmark::State& state) {
  HWND window = nullptr;
  Block block("AAVI", "red.avi");
  auto prepare = [&] {
    FreshModule();
    window = sim::CreateWindow(320, 240);
    block = Block("AAVI", "red.avi", window);
    Call(block);
  };
  prepare();
  state.counters["calls"] = CallsOf(block);
  RunInBatches(state, prepare, [&](int) -> Block& { return block; });
}
BENCHMARK(VideoReplay)->Name("AAVI replay");

void VideoReopen(benchmark::State& state) {
  Block blocks[2] = {Block("AAVI", "red.avi"), Block("AAVI", "blue.avi")};
  auto prepare = [&] {
    FreshModule();
    HWND window = sim::CreateWindow(320, 240);
    blocks[0] = Block("AAVI", "red.avi", window);
    blocks[1] = Block("AAVI", "blue.avi", window);
    Call(blocks[1]);
  };
  prepare();
  state.counters["calls"] = CallsOf(blocks[0]);
  RunInBatches(state, prepare, [&](int i) -> Block& { return blocks[i % 2]; });
}
BENCHMARK(VideoReopen)->Name("AAVI reopen");

// A tone that has ended, and one that still plays (which the module pauses
// and stops first). In the simulation a play that waits runs to its end, so
// the ended tone is played with "SWAV": the module's work is that of "AWAV"
// but for one flag.
void WaveReplay(benchmark::State& state, const char* code) {
  Block block(code, "tone_a.wav");
  auto prepare = [&] {
    FreshModule();
    Call(block);
  };
  prepare();
  state.counters["calls"] = CallsOf(block);
  RunInBatches(state, prepare, [&](int) -> Block& { return block; });
}
BENCHMARK_CAPTURE(WaveReplay, ended, "SWAV")->Name("AWAV replay");
BENCHMARK_CAPTURE(WaveReplay, playing, "AWAV")->Name("AWAV replay while playing");

void WaveReopen(benchmark::State& state, const char* code) {
  Block blocks[2] = {Block(code, "tone_a.wav"), Block(code, "tone_b.wav")};
  auto prepare = [&] {
    FreshModule();
    Call(blocks[1]);
  };
  prepare();
  state.counters["calls"] = CallsOf(blocks[0]);
  RunInBatches(state, prepare, [&](int i) -> Block& { return blocks[i % 2]; });
}
BENCHMARK_CAPTURE(WaveReopen, ended, "SWAV")->Name("AWAV reopen");
BENCHMARK_CAPTURE(WaveReopen, playing, "AWAV")->Name("AWAV reopen while playing");

// A message to the subclassed window with its clip open, as Windows
// delivers it to QVP_wndProc.
void WindowMessage(benchmark::State& state, UINT message) {
  FreshModule();
  HWND window = sim::CreateWindow(320, 240);
  Block play("AAVI", "red.avi", window);
  Call(play);
  Expect(play.status() == 0 && sim::WindowProc(window) == &QVP_wndProc, state, "not subclassed");
  const LPARAM size = (240 << 16) | 320;
  sim::ClearCalls();
  QVP_wndProc(window, message, 0, size);
  state.counters["calls"] = static_cast<double>(sim::CallCount());
  for (auto _ : state) benchmark::DoNotOptimize(QVP_wndProc(window, message, 0, size));
}
BENCHMARK_CAPTURE(WindowMessage, pass_on, kUser + 1)->Name("QVP_wndProc other message");
BENCHMARK_CAPTURE(WindowMessage, paint, kPaint)->Name("QVP_wndProc WM_PAINT");
BENCHMARK_CAPTURE(WindowMessage, size, kSize)->Name("QVP_wndProc WM_SIZE");

}  // namespace

BENCHMARK_MAIN();
