// The trace on the simulated platform: the process's first line; the lines
// of a request, its calls and the messages the window procedure acts on, in
// order, with each call's result and the times, each line with its process;
// the lookups it leaves out; what a setting that turns it off or that it
// cannot use leaves; and that on or off the module makes the same calls and
// hands back the same blocks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/mci_numbers.h"
#include "common/named_case.h"
#include "common/sim_calls.h"
#include "common/window_names.h"
#include "module_fixture.h"

namespace {

using sim::Api;
namespace n = numbers;

constexpr char kSetting[] = "QVPLAYER_TRACE";
constexpr char kTraceFile[] = "C:\\Screens\\qvplayer-trace.txt";
// What every line of the simulated process starts with: its id, 5 wide.
constexpr char kProcess[] = " 1234 ";
constexpr std::size_t kTimeWidth = 11;  // "     0.000 " after it

// Splits the whole trace text anew on every call. getline gives no extra empty line after the last
// newline, and an empty trace gives an empty vector, so the vector's size can serve as a position
// in the trace.
std::vector<std::string> AllLines() {
  std::vector<std::string> lines;
  std::istringstream text(sim::TraceText());
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// What a line says, its process and its time left out (its indent kept).
std::string Said(const std::string& line) {
  const std::size_t start = sizeof kProcess - 1 + kTimeWidth;
  return line.compare(0, sizeof kProcess - 1, kProcess) == 0 && line.size() > start
             ? line.substr(start)
             : "(not of the process) " + line;
}

// The time a line gives.
std::string TimeOf(const std::string& line) {
  return line.substr(sizeof kProcess - 1, kTimeWidth);
}

// How a line writes a handle or a procedure: in hex, from its number.
template <typename Pointer>
std::string Hex(Pointer pointer) {
  // The number has no leading zeros, so a null handle gives "0x0", the form the expected lines use
  // for a request without a window.
  std::ostringstream text;
  text << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(pointer);
  return text.str();
}

std::string MciText(MCIERROR error) {
  // Zeroed first, so that a buffer left untouched reads as an empty text.
  char text[256] = {};
  sim::ErrorTextOf(error, text, sizeof text);
  return text;
}

// Comparing one string instead of two vectors lets a failed EXPECT_EQ show a line-by-line
// difference. An empty list gives "", which is how a test says that nothing was written.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class Trace : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The setting has to be in place before the test's first request, because the module reads it
    // once, at that request. No request is made here, so a test that skips StartTrace starts the
    // trace with its own first request, at time zero.
    sim::SetEnvironment(kSetting, kTraceFile);
    w1 = sim::CreateWindow(320, 240);
  }

  void TearDown() override {
    // Printed for a failed test only, and in full: NewLines may have passed over or shortened the
    // lines that explain the failure.
    if (HasFailure()) std::fprintf(stderr, "the trace:\n%s", sim::TraceText());
    ModuleTest::TearDown();
  }

  // The lines written since the last call, whole or without their times.
  std::vector<std::string> NewLines(bool withTimes = false) {
    // Reads forward from `seen`, and withTimes changes only the form of the lines handed back.
    // Calling it and dropping the result is how a test discards the lines of its preparation.
    const std::vector<std::string> all = AllLines();
    std::vector<std::string> lines;
    for (std::size_t i = seen; i < all.size(); ++i) {
      lines.push_back(withTimes ? all[i] : Said(all[i]));
    }
    // A position in a text that only grows during a test. After a sim::Reset in the middle of a
    // test it would point past the new lines and hide them, so the tests that reset do not use
    // this fixture.
    seen = all.size();
    return lines;
  }

  // The first request (the set-up, which starts the trace), its lines and
  // calls forgotten.
  void StartTrace() {
    CompleteSetUp();
    // A failed ASSERT leaves this helper, not the test that called it; the test then goes on with
    // its own checks.
    ASSERT_STREQ(sim::TraceTarget(), kTraceFile);
    NewLines();
  }

  // How many lines of the trace NewLines has already passed.
  std::size_t seen = 0;
  HWND w1 = nullptr;
};

// --- A video request, call by call -------------------------------------------

TEST_F(Trace, AVideoRequestWritesEachCallInOrderWithItsResultAndTime) {
  StartTrace();
  sim::AdvanceClock(1000);
  sim::During(Api::SendMciCommand, n::kMciOpen, [] { sim::AdvanceClock(19250); });
  sim::During(Api::SendMciCommand, n::kMciPlay, [] { sim::AdvanceClock(500); });
  ASSERT_EQ(Request("aavi", "  a.avi  ", w1).status(), 0u);

  // The code's uppercasing, the lookups of the device id that find the
  // device the open gave, the full handles of windows named by them, the
  // thread and the window's thread that are the request's own: calls made,
  // lines left out.
  const std::string window = Hex(w1);
  const std::string host = Hex(&sim::HostWndProc);
  const std::string made = Hex(calls::DeviceOf(1).popUp);  // the window the open made
  const std::vector<std::string> expected = {
      " 1234      1.000 > aavi value " + window + " window " + window + " \"  a.avi\"",
      " 1234     20.250   mciSendCommand OPEN AVIVideo \"a.avi\" alias QVanimation flags 0x102602 -> "
      "0, device 1 (19.250 ms)",
      " 1234     20.250   LoadLibrary of the module's own file -> a reference more (0.000 ms)",
      " 1234     20.250   mciSendCommand 1 STATUS window flags 0x102 -> 0, " + made + " (0.000 ms)",
      " 1234     20.250   mciSendCommand 1 WINDOW hwnd " + Hex(Low16(w1)) +
          " flags 0x10002 -> 0 (0.000 ms)",
      " 1234     20.250   GetClientRect " + window + " -> 1 (0,0)-(320,240) (0.000 ms)",
      " 1234     20.250   mciSendCommand 1 PUT destination (0,0)-(320,240) flags 0x50002 -> 0 (0.000 ms)",
      " 1234     20.750   mciSendCommand 1 PLAY from 0 flags 0x4 -> 0 (0.500 ms)",
      " 1234     20.750   GetProp " + window + " \"QVP_wndProc.previous\" -> 0x0 (0.000 ms)",
      " 1234     20.750   SetWindowLongPtr " + window + " GWLP_WNDPROC QVP_wndProc -> " + host +
          " (0.000 ms)",
      " 1234     20.750   SetProp " + window + " \"QVP_wndProc.previous\" " + host + " -> 1 (0.000 ms)",
      " 1234     20.750 < AAVI status 0 value " + window + " (19.750 ms)",
  };
  EXPECT_EQ(Joined(NewLines(true)), Joined(expected));
  EXPECT_EQ(sim::Count(Api::GetMciDeviceId), 5u) << "the lookups were made all the same";
  EXPECT_EQ(sim::Count(Api::FullWindowHandle), 2u);
  EXPECT_EQ(sim::Count(Api::CurrentThread), 2u);
  EXPECT_EQ(sim::Count(Api::UppercaseInPlace), 1u);
}

