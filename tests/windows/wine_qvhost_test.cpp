// qvhost.exe as a user runs it: scripts and command lines, its transcript,
// its messages about bad lines, its exit status and its snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "wine_support.h"

namespace {

struct HostRun {
  DWORD exitCode;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A folder of the test's own beside the program, with the clips its
// scripts name by relative names.
std::string WorkFolder() {
  static const std::string folder = [] {
    const std::string path = ProgramFolder() + "qvhost-work\\";
    CreateDirectoryA(path.c_str(), nullptr);
    for (const char* clip : {"red.avi", "blue.avi"}) {
      CopyFileA(Clip(clip).c_str(), (path + clip).c_str(), FALSE);
    }
    return path;
  }();
  return folder;
}

std::string WriteScript(const std::string& name, const std::string& text) {
  const std::string path = WorkFolder() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `program` with `arguments` (already quoted) from the test's folder,
// its output going to files.
HostRun RunProgram(const std::string& program, const std::string& arguments) {
  const std::string outPath = WorkFolder() + "run.out";
  const std::string errPath = WorkFolder() + "run.err";
  HANDLE out = InheritableFile(outPath);
  HANDLE err = InheritableFile(errPath);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string commandLine = "\"" + program + "\" " + arguments;
  PROCESS_INFORMATION process{};
  HostRun run{~0ul, "", ""};
  if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                     ProgramFolder().c_str(), &startup, &process)) {
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &run.exitCode);
    } else {
      TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  run.out = WithoutCarriageReturns(ReadFile(outPath));
  run.err = WithoutCarriageReturns(ReadFile(errPath));
  return run;
}

HostRun RunHost(const std::string& arguments) {
  return RunProgram(ProgramFolder() + "qvhost.exe", arguments);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Whether `actual` is `expected` with each '#' standing for a number and the
// spaces that pad it.
bool MatchesWithNumbers(const std::string& expected, const std::string& actual) {
  std::size_t a = 0;
  for (const char e : expected) {
    if (e != '#') {
      if (a == actual.size() || actual[a] != e) return false;
      ++a;
      continue;
    }
    const std::size_t digits = actual.find_first_not_of("0123456789", a);
    if (digits == a) return false;
    a = std::min(actual.find_first_not_of(' ', digits), actual.size());
  }
  return a == actual.size();
}

// A script and the command line give the same kind of transcript: the code
// as the module left it (uppercased), the status marked when not 0 and
// marked otherwise when not the one expected, value ("screen" for the
// screen window's number) and the text without its padding.
struct TranscriptCase {
  const char* name;
  const char* script;     // written to <name>.qvs and run, when not null
  const char* arguments;  // else the command line
  DWORD exitCode;
  const char* transcript;
};

const TranscriptCase kTranscripts[] = {
    {"script",
     "# requests as a screen makes them; clips beside the script\n"
     "aavi red.avi\n"
     "\n"
     "MCI status QVanimation length\r\n"
     "MCIR\n"
     "  MCI set QVanimation time format ms\n"
     "MCI status QVanimation length\n"
     "MCIR\n"
     "MCI status QVanimation window handle\n"
     "MCIR\n"
     "AAVI missing.avi =3\n"
     "MCIE\n"
     "@Window ARG\n"
     "AAVI blue.avi\n"
     "MCI status QVanimation window handle\n"
     "MCIR\n"
     "@window 0\n"
     "XYZW some text =5\n"
     "XYZW\n"
     "@window screen\n"
     "RESZ\n",
     nullptr, 1,
     "qvhost 1.0.0: SCRIPT\n"
     "   2  AAVI   0  value screen     \"red.avi\"\n"
     "   4  MCI    0  value screen     \"status QVanimation length\"\n"
     "   5  MCIR   0  value 20         \"20\"\n"
     "   6  MCI    0  value screen     \"set QVanimation time format ms\"\n"
     "   7  MCI    0  value screen     \"status QVanimation length\"\n"
     "   8  MCIR   0  value 2000       \"2000\"\n"
     "   9  MCI    0  value screen     \"status QVanimation window handle\"\n"
     "  10  MCIR   0  value #\"#\"\n"
     "  11  AAVI ! 3  value screen     \"missing.avi\"\n"
     "  12  MCIE   0  value screen     \"Cannot find the specified file. Make sure the path and "
     "filename are correct.\"\n"
     "  13  @Window ARG\n"
     "  14  AAVI   0  value 0          \"blue.avi\"\n"
     "  15  MCI    0  value 0          \"status QVanimation window handle\"\n"
     "  16  MCIR   0  value #\"#\"\n"
     "  17  @window 0\n"
     "  18  XYZW ! 5  value 0          \"some text\"\n"
     "  19  XYZW X 5  value 0          \"\"  expected 0\n"
     "  20  @window screen\n"
     "  21  RESZ   0  value screen     \"\"\n"
     "qvhost: 16 requests, 1 not as expected, 0 bad lines\n"},
    {"command line", nullptr,
     "resz \"MCI sysinfo all quantity open\" MCIR \"@window 7\" \"MCI  status\" MCIE \"ABC =5\"", 0,
     "qvhost 1.0.0: command line\n"
     "   1  RESZ   0  value screen     \"\"\n"
     "   2  MCI    0  value screen     \"sysinfo all quantity open\"\n"
     "   3  MCIR   0  value 0          \"0\"\n"
     "   4  @window 7\n"
     "   5  MCI    0  value 7          \" status\"\n"
     "   6  MCIE   0  value 7          \"The driver cannot recognize the specified command.\"\n"
     "   7  ABC  ! 5  value 7          \"\"\n"
     "qvhost: 6 requests, every status as expected\n"},
};

TEST(QvhostTranscript, OneLinePerRequestAndAction) {
  for (const TranscriptCase& c : kTranscripts) {
    SCOPED_TRACE(c.name);
    std::string arguments = c.arguments ? c.arguments : "";
    std::string expected = c.transcript;
    if (c.script != nullptr) {
      const std::string path = WriteScript("transcript.qvs", c.script);
      arguments = "\"" + path + "\"";
      expected.replace(expected.find("SCRIPT"), 6, path);
    }
    const HostRun run = RunHost(arguments);
    // '#' is the screen window's handle as MCI answers it: its low 16 bits,
    // which are all that the module hands to MCI.
    EXPECT_PRED2(MatchesWithNumbers, expected, run.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

// Each bad line is reported with the script's name and its line number,
// and the run goes on to the lines after it.
TEST(QvhostBadLines, ReportedWithTheirNumberAndTheRunGoesOn) {
  struct BadLine {
    std::string line;
    const char* message;
  };
  const BadLine kBadLines[] = {
      {"@Dance 2", "unknown host action @Dance"},
      {"@wait soon", "@wait takes a number of milliseconds"},
      {"@wait 500 600", "@wait takes a number of milliseconds"},
      {"@resize 0 120", "@resize takes a width and a height"},
      {"@resize 160", "@resize takes a width and a height"},
      {"@window elsewhere", "@window takes screen, arg or a window number"},
      {"@repaint =0", "a host action has no status to expect"},
      {"@snapshot", "@snapshot takes a file name"},
      {"AAVIX intro.avi", "\"AAVIX\" is not a request"},
      {"MCI " + std::string(257, 'x'), "the text has 257 characters"},
  };
  std::string script = "RESZ\n";
  for (const BadLine& bad : kBadLines) script += bad.line + "\n";
  script += "MCI " + std::string(256, 'y') + " =0\nRESZ =0\n";
  const std::string path = WriteScript("bad.qvs", script);

  const HostRun run = RunHost("\"" + path + "\"");
  const std::vector<std::string> messages = Lines(run.err);
  ASSERT_EQ(messages.size(), std::size(kBadLines)) << run.err;
  for (std::size_t i = 0; i < std::size(kBadLines); ++i) {
    const std::string prefix = path + ":" + std::to_string(i + 2) + ": ";
    EXPECT_EQ(messages[i].rfind(prefix, 0), 0u) << kBadLines[i].line << " -> " << messages[i];
    EXPECT_NE(messages[i].find(kBadLines[i].message), std::string::npos)
        << kBadLines[i].line << " -> " << messages[i];
  }
  // The full 256 characters fit, and the lines after the bad ones ran.
  const std::size_t last = std::size(kBadLines) + 2;
  EXPECT_NE(run.out.find(std::to_string(last) + "  MCI    0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::to_string(last + 1) + "  RESZ   0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 requests, 0 not as expected, 10 bad lines"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.exitCode, 1u);
}

TEST(QvhostExitStatus, ExpectedStatusesUsageAndTheMissingModule) {
  struct ExitCase {
    const char* name;
    std::string arguments;
    DWORD exitCode;
  };
  const std::string script = WriteScript("alone.qvs", "RESZ\n");
  const ExitCase kCases[] = {
      {"every status as expected", "RESZ \"XYZW =5\" \"AAVI nothere.avi =3\"", 0},
      {"a status where 0 was expected", "RESZ XYZW RESZ", 1},
      {"0 where another status was expected", "\"RESZ =5\"", 1},
      {"a bad line", "RESZ @dance", 1},
      {"no arguments", "", 2},
      {"a script that is not there", "nothere.qvs", 2},
      {"a script with request lines after it", "\"" + script + "\" RESZ", 2},
  };
  for (const ExitCase& c : kCases) {
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.out << run.err;
  }
}

TEST(QvhostExitStatus, ModuleNotBesideTheHost) {
  const std::string alone = WorkFolder() + "alone\\";
  CreateDirectoryA(alone.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), (alone + "qvhost.exe").c_str(),
                        FALSE));
  // The module beside the current folder does not count: only qvhost's own.
  const HostRun run = RunProgram(alone + "qvhost.exe", "RESZ");
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_NE(run.err.find("cannot load " + alone + "qvplayer.dll"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;  // 24-bit BMP rows, bottom-up, BGR

  // The colour at (x, y) from the top left, as 0xRRGGBB.
  std::uint32_t At(int x, int y) const {
    const int stride = (width * 3 + 3) & ~3;
    const unsigned char* p = &pixels[(height - 1 - y) * stride + x * 3];
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }
};

bool ReadBmp(const std::string& path, Image* image) {
  const std::string file = ReadFile(path);
  if (file.size() < 54 || file.compare(0, 2, "BM") != 0) return false;
  auto number = [&file](std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(file[at + i]);
    return value;
  };
  const std::uint32_t offset = number(10, 4);
  image->width = static_cast<int>(number(18, 4));
  image->height = static_cast<int>(number(22, 4));
  if (number(28, 2) != 24) return false;
  const std::size_t size = static_cast<std::size_t>((image->width * 3 + 3) & ~3) * image->height;
  if (file.size() < offset + size) return false;
  image->pixels.assign(file.begin() + offset, file.begin() + offset + size);
  return true;
}

bool IsRed(std::uint32_t colour) {
  return (colour >> 16) > 0xC0 && ((colour >> 8) & 0xFF) < 0x40 && (colour & 0xFF) < 0x40;
}

// The snapshot is the client area as shown: the red clip fills it, edges
// and corners included, before and after a resize refits the video. Wine
// draws within some 50 ms; the waits leave room for a slow, busy machine.
TEST(QvhostSnapshot, TheClipFillsTheClientArea) {
  const std::string path = WriteScript("snapshot.qvs",
                                       "@resize 200 150\n"
                                       "AAVI red.avi\n"
                                       "@wait 1500\n"
                                       "@snapshot wide.bmp\n"
                                       "@resize 120 200\n"
                                       "@wait 1500\n"
                                       "@snapshot tall.bmp\n");
  DeleteFileA((WorkFolder() + "wide.bmp").c_str());
  DeleteFileA((WorkFolder() + "tall.bmp").c_str());
  const HostRun run = RunHost("\"" + path + "\"");
  ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;

  struct Snapshot {
    const char* file;
    int width;
    int height;
  };
  for (const Snapshot& s : {Snapshot{"wide.bmp", 200, 150}, Snapshot{"tall.bmp", 120, 200}}) {
    SCOPED_TRACE(s.file);
    Image image;
    ASSERT_TRUE(ReadBmp(WorkFolder() + s.file, &image));
    EXPECT_EQ(image.width, s.width);
    EXPECT_EQ(image.height, s.height);
    for (int y : {0, s.height / 2, s.height - 1}) {
      for (int x : {0, s.width / 2, s.width - 1}) {
        EXPECT_PRED1(IsRed, image.At(x, y)) << "at " << x << "," << y;
      }
    }
  }
}

}  // namespace
