// The trace as a user meets it, against the real kernel32, winmm and user32:
// the demo script run by qvhost with QVPLAYER_TRACE set writes its
// process's first line, then a request line for each request of its
// transcript, and its failed open names the file, the folder and MCI's
// text; processes that write one file at once, and /check's children one
// after another, stay apart line by line; a trace file that cannot be made
// changes nothing the host sees; the file can be read while the module
// writes it, and a process that dies loses no line it wrote; and a long run
// leaves the capped file and one older one, no more.
//
// The setting is read once a process, so each case runs in a process of
// its own: qvhost, or this program again as a child that makes requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wine_support.h"

namespace {

constexpr char kSetting[] = "QVPLAYER_TRACE";
// A child of this program: "COUNT" requests, then an end; "COUNT crash":
// then the trace read while the module still holds it, and a crash.
constexpr char kChildVariable[] = "QVP_TRACE_TEST_CHILD";
constexpr std::size_t kCap = 4u << 20;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Digits(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to || to > text.size()) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A line as every line starts: its process's id right-aligned in 5
// characters (wider when it needs more), a space, the time in ms with three
// decimals right-aligned in 10, a space, then what it says.
struct Parsed {
  bool whole = false;  // false: the line does not start so
  std::string process;
  std::string said;
};

Parsed Parse(const std::string& line) {
  Parsed parsed;
  const std::size_t id = line.find_first_not_of(' ');
  const std::size_t idEnd = line.find(' ', id);
  if (idEnd == std::string::npos || idEnd < 5 || !Digits(line, id, idEnd)) return parsed;
  const std::size_t time = idEnd + 1;  // "    12.345 "
  if (line.size() <= time + 10 || line[time + 10] != ' ' || line[time + 6] != '.') return parsed;
  const std::size_t digits = line.find_first_not_of(' ', time);
  if (digits >= time + 6 || !Digits(line, digits, time + 6) || !Digits(line, time + 7, time + 10)) {
    return parsed;
  }
  parsed.whole = true;
  parsed.process = line.substr(id, idEnd - id);
  parsed.said = line.substr(time + 11);
  return parsed;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A request's text in a child: its number first, then enough to make the
// line long.
std::string RequestText(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "request %06d ", number);
  return text + std::string(200, 'x');
}

// Reads `path` while another handle writes it, as a viewer would.
std::string ReadShared(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0) text.append(buffer, read);
  CloseHandle(file);
  return text;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Before main: a child makes its requests and ends there.
const bool kChildRan = [] {
  char value[64];
  if (GetEnvironmentVariableA(kChildVariable, value, sizeof value) == 0) return false;
  const int count = std::atoi(value);
  for (int i = 0; i < count; ++i) Request("RESZ", RequestText(i));
  if (std::string(value).find("crash") == std::string::npos) ExitProcess(0);
  char path[MAX_PATH];
  if (GetEnvironmentVariableA(kSetting, path, sizeof path) == 0) ExitProcess(0xBAD);
  // The module holds its file open; a reader gets what it wrote so far.
  const std::size_t ended = Count(ReadShared(path), "< RESZ status 0");
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(ended));
  return true;
}();

struct Outcome {
  DWORD exitCode;
  std::string out;
};

// A process started, its standard output going to a file of its own.
struct Launched {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  std::string out;
};

// Starts `commandLine` in `folder` with QVPLAYER_TRACE set to `setting` (not
// set when empty) and `child` as this program's child case.
Launched Launch(const std::string& setting, const std::string& child, std::string commandLine,
                const std::string& folder) {
  static int runs = 0;
  Launched launched;
  launched.out = folder + "run-" + std::to_string(++runs) + ".out";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  launched.output = CreateFileA(launched.out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (launched.output == INVALID_HANDLE_VALUE) return launched;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = launched.output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetEnvironmentVariableA(kSetting, setting.empty() ? nullptr : setting.c_str());
  SetEnvironmentVariableA(kChildVariable, child.empty() ? nullptr : child.c_str());
  PROCESS_INFORMATION process{};
  if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                     &startup, &process)) {
    CloseHandle(process.hThread);
    launched.process = process.hProcess;
  }
  SetEnvironmentVariableA(kSetting, nullptr);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  return launched;
}

