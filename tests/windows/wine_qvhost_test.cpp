// qvhost.exe as a user runs it: scripts and command lines, its transcript,
// its messages about bad lines, its exit status and its snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "wine_mci_direct.h"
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

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                           static_cast<int>(utf8.size()), &wide[0],
                                                           static_cast<int>(wide.size()))));
  return wide;
}

HANDLE InheritableFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE InheritableInput(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `program` with `arguments` (already quoted) from `folder`, its output
// going to files, its standard input read from the file `input` when one is
// named. Each run has files of its own: a Wine helper that a child starts
// (its desktop process, say) may keep the child's files open for the rest
// of the session.
HostRun RunProgram(const std::string& program, const std::string& arguments,
                   const std::string& input = "", const std::string& folder = ProgramFolder()) {
  static int runs = 0;
  const std::string files =
      WorkFolder() + "run" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  HostRun run{~0ul, "", ""};
  HANDLE out = InheritableFile(files + ".out");
  HANDLE err = InheritableFile(files + ".err");
  HANDLE in = nullptr;
  if (!input.empty() && CopyFileA(input.c_str(), (files + ".in").c_str(), FALSE)) {
    in = InheritableInput(files + ".in");
  }
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE ||
      (!input.empty() && in == nullptr)) {
    run.err = "the test cannot make the files of run " + std::to_string(runs) + " (error " +
              std::to_string(GetLastError()) + ")";
    for (HANDLE handle : {out, err, in}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    return run;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in != nullptr ? in : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  // UTF-8, as Windows has it in wide characters: a name the ANSI code
  // page cannot hold reaches qvhost whole.
  std::wstring commandLine = Wide("\"" + program + "\" " + arguments);
  const std::wstring wideFolder = Wide(folder);
  PROCESS_INFORMATION process{};
  // Wine on a busy machine now and then fails to start a process at all,
  // before the program (and the module it loads) runs: tried three times,
  // and the error said when none starts.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt != 0) Sleep(200);
    started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                             wideFolder.c_str(), &startup, &process);
  }
  const DWORD startError = started ? 0 : GetLastError();
  if (started) {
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
  if (in != nullptr) CloseHandle(in);
  run.out = WithoutCarriageReturns(ReadFile(files + ".out"));
  run.err = WithoutCarriageReturns(ReadFile(files + ".err"));
  if (!started) run.err += "the test cannot start " + program + " (error " + std::to_string(startError) + ")";
  for (const char* suffix : {".out", ".err", ".in"}) DeleteFileA((files + suffix).c_str());
  return run;
}

HostRun RunHost(const std::string& arguments, const std::string& input = "",
                const std::string& folder = ProgramFolder()) {
  return RunProgram(ProgramFolder() + "qvhost.exe", arguments, input, folder);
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

// Whether `text` is `pattern`, each '*' in it standing for any run of
// characters (the codecs this PC has, which another Wine may list longer).
bool Glob(const std::string& pattern, const std::string& text) {
  const std::size_t star = pattern.find('*');
  if (star == std::string::npos) return pattern == text;
  if (text.compare(0, star, pattern, 0, star) != 0) return false;
  const std::string rest = pattern.substr(star + 1);
  for (std::size_t at = star; at <= text.size(); ++at) {
    if (Glob(rest, text.substr(at))) return true;
  }
  return false;
}

const std::string kBits = sizeof(void*) == 8 ? "64-bit" : "32-bit";
const std::string kOtherBits = sizeof(void*) == 8 ? "32-bit" : "64-bit";
const std::string kWhere = sizeof(void*) == 8 ? "x64\\" : "its own folder";

// A script and the command line give the same kind of transcript: the code
// as the module left it (uppercased), the status marked when not 0 and
// marked otherwise when not the one expected, value ("screen" for the
// screen window's number), the text without its padding and what a status
// other than 0 means. "MCIR" after "MCI " still reads the return text,
// although qvhost asked "MCIE" in between.
#define kUnknownCode "unknown code, no clip, or a window the video cannot use"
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
     "qvhost " QVP_VERSION ": SCRIPT\n"
     "   2  AAVI   0  value screen     \"red.avi\"\n"
     "   4  MCI    0  value screen     \"status QVanimation length\"\n"
     "   5  MCIR   0  value 20         \"20\"\n"
     "   6  MCI    0  value screen     \"set QVanimation time format ms\"\n"
     "   7  MCI    0  value screen     \"status QVanimation length\"\n"
     "   8  MCIR   0  value 2000       \"2000\"\n"
     "   9  MCI    0  value screen     \"status QVanimation window handle\"\n"
     "  10  MCIR   0  value #\"#\"\n"
     "  11  AAVI ! 3  value screen     \"missing.avi\"  MCI refused the video clip\n"
     "  12  MCIE   0  value screen     \"Cannot find the specified file. Make sure the path and "
     "filename are correct.\"\n"
     "  13  @Window ARG\n"
     "  14  AAVI   0  value 0          \"blue.avi\"\n"
     "  15  MCI    0  value 0          \"status QVanimation window handle\"\n"
     "  16  MCIR   0  value #\"#\"\n"
     "  17  @window 0\n"
     "  18  XYZW ! 5  value 0          \"some text\"  " kUnknownCode "\n"
     "  19  XYZW X 5  value 0          \"\"  " kUnknownCode "  expected 0\n"
     "  20  @window screen\n"
     "  21  RESZ   0  value screen     \"\"\n"
     "qvhost: 16 requests, 1 not as expected, 0 bad lines\n"},
    {"command line", nullptr,
     "resz \"MCI sysinfo all quantity open\" MCIR \"@window 7\" \"MCI  status\" MCIE \"ABC =5\"", 0,
     "qvhost " QVP_VERSION ": command line\n"
     "   1  RESZ   0  value screen     \"\"\n"
     "   2  MCI    0  value screen     \"sysinfo all quantity open\"\n"
     "   3  MCIR   0  value 0          \"0\"\n"
     "   4  @window 7\n"
     // A command string MCI refuses is marked on its line; the "MCIE" qvhost
     // asks for that leaves the text for the script's own "MCIE".
     "   5  MCI  ! 0  value 7          \" status\"  MCI failed: The driver cannot recognize the "
     "specified command.\n"
     "   6  MCIE   0  value 7          \"The driver cannot recognize the specified command.\"\n"
     "   7  ABC  ! 5  value 7          \"\"  " kUnknownCode "\n"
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
  EXPECT_NE(run.out.find(std::to_string(last) + "  MCI  ! 0"), std::string::npos) << run.out;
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
    bool usage = false;  // a usage error: one line
  };
  const std::string script = WriteScript("alone.qvs", "RESZ\n");
  const ExitCase kCases[] = {
      {"every status as expected", "RESZ \"XYZW =5\" \"AAVI nothere.avi =3\"", 0},
      {"a status where 0 was expected", "RESZ XYZW RESZ", 1},
      {"0 where another status was expected", "\"RESZ =5\"", 1},
      {"a bad line", "RESZ @dance", 1},
      {"no arguments", "", 2, true},
      {"a script that is not there", "nothere.qvs", 2},
      {"a script with request lines after it", "\"" + script + "\" RESZ", 2, true},
      {"standard input with request lines after it", "- RESZ", 2, true},
      {"/check with nothing to check", "/check /s", 2, true},
      {"/check with an option it does not know", "/check /q clips\\check_good", 2, true},
      {"/check after -t", "-t /check clips\\check_good", 2, true},
      {"/check /limit with no number", "/check clips\\red.avi /limit", 2, true},
      {"/check /limit with no time", "/check /limit 0 clips\\red.avi", 2, true},
      {"/play with two clips", "/play clips\\red.avi clips\\blue.avi", 2, true},
      {"/play of a file that is no clip", "/play clips\\check\\notes.txt", 2, true},
      {"a folder named alone", "clips", 2, true},
      // Options qvhost does not know are never run as requests.
      {"an option qvhost does not know", "/x", 2, true},
      {"a mistyped option after a request", "RESZ /quik", 2, true},
      {"a mistyped option before a clip", "--plya clips\\red.avi", 2, true},
      {"-t after the lines it would time", "RESZ -t", 2, true},
      {"/version with more after it", "/version RESZ", 2, true},
  };
  for (const ExitCase& c : kCases) {
    const HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.out << run.err;
    // A usage error is one line that says where the rest is told.
    if (c.usage) {
      const std::vector<std::string> lines = Lines(run.err);
      ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << run.err;
      EXPECT_EQ(lines[0].rfind("qvhost: ", 0), 0u) << c.name;
      const std::string help = " (qvhost /? for help)";
      EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), help.size())), help)
          << c.name;
    }
  }
}

