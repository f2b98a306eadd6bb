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
#include "common/named_case.h"
#include "common/sim_calls.h"
#include "common/window_names.h"
#include "host/host_services.h"
#include "bindings/sim/sim.h"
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
  std::uint8_t info[platform::kOsInfoSize];
  // CountingModule raises this through its argument; the CallModule row takes exactly 1 as proof
  // that the module was entered.
  int moduleCalls;
};

// Its address differs from that of sim::HostWndProc, which is how the tests see that a window's
// procedure was replaced.
LRESULT OtherProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// `argument` must point to a Context, as the CallModule row passes it. The result 7 differs from
// that row's scripted 0x5A, so a real entry and a scripted failure cannot be confused.
std::uint32_t CountingModule(void* argument) {
  ++static_cast<Context*>(argument)->moduleCalls;
  return 7;
}

// Handles and procedure addresses become plain numbers here, so that rows with different answer
// types share one function signature and one comparison with the recorded result.
template <typename Pointer>
std::uintptr_t AsNumber(Pointer pointer) {
  return reinterpret_cast<std::uintptr_t>(pointer);
}

// MCI_OPEN as the module sends it, its name fields at the sizes it hands them.
MCIERROR Open(const char* type, const char* alias, MCIDEVICEID* id) {
  // The arrays start zeroed and strncpy copies at most 15 characters into a 16-byte field, so the
  // last byte stays zero and each name is terminated, even one cut short.
  char typeField[16] = {}, element[sim::kNameBytes] = "clip", aliasField[16] = {};
  std::strncpy(typeField, type, sizeof typeField - 1);
  std::strncpy(aliasField, alias, sizeof aliasField - 1);
  MCI_DGV_OPEN_PARMS open{};
  open.lpstrDeviceType = typeField;
  open.lpstrElementName = element;
  open.lpstrAlias = aliasField;
  // The device argument is 0 because the id comes back in the record. After an error `*id` is set
  // to 0, whatever the record holds.
  const MCIERROR error = platform::SendMciCommand(0, numbers::kMciOpen, 0, &open);
  *id = error == 0 ? open.wDeviceID : 0;
  return error;
}

// The functions are plain pointers, so a row's lambdas cannot capture: whatever a call needs or
// leaves behind has to go through Context or the simulation's own state.
struct KindCase {
  Api api;
  UINT message;             // what FailNext and During name: the call's own, or any
  std::uintptr_t scripted;  // the failure's result; never what the call answers itself
  std::uintptr_t (*call)(Context&);  // makes the call once; its answer as a number
  // Whether the call did its work, from what it left and what it answered.
  bool (*worked)(const Context&, std::uintptr_t answer);
  // Such a row has a null `worked`, so the tests must branch on `ends` before they reach
  // WatchInside or call `worked` themselves.
  bool ends = false;  // the call ends the process: the row runs as a death test
};

constexpr UINT kAny = sim::kAnyMessage;
constexpr UINT kProbe = numbers::kWmUser + 5;
constexpr LRESULT kDefaultAnswer = 0x44;
constexpr std::uint32_t kFatalNumber = 198;
constexpr char kKept[] = "QVkept";  // a property the row's window holds
constexpr std::uintptr_t kKeptValue = 0x77;
// 3 and 7 differ from each other and from 1, the thread current after a Reset, so the two thread
// rows cannot pass by answering the wrong one of these.
constexpr DWORD kTestsThread = 3;    // current while a row runs
constexpr DWORD kWindowsThread = 7;  // owns the row's window

