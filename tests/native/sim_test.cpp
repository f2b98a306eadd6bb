// The simulated platform keeps its word: every kind of call does its work
// and runs a During action after it, and fails as FailNext scripts it (none
// of its work, the scripted answer) with the action still run inside it.
// One row a kind; a kind without a row does not compile.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "callout/entry.h"
#include "common/mci_numbers.h"
#include "common/sim_calls.h"
#include "host/host_services.h"
#include "platform/sim/sim.h"
#include "qvplayer.h"

namespace {

using sim::Api;

// What a row's call works on, made afresh for each test.
struct Context {
  HWND window;
  MCIDEVICEID device;  // a wave device open under "QVtest"
  char text[16];
  PAINTSTRUCT paint;
  RECT rect;
  std::uint8_t info[qvp::host::kOsInfoSize];
  int moduleCalls;
};

LRESULT OtherProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

std::uint32_t CountingModule(void* argument) {
  ++static_cast<Context*>(argument)->moduleCalls;
  return 7;
}

template <typename Pointer>
std::uintptr_t AsNumber(Pointer pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

struct KindCase {
  Api api;
  UINT message;             // what FailNext and During name: the call's own, or any
  std::uintptr_t scripted;  // the failure's result; never what the call answers itself
  std::uintptr_t (*call)(Context&);  // makes the call once; its answer as a number
  // Whether the call did its work, from what it left and what it answered.
  bool (*worked)(const Context&, std::uintptr_t answer);
  bool ends = false;  // the call ends the process: the row runs as a death test
};

constexpr UINT kAny = sim::kAnyMessage;
constexpr UINT kProbe = numbers::kWmUser + 5;
constexpr LRESULT kDefaultAnswer = 0x44;
constexpr std::uint32_t kFatalNumber = 198;

const KindCase kKinds[] = {
    {Api::SendMciCommand, numbers::kMciPlay, numbers::kCannotPlay,
     [](Context& c) -> std::uintptr_t {
       MCI_PLAY_PARMS play{};
       return platform::SendMciCommand(c.device, numbers::kMciPlay, 0, &play);
     },
     [](const Context& c, std::uintptr_t) { return calls::DeviceOf(c.device).plays == 1; }},
    {Api::SendMciString, kAny, numbers::kInvalidDeviceName,
     [](Context&) -> std::uintptr_t {
       char returned[16] = "x";
       return platform::SendMciString("close QVtest", returned, sizeof returned, nullptr);
     },
     [](const Context&, std::uintptr_t) { return sim::FindAlias("QVtest") == nullptr; }},
    {Api::GetMciErrorText, kAny, 0x2A,
     [](Context& c) -> std::uintptr_t {
       return platform::GetMciErrorText(numbers::kFileNotFound, c.text, sizeof c.text);
     },
     [](const Context& c, std::uintptr_t) { return std::strcmp(c.text, "untouched") != 0; }},
    {Api::SetWindowProc, kAny, 0,
     [](Context& c) { return AsNumber(platform::SetWindowProc(c.window, OtherProc)); },
     [](const Context& c, std::uintptr_t) { return sim::WindowProc(c.window) == OtherProc; }},
    {Api::CallWindowProcedure, kProbe, 0x55,
     [](Context& c) -> std::uintptr_t {
       return platform::CallWindowProcedure(sim::HostWndProc, c.window, kProbe, 1, 2);
     },
     [](const Context&, std::uintptr_t) { return sim::Count(Api::HostWindowProc) == 1; }},
    {Api::DefaultWindowProc, kProbe, 0x66,
     [](Context& c) -> std::uintptr_t {
       return platform::DefaultWindowProc(c.window, kProbe, 1, 2);
     },
     [](const Context&, std::uintptr_t answer) { return answer == kDefaultAnswer; }},
    {Api::BeginWindowPaint, kAny, 0x1234,
     [](Context& c) { return AsNumber(platform::BeginWindowPaint(c.window, &c.paint)); },
     [](const Context& c, std::uintptr_t) { return c.paint.hdc != nullptr; }},
    {Api::EndWindowPaint, kAny, 0,
     [](Context& c) -> std::uintptr_t { return platform::EndWindowPaint(c.window, &c.paint); },
     [](const Context&, std::uintptr_t answer) { return answer == 1; }},
    {Api::ReadClientRect, kAny, 0,
     [](Context& c) -> std::uintptr_t { return platform::ReadClientRect(c.window, &c.rect); },
     [](const Context& c, std::uintptr_t) { return c.rect.right == 320; }},
    {Api::ConsoleLine, kAny, 0,
     [](Context&) -> std::uintptr_t {
       platform::ConsoleLine("a line");
       return 0;
     },
     [](const Context&, std::uintptr_t) { return std::string(sim::ConsoleText()) == "a line\n"; }},
    {Api::UppercaseInPlace, kAny, 99,
     [](Context& c) -> std::uintptr_t { return platform::UppercaseInPlace(c.text, 9); },
     [](const Context& c, std::uintptr_t) { return std::strcmp(c.text, "UNTOUCHED") == 0; }},
    {Api::QueryOperatingSystem, kAny, 1,
     [](Context& c) -> std::uintptr_t { return platform::QueryOperatingSystem(c.info); },
     [](const Context& c, std::uintptr_t) {
       return c.info[2] == qvp::host::kOsWindowsNtFamily;
     }},
    {Api::FindModule, kAny, 0,
     [](Context&) { return AsNumber(platform::FindModule("str-mgr", 7)); },
     [](const Context&, std::uintptr_t answer) {
       return answer != 0 && answer == AsNumber(qvp::host::FindBuiltinModule("str-mgr", 7));
     }},
    {Api::CallModule, kAny, 0x5A,
     [](Context& c) -> std::uintptr_t { return platform::CallModule(CountingModule, &c); },
     [](const Context& c, std::uintptr_t) { return c.moduleCalls == 1; }},
    {Api::ExportAddress, kAny, 0,
     [](Context&) { return AsNumber(platform::ExportAddress("QVP_wndProc", 11)); },
     [](const Context&, std::uintptr_t answer) { return answer == AsNumber(&QVP_wndProc); }},
    {Api::FatalError, kAny, 42,
     [](Context&) -> std::uintptr_t { platform::FatalError(kFatalNumber, 0, "Here"); },
     nullptr, true},
    {Api::HostWindowProc, kProbe, 0x99,
     [](Context& c) -> std::uintptr_t { return sim::HostWndProc(c.window, kProbe, 1, 2); },
     [](const Context&, std::uintptr_t answer) {
       return answer == static_cast<std::uintptr_t>(sim::HostResult(kProbe));
     }},
    {Api::GetMciDeviceId, kAny, 0,
     [](Context&) -> std::uintptr_t { return platform::GetMciDeviceId("QVtest"); },
     [](const Context& c, std::uintptr_t answer) { return answer == c.device; }},
};
static_assert(sizeof kKinds / sizeof *kKinds == sim::kApiCount, "a row for every kind of call");

void PrintTo(const KindCase& c, std::ostream* out) { *out << sim::ApiName(c.api); }

class EveryKind : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    sim::Reset();
    c.window = sim::CreateWindow(320, 240);
    MCI_DGV_OPEN_PARMS open{};
    // The fields' sizes as the module hands them: MCI_OPEN's record keeps them whole.
    char type[16] = "waveaudio", element[sim::kNameBytes] = "tone.wav", alias[16] = "QVtest";
    open.lpstrDeviceType = type;
    open.lpstrElementName = element;
    open.lpstrAlias = alias;
    ASSERT_EQ(platform::SendMciCommand(0, numbers::kMciOpen, numbers::kWaveOpenFlags, &open), 0u);
    c.device = open.wDeviceID;
    std::strcpy(c.text, "untouched");
    c.rect = RECT{-1, -1, -1, -1};
    qvp_put_be16(c.info, qvp::host::kOsInfoSize);
    sim::SetDefaultWindowProcResult(kDefaultAnswer);
    sim::ClearCalls();
  }