// An option qvhost does not know says so in its one line, runs nothing and
// names the options there are.
TEST(QvhostExitStatus, AnUnknownOptionIsNamed) {
  const HostRun run = RunHost("/x");
  EXPECT_EQ(run.err,
            "qvhost: unknown option /x: the options are /check, /play, /trace, -t, -, /version "
            "and /? (qvhost /? for help)\n");
  EXPECT_EQ(run.out, "") << "run as a request";
  EXPECT_EQ(run.exitCode, 2u);
}

std::string VersionOf(const std::string& path) {
  DWORD ignored = 0;
  std::vector<unsigned char> info(GetFileVersionInfoSizeA(path.c_str(), &ignored));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT size = 0;
  if (info.empty() ||
      !GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()) ||
      !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &size) ||
      fixed == nullptr) {
    return "(no version resource)";
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// qvhost --version (or /version) gives its own version and the module's,
// which it reads from the DLL's version resource; qvhost.exe carries one
// too, so Windows' file properties show it.
TEST(QvhostVersion, ItsOwnAndTheModulesFromTheirVersionResources) {
  const std::string dll = ProgramFolder() + "qvplayer.dll";
  EXPECT_EQ(VersionOf(ProgramFolder() + "qvhost.exe"), QVP_VERSION ".0");
  EXPECT_EQ(VersionOf(dll), QVP_VERSION ".0");
  for (const char* option : {"--version", "/version", "/VERSION"}) {
    SCOPED_TRACE(option);
    const HostRun run = RunHost(option);
    EXPECT_EQ(run.out, "qvhost " QVP_VERSION " (" + kBits + ")\nqvplayer.dll " QVP_VERSION " (" +
                           kBits + "): " + dll + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0u);
  }
  // The module's version is the DLL's own, not qvhost's.
  const std::string folder = WorkFolder() + "versions\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(
      CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), (folder + "qvhost.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), (folder + "qvplayer.dll").c_str(),
                        FALSE));
  const HostRun other = RunProgram(folder + "qvhost.exe", "--version");
  EXPECT_EQ(other.out, "qvhost " QVP_VERSION " (" + kBits + ")\nqvplayer.dll " QVP_VERSION " (" +
                           kBits + "): " + folder + "qvplayer.dll\n");
  DeleteFileA((folder + "qvplayer.dll").c_str());
  const HostRun none = RunProgram(folder + "qvhost.exe", "--version");
  EXPECT_EQ(none.out, "qvhost " QVP_VERSION " (" + kBits + ")\n");
  EXPECT_EQ(none.err,
            "qvhost: there is no qvplayer.dll beside qvhost.exe (" + folder + "qvplayer.dll)\n");
  EXPECT_EQ(none.exitCode, 2u);
}