const KindCase kKinds[] = {
    {Api::SendMciCommand, numbers::kMciPlay, numbers::kCannotPlay,
     [](Context& c) -> std::uintptr_t {
       MCI_PLAY_PARMS play{};
       return platform::SendMciCommand(c.device, numbers::kMciPlay, 0, &play);
     },
     [](const Context& c, std::uintptr_t) { return calls::DeviceOf(c.device).plays == 1; }},
    {Api::SendMciString, kAny, numbers::kInvalidDeviceName,
     [](Context&) -> std::uintptr_t {
       // Closing the device frees its alias, so a failed lookup of "QVtest" shows the work. After
       // a scripted failure the device is still open, which lets the repeated call succeed.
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
       // The procedure called is itself a recorded kind, so a HostWindowProc count of 1 shows the
       // message was passed on. A scripted failure leaves that count at 0, and the repeat brings
       // it to 1.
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
       // This row answers 0 whether the call works or fails, so the console text alone tells the
       // two apart. The match is exact: a line written by the failed call would make two after the
       // repeat and fail the row.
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
       // Byte 2 comes right after the two-byte size that SetUp stores at the start of the record.
       return c.info[2] == qvp::host::kOsWindowsNtFamily;
     }},
    {Api::FindModule, kAny, 0,
     [](Context&) { return AsNumber(platform::FindModule("str-mgr", 7)); },
     [](const Context&, std::uintptr_t answer) {
       // The test for 0 matters: without it, a lookup that found nothing on both sides would
       // compare equal and count as work.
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
    {Api::WindowProcOf, kAny, 0,
     [](Context& c) { return AsNumber(platform::WindowProcOf(c.window)); },
     [](const Context&, std::uintptr_t answer) { return answer == AsNumber(&sim::HostWndProc); }},
    {Api::WindowThread, kAny, 0,
     [](Context& c) -> std::uintptr_t { return platform::WindowThread(c.window); },
     [](const Context&, std::uintptr_t answer) { return answer == kWindowsThread; }},
    {Api::CurrentThread, kAny, 0,
     [](Context&) -> std::uintptr_t { return platform::CurrentThread(); },
     [](const Context&, std::uintptr_t answer) { return answer == kTestsThread; }},
    {Api::KeepModuleLoaded, kAny, 0,
     [](Context&) -> std::uintptr_t { return platform::KeepModuleLoaded(); },
     [](const Context&, std::uintptr_t) { return sim::ModuleReferences() == 1; }},
    {Api::FullWindowHandle, kAny, 0,
     [](Context& c) { return AsNumber(platform::FullWindowHandle(Low16(c.window))); },
     [](const Context& c, std::uintptr_t answer) { return answer == AsNumber(c.window); }},
    {Api::WindowProperty, kAny, 0,
     [](Context& c) { return AsNumber(platform::WindowProperty(c.window, kKept)); },
     [](const Context&, std::uintptr_t answer) { return answer == kKeptValue; }},
    {Api::SetWindowProperty, kAny, 0,
     [](Context& c) -> std::uintptr_t {
       return platform::SetWindowProperty(c.window, "QVnew", HandleOf<HANDLE>(0x88));
     },
     [](const Context& c, std::uintptr_t) {
       return sim::PropertyOf(c.window, "QVnew") == HandleOf<HANDLE>(0x88);
     }},
    {Api::RemoveWindowProperty, kAny, 0,
     [](Context& c) { return AsNumber(platform::RemoveWindowProperty(c.window, kKept)); },
     [](const Context& c, std::uintptr_t) { return sim::PropertyOf(c.window, kKept) == nullptr; }},
};
// The array takes its length from its rows, so adding a kind to the enum and raising kApiCount
// stops the build until a row is added.
static_assert(sizeof kKinds / sizeof *kKinds == sim::kApiCount, "a row for every kind of call");

// GoogleTest finds this overload by argument type and uses it when it prints a parameter; without
// it a failure would show the row as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << sim::ApiName(c.api); }

// A window and an open wave device for the calls to work on.
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    sim::SetCurrentThread(kTestsThread);
    c.window = sim::CreateWindow(320, 240);
    sim::SetWindowThread(c.window, kWindowsThread);
    ASSERT_EQ(Open("waveaudio", "QVtest", &c.device), 0u);
    ASSERT_TRUE(platform::SetWindowProperty(c.window, kKept, HandleOf<HANDLE>(kKeptValue)));
    std::strcpy(c.text, "untouched");
    c.rect = RECT{-1, -1, -1, -1};
    qvp_put_be16(c.info, platform::kOsInfoSize);
    sim::SetDefaultWindowProcResult(kDefaultAnswer);
    sim::ClearCalls();
  }

  void TearDown() override {
    if (HasFailure()) sim::PrintCalls();
  }

  // The braces zero the whole context, and each test gets a new fixture object. The
  // BeginWindowPaint row relies on a null `paint.hdc` and the CallModule row on a zero count.
  Context c{};
};