  void TearDown() override {
    if (HasFailure()) sim::PrintCalls();
  }

  // A During action that notes, when it runs, what the call has answered
  // and whether its work is done.
  void WatchInside() {
    const KindCase& row = GetParam();
    sim::During(row.api, row.message, [this, &row] {
      ++actionRuns;
      const sim::Call* call = sim::Last(row.api);
      ASSERT_NE(call, nullptr) << "the action ran before its call was recorded";
      answerInside = call->result;
      workedInside = row.worked(c, call->result);
    });
  }

  Context c{};
  int actionRuns = 0;
  std::uintptr_t answerInside = 0xBAD;
  bool workedInside = false;
};

TEST(EveryKindTable, HasOneRowForEachKindInTheEnumsOrder) {
  for (std::size_t i = 0; i < sim::kApiCount; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kKinds[i].api), i) << "row " << i;
    EXPECT_STRNE(sim::ApiName(static_cast<Api>(i)), "?") << "kind " << i;
  }
  EXPECT_STREQ(sim::ApiName(static_cast<Api>(sim::kApiCount)), "?")
      << "a kind past kApiCount: the count is stale";
}

// The row of a call that ends the process: it runs in a child, whose
// standard error shows what the action saw.
void ExpectEnds(const KindCase& row, Context& c, int status, const std::string& error) {
  sim::During(row.api, row.message, [&row] {
    std::fprintf(stderr, "inside, answered %lu\n",
                 static_cast<unsigned long>(calls::Made(row.api).result));
  });
  EXPECT_EXIT(row.call(c), ::testing::ExitedWithCode(status),
              ::testing::Matcher<const std::string&>(error));
}