// /trace FILE that the module could not write says so in one line before
// anything runs, and leaves no file behind.
TEST(QvhostExitStatus, ATraceFileThatCannotBeWrittenIsSaidSo) {
  const std::string missing = WorkFolder() + "nothere\\trace.txt";
  const HostRun run = RunHost("/trace \"" + missing + "\" RESZ");
  EXPECT_EQ(run.err, "qvhost: cannot write the trace to " + missing +
                         ": its folder is not there (error 3); name a file in a folder you may "
                         "write to\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitCode, 2u);
  const HostRun folder = RunHost("/trace clips RESZ");
  EXPECT_EQ(Lines(folder.err).size(), 1u) << folder.err;
  EXPECT_PRED2(Glob, "qvhost: cannot write the trace to *clips: it is a folder, *", folder.err);
  EXPECT_EQ(folder.exitCode, 2u);
  // One that can be written is made by the module, not by the check of it.
  const std::string writable = WorkFolder() + "trace-check.txt";
  DeleteFileA(writable.c_str());
  const HostRun usage = RunHost("/trace \"" + writable + "\" /x");
  EXPECT_EQ(usage.exitCode, 2u);
  EXPECT_EQ(GetFileAttributesA(writable.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A clip whose name the code page cannot hold, played alone or with /play,
// says so as the check does, instead of MCI's "cannot find the file".
TEST(QvhostPlay, ANameTheCodePageCannotHoldIsSaidSo) {
  const std::string omega = "clips\\check_names\\\xCE\xA9mega.avi";  // UTF-8
  for (const std::string& arguments : {omega, "/play " + omega, "-t " + omega}) {
    SCOPED_TRACE(arguments);
    const HostRun run = RunHost(arguments);
    EXPECT_EQ(run.err,
              "qvhost: clips\\check_names\\?mega.avi: this name has characters that "
              "the screen's code page (cp " +
                  std::to_string(GetACP()) + ") cannot hold: rename it\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exitCode, 1u);
  }
}

// A folder named alone is not run as a script: qvhost says what checks it.
TEST(QvhostExitStatus, AFolderNamedAloneSuggestsTheCheck) {
  const HostRun run = RunHost("clips\\check_good");
  EXPECT_EQ(run.err,
            "qvhost: clips\\check_good is a folder: qvhost /check clips\\check_good tells whether "
            "its clips play (qvhost /? for help)\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitCode, 2u);
}

TEST(QvhostExitStatus, ModuleNotBesideTheHost) {
  const std::string alone = WorkFolder() + "alone\\";
  CreateDirectoryA(alone.c_str(), nullptr);
  ASSERT_TRUE(
      CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), (alone + "qvhost.exe").c_str(), FALSE));
  // The module beside the current folder does not count: only qvhost's own.
  const HostRun run = RunProgram(alone + "qvhost.exe", "RESZ");
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_EQ(run.err, "qvhost: cannot load " + alone +
                         "qvplayer.dll (error 126): there is no "
                         "qvplayer.dll beside qvhost.exe; this " +
                         kBits + " qvhost needs the " + kBits +
                         " qvplayer.dll, which the package keeps in " + kWhere + "\n");
  EXPECT_EQ(run.out, "");
}

// The DLL of the other bitness beside qvhost: the error names the bitness
// this qvhost needs and where the package keeps the other qvhost.
TEST(QvhostExitStatus, TheOtherBitnessDllGivesTheHint) {
  const std::string other = QVP_OTHER_BITNESS_DLL;
  if (GetFileAttributesA(other.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no DLL of the other bitness at " << other << ": build both presets";
  }
  const std::string folder = WorkFolder() + "other\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "x64").c_str(), nullptr);
  ASSERT_TRUE(
      CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), (folder + "qvhost.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(other.c_str(), (folder + "qvplayer.dll").c_str(), FALSE));
  // Where the package keeps the qvhost of the other bitness.
  const std::string otherHost =
      sizeof(void*) == 8 ? WorkFolder() + "qvhost.exe" : folder + "x64\\qvhost.exe";
  ASSERT_TRUE(CopyFileA((ProgramFolder() + "qvhost.exe").c_str(), otherHost.c_str(), FALSE));
  const HostRun run = RunProgram(folder + "qvhost.exe", "RESZ");
  EXPECT_EQ(run.exitCode, 2u);
  EXPECT_EQ(run.err, "qvhost: cannot load " + folder + "qvplayer.dll (error 193): it is a " +
                         kOtherBits + " DLL and this qvhost is " + kBits + ": put the " + kBits +
                         " qvplayer.dll, which the package keeps in " + kWhere +
                         ", beside it, or run " + otherHost + " with it\n");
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
    for (int i = width - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(file[at + i]);
    }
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

// The check as a screen programmer runs it before shipping: one line per
// file, in the order of the names, what each clip needs, how far it plays,
// the failing ones with MCI's own text.
constexpr MCIERROR kFileNotFound = 275;      // also what MCI answers for a locked file
constexpr MCIERROR kCannotLoadDriver = 266;  // a codec Wine lacks
constexpr MCIERROR kInvalidFile = 296;       // a file the device cannot play

std::string Quoted(MCIERROR error) { return "\"" + MciErrorText(error) + "\""; }

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Holds a file open, sharing it with nobody, as another program may.
class LockedFile {
 public:
  explicit LockedFile(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~LockedFile() {
    if (locked()) CloseHandle(handle_);
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

struct CheckLine {
  std::string clip;
  std::string rest;  // after the name and its padding; '*' stands for any text
};

// Runs /check and compares its lines after the first with `expected`, the
// names padded to one width so that the kinds stand in a column.
void ExpectCheck(const HostRun& run, const std::string& folder,
                 const std::vector<CheckLine>& expected, const std::string& summary) {
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), expected.size() + 2) << run.out;
  std::size_t column = 0;
  for (const CheckLine& line : expected) column = std::max(column, (folder + line.clip).size());
  column += 2;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string name = folder + expected[i].clip;
    const std::string& line = lines[i + 1];
    SCOPED_TRACE(name);
    ASSERT_EQ(line.rfind(name, 0), 0u) << line;
    EXPECT_EQ(line.find_first_not_of(' ', name.size()), column) << line;
    EXPECT_PRED2(Glob, expected[i].rest, Trimmed(line.substr(name.size())));
  }
  EXPECT_EQ(lines.back(), summary);
}

const std::string kRed20 =
    "2000 ms, 20 frames at 10 fps, 64x48, MSVC (Microsoft Video 1), no sound track; first frame "
    "drawn, plays to its last frame";
const std::string kChime =
    "wave    0  800 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; plays to "
    "its end";
const std::string kTestcard =
    "video   0  4000 ms, 40 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no sound track; "
    "first frame drawn, plays to its last frame";
const std::string kNotInstalled =
    " is not installed on this PC, which has *cvid (Cinepak)*: "
    "re-encode the clip with one of them";

TEST(QvhostCheck, EachFileOfAFolderGetsItsLineAndTheRunGoesOn) {
  const std::string folder = "clips\\check\\";
  const std::vector<CheckLine> kLines = {
      {"Bob's clip, take 2.avi", "video   0  " + kRed20},
      {"chime.wav", kChime},
      {"cinepak.avi",
       "video   0  2000 ms, 20 frames at 10 fps, 64x48, cvid (Cinepak), no sound track; first "
       "frame drawn, plays to its last frame"},
      {"empty.wav", "wave  ! 2  the file is empty (" + Quoted(kInvalidFile) + ")"},
      {"float64.wav",
       "wave  ! 0  500 ms, IEEE float (tag 3), 1 channel, 64 bits, 22050 Hz; the wave device "
       "stopped without playing it"},
      // Nor can qvhost read its headers.
      {"locked.avi",
       "video ! 3  " + Quoted(kFileNotFound) + " (the file is in use by another program)"},
      {"mpeg4.avi",
       "video ! 3  1000 ms, 10 frames at 10 fps, 64x48, FMP4 (MPEG-4 Part 2), no "
       "sound track; the codec FMP4 (MPEG-4 Part 2)" +
           kNotInstalled + " (" + Quoted(kCannotLoadDriver) + ")"},
      {"my clip.avi", "video   0  " + kRed20},
      {"notes.txt", "-       -  skipped: not a clip"},
      {"rawvideo.avi",
       "video ! 0  1000 ms, 10 frames at 10 fps, 64x-48, uncompressed RGB, no sound track; first "
       "frame not drawn, plays to its last frame; its frames are stored top-down, which this PC's "
       "player does not draw: re-encode the clip"},
      {"say \"hello\".avi", "video ! 3  " + Quoted(kFileNotFound) +
                                " (the name holds a character that Windows does not allow in file "
                                "names)"},
      {"testcard.avi", kTestcard},
      {"text.avi", "video ! 3  a text file, not an AVI (" + Quoted(kInvalidFile) + ")"},
      {"truncated.avi",
       "video ! 3  2000 ms, 20 frames at 10 fps, 64x48, MSVC (Microsoft Video 1), no sound "
       "track; " +
           Quoted(kInvalidFile) + "; the file is cut short: 1000 of its 6704 bytes"},
      {"u8_mono_11025.wav",
       "wave    0  600 ms, PCM (tag 1), 1 channel, 8 bits, 11025 Hz; plays to "
       "its end"},
      // Named on the command line after the folder:
      {"notes.txt", "-       -  skipped: not a clip"},
      {"gone", "-     ! -  no such file or folder"},
  };
  const LockedFile lock(Clip("check\\locked.avi"));
  ASSERT_TRUE(lock.locked()) << GetLastError();

  const HostRun run = RunHost("/check clips\\check clips\\check\\notes.txt clips\\check\\gone");
  EXPECT_EQ(Lines(run.out).front(),
            "qvhost " QVP_VERSION
            ": /check clips\\check clips\\check\\notes.txt clips\\check\\gone");
  ExpectCheck(run, folder, kLines,
              "qvhost: 15 clips, 9 would not play; 2 files skipped; /s would check 1 more in "
              "subfolders; 0 MCI devices left open");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 1u);
}

// Played to the end: a clip damaged in its middle and one cut short near
// its end stop where the player can read no further, and the line says
// where; so does a wave cut short. /quick, the first frame alone, passes
// the damaged clip.
TEST(QvhostCheck, AClipPassesOnlyWhenItPlaysToItsEnd) {
  const std::string folder = "clips\\check_play\\";
  const std::string frames =
      "2000 ms, 20 frames at 10 fps, 160x120, MSVC (Microsoft Video 1), no "
      "sound track; first frame drawn";
  const std::vector<CheckLine> kLines = {
      // Its length as its samples give it, which MCI does not.
      {"adpcm.wav",
       "wave    0  1015 ms (MCI says * ms), Microsoft ADPCM (tag 2), 1 channel, 4 bits, "
       "22050 Hz; plays to its end"},
      {"cut.avi", "video ! 0  " + frames +
                      ", stops after frame 15 of 20, at 1500 ms; the file is cut short: 20000 of "
                      "its 23740 bytes"},
      {"cut.wav",
       "wave  ! 0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; does not play to "
       "its end: the file holds only 678 of its 1000 ms"},
      {"damaged.avi", "video ! 0  " + frames + ", stops after frame 4 of 20, at 400 ms"},
      {"good.avi", "video   0  " + frames + ", plays to its last frame"},
      {"long.avi",
       "video   0  20000 ms, 200 frames at 10 fps, 64x48, MSVC (Microsoft Video 1), no "
       "sound track; first frame drawn, plays to its last frame"},
      {"tone.wav",
       "wave    0  1000 ms, PCM (tag 1), 1 channel, 16 bits, 22050 Hz; plays to its "
       "end"},
  };
  const HostRun run = RunHost("/check clips\\check_play");
  ExpectCheck(run, folder, kLines, "qvhost: 7 clips, 3 would not play; 0 MCI devices left open");
  EXPECT_EQ(run.exitCode, 1u);

  const HostRun quick = RunHost("/check /quick clips\\check_play\\damaged.avi");
  ExpectCheck(quick, folder,
              {{"damaged.avi", "video   0  " + frames + ", its end not checked (/quick)"}},
              "qvhost: 1 clip, 0 would not play; 0 MCI devices left open");
  EXPECT_EQ(quick.exitCode, 0u);
}

// A 20 s clip is checked to its end in far less than its playing time: a
// check that played it all would take 20 s and more.
TEST(QvhostCheck, ALongClipTakesLessThanItsPlayingTime) {
  const DWORD start = GetTickCount();
  const HostRun run = RunHost("/check clips\\check_play\\long.avi");
  const DWORD took = GetTickCount() - start;
  ASSERT_EQ(run.exitCode, 0u) << run.out;
  EXPECT_NE(run.out.find("plays to its last frame"), std::string::npos) << run.out;
  EXPECT_LT(took, 15000u) << "the check of a 20 s clip took " << took << " ms";
}

// A codec Wine lacks: the line names it, says it is not installed, lists
// the codecs this PC has and says what to do.
TEST(QvhostCheck, AMissingCodecIsNamedWithTheOnesThisPcHas) {
  const std::string folder = "clips\\check_codecs\\";
  const std::vector<CheckLine> kLines = {
      {"ffv1.avi",
       "video ! 3  1000 ms, 10 frames at 10 fps, 64x48, FFV1 (FFV1 lossless), no sound "
       "track; the codec FFV1 (FFV1 lossless)" +
           kNotInstalled + " (" + Quoted(kCannotLoadDriver) + ")"},
      {"huffyuv.avi",
       "video ! 3  1000 ms, 10 frames at 10 fps, 64x48, HFYU (Huffyuv), sound PCM "
       "(tag 1) 1 ch 22050 Hz (not checked); the codec HFYU (Huffyuv)" +
           kNotInstalled + " (" + Quoted(kCannotLoadDriver) + ")"},
  };
  const HostRun run = RunHost("/check clips\\check_codecs");
  ExpectCheck(run, folder, kLines, "qvhost: 2 clips, 2 would not play; 0 MCI devices left open");
  EXPECT_NE(run.out.find("msvc (Microsoft Video 1)"), std::string::npos) << run.out;
  EXPECT_EQ(run.exitCode, 1u);
}

// A screen's folder as people keep it: every file gets a line, those that
// are no clips say why they are skipped and count apart, a script is no
// clip; without /s the last line says what the subfolders hold.
TEST(QvhostCheck, EveryFileOfAFolderGetsALine) {
  const std::string folder = "clips\\check_mixed\\";
  const std::vector<CheckLine> kLines = {
      {"chime.wav", kChime},
      {"demo.qvs", "-       -  skipped: a qvhost script, not a clip"},
      {"movie.mp4",
       "-       -  skipped: a screen's video requests play AVI clips; re-encode to AVI"},
      {"notes.txt", "-       -  skipped: not a clip"},
      {"red.avi", "video   0  " + kRed20},
  };
  const HostRun run = RunHost("/check clips\\check_mixed");
  ExpectCheck(run, folder, kLines,
              "qvhost: 2 clips, 0 would not play; 3 files skipped; /s would check 2 more in "
              "subfolders; 0 MCI devices left open");
  EXPECT_EQ(run.exitCode, 0u) << "files that are no clips do not fail the check";
  EXPECT_EQ(run.err, "");

  // A script named alone is no clip: there was nothing to check.
  const HostRun named = RunHost("/check clips\\check_mixed\\demo.qvs");
  ExpectCheck(named, folder, {{"demo.qvs", "-       -  skipped: a qvhost script, not a clip"}},
              "qvhost: 0 clips, 0 would not play; 1 file skipped; 0 MCI devices left open; no .avi "
              "or .wav clip found: check the path");
  EXPECT_EQ(named.exitCode, 1u);
}

// What a folder holds, and how it is named: the clips in it by name, those
// of its subfolders only with /s, a folder with none reported and not
// counted (saying what /s would find), the last line and the exit status
// from the clips alone.
TEST(QvhostCheck, FoldersAndTheirSubfolders) {
  struct Case {
    const char* name;
    std::string arguments;
    std::vector<std::string> lines;  // after the first
    DWORD exitCode;
  };
  const std::string drawn20 = "video   0  " + kRed20;
  const std::vector<std::string> good = {
      "clips\\check_good\\chime.wav          " + kChime,
      "clips\\check_good\\cinepak.avi        video   0  2000 ms, 20 frames at 10 fps, 64x48, cvid "
      "(Cinepak), no sound track; first frame drawn, plays to its last frame",
      "clips\\check_good\\my clip.avi        " + drawn20,
      "clips\\check_good\\testcard.avi       " + kTestcard,
      "clips\\check_good\\u8_mono_11025.wav  wave    0  600 ms, PCM (tag 1), 1 channel, 8 bits, "
      "11025 Hz; plays to its end",
  };
  auto then = [](std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const std::string tooLong = "clips\\" + std::string(247, 'n') + ".avi";
  const Case kCases[] = {
      {"a name longer than a block holds",
       tooLong,
       {tooLong + "  video ! -  the name has 257 characters; a block holds 256",
        "qvhost: 1 clip, 1 would not play; 0 MCI devices left open"},
       1},
      {"a folder of good clips", "clips\\check_good",
       then(good, {"qvhost: 5 clips, 0 would not play; /s would check 1 more in subfolders; 0 MCI "
                   "devices left open"}),
       0},
      {"its subfolders with /s, after its own clips", "/S clips\\check_good",
       then(good, {"clips\\check_good\\sub\\blue.avi       " + drawn20,
                   "qvhost: 6 clips, 0 would not play; 0 MCI devices left open"}),
       0},
      {"a folder named with its trailing backslash",
       "clips\\check\\more\\",
       {"clips\\check\\more\\blue.avi  " + drawn20,
        "qvhost: 1 clip, 0 would not play; 0 MCI devices left open"},
       0},
      {"a folder with no clips, which counts for nothing",
       "clips\\folder.avi clips\\check\\more",
       {"clips\\folder.avi           -       -  a folder with no .avi or .wav clips",
        "clips\\check\\more\\blue.avi  " + drawn20,
        "qvhost: 1 clip, 0 would not play; 0 MCI devices left open"},
       0},
      {"a folder that holds no clip at all: a wrong path, most likely",
       "clips\\folder.avi",
       {"clips\\folder.avi  -       -  a folder with no .avi or .wav clips",
        "qvhost: 0 clips, 0 would not play; 0 MCI devices left open; no .avi or .wav clip found: "
        "check the path"},
       1},
      {"a folder whose clips are all in subfolders, without /s",
       "clips\\check_mixed\\more\\deeper\\..",
       {"clips\\check_mixed\\more\\deeper\\..\\blue.avi  " + drawn20,
        "qvhost: 1 clip, 0 would not play; /s would check 1 more in subfolders; 0 MCI devices left "
        "open"},
       0},
      {"only subfolders of clips, without /s",
       "clips\\check_subfolders",
       {"clips\\check_subfolders  -       -  a folder with no .avi or .wav clips; /s would find 2 "
        "in "
        "its subfolders",
        "qvhost: 0 clips, 0 would not play; /s would check 2 more in subfolders; 0 MCI devices "
        "left "
        "open"},
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const HostRun run = RunHost("/check " + c.arguments);
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "qvhost " QVP_VERSION ": /check " + c.arguments);
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, c.exitCode);
  }
}

// Names as Windows sees them: one the ANSI code page cannot hold cannot be
// named by a screen, and a relative name whose full path is longer than
// MCI opens, although it fits the block, cannot be played; each line says
// why.
TEST(QvhostCheck, NamesAScreenCannotHandOver) {
  const std::string codePage = "(cp " + std::to_string(GetACP()) + ")";
  const std::string cannotHold =
      "video ! -  this name has characters that the screen's code page " + codePage +
      " cannot hold: rename it";
  // Shown as the code page holds them, '?' for the rest.
  ExpectCheck(RunHost("/check clips\\check_names"), "clips\\check_names\\",
              {{"?mega.avi", cannotHold}, {"??.avi", cannotHold}},
              "qvhost: 2 clips, 2 would not play; 0 MCI devices left open");

  // 256 characters from the current folder, more than 259 from the drive.
  const std::string folder = "clips\\check_long\\";
  CreateDirectoryA((ProgramFolder() + folder).c_str(), nullptr);
  const std::string name = std::string(256 - folder.size() - 4, 'L') + ".avi";
  ASSERT_TRUE(CopyFileA(Clip("red.avi").c_str(), (ProgramFolder() + folder + name).c_str(), FALSE));
  const std::size_t full = (ProgramFolder() + folder + name).size();
  ASSERT_GT(full, 259u);
  const HostRun run = RunHost("/check " + folder);
  ExpectCheck(run, folder,
              {{name, "video ! -  the full path MCI is given has " + std::to_string(full) +
                          " characters, MCI opens at most 259: shorten the folder or the name"}},
              "qvhost: 1 clip, 1 would not play; 0 MCI devices left open");
  EXPECT_EQ(run.exitCode, 1u);
}

// A clip that crashes the player inside MCI gets its line, with the
// exception and the module it struck in, and the check goes on with the
// next clip in a process of its own; the exit status says a clip failed,
// and the parent, which opened no device, has none open.
TEST(QvhostCheck, AClipThatCrashesThePlayerGetsItsLineAndTheCheckGoesOn) {
  const HostRun run = RunHost("/check clips\\check_crash");
  const std::string crashed = "crashed the player: exception c0000094 in ";
  ExpectCheck(
      run, "clips\\check_crash\\",
      {{"chime.wav", kChime},
       {"mp3.wav", "wave  ! -  1050 ms, MPEG Layer 3 (tag 85), 1 channel, 22050 Hz; " + crashed +
                       "l3codeca.acm"},
       {"no_channels.wav", "wave  ! -  500 ms, PCM (tag 1), 0 channels, 16 bits, 22050 Hz; " +
                               crashed + "mciwave.dll"},
       {"testcard.avi", kTestcard}},
      "qvhost: 4 clips, 0 would not play, 2 crashed the player; 0 MCI devices left open");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exitCode, 1u);
}

// Reasons that are true: a compressed wave cut short holds the length of
// the blocks it holds, not its fact chunk's; a file that is not what its
// name says is named for what it is, before MCI's "may be corrupt"; what
// the decoder prints on standard error while a clip is checked stands under
// that clip's line, never on qvhost's own standard error.
TEST(QvhostCheck, ReasonsSayWhatTheClipIs) {
  const HostRun run = RunHost("/check clips\\check_reasons");
  const std::string corrupt = " (" + Quoted(kInvalidFile) + ")";
  std::vector<std::string> lines = Lines(run.out);
  // The decoder's lines, taken out after the line of the clip they follow.
  std::vector<std::string> said;
  std::string saidAfter;
  for (std::size_t i = 1; i < lines.size();) {
    if (lines[i].rfind("    on standard error: ", 0) != 0) {
      ++i;
      continue;
    }
    said.push_back(lines[i]);
    saidAfter = lines[i - 1].substr(0, lines[i - 1].find(' '));
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  HostRun clipLines = run;
  clipLines.out.clear();
  for (const std::string& line : lines) clipLines.out += line + "\n";
  ExpectCheck(
      clipLines, "clips\\check_reasons\\",
      {{"empty.avi", "video ! 3  the file is empty" + corrupt},
       {"good.avi", "video   0  " + kRed20},
       {"ima_cut.wav",
        "wave  ! 0  1018 ms (MCI says * ms), IMA ADPCM (tag 17), 1 channel, 4 bits, 22050 Hz; "
        "does not play to its end: the file holds only 185 of its 1018 ms"},
       {"mp3.wav",
        "wave    0  1050 ms, MPEG Layer 3 (tag 85), 1 channel, 22050 Hz; plays to its end"},
       {"mp3_cut.wav",
        "wave  ! 0  1050 ms, MPEG Layer 3 (tag 85), 1 channel, 22050 Hz; does not play to its "
        "end: the file holds only 587 of its 1050 ms"},
       {"mp4.avi", "video ! 3  an MP4 file, not an AVI: re-encode to AVI" + corrupt}},
      "qvhost: 6 clips, 4 would not play; 0 MCI devices left open");
  ASSERT_EQ(said.size(), 1u) << run.out;
  EXPECT_PRED2(Glob, "    on standard error: [*mpg123*] error: *", said[0]);
  EXPECT_EQ(saidAfter, "clips\\check_reasons\\mp3.wav");
  EXPECT_EQ(run.err, "") << "nothing on qvhost's own standard error";
  EXPECT_EQ(run.exitCode, 1u);
}

// A clip's check that outlives the time limit is ended: its line says so,
// the next clip is checked, and they count apart. No check finishes in
// 50 ms under Wine (starting qvhost's child alone takes longer).
TEST(QvhostCheck, ACheckThatOutlivesItsTimeLimitIsEndedAndTheCheckGoesOn) {
  const HostRun run = RunHost("/check /limit 0.05 clips\\red.avi clips\\tone_a.wav");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  const char* const kNames[] = {"clips\\red.avi     video ! ", "clips\\tone_a.wav  wave  ! "};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i + 1].rfind(kNames[i], 0), 0u) << lines[i + 1];
    EXPECT_PRED2(Glob, "*did not finish within the limit of 0.05 s; raise /limit", lines[i + 1]);
  }
  EXPECT_EQ(lines.back(),
            "qvhost: 2 clips, 0 would not play, 2 did not finish; 0 MCI devices left open");
  EXPECT_EQ(run.exitCode, 1u);
}

// The same check as CSV for a spreadsheet: one row per file under a header,
// fields quoted when they hold a comma or a quote, nothing for what MCI did
// not say; the last line goes to standard error, so the table stays whole.
TEST(QvhostCheck, CsvHasARowPerFile) {
  const HostRun run = RunHost(
      "/check /csv "
      "\"clips\\check\\Bob's clip, take 2.avi\" "
      // \" in a command line: a quote inside a quoted argument
      "\"clips\\check\\say \\\"hello\\\".avi\" "
      "clips\\check\\mpeg4.avi clips\\check\\text.avi clips\\check\\float64.wav "
      "clips\\check\\chime.wav clips\\check_play\\cut.avi clips\\check\\notes.txt "
      "clips\\check\\gone");
  const std::vector<std::string> expected = {
      "clip,kind,status,plays,length_ms,frames,width,height,first_frame,channels,bits_per_sample,"
      "samples_per_sec,reason,verdict,fps,codec,frames_played,format_tag,played_to_ms,sound_track,"
      "checked,stderr",
      "\"clips\\check\\Bob's clip, take 2.avi\",video,0,yes,2000,20,64,48,drawn,,,,,plays,10,MSVC,"
      "20,,,no sound track,start and end,",
      // Named on the command line, Windows refuses the name before MCI sees it.
      "\"clips\\check\\say \"\"hello\"\".avi\",video,,no,,,,,,,,,the name holds a character that "
      "Windows does not allow in file names,would not play,,,,,,,,",
      // Its codec missing, its length and frames are its headers'.
      "clips\\check\\mpeg4.avi,video,3,no,1000,10,64,48,,,,,*,would not play,10,FMP4,,,,no sound "
      "track,start and end,",
      "clips\\check\\text.avi,video,3,no,,,,,,,,,\"a text file, not an AVI (" +
          MciErrorText(kInvalidFile) + ")\",would not play,,,,,,,start and end,",
      "clips\\check\\float64.wav,wave,0,no,500,,,,,1,64,22050,the wave device stopped without "
      "playing it,would not play,,,,3,,,start and end,",
      "clips\\check\\chime.wav,wave,0,yes,800,,,,,1,16,22050,,plays,,,,1,800,,start and end,",
      "clips\\check_play\\cut.avi,video,0,no,2000,20,160,120,drawn,,,,\"first frame drawn, stops "
      "after frame 15 of 20, at 1500 ms; the file is cut short: 20000 of its 23740 bytes\",would "
      "not play,10,MSVC,15,,,no sound track,start and end,",
      "clips\\check\\notes.txt,,,no,,,,,,,,,not a clip,skipped,,,,,,,,",
      "clips\\check\\gone,,,no,,,,,,,,,no such file or folder,would not play,,,,,,,,",
  };
  const std::vector<std::string> rows = Lines(run.out);
  ASSERT_EQ(rows.size(), expected.size()) << run.out;
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_PRED2(Glob, expected[i], rows[i]);
  EXPECT_EQ(run.err,
            "qvhost: 8 clips, 6 would not play; 1 file skipped; 0 MCI devices left open\n");
  EXPECT_EQ(run.exitCode, 1u);
}

// A clip's name alone plays it in the screen window, as /play does; one
// that does not play says why.
TEST(QvhostPlay, AClipNamedAlonePlaysInTheScreenWindow) {
  const HostRun named = RunHost("clips\\red.avi");
  EXPECT_EQ(named.out, "qvhost " QVP_VERSION
                       ": /play clips\\red.avi\n"
                       "   1  SAVI   0  value screen     \"clips\\red.avi\"\n"
                       "qvhost: 1 request, every status as expected\n");
  EXPECT_EQ(named.err, "");
  EXPECT_EQ(named.exitCode, 0u);

  const HostRun wave = RunHost("/play clips\\tone_a.wav");
  EXPECT_EQ(wave.out, "qvhost " QVP_VERSION
                      ": /play clips\\tone_a.wav\n"
                      "   1  SWAV   0  value screen     \"clips\\tone_a.wav\"\n"
                      "qvhost: 1 request, every status as expected\n");
  EXPECT_EQ(wave.exitCode, 0u);

  const HostRun missing = RunHost("/play clips\\nothere.avi");
  EXPECT_EQ(missing.out,
            "qvhost " QVP_VERSION
            ": /play clips\\nothere.avi\n"
            "   1  SAVI X 3  value screen     \"clips\\nothere.avi\"  MCI refused the video clip  "
            "expected 0\n"
            "   2  MCIE   0  value screen     " +
                Quoted(kFileNotFound) +
                "\n"
                "qvhost: 2 requests, 1 not as expected, 0 bad lines\n");
  EXPECT_EQ(missing.exitCode, 1u);
}

// qvhost - runs the lines of standard input: the same transcript as the same
// lines in a script, bad lines named by "stdin" instead of the script.
TEST(QvhostInput, GivesTheTranscriptOfTheSameLinesInAScript) {
  const std::string path = WriteScript("piped.qvs",
                                       "# once as a script, once on standard input\n"
                                       "aavi red.avi\n"
                                       "MCI status QVanimation length\r\n"
                                       "MCIR\n"
                                       "AAVI missing.avi =3\n"
                                       "MCIE\n"
                                       "@dance\n"
                                       "@window 0\n"
                                       "XYZW =5\n"
                                       "@window screen\n"
                                       "AWAV missing.wav\n"
                                       "RESZ");
  const HostRun script = RunHost("\"" + path + "\"");
  const HostRun piped = RunHost("-", path, WorkFolder());

  std::vector<std::string> scriptLines = Lines(script.out);
  std::vector<std::string> pipedLines = Lines(piped.out);
  ASSERT_EQ(pipedLines.size(), 12u) << piped.out << piped.err;
  EXPECT_EQ(pipedLines.front(), "qvhost " QVP_VERSION ": standard input");
  EXPECT_EQ(pipedLines.back(), "qvhost: 8 requests, 1 not as expected, 1 bad line");
  scriptLines.erase(scriptLines.begin());
  pipedLines.erase(pipedLines.begin());
  EXPECT_EQ(pipedLines, scriptLines);

  const std::string message = ":7: unknown host action @dance";
  EXPECT_EQ(script.err.rfind(path + message, 0), 0u) << script.err;
  EXPECT_EQ(piped.err.substr(0, piped.err.find('\n')),
            "stdin" + script.err.substr(path.size(), script.err.find('\n') - path.size()));
  EXPECT_EQ(piped.exitCode, 1u);
  EXPECT_EQ(script.exitCode, 1u);
}

// qvhost - with pipes of the test's own: a line goes in, its answer comes
// back before the next line is written.
class PipedHost {
 public:
  PipedHost() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childInput = nullptr;
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&childInput, &toHost_, &inherit, 0) ||
        !CreatePipe(&fromHost_, &childOutput, &inherit, 0)) {
      return;
    }
    SetHandleInformation(toHost_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromHost_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    std::string commandLine = "\"" + ProgramFolder() + "qvhost.exe\" -";
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                        WorkFolder().c_str(), &startup, &process_)) {
      process_ = PROCESS_INFORMATION{};
    }
    CloseHandle(childInput);
    CloseHandle(childOutput);
  }

  ~PipedHost() {
    EndInput();
    if (process_.hProcess != nullptr) {
      if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_.hProcess, 99);
      }
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
    if (fromHost_ != nullptr) CloseHandle(fromHost_);
  }

  PipedHost(const PipedHost&) = delete;
  PipedHost& operator=(const PipedHost&) = delete;

  bool started() const { return process_.hProcess != nullptr; }

  void Send(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(toHost_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  void EndInput() {
    if (toHost_ != nullptr) CloseHandle(toHost_);
    toHost_ = nullptr;
  }

  // The next line qvhost prints; none when none comes within `milliseconds`.
  std::optional<std::string> NextLine(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
      const std::size_t end = received_.find('\n');
      if (end != std::string::npos) {
        std::string line = WithoutCarriageReturns(received_.substr(0, end));
        received_.erase(0, end + 1);
        return line;
      }
      DWORD available = 0;
      if (!PeekNamedPipe(fromHost_, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;
      if (available > 0) {
        std::string chunk(available, '\0');
        DWORD read = 0;
        if (!::ReadFile(fromHost_, &chunk[0], available, &read, nullptr)) return std::nullopt;
        received_.append(chunk, 0, read);
        continue;
      }
      if (GetTickCount() - start > milliseconds) return std::nullopt;
      Sleep(10);
    }
  }

  // qvhost's screen window.
  HWND Screen() const {
    Search search{process_.dwProcessId, nullptr};
    EnumWindows(IsScreen, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  DWORD ExitCode(DWORD milliseconds) const {
    DWORD code = ~0ul;
    if (WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process_.hProcess, &code);
    }
    return code;
  }

 private:
  struct Search {
    DWORD process;
    HWND found;
  };

  static BOOL CALLBACK IsScreen(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner != search->process || std::string(name) != "qvhost-screen") return TRUE;
    search->found = window;
    return FALSE;
  }

  HANDLE toHost_ = nullptr;
  HANDLE fromHost_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::string received_;
};

// How long an answer may take on a slow, busy machine. A host that waits
// for the end of its input before it runs a line never answers while the
// input stays open.
constexpr DWORD kPatience = 60000;

TEST(QvhostInput, AnswersEachLineAsItComesAndKeepsItsWindowServed) {
  PipedHost host;
  ASSERT_TRUE(host.started()) << GetLastError();
  ASSERT_EQ(host.NextLine(kPatience),
            std::optional<std::string>("qvhost " QVP_VERSION ": standard input"));
  struct Exchange {
    const char* line;
    const char* answer;
  };
  const Exchange kExchanges[] = {
      {"RESZ", "   1  RESZ   0  value screen     \"\""},
      {"aavi red.avi", "   2  AAVI   0  value screen     \"red.avi\""},
      {"MCI status QVanimation mode",
       "   3  MCI    0  value screen     \"status QVanimation mode\""},
      {"MCIR", "   4  MCIR   0  value 0          \"playing\""},
  };
  for (const Exchange& exchange : kExchanges) {
    host.Send(exchange.line);
    ASSERT_EQ(host.NextLine(kPatience), std::optional<std::string>(exchange.answer))
        << "after " << exchange.line;
  }
  // Waiting for the next line, qvhost still dispatches its window's messages.
  const HWND screen = host.Screen();
  ASSERT_NE(screen, nullptr);
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(screen, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &result), 0)
      << "the screen window did not answer while qvhost waited for input";

  host.EndInput();
  EXPECT_EQ(host.NextLine(kPatience),
            std::optional<std::string>("qvhost: 4 requests, every status as expected"));
  EXPECT_EQ(host.ExitCode(kPatience), 0u);
}

}  // namespace