class EveryKind : public SimTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  // A During action that notes, when it runs, what the call has answered
  // and whether its work is done.
  void WatchInside() {
    const KindCase& row = GetParam();
    // `this` and `row` are captured by reference, which holds because the action runs during a
    // call made in the test body, while the fixture and the parameter still exist.
    sim::During(row.api, row.message, [this, &row] {
      ++actionRuns;
      const sim::Call* call = sim::Last(row.api);
      // An ASSERT here leaves the action, not the test; the body then notices through the values
      // that were never noted.
      ASSERT_NE(call, nullptr) << "the action ran before its call was recorded";
      // The call has not returned to the test yet, so its answer is taken from the record, and
      // `worked` judges by that.
      answerInside = call->result;
      workedInside = row.worked(c, call->result);
    });
  }

  int actionRuns = 0;
  // Starts at something other than 0, which many rows script as their failure, so an action that
  // never ran does not pass for one that saw a 0.
  std::uintptr_t answerInside = 0xBAD;
  bool workedInside = false;
};

TEST(EveryKindTable, HasOneRowForEachKindInTheEnumsOrder) {
  for (std::size_t i = 0; i < sim::kApiCount; ++i) {
    // Together with the static_assert on the row count, this rules out both a missing and a
    // doubled kind.
    EXPECT_EQ(static_cast<std::size_t>(kKinds[i].api), i) << "row " << i;
    EXPECT_STRNE(sim::ApiName(static_cast<Api>(i)), "?") << "kind " << i;
  }
  EXPECT_STREQ(sim::ApiName(static_cast<Api>(sim::kApiCount)), "?")
      << "a kind past kApiCount: the count is stale";
}

// The row of a call that ends the process: it runs in a child, whose
// standard error shows what the action saw.
void ExpectEnds(const KindCase& row, Context& c, int status, const std::string& error) {
  // Set before EXPECT_EXIT, so the child process has the action in place when it makes the call.
  sim::During(row.api, row.message, [&row] {
    std::fprintf(stderr, "inside, answered %lu\n",
                 static_cast<unsigned long>(calls::Made(row.api).result));
  });
  // A matcher built from a std::string asks for equality, not for a pattern found somewhere. The
  // child's whole standard error must be `error`, so an extra or missing line fails the test.
  EXPECT_EXIT(row.call(c), ::testing::ExitedWithCode(status),
              ::testing::Matcher<const std::string&>(error));
}