// --- The process -------------------------------------------------------------

TEST_F(Trace, TheFirstLineNamesTheModuleTheProcessAndWhereItRuns) {
  sim::AdvanceClock(7000000);  // the process ran a while before
  Request("RESZ");
  const std::vector<std::string> lines = AllLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(" 1234      0.000 qvplayer ") + QVP_VERSION + " " +
                          std::to_string(8 * sizeof(void*)) + "-bit, trace begun " +
                          sim::kTraceDate + ", process 1234 thread 1, program \"" +
                          sim::kTraceProgram + "\", current folder \"" + sim::kTraceFolder + "\"");
  EXPECT_EQ(Said(lines[1]), "> RESZ value 0x0 window 0x0 \"\"") << "the request after it";
  EXPECT_EQ(std::string(sim::TraceText()).find("qvplayer ", lines[0].size()), std::string::npos)
      << "one first line a process";
}

// Processes that append to one file, as a screen's do or qvhost's children:
// each line carries its process, so that a reader keeps them apart.
TEST_F(Trace, EveryLineOfAProcessStartsWithItsId) {
  struct Run {
    std::uint32_t id;
    std::string prefix;  // the id as a line starts with it
    std::string text;
  };
  std::vector<Run> runs = {{1234, " 1234 ", ""}, {42, "   42 ", ""}, {4294543717u, "4294543717 ", ""}};
  for (Run& run : runs) {
    sim::Reset();
    qvp::player = qvp::PlayerState{};
    sim::SetEnvironment(kSetting, kTraceFile);
    sim::SetTraceProcess(run.id, "C:\\Screens\\screen.exe", "C:\\Screens");
    const HWND window = sim::CreateWindow(320, 240);
    Request("AAVI", "a.avi", window);
    sim::SendMessage(window, n::kWmPaint);
    Request("MCIE");
    run.text = sim::TraceText();
  }
  std::string file;
  for (const Run& run : runs) file += run.text;

  std::istringstream all(file);
  std::vector<std::string> apart(runs.size());
  for (std::string line; std::getline(all, line);) {
    std::size_t owner = runs.size();
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (line.compare(0, runs[r].prefix.size(), runs[r].prefix) == 0) owner = r;
    }
    ASSERT_LT(owner, runs.size()) << "a line of no process: " << line;
    apart[owner] += line + "\n";
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    EXPECT_EQ(apart[r], runs[r].text) << "the lines of process " << runs[r].id;
    EXPECT_EQ(runs[r].text.find(runs[r].prefix + "     0.000 qvplayer "), 0u) << runs[r].text;
    EXPECT_NE(runs[r].text.find("process " + std::to_string(runs[r].id) + " thread 1,"),
              std::string::npos);
  }
}

// Which kind of call a line of a call writes, by the name it starts with.
struct CallName {
  // Ends in a blank, so that a whole name has to match and not just the beginning of a longer one.
  const char* start;
  Api api;
};
constexpr CallName kCallNames[] = {
    {"mciSendCommand ", Api::SendMciCommand},
    {"mciSendString ", Api::SendMciString},
    {"mciGetErrorString ", Api::GetMciErrorText},
    {"mciGetDeviceID ", Api::GetMciDeviceId},
    {"SetWindowLongPtr ", Api::SetWindowProc},
    {"CallWindowProc ", Api::CallWindowProcedure},
    {"DefWindowProc ", Api::DefaultWindowProc},
    {"BeginPaint ", Api::BeginWindowPaint},
    {"EndPaint ", Api::EndWindowPaint},
    {"GetClientRect ", Api::ReadClientRect},
    {"GetWindowLongPtr ", Api::WindowProcOf},
    {"GetWindowThreadProcessId ", Api::WindowThread},
    {"LoadLibrary ", Api::KeepModuleLoaded},
    {"GetWindow ", Api::FullWindowHandle},
    {"GetProp ", Api::WindowProperty},
    {"SetProp ", Api::SetWindowProperty},
    {"RemoveProp ", Api::RemoveWindowProperty},
    {"host: console line ", Api::ConsoleLine},
    {"host: operating system ", Api::QueryOperatingSystem},
    {"host: find module ", Api::FindModule},
    {"host: call module ", Api::CallModule},
    {"host: export ", Api::ExportAddress},
};