// Waits for it (ending it after 4 minutes) and reads what it wrote.
Outcome Finish(Launched& launched) {
  Outcome run{~0ul, ""};
  if (launched.process != nullptr) {
    if (WaitForSingleObject(launched.process, 240000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(launched.process, &run.exitCode);
    } else {
      TerminateProcess(launched.process, 99);
    }
    CloseHandle(launched.process);
  }
  if (launched.output != INVALID_HANDLE_VALUE) CloseHandle(launched.output);
  run.out = Contents(launched.out);
  DeleteFileA(launched.out.c_str());
  return run;
}

Outcome RunWith(const std::string& setting, const std::string& child, std::string commandLine,
                const std::string& folder) {
  Launched launched = Launch(setting, child, std::move(commandLine), folder);
  return Finish(launched);
}

// A folder of the test's own beside the program, made empty.
std::string FreshFolder(const std::string& name) {
  const std::string folder = ProgramFolder() + "trace-work\\" + name + "\\";
  CreateDirectoryA((ProgramFolder() + "trace-work").c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteFileA((folder + found.cFileName).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return folder;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// The demo script and its clips, copied where the demo may write its picture.
std::string DemoFolder() {
  const std::string folder = FreshFolder("demo");
  for (const char* file : {"demo.qvs", "testcard.avi", "chime.wav"}) {
    CopyFileA((ProgramFolder() + "samples\\" + file).c_str(), (folder + file).c_str(), FALSE);
  }
  return folder;
}

Outcome RunDemo(const std::string& setting) {
  const std::string folder = DemoFolder();
  return RunWith(setting, "",
                 "\"" + ProgramFolder() + "qvhost.exe\" \"" + folder + "demo.qvs\"", folder);
}

// A request as the transcript and the trace each give it.
struct Seen {
  std::string code;
  unsigned status;
  std::string text;
};

// The transcript's request lines: "  NN  CODE m S  value V  "TEXT"".
std::vector<Seen> TranscriptRequests(const std::string& out) {
  std::vector<Seen> requests;
  for (const std::string& line : Lines(out)) {
    if (line.size() < 12 || line[0] != ' ' || line[6] == '@') continue;
    Seen seen{line.substr(6, 4), 0, ""};
    seen.status = static_cast<unsigned>(std::strtoul(line.c_str() + 13, nullptr, 10));
    const std::size_t open = line.find('"');
    seen.text = line.substr(open + 1, line.rfind('"') - open - 1);
    requests.push_back(seen);
  }
  return requests;
}

// The trace's requests made by the host itself (not nested): the code and
// text of each first line ("> CODE value ..."), the status of each last
// ("< CODE status ..."), and for "MCIR" and "MCIE" the text handed back.
// The window procedure's lines ("> WM_SIZE window ...") are not requests.
std::vector<Seen> TraceRequests(const std::string& trace) {
  std::vector<Seen> requests;
  for (const std::string& line : Lines(trace)) {
    const std::string said = Parse(line).said;
    if (said.size() < 6) continue;
    const std::size_t open = said.find(" \"");
    const std::string text =
        open == std::string::npos ? "" : said.substr(open + 2, said.rfind('"') - open - 2);
    if (said[0] == '>' && said.compare(6, 7, " value ") == 0) {
      requests.push_back(Seen{said.substr(2, 4), ~0u, text});
    } else if (said[0] == '<' && said.compare(6, 8, " status ") == 0 && !requests.empty()) {
      Seen& last = requests.back();
      EXPECT_EQ(said.substr(2, 4), last.code) << line;
      last.status = static_cast<unsigned>(std::strtoul(said.c_str() + 14, nullptr, 10));
      if (last.code == "MCIR" || last.code == "MCIE") last.text = text;
    }
  }
  return requests;
}

TEST(TraceOfTheDemo, HasARequestLineForEachRequestOfTheTranscript) {
  const std::string trace = FreshFolder("trace") + "demo trace.txt";
  const Outcome run = RunDemo(trace);
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  const std::string written = Contents(trace);
  const std::vector<Seen> transcript = TranscriptRequests(run.out);
  const std::vector<Seen> traced = TraceRequests(written);
  ASSERT_EQ(transcript.size(), 17u) << run.out;
  // After each "MCI " qvhost asks "MCIE" itself, to mark a command MCI
  // refused: the module sees that request too, and the trace shows it.
  std::size_t t = 0;
  for (std::size_t i = 0; i < transcript.size(); ++i, ++t) {
    ASSERT_LT(t, traced.size()) << "request " << i << " is not in the trace:\n" << written;
    EXPECT_EQ(traced[t].code, transcript[i].code) << "request " << i;
    EXPECT_EQ(traced[t].status, transcript[i].status) << "request " << i << " " << traced[t].code;
    EXPECT_EQ(traced[t].text, transcript[i].text) << "request " << i << " " << traced[t].code;
    if (transcript[i].code != "MCI ") continue;
    ASSERT_LT(++t, traced.size()) << written;
    EXPECT_EQ(traced[t].code, "MCIE") << "qvhost's own question after request " << i;
    EXPECT_EQ(traced[t].status, 0u);
  }
  EXPECT_EQ(t, traced.size()) << "requests in the trace that qvhost did not make:\n" << written;

  // What a screen programmer looks for: the open and where the video went,
  // the failed open with MCI's reason, the refit, and the close with the
  // window.
  for (const char* part : {
           "mciSendCommand OPEN AVIVideo \"testcard.avi\" alias QVanimation flags 0x102602 -> 0, device ",
           " WINDOW hwnd 0x",
           "SetWindowLongPtr ",
           "> WM_SIZE window ",
           "GetClientRect ",
           " PUT destination (0,0)-(480,360) flags 0x50002 -> 0",
           "< WM_SIZE refitted, passed on -> ",
           "< WM_PAINT repainted, passed on -> ",
           "< WM_DESTROY closed the clip, gave the window its procedure back, passed on -> ",
       }) {
    EXPECT_NE(written.find(part), std::string::npos) << "no line with: " << part;
  }
  for (const std::string& line : Lines(written)) {
    EXPECT_TRUE(Parse(line).whole) << line;
  }
}

// The folder a path names, without its last backslash.
std::string WithoutLastBackslash(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// The first line tells which module, which process, when and where; every
// line carries the process; a failed open names its file, the folder it is
// taken in and MCI's text whole.
TEST(TraceOfTheDemo, StartsWithItsProcessAndNamesWhereTheFailedOpenLooked) {
  const std::string trace = FreshFolder("first") + "trace.txt";
  const Outcome run = RunDemo(trace);
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  const std::vector<std::string> lines = Lines(Contents(trace));
  ASSERT_GT(lines.size(), 20u);

  const Parsed first = Parse(lines[0]);
  ASSERT_TRUE(first.whole) << lines[0];
  const std::string start = std::string("qvplayer ") + QVP_VERSION + " " +
                            std::to_string(8 * sizeof(void*)) + "-bit, trace begun ";
  ASSERT_EQ(first.said.substr(0, start.size()), start) << lines[0];
  // "YYYY-MM-DD hh:mm:ss.mmm", the local time
  const std::string date = first.said.substr(start.size(), 23);
  for (std::size_t i = 0; i < date.size(); ++i) {
    const char expected = std::string("0000-00-00 00:00:00.000")[i];
    EXPECT_TRUE(expected == '0' ? date[i] >= '0' && date[i] <= '9' : date[i] == expected) << date;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(date.substr(0, 4), std::to_string(now.wYear)) << "the year of the local time";
  const std::string folder = WithoutLastBackslash(DemoFolder());
  EXPECT_EQ(first.said.substr(start.size() + date.size()),
            ", process " + first.process + " thread " +
                first.said.substr(first.said.find(" thread ") + 8,
                                  first.said.find(',', first.said.find(" thread ")) -
                                      first.said.find(" thread ") - 8) +
                ", program \"" + ProgramFolder() + "qvhost.exe\", current folder \"" + folder + "\"")
      << lines[0];
  for (const std::string& line : lines) {
    EXPECT_EQ(Parse(line).process, first.process) << "a line of another process: " << line;
  }
  EXPECT_EQ(Count(Contents(trace), "qvplayer " QVP_VERSION " "), 1u) << "one first line";

  const std::string failed =
      "  mciSendCommand OPEN AVIVideo \"missing.avi\" alias QVanimation flags 0x102602 -> 275 "
      "\"Cannot find the specified file. Make sure the path and filename are correct.\", "
      "current folder \"" + folder + "\" (";
  std::size_t found = 0;
  for (const std::string& line : lines) {
    if (Parse(line).said.compare(0, failed.size(), failed) == 0) ++found;
  }
  EXPECT_EQ(found, 1u) << "the failed open, its file, MCI's text and the folder:\n" << failed;
}

// Processes that append to one file at the same time, as a screen's
// processes may, each line written whole in one write: every line carries
// its process, and each process's lines read as if it had the file alone.
TEST(TraceFile, ProcessesWritingItAtOnceStayApartLineByLine) {
  const std::string trace = FreshFolder("apart") + "trace.txt";
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  constexpr int kRequests = 400;
  std::vector<Launched> children;
  for (int i = 0; i < 3; ++i) {
    children.push_back(Launch(trace, std::to_string(kRequests), std::string("\"") + program + "\"",
                              ProgramFolder()));
  }
  for (Launched& child : children) EXPECT_EQ(Finish(child).exitCode, 0u);

  // What each process said of its requests, after its first line.
  std::map<std::string, std::vector<std::string>> apart;
  std::vector<std::string> order;  // the processes, as they first wrote
  for (const std::string& line : Lines(Contents(trace))) {
    const Parsed parsed = Parse(line);
    ASSERT_TRUE(parsed.whole) << "a line cut or mixed with another: " << line;
    if (apart.find(parsed.process) == apart.end()) order.push_back(parsed.process);
    const bool request = parsed.said.compare(0, 2, "> ") == 0 || parsed.said.compare(0, 2, "< ") == 0;
    if (request || apart[parsed.process].empty()) apart[parsed.process].push_back(parsed.said);
  }
  ASSERT_EQ(apart.size(), 3u) << "three processes";
  for (const std::string& process : order) {
    const std::vector<std::string>& said = apart[process];
    ASSERT_EQ(said.size(), 1u + 2 * kRequests) << "process " << process;
    EXPECT_EQ(said[0].substr(0, 9), "qvplayer ") << "process " << process;
    EXPECT_NE(said[0].find(", process " + process + " thread "), std::string::npos) << said[0];
    for (int i = 0; i < kRequests; ++i) {
      const std::string request = "> RESZ value 0x0 window 0x0 \"" + RequestText(i).substr(0, 14);
      ASSERT_EQ(said[1 + 2 * i].substr(0, request.size()), request)
          << "process " << process << ", request " << i;
      ASSERT_EQ(said[2 + 2 * i].substr(0, 16), "< RESZ status 0 ") << "process " << process;
    }
  }
}

// qvhost /check runs each clip in a child process of its own, one after
// another, all of them appending to the file /trace names, and asks MCI
// what is still open from its own process.
TEST(TraceFile, EachOfTheChecksProcessesStartsItsOwnLines) {
  const std::string started = FreshFolder("check");
  const std::string samples = DemoFolder();
  const Outcome run = RunWith("", "",
                              "\"" + ProgramFolder() + "qvhost.exe\" /trace trace.txt /check \"" +
                                  samples + "chime.wav\" \"" + samples + "testcard.avi\"",
                              started);
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  std::vector<std::string> processes;  // in the order their first lines come
  std::map<std::string, std::string> opened;  // the clip each process opened
  for (const std::string& line : Lines(Contents(started + "trace.txt"))) {
    const Parsed parsed = Parse(line);
    ASSERT_TRUE(parsed.whole) << line;
    if (parsed.said.compare(0, 9, "qvplayer ") == 0) {
      EXPECT_EQ(std::count(processes.begin(), processes.end(), parsed.process), 0)
          << "a process with two first lines: " << line;
      processes.push_back(parsed.process);
      continue;
    }
    ASSERT_FALSE(processes.empty()) << "a line before the first process line: " << line;
    EXPECT_EQ(parsed.process, processes.back()) << "a line of another process in its block: " << line;
    for (const char* clip : {"chime.wav\"", "testcard.avi\""}) {
      if (parsed.said.find(" OPEN ") != std::string::npos && parsed.said.find(clip) != std::string::npos) {
        opened[parsed.process] += clip;
      }
    }
  }
  EXPECT_GE(processes.size(), 2u) << "a child a clip";
  ASSERT_EQ(opened.size(), 2u) << "two processes opened the clips";
  EXPECT_EQ(opened.begin()->second.size() + std::next(opened.begin())->second.size(),
            std::string("chime.wav\"testcard.avi\"").size())
      << "each opened one clip";
}

// qvhost /trace FILE sets QVPLAYER_TRACE for its own process, FILE taken
// from the folder qvhost starts in, before the script's folder becomes the
// current one.
TEST(TraceOfTheDemo, QvhostTraceWritesTheFileNamedWhereItStarts) {
  const std::string started = FreshFolder("qvhost-trace");
  const Outcome run = RunWith("", "",
                              "\"" + ProgramFolder() + "qvhost.exe\" /trace trace.txt \"" +
                                  DemoFolder() + "demo.qvs\"",
                              started);
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  const std::string written = Contents(started + "trace.txt");
  EXPECT_EQ(TraceRequests(written).size(), 23u) << "17 requests, 6 MCIE of qvhost's own:\n"
                                                  << written;
  EXPECT_FALSE(Exists(DemoFolder() + "trace.txt")) << "written beside the script instead";

  const Outcome bare = RunWith("", "", "\"" + ProgramFolder() + "qvhost.exe\" /trace", started);
  EXPECT_EQ(bare.exitCode, 2u) << "a usage error";
}

TEST(TraceThatCannotBeMade, LeavesEveryStatusAsWithoutIt) {
  const std::string missing = FreshFolder("missing") + "no such folder\\";
  const Outcome without = RunDemo("");
  const Outcome with = RunDemo(missing + "trace.txt");
  EXPECT_EQ(with.exitCode, without.exitCode);
  EXPECT_EQ(with.out, without.out) << "the transcript with the trace unable to write";
  EXPECT_EQ(TranscriptRequests(with.out).size(), 17u) << with.out;
  EXPECT_FALSE(Exists(missing)) << "the trace made a folder";
}

TEST(TraceFile, IsReadableWhileWrittenAndKeepsEveryLineOfAProcessThatDies) {
  const std::string trace = FreshFolder("crash") + "trace.txt";
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const Outcome run = RunWith(trace, "5 crash", std::string("\"") + program + "\"", ProgramFolder());
  EXPECT_EQ(run.exitCode, 5u) << "the requests' last lines a reader found while the module wrote";
  const std::string written = Contents(trace);
  EXPECT_EQ(Count(written, "> RESZ value 0x0 window 0x0 \"request 00000"), 5u) << written;
  EXPECT_EQ(Count(written, "< RESZ status 0"), 5u) << written;
}

// The numbers of the requests whose first line a file holds, in order.
std::vector<int> RequestNumbers(const std::string& text) {
  std::vector<int> numbers;
  const std::string start = "> RESZ value 0x0 window 0x0 \"request ";
  for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
    numbers.push_back(std::atoi(text.c_str() + at + start.size()));
  }
  return numbers;
}

TEST(TraceFile, PastTheCapLeavesTheCappedFileAndOneOlderOne) {
  const std::string folder = FreshFolder("cap");
  const std::string trace = folder + "trace.txt";
  // Lines of about 270 bytes a request: three times past the cap, so that
  // the older file has been replaced too.
  const int requests = 3 * static_cast<int>(kCap / 270);
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  const Outcome run = RunWith(trace, std::to_string(requests), std::string("\"") + program + "\"",
                          ProgramFolder());
  ASSERT_EQ(run.exitCode, 0u);

  const std::vector<std::string> files = FilesIn(folder);
  EXPECT_EQ(files.size(), 2u) << "the file and one older one";
  const std::string newer = Contents(trace);
  const std::string older = Contents(trace + ".1");
  EXPECT_LE(newer.size(), kCap);
  EXPECT_LE(older.size(), kCap);
  EXPECT_GT(older.size(), kCap - 1024) << "the older file was renamed only at the cap";

  // Whole lines, and no request lost between the two files: the older one
  // begins past the first requests (its predecessor was dropped), and the
  // newer one goes on where it stops, to the last request.
  for (const std::string* text : {&older, &newer}) {
    EXPECT_EQ(text->compare(text->size() - 2, 2, "\r\n"), 0);
    for (const std::string& line : Lines(*text)) {
      ASSERT_TRUE(Parse(line).whole) << "a cut line: " << line;
    }
  }
  std::vector<int> numbers = RequestNumbers(older);
  const std::vector<int> newerNumbers = RequestNumbers(newer);
  ASSERT_FALSE(numbers.empty());
  ASSERT_FALSE(newerNumbers.empty());
  EXPECT_GT(numbers.front(), 0) << "the first file was not dropped";
  numbers.insert(numbers.end(), newerNumbers.begin(), newerNumbers.end());
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "a request's lines went missing";
  }
  EXPECT_EQ(numbers.back(), requests - 1);
  EXPECT_EQ(Parse(Lines(newer).back()).said.substr(0, 16), "< RESZ status 0 ");
}

}  // namespace