TEST_P(EveryKind, DoesItsWorkThenRunsTheAction) {
  const KindCase& row = GetParam();
  if (row.ends) {
    char line[512];
    qvp::host::FormatFatalError(line, sizeof line, kFatalNumber, "Here");
    // The expected text also fixes the order: the fatal line first, then the action's line, then
    // the exit with status 198.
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
  // The script and the action are separate: FailNext decides the answer and suppresses the work,
  // while the action set by WatchInside still runs in that same call.
  sim::FailNext(row.api, row.message, row.scripted);
  if (row.ends) {  // no line, the scripted exit status
    // The expected text has no fatal line in front, which shows that a scripted failure writes
    // none before the process ends with 42.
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
  // The same check can be used again because the failed call left nothing behind: the
  // SendMciCommand row, for one, needs `plays` to be 1, not 2, after both calls.
  EXPECT_TRUE(row.worked(c, again)) << "answered 0x" << std::hex << again;
  EXPECT_EQ(actionRuns, 1);
}

// GoogleTest accepts only unique names of letters, digits and underscores here, so each kind's
// ApiName has to be one.
INSTANTIATE_TEST_SUITE_P(Sim, EveryKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           return std::string(sim::ApiName(info.param.api));
                         });

// --- Scripts name what the calls carry -------------------------------------

// A kind whose calls carry a message: a call with another one is left alone.
struct NarrowCase {
  Api api;
  UINT narrowed, other;
  // The message is a parameter, so that one row can send both the narrowed message and the other
  // one.
  std::uintptr_t (*call)(const Context&, UINT message);
};

const NarrowCase kNarrowed[] = {
    {Api::SendMciCommand, numbers::kMciPlay, numbers::kMciStop,
     [](const Context& c, UINT command) -> std::uintptr_t {
       MCI_PLAY_PARMS play{};
       return platform::SendMciCommand(c.device, command, 0, &play);
     }},
    {Api::CallWindowProcedure, kProbe, kProbe + 1,
     [](const Context& c, UINT message) -> std::uintptr_t {
       return platform::CallWindowProcedure(sim::HostWndProc, c.window, message, 0, 0);
     }},
    {Api::DefaultWindowProc, kProbe, kProbe + 1,
     [](const Context& c, UINT message) -> std::uintptr_t {
       return platform::DefaultWindowProc(c.window, message, 0, 0);
     }},
    {Api::HostWindowProc, kProbe, kProbe + 1,
     [](const Context& c, UINT message) -> std::uintptr_t {
       return sim::HostWndProc(c.window, message, 0, 0);
     }},
};

using SimScript = SimTest;

TEST_F(SimScript, AMessageNarrowsTheKindsWhoseCallsCarryOne) {
  constexpr std::uintptr_t kScripted = 0x5151;
  for (const NarrowCase& n : kNarrowed) {
    SCOPED_TRACE(sim::ApiName(n.api));
    int runs = 0;
    // Both scripts are set before either call. The call with the other message must use up
    // neither, since the narrowed call after it still has to fail and run the action once.
    sim::FailNext(n.api, n.narrowed, kScripted);
    sim::During(n.api, n.narrowed, [&runs] { ++runs; });
    EXPECT_NE(n.call(c, n.other), kScripted) << "another message failed";
    EXPECT_EQ(runs, 0) << "the action ran for another message";
    EXPECT_EQ(n.call(c, n.narrowed), kScripted);
    EXPECT_EQ(runs, 1);
  }
}

using SimScriptDeathTest = SimTest;

// Each statement dies in a child process, so the parent keeps no script from it. The patterns hold
// the message in hexadecimal: paint is 15, shown as 0xf. GoogleTest runs suites whose names end in
// DeathTest ahead of the others.
TEST_F(SimScriptDeathTest, AMessageForAKindWhoseCallsCarryNoneAborts) {
  EXPECT_DEATH(sim::FailNext(Api::SetWindowProc, numbers::kWmPaint, 0),
               "FailNext for SetWindowProc with message 0xf");
  EXPECT_DEATH(sim::During(Api::SendMciString, numbers::kMciClose, [] {}),
               "During for SendMciString with message 0x804");
}

// --- Threads and the module's references -----------------------------------

class SimThreads : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override {
    if (HasFailure()) sim::PrintCalls();
  }
};

TEST_F(SimThreads, AWindowBelongsToTheThreadCurrentAtItsMaking) {
  EXPECT_EQ(platform::CurrentThread(), 1u) << "after Reset";
  const HWND first = sim::CreateWindow(10, 10);
  // `first` was made under thread 1 and keeps it; the window, the device and its pop-up made from
  // here on belong to thread 5.
  sim::SetCurrentThread(5);
  const HWND second = sim::CreateWindow(10, 10);
  MCIDEVICEID video = 0;
  ASSERT_EQ(Open("AVIVideo", "QVanimation", &video), 0u);

  EXPECT_EQ(platform::CurrentThread(), 5u);
  EXPECT_EQ(platform::WindowThread(first), 1u);
  EXPECT_EQ(platform::WindowThread(second), 5u);
  EXPECT_EQ(platform::WindowThread(Low16(second)), 5u) << "named by its low 16 bits";
  EXPECT_EQ(platform::WindowThread(calls::DeviceOf(video).popUp), 5u) << "a device's pop-up";
  sim::SetWindowThread(first, 9);
  EXPECT_EQ(platform::WindowThread(first), 9u);
  sim::DestroyWindow(first);
  EXPECT_EQ(platform::WindowThread(first), 0u) << "no window";
  EXPECT_EQ(calls::Made(Api::WindowThread).thread, 5u) << "each call records its thread";
}