// A run of requests and messages that makes every kind of call but the
// fatal error, a failure among them, all inside requests and messages the
// procedure acts on, and each lookup the trace writes only when it finds
// what the trace has not told: a device closed behind the module's back, a
// window named by its low 16 bits, a window of another thread. Nothing is nested in a call: a call's line is
// written as it returns, after the lines of what ran inside it.
void EveryKindOfCall(HWND window) {
  const auto request = [](const char* code, const std::string& text, HWND in) {
    Block block(code, text, Number(in));
    QVPLAYER(nullptr, block.bytes, nullptr);
  };
  QVPLAYER(nullptr, nullptr, nullptr);  // the console line
  request("AAVI", "a.avi", window);
  request("AAVI", "a.avi", Low16(window));  // a name whose full handle is another
  sim::ResizeWindow(window, 400, 300);
  sim::SendMessage(window, n::kWmPaint);
  request("MCI ", "status QVanimation length", window);
  request("MCIR", "", nullptr);
  sim::FailNext(Api::SendMciCommand, n::kMciPlay, n::kCannotPlay);
  request("AWAV", "chime.wav", nullptr);
  request("AWAV", "chime.wav", nullptr);
  request("MCI ", "close QVwaveaudio", nullptr);
  request("AWAV", "chime.wav", nullptr);  // its lookup finds no device
  const HWND other = sim::CreateWindow(100, 100);
  sim::SetWindowThread(other, 2);
  request("AAVI", "a.avi", other);
  const HWND stray = sim::CreateWindow(100, 100, QVP_wndProc);
  sim::SendMessage(stray, n::kWmPaint);
  sim::DestroyWindow(window);
}

// Whether the trace leaves a call's line out: the uppercasing and the
// current thread, which the request's lines tell; a lookup of the device id
// that finds what an open or the last lookup written gave; a window's full
// handle that is the name it was asked by; a window's thread that is the
// request's (thread 1 in these runs).
bool LeftOut(const sim::Call& call, std::vector<std::pair<std::string, unsigned>>& known) {
  if (call.api == Api::UppercaseInPlace || call.api == Api::CurrentThread) return true;
  if (call.api == Api::WindowThread) return call.result == 1;
  if (call.api == Api::FullWindowHandle) return call.result == reinterpret_cast<std::uintptr_t>(call.window);
  if (call.api != Api::GetMciDeviceId && call.api != Api::SendMciCommand) return false;
  const std::string alias = call.api == Api::GetMciDeviceId ? call.text : call.alias;
  const auto id = static_cast<unsigned>(call.api == Api::GetMciDeviceId ? call.result : call.returned);
  if (call.api == Api::SendMciCommand && (call.message != n::kMciOpen || call.result != 0)) return false;
  for (auto& entry : known) {
    if (entry.first != alias) continue;
    const bool same = entry.second == id;
    entry.second = id;
    return call.api == Api::GetMciDeviceId && same;
  }
  known.emplace_back(alias, id);
  return false;
}

TEST_F(Trace, WritesALineForEachCallButTheLookupsThatFindWhatItToldInTheLogsOrder) {
  EveryKindOfCall(w1);

  std::vector<Api> written;
  for (const std::string& line : AllLines()) {
    const std::string said = Said(line);
    const std::size_t start = said.find_first_not_of(' ');
    if (said.compare(start, 2, "> ") == 0 || said.compare(start, 2, "< ") == 0) continue;
    if (said.compare(0, 9, "qvplayer ") == 0) continue;  // the process's first line
    bool known = false;
    for (const CallName& name : kCallNames) {
      if (said.compare(start, std::strlen(name.start), name.start) == 0) {
        written.push_back(name.api);
        known = true;
      }
    }
    EXPECT_TRUE(known) << "a line of no call: " << said;
  }
  std::vector<Api> made;
  std::vector<bool> kinds(sim::kApiCount, false);
  std::vector<std::pair<std::string, unsigned>> devices;
  std::size_t leftOut = 0;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (call.api == Api::HostWindowProc) continue;  // the host's own procedure, not a call of the module's
    if (LeftOut(call, devices)) {
      ++leftOut;
      continue;
    }
    made.push_back(call.api);
    kinds[static_cast<std::size_t>(call.api)] = true;
  }
  EXPECT_GT(leftOut, 10u) << "the run makes lookups that find what the trace told";
  ASSERT_EQ(written.size(), made.size()) << "a line for each call";
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(sim::ApiName(written[i]), std::string(sim::ApiName(made[i]))) << "line of call " << i;
  }
  for (const CallName& name : kCallNames) {
    EXPECT_TRUE(kinds[static_cast<std::size_t>(name.api)]) << "the run made no " << name.start;
  }
}

// --- Failures and MCI's texts ------------------------------------------------

struct FailureCase : NamedCase {
  const char* code;
  const char* text;
  Api api;
  UINT message;
  MCIERROR error;
  const char* call;  // the failed call's line starts so
  bool opens;        // the call opens a file: the current folder follows MCI's text
};

class TraceFailure : public Trace, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TraceFailure, TheFailedCallsLineHoldsMcisTextWholeFetchedByTheTraceItself) {
  const FailureCase& c = GetParam();
  StartTrace();
  sim::FailNext(c.api, c.message, c.error);
  Request(c.code, c.text, w1);

