// The trace as a user meets it, against the real kernel32, winmm and user32:
// the demo script run by qvhost with QVPLAYER_TRACE set writes a request
// line for each request of its transcript; a trace file that cannot be
// made changes nothing the host sees; the file can be read while the
// module writes it, and a process that dies loses no line it wrote; and a
// long run leaves the capped file and one older one, no more.
//
// The setting is read once a process, so each case runs in a process of
// its own: qvhost, or this program again as a child that makes requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
constexpr std::size_t kTimeWidth = 11;  // "     0.000 " before what a line says

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether a line starts as every line does: its time, in ms with three
// decimals, right-aligned in 10 characters, then a space.
bool StartsWithItsTime(const std::string& line) {
  if (line.size() <= kTimeWidth || line[kTimeWidth - 1] != ' ' || line[6] != '.') return false;
  const std::size_t digits = line.find_first_not_of(' ');
  if (digits >= 6) return false;
  for (std::size_t i = digits; i < kTimeWidth - 1; ++i) {
    if (i != 6 && (line[i] < '0' || line[i] > '9')) return false;
  }
  return true;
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

// Runs `commandLine` in `folder` with QVPLAYER_TRACE set to `setting` (not
// set when empty) and `child` as this program's child case; standard
// output is kept.
Outcome RunWith(const std::string& setting, const std::string& child, std::string commandLine,
            const std::string& folder) {
  static int runs = 0;
  const std::string out = folder + "run-" + std::to_string(++runs) + ".out";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE output = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Outcome run{~0ul, ""};
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  SetEnvironmentVariableA(kSetting, setting.empty() ? nullptr : setting.c_str());
  SetEnvironmentVariableA(kChildVariable, child.empty() ? nullptr : child.c_str());
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &startup, &process);
  SetEnvironmentVariableA(kSetting, nullptr);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  if (started) {
    if (WaitForSingleObject(process.hProcess, 240000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &run.exitCode);
    } else {
      TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(output);
  run.out = Contents(out);
  DeleteFileA(out.c_str());
  return run;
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
    if (line.size() < kTimeWidth + 6) continue;
    const std::string said = line.substr(kTimeWidth);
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
           "mciSendCommand OPEN AVIVideo \"missing.avi\" alias QVanimation flags 0x102602 -> 275 "
           "\"Cannot find the specified file.",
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
    EXPECT_TRUE(StartsWithItsTime(line)) << line;
  }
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
      ASSERT_TRUE(StartsWithItsTime(line)) << "a cut line: " << line;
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
  EXPECT_EQ(Lines(newer).back().substr(kTimeWidth, 16), "< RESZ status 0 ");
}

}  // namespace