TEST_F(SimThreads, WindowProcOfAnswersTheProcedureAWindowHasNow) {
  const HWND window = sim::CreateWindow(10, 10);
  EXPECT_EQ(platform::WindowProcOf(window), &sim::HostWndProc);
  platform::SetWindowProc(window, OtherProc);
  EXPECT_EQ(platform::WindowProcOf(window), &OtherProc);
  EXPECT_EQ(platform::WindowProcOf(Low16(window)), &OtherProc) << "named by its low 16 bits";
  sim::DestroyWindow(window);
  EXPECT_EQ(platform::WindowProcOf(window), nullptr) << "no window";
  // Four lookups and one replacement, in call order: the lookup by low 16 bits and the one for the
  // destroyed window are recorded like the others.
  EXPECT_EQ(calls::Trace(calls::kLookups), "getproc setproc getproc getproc getproc");
}

TEST_F(SimThreads, ModuleReferencesCountTheKeepsThatTookOneSinceReset) {
  EXPECT_TRUE(platform::KeepModuleLoaded());
  // The failed keep appears in the trace but takes no reference, hence three "keep" entries and a
  // count of 2.
  sim::FailNext(Api::KeepModuleLoaded, kAny, 0);
  EXPECT_FALSE(platform::KeepModuleLoaded());
  EXPECT_TRUE(platform::KeepModuleLoaded());
  EXPECT_EQ(sim::ModuleReferences(), 2);
  EXPECT_EQ(calls::Trace(), "keep keep keep");
  sim::Reset();
  EXPECT_EQ(sim::ModuleReferences(), 0);
}

// A command to a device from a thread that did not open it: MCI refuses it
// as for a device it does not know, and the device does nothing.
struct ForeignCommandCase : NamedCase {
  UINT command;
  DWORD_PTR flags;
};

const ForeignCommandCase kForeignCommands[] = {
    {{"Close"}, numbers::kMciClose, 0},
    {{"Play"}, numbers::kMciPlay, numbers::kPlayAtOnce},
    {{"Stop"}, numbers::kMciStop, 0},
    {{"Pause"}, numbers::kMciPause, 0},
    {{"StatusMode"}, numbers::kMciStatus, numbers::kStatusFlags},
    {{"Window"}, numbers::kMciWindow, numbers::kWindowFlags},
    {{"Put"}, numbers::kMciPut, numbers::kPutFlags},
    {{"Update"}, numbers::kMciUpdate, numbers::kUpdateFlags},
};

// Each row sends one command three times through Send: from a foreign thread, to an unknown id,
// and from the owner.
class SimForeignCommand : public SimThreads,
                          public ::testing::WithParamInterface<ForeignCommandCase> {
 protected:
  // The record each command reads, in one union as big as the largest.
  MCIERROR Send(MCIDEVICEID device) {
    union {
      MCI_PLAY_PARMS play;
      MCI_DGV_WINDOW_PARMS window;
      MCI_DGV_PUT_PARMS put;
      MCI_DGV_UPDATE_PARMS update;
      MCI_DGV_STATUS_PARMS status;
    } parms{};
    parms.status.dwItem = numbers::kStatusMode;
    // The test body sets `target` before its first Send, so the Window row names a live window.
    if (GetParam().command == numbers::kMciWindow) parms.window.hWnd = target;
    return platform::SendMciCommand(device, GetParam().command, GetParam().flags, &parms);
  }

  HWND target = nullptr;
};