  const std::string text = c.error >= 256 && c.error < 512
                               ? " \"" + MciText(c.error) + "\""
                               : ", MCI has no text for it";
  const std::string folder = c.opens ? std::string(", current folder \"") + sim::kTraceFolder + "\"" : "";
  const std::string result = " -> " + std::to_string(c.error) + text + folder + " (0.000 ms)";
  bool found = false;
  for (const std::string& line : NewLines()) {
    if (line.find(c.call) != 2) continue;
    found = true;
    EXPECT_EQ(line.substr(line.size() - result.size()), result) << line;
  }
  EXPECT_TRUE(found) << "no line of " << c.call;
  // The module asked for the text once, to keep it for "MCIE"; the trace's
  // own asking is no call of the module's.
  EXPECT_EQ(sim::Count(Api::GetMciErrorText), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, TraceFailure,
    ::testing::Values(
        FailureCase{{"OpenOfAMissingClip"}, "AAVI", "missing.avi", Api::SendMciCommand,
                    n::kMciOpen, n::kFileNotFound, "mciSendCommand OPEN AVIVideo \"missing.avi\"",
                    true},
        FailureCase{{"PlayOfAWave"}, "SWAV", "chime.wav", Api::SendMciCommand, n::kMciPlay,
                    n::kCannotPlay, "mciSendCommand 1 PLAY from 0 flags 0x6", false},
        FailureCase{{"CommandString"}, "MCI ", "bogus", Api::SendMciString, sim::kAnyMessage,
                    n::kInvalidDeviceName, "mciSendString \"bogus\"", false},
        FailureCase{{"CommandStringThatOpens"}, "MCI ", "Open clips\\x.avi alias x", Api::SendMciString,
                    sim::kAnyMessage, n::kFileNotFound, "mciSendString \"Open clips\\x.avi alias x\"",
                    true},
        FailureCase{{"ANumberMciHasNoTextFor"}, "AAVI", "a.avi", Api::SendMciCommand,
                    n::kMciWindow, n::kUnknownError, "mciSendCommand 1 WINDOW hwnd", false}),
    CaseName<FailureCase>);

TEST_F(Trace, AFailedOpenIsFollowedByTheModulesOwnQuestionForTheText) {
  StartTrace();
  sim::FailNext(Api::SendMciCommand, n::kMciOpen, n::kFileNotFound);
  ASSERT_EQ(Request("AAVI", "missing.avi", nullptr).status(), 3u);
  const std::string text = "\"" + MciText(n::kFileNotFound) + "\"";
  const std::vector<std::string> expected = {
      "> AAVI value 0x0 window 0x0 \"missing.avi\"",
      "  mciSendCommand OPEN AVIVideo \"missing.avi\" alias QVanimation style 0x10c00000 flags "
      "0x112602 -> 275 " + text + ", current folder \"C:\\Screens\" (0.000 ms)",
      "  mciGetErrorString 275 -> 1 " + text + " (0.000 ms)",
      "< AAVI status 3 value 0x0 (0.000 ms)",
  };
  EXPECT_EQ(Joined(NewLines()), Joined(expected));

  ASSERT_EQ(Request("mcie").trimmedText(), MciText(n::kFileNotFound));
  EXPECT_EQ(NewLines().back(), "< MCIE status 0 value 0x0 " + text + " (0.000 ms)")
      << "the text handed back";
}

// What a field engineer needs of an open that failed: the file exactly as
// MCI was given it, however long, the folder a name without one is taken
// in, and MCI's reason.
TEST_F(Trace, AFailedOpenNamesTheFileWholeAndTheFolderItWasGivenIn) {
  const std::string folder = "D:\\Customer screens\\" + std::string(150, 'f') + "\\line 7";
  sim::SetTraceProcess(sim::kTraceProcessId, sim::kTraceProgram, folder.c_str());
  StartTrace();
  const std::string name = "clips\\" + std::string(180, 'n') + " intro\xe9.avi";
  sim::FailNext(Api::SendMciCommand, n::kMciOpen, n::kFileNotFound);
  ASSERT_EQ(Request("AWAV", "\"" + name + "\"", nullptr).status(), 2u);

  const std::vector<std::string> lines = NewLines();
  ASSERT_EQ(lines.size(), 4u) << Joined(lines);
  const std::string shown = "clips\\" + std::string(180, 'n') + " intro\\xe9.avi";
  EXPECT_EQ(lines[1], "  mciSendCommand OPEN waveaudio \"" + shown +
                          "\" alias QVwaveaudio flags 0x2602 -> 275 \"" + MciText(n::kFileNotFound) +
                          "\", current folder \"" + folder + "\" (0.000 ms)");
  EXPECT_GT(MciText(n::kFileNotFound).size(), 96u) << "a text that a cut would shorten";
}

// --- The lookups it tells only when they find news ------------------------------

TEST_F(Trace, ALookupIsWrittenOnlyWhenItFindsAnotherDeviceThanTheLinesTold) {
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  Request("MCI ", "close QVanimation", w1);  // behind the module's back
  NewLines();
  const std::size_t before = sim::Count(Api::GetMciDeviceId);
  // Answered as MCI answers for a closed device, then opened afresh.
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 5u);
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);

  std::vector<std::string> lookups;
  for (const std::string& line : NewLines()) {
    if (line.find("mciGetDeviceID") != std::string::npos || line.find(" OPEN ") != std::string::npos) {
      lookups.push_back(line.substr(0, line.find(" (")));
    }
  }
  const std::vector<std::string> expected = {
      "  mciGetDeviceID QVanimation -> 0",
      "  mciSendCommand OPEN AVIVideo \"a.avi\" alias QVanimation flags 0x102602 -> 0, device 2",
  };
  EXPECT_EQ(Joined(lookups), Joined(expected));
  EXPECT_GT(sim::Count(Api::GetMciDeviceId) - before, 2u) << "the lookups not written were made";
}

TEST_F(Trace, AThreadIsNamedWhereARequestComesInOnAnotherOrAWindowIsAnothers) {
  StartTrace();
  sim::SetCurrentThread(2);
  Request("RESZ");
  Request("RESZ");
  sim::SetCurrentThread(1);
  Request("RESZ");
  const HWND other = sim::CreateWindow(100, 100);
  sim::SetWindowThread(other, 3);
  EXPECT_EQ(Request("AAVI", "a.avi", other).status(), 5u);

  std::vector<std::string> firsts;
  for (const std::string& line : NewLines()) {
    if (line.compare(0, 2, "> ") == 0 || line.find("Thread") != std::string::npos) {
      firsts.push_back(line);
    }
  }
  const std::vector<std::string> expected = {
      "> RESZ value 0x0 window 0x0 \"\" thread 2",
      "> RESZ value 0x0 window 0x0 \"\"",
      "> RESZ value 0x0 window 0x0 \"\" thread 1",
      "> AAVI value " + Hex(other) + " window " + Hex(other) + " \"a.avi\"",
      "  GetWindowThreadProcessId " + Hex(other) + " -> 3 (0.000 ms)",
  };
  EXPECT_EQ(Joined(firsts), Joined(expected));
}