TEST_P(EveryKind, DoesItsWorkThenRunsTheAction) {
  const KindCase& row = GetParam();
  if (row.ends) {
    char line[512];
    qvp::host::FormatFatalError(line, sizeof line, kFatalNumber, "Here");
    ExpectEnds(row, c, kFatalNumber, std::string(line) + "\ninside, answered 198\n");
    return;
  }
  WatchInside();
  const std::uintptr_t answer = row.call(c);

  EXPECT_TRUE(row.worked(c, answer)) << "answered 0x" << std::hex << answer;
  EXPECT_EQ(sim::Count(row.api), 1u);
  EXPECT_EQ(calls::Made(row.api).result, answer);
  EXPECT_EQ(actionRuns, 1);
  EXPECT_TRUE(workedInside) << "the action ran before the call's work";
  EXPECT_EQ(answerInside, answer);
}

TEST_P(EveryKind, FailsAsScriptedWithTheActionInsideThenWorksAgain) {
  const KindCase& row = GetParam();
  sim::FailNext(row.api, row.message, row.scripted);
  if (row.ends) {  // no line, the scripted exit status
    ExpectEnds(row, c, static_cast<int>(row.scripted), "inside, answered 42\n");
    return;
  }
  WatchInside();
  const std::uintptr_t answer = row.call(c);

  EXPECT_EQ(answer, row.scripted);
  EXPECT_FALSE(row.worked(c, answer)) << "a call scripted to fail did its work";
  EXPECT_EQ(sim::Count(row.api), 1u) << "a failed call is recorded all the same";
  EXPECT_EQ(calls::Made(row.api).result, answer);
  EXPECT_EQ(actionRuns, 1);
  EXPECT_FALSE(workedInside);
  EXPECT_EQ(answerInside, answer);

  // Scripted once: the next call works, and the action is gone.
  const std::uintptr_t again = row.call(c);
  EXPECT_TRUE(row.worked(c, again)) << "answered 0x" << std::hex << again;
  EXPECT_EQ(actionRuns, 1);
}

INSTANTIATE_TEST_SUITE_P(Sim, EveryKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           return std::string(sim::ApiName(info.param.api));
                         });

}  // namespace