TEST_P(SimForeignCommand, FailsWith263AndChangesNothingUntilTheOwnerSendsIt) {
  constexpr DWORD kOwner = 4;
  // Set ahead of both the window and the device, so that thread 4 owns them.
  sim::SetCurrentThread(kOwner);
  target = sim::CreateWindow(10, 10);
  MCIDEVICEID video = 0;
  ASSERT_EQ(Open("AVIVideo", "QVanimation", &video), 0u);
  sim::SetDeviceMode("QVanimation", sim::kModePlay);  // so that a pause applies
  EXPECT_EQ(calls::DeviceOf(video).thread, kOwner);
  sim::Device before;
  // Copied byte by byte because memcmp below also compares padding, which a plain assignment need
  // not carry over. This holds only while sim::Device can be copied as raw bytes.
  std::memcpy(&before, &calls::DeviceOf(video), sizeof before);

  sim::SetCurrentThread(kOwner + 1);
  EXPECT_EQ(Send(video), numbers::kInvalidDeviceName);
  EXPECT_EQ(std::memcmp(&before, &calls::DeviceOf(video), sizeof before), 0)
      << "the device changed for another thread";
  // One device is open, so the next id is unknown. Its error differs from the one a foreign thread
  // gets for an id that exists.
  EXPECT_EQ(Send(video + 1), numbers::kInvalidDeviceId) << "no device has that id";

  sim::SetCurrentThread(kOwner);
  // The same command with the same record now succeeds, so the thread alone caused the refusal
  // above.
  EXPECT_EQ(Send(video), 0u) << "the owner's own command";
}

INSTANTIATE_TEST_SUITE_P(Sim, SimForeignCommand, ::testing::ValuesIn(kForeignCommands),
                         CaseName<ForeignCommandCase>);

TEST_F(SimThreads, AnotherThreadsDeviceKeepsItsAliasUntilItsOwnerClosesIt) {
  MCIDEVICEID wave = 0;
  ASSERT_EQ(Open("waveaudio", "QVwaveaudio", &wave), 0u);
  char returned[16];
  MCIDEVICEID other = 0;

  // Thread 1, current after Reset, owns the wave device; thread 2 can look its alias up but can
  // neither reuse nor close it.
  sim::SetCurrentThread(2);
  EXPECT_EQ(platform::GetMciDeviceId("QVwaveaudio"), wave) << "found from any thread";
  EXPECT_EQ(Open("waveaudio", "QVwaveaudio", &other), numbers::kDuplicateAlias);
  EXPECT_EQ(platform::SendMciString("close QVwaveaudio", returned, sizeof returned, nullptr),
            numbers::kInvalidDeviceName);
  // The refused open added no device and the refused close removed none.
  EXPECT_EQ(sim::OpenDeviceCount(), 1);

  sim::SetCurrentThread(1);
  EXPECT_EQ(Open("waveaudio", "QVwaveaudio", &other), numbers::kDuplicateAlias)
      << "nor from its own thread";
  // The very string that thread 2 was refused works from the owning thread and frees the alias.
  EXPECT_EQ(platform::SendMciString("close QVwaveaudio", returned, sizeof returned, nullptr), 0u);
  EXPECT_EQ(sim::OpenDeviceCount(), 0);

  sim::SetCurrentThread(2);
  EXPECT_EQ(Open("waveaudio", "QVwaveaudio", &other), 0u) << "the alias is free again";
  EXPECT_EQ(calls::DeviceOf(other).thread, 2u);
}

// --- One window, three names -------------------------------------------------

class SimNames : public SimThreads {};

TEST_F(SimNames, EveryNameOfALiveWindowGivesItsFullHandleAndADeadOneNone) {
  sim::SetWindowHandleReuse(true);
  const HWND window = sim::CreateWindow(10, 10);
  for (const WindowName form :
       {WindowName::kFullHandle, WindowName::kLow16, WindowName::kLow16HighOnes}) {
    EXPECT_EQ(platform::FullWindowHandle(NamedAs(window, form)), window) << form;
  }
  EXPECT_EQ(platform::FullWindowHandle(nullptr), nullptr);

  sim::DestroyWindow(window);
  EXPECT_EQ(platform::FullWindowHandle(window), nullptr) << "gone";
  EXPECT_EQ(platform::FullWindowHandle(Low16(window)), nullptr) << "no window holds its bits";
  const HWND successor = sim::CreateWindow(10, 10);
  ASSERT_EQ(Low16(successor), Low16(window));
  ASSERT_NE(successor, window);
  EXPECT_EQ(platform::FullWindowHandle(window), nullptr) << "a full handle names its window only";
  EXPECT_EQ(platform::FullWindowHandle(Low16(window)), successor) << "16 bits name the holder";
  EXPECT_EQ(calls::Trace(), "host host") << "a lookup: only the destroy's messages show";
  EXPECT_EQ(calls::Trace(calls::kLookups),
            "handle handle handle handle host host handle handle handle handle");
}