// --- Nesting -------------------------------------------------------------------

TEST_F(Trace, ARequestNestedInACallIsWrittenOneLevelDeeper) {
  StartTrace();
  sim::During(Api::SendMciCommand, n::kMciPlay, [this] {
    sim::AdvanceClock(2000);
    Request("MCIR");
  });
  ASSERT_EQ(Request("AWAV", "chime.wav", nullptr).status(), 0u);
  const std::vector<std::string> expected = {
      "> AWAV value 0x0 window 0x0 \"chime.wav\"",
      "  mciSendCommand OPEN waveaudio \"chime.wav\" alias QVwaveaudio flags 0x2602 -> 0, device 1 "
      "(0.000 ms)",
      "  LoadLibrary of the module's own file -> a reference more (0.000 ms)",
      "  > MCIR value 0x0 window 0x0 \"\"",
      "  < MCIR status 0 value 0x0 \"\" (0.000 ms)",
      "  mciSendCommand 1 PLAY from 0 flags 0x4 -> 0 (2.000 ms)",
      "< AWAV status 0 value 0x0 (2.000 ms)",
  };
  EXPECT_EQ(Joined(NewLines()), Joined(expected));
}

TEST_F(Trace, AMessageInsideARequestIsWrittenOneLevelDeeper) {
  // The first request is needed to give w1 the module's procedure, which is installed only after
  // the play. During this request's own put, a paint would still go to the host's procedure and
  // leave no line; in the second request the procedure is already there.
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  NewLines();
  sim::During(Api::SendMciCommand, n::kMciPut, [this] { sim::SendMessage(w1, n::kWmPaint); });
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);

  std::vector<std::string> nested;
  for (const std::string& line : NewLines()) {
    // Picks the message's lines out of the surrounding request. "Paint " finds BeginPaint and
    // EndPaint, "WM_PAINT" finds the opening and closing lines and CallWindowProc, and "UPDATE"
    // finds the command to the device.
    if (line.find("WM_PAINT") != std::string::npos || line.find("Paint ") != std::string::npos ||
        line.find("UPDATE") != std::string::npos) {
      nested.push_back(line);
    }
  }
  const std::string window = Hex(w1);
  // The device context is read back from the call log, since the simulation chooses its number.
  // 0x700f is the host procedure's answer, which the module hands on unchanged.
  const std::vector<std::string> expected = {
      "  > WM_PAINT window " + window + " wParam 0x0 lParam 0x0",
      "    BeginPaint " + window + " -> hdc " + Hex(calls::Made(Api::BeginWindowPaint).dc) +
          " (0.000 ms)",
      "    mciSendCommand 1 UPDATE hdc " + Hex(calls::Made(Api::BeginWindowPaint).dc) +
          " flags 0x60002 -> 0 (0.000 ms)",
      "    EndPaint " + window + " -> 1 (0.000 ms)",
      "    CallWindowProc " + Hex(&sim::HostWndProc) + " " + window + " WM_PAINT 0x0 0x0 -> 0x700f"
          " (0.000 ms)",
      "  < WM_PAINT repainted, passed on -> 0x700f (0.000 ms)",
  };
  EXPECT_EQ(Joined(nested), Joined(expected));
}

// --- The window procedure ----------------------------------------------------

struct MessageCase : NamedCase {
  UINT message;
  const char* written;               // its name in the lines
  std::function<void(HWND)> before;  // after the window is served, before the message
  const char* did;                   // null: no line at all
  LRESULT result;
};

class TraceMessage : public Trace, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(TraceMessage, WritesWhatTheProcedureDidAndTheTimeItTook) {
  const MessageCase& c = GetParam();
  ASSERT_EQ(Request("AAVI", "a.avi", w1).status(), 0u);
  // Runs ahead of NewLines, so that requests made here to prepare the window leave nothing among
  // the lines checked.
  if (c.before) c.before(w1);
  NewLines();
  // Time passes only inside the host's procedure, so the duration on the last line also tells
  // whether the message got there: 1.250 ms when passed on, 0.000 when not.
  sim::During(Api::CallWindowProcedure, c.message, [] { sim::AdvanceClock(1250); });
  sim::SendMessage(w1, c.message, 0, 0);

  const std::vector<std::string> lines = NewLines();
  if (c.did == nullptr) {
    EXPECT_EQ(Joined(lines), "") << "a message the procedure only passes on";
    return;
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "> " + std::string(c.written) + " window " + Hex(w1) +
                               " wParam 0x0 lParam 0x0");
  // Derived from the expected result: a message that was passed on returns what the host answered.
  // The failed refit expects 0 and therefore no elapsed time.
  const bool passedOn = c.result == sim::HostResult(c.message);
  std::ostringstream end;
  end << "< " << c.written << " " << c.did << " -> 0x" << std::hex << c.result << " ("
      << (passedOn ? "1.250" : "0.000") << " ms)";
  EXPECT_EQ(lines.back(), end.str());
  // Skips the opening and closing lines. Written as i + 1 < size, because size - 1 would wrap
  // around for an empty vector.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].compare(0, 2, "  "), 0) << "a call of the message, one level deeper";
  }
}

// WM_NCDESTROY is sent without a WM_DESTROY before it, so the clip is still open when it arrives.
// WM_MOVE has a null `did`; the test returns before it uses that row's result.
INSTANTIATE_TEST_SUITE_P(
    Messages, TraceMessage,
    ::testing::Values(
        MessageCase{{"WM_PAINT"}, n::kWmPaint, "WM_PAINT", nullptr, "repainted, passed on",
                    sim::HostResult(n::kWmPaint)},
        MessageCase{{"WM_SIZE"}, n::kWmSize, "WM_SIZE", nullptr, "refitted, passed on",
                    sim::HostResult(n::kWmSize)},
        MessageCase{{"WM_DESTROY"}, n::kWmDestroy, "WM_DESTROY", nullptr,
                    "closed the clip, gave the window its procedure back, passed on",
                    sim::HostResult(n::kWmDestroy)},
        MessageCase{{"WM_NCDESTROY"}, n::kWmNcDestroy, "WM_NCDESTROY", nullptr,
                    "closed the clip, gave the window its procedure back, passed on",
                    sim::HostResult(n::kWmNcDestroy)},
        // The refit's GetClientRect fails: returnCode, its 0, is the answer.
        MessageCase{{"WM_SIZE_RefitFails"}, n::kWmSize, "WM_SIZE",
                    [](HWND) { sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0); },
                    "refit failed, not passed on", 0},
        MessageCase{{"WM_SIZE_ClipClosedByACommandString"}, n::kWmSize, "WM_SIZE",
                    [](HWND window) {
                      // Closes the device by its alias through MCI, without a request such as
                      // AAVI, so the window still runs the module's procedure when the size
                      // message comes.
                      Block block("MCI ", "close QVanimation", Number(window));
                      QVPLAYER(nullptr, block.bytes, nullptr);
                    },
                    "no clip open (a command string closed it), passed on",
                    sim::HostResult(n::kWmSize)},
        MessageCase{{"WM_DESTROY_NoClipOpen"}, n::kWmDestroy, "WM_DESTROY",
                    [](HWND window) {
                      // The second play of the clip fails, which leaves the window with the
                      // module's procedure but with no clip open; the destroy then has only the
                      // subclass to end.
                      sim::FailNext(Api::SendMciCommand, n::kMciPlay, n::kCannotPlay);
                      Block block("AAVI", "a.avi", Number(window));
                      QVPLAYER(nullptr, block.bytes, nullptr);
                    },
                    "no clip open, ended the subclass, passed on",
                    sim::HostResult(n::kWmDestroy)},
        MessageCase{{"WM_MOVE"}, n::kWmMove, "WM_MOVE", nullptr, nullptr, 0}),
    CaseName<MessageCase>);

TEST_F(Trace, AWindowThatIsNotTheModulesIsSaidToBeSo) {
  StartTrace();
  const HWND stray = sim::CreateWindow(100, 100, QVP_wndProc);
  sim::SendMessage(stray, n::kWmPaint);
  const std::vector<std::string> lines = NewLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "  GetProp " + Hex(stray) + " \"QVP_wndProc.previous\" -> 0x0 (0.000 ms)")
      << "no procedure of its own kept with it";
  EXPECT_EQ(lines[2], "  DefWindowProc " + Hex(stray) + " WM_PAINT 0x0 0x0 -> 0x0 (0.000 ms)");
  EXPECT_EQ(lines[3], "< WM_PAINT not a window of the module's: DefWindowProc -> 0x0 (0.000 ms)");
}

// --- The request as given ------------------------------------------------------

struct GivenCase : NamedCase {
  const char* code;
  std::string text;
  std::uint32_t value;
  bool argument;          // the window in the third argument
  std::uint32_t window;   // its number there
  const char* written;    // the request's first line, but for its window as used
  // 64 bits wide, to hold a window number after its sign has been extended.
  std::uint64_t used;     // the window as used
};

class TraceGiven : public Trace, public ::testing::WithParamInterface<GivenCase> {};

TEST_P(TraceGiven, TheFirstLineShowsTheBlockAsGivenAndTheWindowAsUsed) {
  const GivenCase& c = GetParam();
  StartTrace();
  Block block(c.code, c.text, c.value);
  // With the argument, the block's value and the window differ, and the first line has to show
  // both as well as the one that was used.
  if (c.argument) {
    CallWithWindow(block, c.window);
  } else {
    Call(block);
  }
  std::ostringstream expected;
  expected << c.written << std::hex << c.used;
  const std::vector<std::string> lines = NewLines();
  ASSERT_FALSE(lines.empty());
  const std::string first = lines.front();
  // Split at the first blank followed by a quote, where the text begins. What comes before it is
  // the code, the numbers and the window, whose hex digits were appended to the "0x" that ends
  // `written`.
  EXPECT_EQ(first.substr(0, first.find(" \"")), expected.str());
  const std::string text = first.substr(first.find(" \"") + 1);
  // Of 256 characters, 96 are kept and the dots stand inside the quotes. A tab becomes \x09 and
  // the byte 0xff becomes \xff; other texts appear unchanged.
  EXPECT_EQ(text, c.name == std::string("LongTextIsCut") ? "\"" + std::string(96, 'x') + "...\""
                  : c.name == std::string("ControlBytesEscaped") ? "\"a\\x09b\\xffc\""
                                                                 : "\"" + c.text + "\"");
}