TEST_F(SimNames, APropertySetThroughOneNameIsFoundAndRemovedThroughTheOthers) {
  sim::SetWindowHandleReuse(true);
  const HWND window = sim::CreateWindow(10, 10);
  const HANDLE value = HandleOf<HANDLE>(0x1234);
  ASSERT_TRUE(platform::SetWindowProperty(Low16(window), "QVP.one", value));
  EXPECT_EQ(platform::WindowProperty(window, "QVP.one"), value);
  EXPECT_EQ(platform::WindowProperty(NamedAs(window, WindowName::kLow16HighOnes), "qvp.ONE"), value)
      << "names of properties are atoms: any case";
  EXPECT_EQ(platform::WindowProperty(window, "QVP.other"), nullptr);
  EXPECT_EQ(sim::PropertyCount(window), 1);

  // Setting it again replaces the value; the list holds kMaxProperties.
  ASSERT_TRUE(platform::SetWindowProperty(window, "QVP.one", HandleOf<HANDLE>(0x99)));
  EXPECT_EQ(sim::PropertyOf(window, "QVP.one"), HandleOf<HANDLE>(0x99));
  for (int i = 1; i < sim::kMaxProperties; ++i) {
    ASSERT_TRUE(platform::SetWindowProperty(window, ("QVP." + std::to_string(i)).c_str(), value));
  }
  EXPECT_FALSE(platform::SetWindowProperty(window, "QVP.more", value)) << "the list is full";
  EXPECT_EQ(sim::PropertyCount(window), sim::kMaxProperties);

  EXPECT_EQ(platform::RemoveWindowProperty(NamedAs(window, WindowName::kLow16HighOnes), "QVP.one"),
            HandleOf<HANDLE>(0x99));
  EXPECT_EQ(platform::WindowProperty(window, "QVP.one"), nullptr) << "removed";
  EXPECT_EQ(platform::RemoveWindowProperty(window, "QVP.one"), nullptr) << "nothing left to remove";

  // What is left goes with the window, and is counted: nothing of it passes
  // to the window that takes its 16 bits.
  sim::DestroyWindow(window);
  EXPECT_EQ(sim::PropertiesLeftAtDestroy(), sim::kMaxProperties - 1);
  EXPECT_EQ(platform::WindowProperty(window, "QVP.1"), nullptr);
  EXPECT_FALSE(platform::SetWindowProperty(window, "QVP.1", value)) << "no window";
  const HWND successor = sim::CreateWindow(10, 10);
  ASSERT_EQ(Low16(successor), Low16(window));
  EXPECT_EQ(platform::WindowProperty(Low16(window), "QVP.1"), nullptr);
  EXPECT_EQ(sim::PropertyCount(successor), 0);
  EXPECT_EQ(calls::Trace(),
            "setprop setprop setprop setprop setprop setprop removeprop removeprop host host setprop");
}

// Two procedures that pass a message on to each other, as a host's subclass
// and one below it that passes back up would.
WNDPROC loopPartner = nullptr;
int loopCalls = 0;
LRESULT LoopingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++loopCalls;
  return platform::CallWindowProcedure(loopPartner, window, message, wParam, lParam);
}

// Passes a message on once, then sends another to the same window from
// inside: nesting, not a loop.
int nestedSends = 0;
LRESULT NestingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kProbe && nestedSends++ < 3 * sim::kLoopDepth) {
    platform::CallWindowProcedure(NestingProc, window, kProbe + 1, wParam, lParam);
  }
  return platform::CallWindowProcedure(sim::HostWndProc, window, message, wParam, lParam);
}