// 0xFFFF1234 is negative as a 32-bit number, so with 64-bit pointers the window used is
// 0xffffffffffff1234, while the value is still shown in 32 bits. The code "mci" is filled up to
// four characters, hence two blanks before "value". The literal is split before "c" because the
// compiler would otherwise read that letter as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Requests, TraceGiven,
    ::testing::Values(
        GivenCase{{"ValueIsTheWindow"}, "RESZ", "x", 0x00A50100u, false, 0,
                  "> RESZ value 0xa50100 window 0x", 0xA50100u},
        GivenCase{{"ArgumentTakesItsPlace"}, "RESZ", "x", 0x1234u, true, 0x00A50200u,
                  "> RESZ value 0x1234 argument 0xa50200 window 0x", 0xA50200u},
        GivenCase{{"NumberIsSignExtended"}, "RESZ", "x", 0xFFFF1234u, false, 0,
                  "> RESZ value 0xffff1234 window 0x",
                  static_cast<std::uint64_t>(static_cast<std::uintptr_t>(
                      static_cast<std::intptr_t>(static_cast<std::int32_t>(0xFFFF1234u))))},
        GivenCase{{"CodeAsGiven"}, "mci", "status QVanimation mode", 0, false, 0,
                  "> mci  value 0x0 window 0x", 0},
        GivenCase{{"LongTextIsCut"}, "RESZ", std::string(256, 'x'), 0, false, 0,
                  "> RESZ value 0x0 window 0x", 0},
        GivenCase{{"ControlBytesEscaped"}, "RESZ", "a\tb\xff" "c", 0, false, 0,
                  "> RESZ value 0x0 window 0x", 0}),
    CaseName<GivenCase>);

TEST_F(Trace, TheLastLineShowsTheReturnTextAndItsNumber) {
  // Stands in for MCI's answer to the command string. MCIR then hands the kept text back together
  // with its number: "4000" is 4000, written as 0xfa0.
  sim::SetStringHandler([](const char*, char* returnText, UINT size, HWND) -> MCIERROR {
    std::strncpy(returnText, "4000", size);
    return 0;
  });
  Request("MCI ", "status QVanimation length");
  NewLines();
  ASSERT_EQ(Request("MCIR").value(), 4000u);
  EXPECT_EQ(NewLines().back(), "< MCIR status 0 value 0xfa0 \"4000\" (0.000 ms)");
}

TEST_F(Trace, ACallWithoutABlockIsWrittenWithItsConsoleLine) {
  QVPLAYER(nullptr, nullptr, nullptr);
  const std::vector<std::string> expected = {
      std::string("qvplayer ") + QVP_VERSION + " " + std::to_string(8 * sizeof(void*)) + "-bit, trace begun " +
          sim::kTraceDate + ", process 1234 thread 1, program \"C:\\Screens\\screen.exe\", "
          "current folder \"C:\\Screens\"",
      "> no parameter block",
      "  host: console line \"This module is designed to be called via the Quorvane CALLOUT "
      "mechanism.\" (0.000 ms)",
      "< no parameter block (0.000 ms)",
  };
  EXPECT_EQ(Joined(NewLines()), Joined(expected));
}

TEST_F(Trace, TimesCountFromTheFirstRequest) {
  sim::AdvanceClock(5000000);  // the process ran a while before
  Request("RESZ");
  sim::AdvanceClock(1500);
  Request("RESZ");
  const std::vector<std::string> lines = NewLines(true);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(TimeOf(lines.front()), "     0.000 ");
  EXPECT_EQ(TimeOf(lines.back()), "     1.500 ");
}

// --- The setting ---------------------------------------------------------------

struct SettingCase : NamedCase {
  const char* value;   // null: not set
  bool fileOpens;
  const char* target;  // where the lines go; empty: the trace is off
};

// Built on ModuleTest and not on Trace, whose SetUp would already have set the variable.
class TraceSetting : public ModuleTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(TraceSetting, TurnsTheTraceOnOrLeavesItOffSilently) {
  const SettingCase& c = GetParam();
  sim::SetEnvironment(kSetting, c.value);
  sim::SetTraceFileOpens(c.fileOpens);
  ASSERT_EQ(Request("RESZ").status(), 0u);
  EXPECT_STREQ(sim::TraceTarget(), c.target);
  // Text and target have to agree: lines exist exactly when there is somewhere for them to go.
  EXPECT_EQ(std::string(sim::TraceText()).empty(), c.target[0] == '\0') << sim::TraceText();
  EXPECT_STREQ(sim::ConsoleText(), "") << "off, the trace says nothing to anyone";
}

// "debug" counts in capitals too, but only as the whole value: "debugger.txt" is taken as a file's
// name. A file that cannot be opened gives the same result as no setting.
INSTANTIATE_TEST_SUITE_P(
    Values, TraceSetting,
    ::testing::Values(SettingCase{{"NotSet"}, nullptr, true, ""},
                      SettingCase{{"Empty"}, "", true, ""},
                      SettingCase{{"AFile"}, kTraceFile, true, kTraceFile},
                      SettingCase{{"AFileThatCannotBeOpened"}, "C:\\no such folder\\trace.txt",
                                  false, ""},
                      SettingCase{{"Debug"}, "debug", true, "debugger"},
                      SettingCase{{"DebugInCapitals"}, "DEBUG", true, "debugger"},
                      SettingCase{{"DebugAndMore"}, "debugger.txt", true, "debugger.txt"}),
    CaseName<SettingCase>);

class TraceStart : public ModuleTest {};

TEST_F(TraceStart, TheSettingIsReadOnceAtTheFirstRequest) {
  ASSERT_EQ(Request("RESZ").status(), 0u);
  sim::SetEnvironment(kSetting, kTraceFile);
  Request("RESZ");
  EXPECT_STREQ(sim::TraceText(), "") << "set after the first request";

  FreshMachine();
  sim::SetEnvironment(kSetting, kTraceFile);
  Request("RESZ");
  sim::SetEnvironment(kSetting, nullptr);
  Request("MCIE");
  EXPECT_NE(std::string(sim::TraceText()).find("> MCIE"), std::string::npos)
      << "unset after the first request";
}

// --- On or off, the module does the same ---------------------------------------

template <typename Field>
void AddBytes(std::string& out, const Field& field) {
  // Takes the value's bytes as they lie in memory, so a handle or pointer is compared by its
  // number and not by what it refers to.
  out.append(reinterpret_cast<const char*>(&field), sizeof field);
}

// Every field of a call, byte for byte.
std::string BytesOf(const sim::Call& call) {
  // Added field by field instead of copying the whole struct, whose padding between fields has no
  // defined content and could differ between equal calls. A field added to sim::Call goes
  // uncompared until it is listed here.
  std::string out;
  AddBytes(out, call.api);
  AddBytes(out, call.device);
  AddBytes(out, call.message);
  AddBytes(out, call.flags);
  AddBytes(out, call.window);
  AddBytes(out, call.procedure);
  AddBytes(out, call.wParam);
  AddBytes(out, call.lParam);
  AddBytes(out, call.dc);
  AddBytes(out, call.rect);
  AddBytes(out, call.style);
  AddBytes(out, call.error);
  AddBytes(out, call.result);
  AddBytes(out, call.parmsNull);
  AddBytes(out, call.callback);
  AddBytes(out, call.text);
  AddBytes(out, call.deviceType);
  AddBytes(out, call.alias);
  AddBytes(out, call.openedId);
  AddBytes(out, call.parent);
  AddBytes(out, call.from);
  AddBytes(out, call.to);
  AddBytes(out, call.cmdShow);
  AddBytes(out, call.item);
  AddBytes(out, call.returned);
  AddBytes(out, call.thread);
  return out;
}

// What a host and the platform see of a run: every call, every block as
// the module left it, each entry's answer and the console.
struct Seen {
  // These two and the console must be equal with the trace on and off; `trace` and `target` are
  // where the runs may differ.
  std::vector<std::string> calls;
  std::vector<std::string> outcomes;
  std::string console;
  std::string trace;
  std::string target;
};

// The same requests and messages from a fresh process with `setting`.
Seen RunEverything(const char* setting, bool fileOpens) {
  FreshMachine();
  sim::SetEnvironment(kSetting, setting);
  sim::SetTraceFileOpens(fileOpens);
  Seen seen;
  const HWND w1 = sim::CreateWindow(320, 240);
  const HWND w2 = sim::CreateWindow(640, 480);
  const auto request = [&seen](const char* code, const std::string& text, HWND window,
                               bool argument = false) {
    Block block(code, text, argument ? 0x1234u : Number(window));
    unsigned char number[4];
    qvp_put_be32(number, Number(window));
    const int answer = QVPLAYER(nullptr, block.bytes, argument ? number : nullptr);
    seen.outcomes.push_back(std::string(reinterpret_cast<const char*>(block.bytes),
                                        sizeof block.bytes) + " answer " + std::to_string(answer));
  };
  seen.outcomes.push_back("no block: " + std::to_string(QVPLAYER(nullptr, nullptr, nullptr)));
  request("aavi", "a.avi", w1);
  sim::ResizeWindow(w1, 400, 300);
  seen.outcomes.push_back("paint " + std::to_string(sim::SendMessage(w1, n::kWmPaint)));
  request("MCI ", "status QVanimation length", w1);
  request("MCIR", "", nullptr);
  sim::FailNext(Api::SendMciCommand, n::kMciOpen, n::kFileNotFound);
  request("AAVI", "missing.avi", nullptr);
  request("MCIE", "", nullptr);
  sim::During(Api::SendMciCommand, n::kMciPlay, [&] { request("MCIE", "", nullptr); });
  request("SWAV", "chime.wav", nullptr);
  request("AWAV", "", nullptr);
  request("SAVI", "b.avi", w2, true);
  sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0);
  sim::ResizeWindow(w2, 10, 10);
  request("XYZW", "", nullptr);
  sim::DestroyWindow(w2);
  request("CENV", "", nullptr);
  for (std::size_t i = 0; i < sim::CallCount(); ++i) seen.calls.push_back(BytesOf(sim::CallAt(i)));
  seen.console = sim::ConsoleText();
  seen.trace = sim::TraceText();
  seen.target = sim::TraceTarget();
  return seen;
}

class TraceOnOrOff : public ::testing::TestWithParam<SettingCase> {};

TEST_P(TraceOnOrOff, TheModuleMakesTheSameCallsAndLeavesTheSameBlocks) {
  const SettingCase& c = GetParam();
  // The run without the setting comes first: the failure message below reads sim::CallAt, which by
  // then holds the log of the second run.
  const Seen off = RunEverything(nullptr, true);
  const Seen run = RunEverything(c.value, c.fileOpens);
  EXPECT_EQ(off.trace, "") << "nothing is written with the trace off";
  EXPECT_EQ(run.target, c.target);
  EXPECT_EQ(run.trace.empty(), c.target[0] == '\0');

  // Stops on a difference in number, so that the loop cannot index past the shorter list.
  ASSERT_EQ(run.calls.size(), off.calls.size()) << "calls in the log";
  for (std::size_t i = 0; i < off.calls.size(); ++i) {
    ASSERT_EQ(run.calls[i], off.calls[i])
        << "call " << i << " differs: " << calls::ShortName(sim::CallAt(i));
  }
  EXPECT_EQ(run.outcomes, off.outcomes);
  EXPECT_EQ(run.console, off.console);
}

// The unusable file is included because it takes the path of a trace that was asked for and could
// not start; the calls and blocks must still match a run without the setting.
INSTANTIATE_TEST_SUITE_P(
    Settings, TraceOnOrOff,
    ::testing::Values(SettingCase{{"AFile"}, kTraceFile, true, kTraceFile},
                      SettingCase{{"Debug"}, "debug", true, "debugger"},
                      SettingCase{{"AFileThatCannotBeOpened"}, "C:\\no such folder\\trace.txt",
                                  false, ""}),
    CaseName<SettingCase>);

}  // namespace