TEST_F(SimNames, AMessageThatGoesRoundALoopOfProceduresIsCountedAndStopped) {
  const HWND window = sim::CreateWindow(10, 10, LoopingProc);
  loopPartner = LoopingProc;
  loopCalls = 0;
  EXPECT_EQ(sim::SendMessage(window, kProbe), 0);
  EXPECT_EQ(sim::MessageLoops(), 1);
  EXPECT_EQ(loopCalls, sim::kLoopDepth + 1) << "the message sent, and one call for each pass that ran";

  // Calls nested for other messages are no loop, however deep.
  const HWND other = sim::CreateWindow(10, 10, NestingProc);
  nestedSends = 0;
  EXPECT_EQ(sim::SendMessage(other, kProbe), sim::HostResult(kProbe));
  EXPECT_EQ(sim::MessageLoops(), 1);
  sim::Reset();
  EXPECT_EQ(sim::MessageLoops(), 0);
}

// MCI_STATUS of MCI_DGV_STATUS_HWND, as Wine answers it: a video device the
// window it shows in, as it was handed; a wave device, for the same number,
// its format tag.
TEST_F(SimNames, TheDisplayWindowItemAnswersWhatMciWasHandedAndAWaveItsFormat) {
  const auto shownIn = [](MCIDEVICEID device, DWORD_PTR* answer) {
    MCI_DGV_STATUS_PARMS status{};
    status.dwItem = numbers::kStatusWindow;
    const MCIERROR error =
        platform::SendMciCommand(device, numbers::kMciStatus, numbers::kStatusFlags, &status);
    *answer = status.dwReturn;
    return error;
  };
  MCIDEVICEID video = 0, wave = 0;
  ASSERT_EQ(Open("AVIVideo", "QVanimation", &video), 0u);
  ASSERT_EQ(Open("waveaudio", "QVwaveaudio", &wave), 0u);
  const HWND window = sim::CreateWindow(10, 10);
  DWORD_PTR answer = 0;
  ASSERT_EQ(shownIn(video, &answer), 0u);
  EXPECT_EQ(answer, AsNumber(calls::DeviceOf(video).popUp)) << "its pop-up, by its full handle";
  for (const WindowName form : {WindowName::kLow16, WindowName::kLow16HighOnes, WindowName::kFullHandle}) {
    MCI_DGV_WINDOW_PARMS parms{};
    parms.hWnd = NamedAs(window, form);
    ASSERT_EQ(platform::SendMciCommand(video, numbers::kMciWindow, numbers::kWindowFlags, &parms), 0u);
    ASSERT_EQ(shownIn(video, &answer), 0u);
    EXPECT_EQ(answer, AsNumber(NamedAs(window, form))) << form;
    EXPECT_EQ(calls::DeviceOf(video).windowNamed, window) << "the window the number named";
  }
  ASSERT_EQ(shownIn(wave, &answer), 0u);
  EXPECT_EQ(answer, 1u) << "WAVE_FORMAT_PCM";
}

TEST_F(SimNames, AHostsOwnOpenTakesTheLowestFreeIdAndTheAliasUnlogged) {
  sim::SetDeviceIdReuse(true);
  MCIDEVICEID first = 0, second = 0;
  ASSERT_EQ(Open("AVIVideo", "QVanimation", &first), 0u);
  ASSERT_EQ(Open("waveaudio", "QVwaveaudio", &second), 0u);
  sim::CloseBehindBack("QVanimation");
  sim::ClearCalls();

  EXPECT_EQ(sim::OpenBehindBack("waveaudio", "QVwaveaudio"), 0u) << "the alias is taken";
  const MCIDEVICEID host = sim::OpenBehindBack("waveaudio", "QVanimation");
  EXPECT_EQ(host, first) << "the closed device's id";
  ASSERT_NE(sim::FindAlias("QVanimation"), nullptr);
  EXPECT_STREQ(sim::FindAlias("QVanimation")->type, "waveaudio");
  EXPECT_STREQ(sim::FindAlias("QVanimation")->element, "host's own");
  EXPECT_EQ(sim::CallCount(), 0u) << "no call of the module's";
}

}  // namespace
