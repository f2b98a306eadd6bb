// qvhost: tries qvplayer.dll the way a Quorvane screen uses it. It loads the
// DLL from its own folder and either runs requests (from a script, its
// command line or standard input) in a screen window of its own, printing
// one line per request with what the host finds in the block afterwards,
// plays a clip (/play), or checks clips (/check): will each one play on
// this PC?
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clip_check.h"
#include "file_collect.h"
#include "module_link.h"
#include "platform/trace_setting.h"
#include "qvplayer.h"
#include "script_runner.h"
#include "text_out.h"

namespace {

constexpr char kUsage[] =
    "qvhost " QVP_VERSION
    ": tries qvplayer.dll as a Quorvane screen would.\n"
    "\n"
    "usage: qvhost [/trace FILE] [-t] SCRIPT.qvs\n"
    "       qvhost [/trace FILE] [-t] LINE...\n"
    "       qvhost [/trace FILE] [-t] -\n"
    "       qvhost [/trace FILE] [-t] [/play] CLIP.avi | CLIP.wav\n"
    "       qvhost [/trace FILE] /check [/s] [/csv] [/quick] [/limit S] [/html FILE] PATH...\n"
    "       qvhost --version | /version\n"
    "\n"
    "Runs the lines of SCRIPT, each LINE of the command line (quote each one),\n"
    "or with - the lines of standard input, each as soon as it comes, with a\n"
    "screen window of its own, and prints one line per request: the line\n"
    "number, the code and status as the module left them (! marks a status other\n"
    "than 0 or a command string MCI refused, X a status other than the one\n"
    "expected), value, the text, and what a status other than 0 means. After\n"
    "each \"MCI \" request qvhost asks \"MCIE\" too, to mark a failure on its line.\n"
    "  -t   also print how long each request took\n"
    "  /trace FILE  the module writes its trace of the run to FILE (appended;\n"
    "       \"debug\" for the debugger's output), as QVPLAYER_TRACE makes it do\n"
    "       in a screen's process\n"
    "  --version, /version  qvhost's version and the version of the qvplayer.dll\n"
    "       beside it, from its version resource\n"
    "\n"
    "Lines:\n"
    "  AAVI intro.avi          a request: the code, one space, then its text\n"
    "  MCI status QVanimation length\n"
    "  MCIR\n"
    "  AAVI gone.avi =3        ' =N' at the end: status N is expected (default 0)\n"
    "  @wait 500               wait 500 ms, handling the window's messages\n"
    "  @resize 320 240         give the screen window a 320x240 client area\n"
    "  @repaint                repaint the screen window now\n"
    "  @recreate               destroy the screen window and make a new one\n"
    "  @window screen          requests carry the screen window in value (default)\n"
    "  @window arg             ... in the third argument instead, value 0\n"
    "  @window 0               ... no window: video plays in a pop-up (any number)\n"
    "  @snapshot screen.bmp    save the screen window's client area as a BMP\n"
    "  # a comment; blank lines are skipped\n"
    "\n"
    "The script's folder becomes the current folder, so relative clip and\n"
    "snapshot names, in MCI command strings too, are found beside the script;\n"
    "with - and on the command line they are found in the current folder.\n"
    "qvplayer.dll is loaded from qvhost's own folder.\n"
    "\n"
    "/play CLIP (or a clip's name alone) plays it to its end in the screen window\n"
    "with \"SAVI\" or \"SWAV\", and asks \"MCIE\" when it fails.\n"
    "\n"
    "/check tells whether each .avi and .wav clip named, or found in a folder\n"
    "named, plays on this PC: it plays each one through the module as a screen\n"
    "does, in a process of its own, and prints one line per file: its name, its\n"
    "kind, the status the module gave (! marks a clip that would not play), what\n"
    "the clip needs (its codec or format, read from its headers) and how far it\n"
    "played; other files get a line that says why they are skipped. A video is\n"
    "shown for a moment in a small window at the top left of the screen, where\n"
    "its first frame is read back; the player is then sent to its last frame\n"
    "and plays the last half second up to it, unless the clip has a sound\n"
    "track, which the player would sound whatever it is told: such a clip rests\n"
    "on the seek to its last frame. A wave is paused as soon as it sounds, then\n"
    "its last 20 ms play to its end. What the check of a clip prints on standard\n"
    "error (a decoder's complaints) is shown under its line.\n"
    "  /s        also the clips in subfolders\n"
    "  /csv      the same as CSV, for a spreadsheet (the last line on standard error)\n"
    "  /quick    only the first frame or the first sound, as a check of the start\n"
    "            (each line says its end was not checked)\n"
    "  /limit S  end a clip's check after S seconds (default 30)\n"
    "  /html FILE  also write the report as one web page that opens offline:\n"
    "            each video's first and last frame as this PC drew them, each\n"
    "            wave's shape, the verdict and what to do\n"
    "\n"
    "Exit status: 0 when every request gave the status expected, or every clip\n"
    "checked plays; 1 when one did not (a clip that would not play, crashed the\n"
    "player or did not finish), the names held no clip at all, or a line was\n"
    "bad; 2 for usage errors (an option qvhost does not know among them), a\n"
    "trace file that cannot be written, or when the DLL cannot be loaded.\n";

// Case is ignored, so /CHECK works like /check; -t, -h and --help are compared exactly in main.
bool Is(const std::string& argument, const char* option) {
  return _stricmp(argument.c_str(), option) == 0;
}

// The name must be longer than the suffix, so ".avi" alone is not taken for a clip, and the
// subtraction below cannot go under zero.
bool HasSuffix(const std::string& name, const char* suffix) {
  const std::size_t length = std::char_traits<char>::length(suffix);
  return name.size() > length && _stricmp(name.c_str() + name.size() - length, suffix) == 0;
}

DWORD AttributesOf(const std::string& name) { return GetFileAttributesA(name.c_str()); }

bool IsFolder(const std::string& name) {
  const DWORD attributes = AttributesOf(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Not the opposite of IsFolder: for a name that does not exist, both are false.
bool IsFile(const std::string& name) {
  const DWORD attributes = AttributesOf(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsWideFile(const std::wstring& name) {
  if (name.empty()) return false;
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One line: what is wrong, and where the rest is told.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "qvhost: %s (qvhost /? for help)\n", problem.c_str());
  return 2;
}

const char* OwnBitness() { return sizeof(void*) == 8 ? "64-bit" : "32-bit"; }

// qvhost --version: its version and the module's, each with its bitness.
int Version() {
  std::printf("qvhost %s (%s)\n", QVP_VERSION, OwnBitness());
  std::fflush(stdout);
  const std::string dll = ModuleLink::Path();
  if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "qvhost: there is no qvplayer.dll beside qvhost.exe (%s)\n", dll.c_str());
    return 2;
  }
  const std::string version = FileVersionOf(dll);
  if (version.empty()) {
    std::fprintf(stderr, "qvhost: %s has no version resource: it is not a qvplayer.dll\n",
                 dll.c_str());
    return 2;
  }
  const std::string bitness = BitnessOf(dll);
  std::printf("qvplayer.dll %s (%s): %s\n", version.c_str(),
              bitness.empty() ? "not a DLL Windows loads" : bitness.c_str(), dll.c_str());
  return 0;
}

// Why the module could not append its trace to `path`; empty when it can.
// A file made to find out is removed again: the module makes its own.
std::string TraceFileProblem(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    if (error != ERROR_ALREADY_EXISTS) DeleteFileA(path.c_str());
    return "";
  }
  std::string why;
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      why = "its folder is not there";
      break;
    case ERROR_ACCESS_DENIED:
      why = "it is a folder, read-only, or not yours to write";
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      why = "another program holds it open";
      break;
    case ERROR_INVALID_NAME:
      why = "its name holds a character Windows does not allow in file names";
      break;
    default:
      why = "Windows refuses to open it";
      break;
  }
  return "cannot write the trace to " + path + ": " + why + " (error " + std::to_string(error) +
         "); name a file in a folder you may write to";
}

// An argument that reads as an option: "/x", "-x", "--x", but not a file
// or folder of that name (under Wine, "/home/..." is a path).
bool LooksLikeOption(const std::string& argument) {
  if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) return false;
  return GetFileAttributesA(argument.c_str()) == INVALID_FILE_ATTRIBUTES;
}

int UnknownOption(const std::string& option) {
  return Usage("unknown option " + option +
               ": the options are /check, /play, /trace, -t, -, /version and /?");
}

// Prints the reason itself, so callers only have to return 2, the status for a DLL that cannot be
// loaded.
bool LoadModule(ModuleLink* module) {
  std::string error;
  if (module->Load(&error)) return true;
  std::fprintf(stderr, "qvhost: %s\n", error.c_str());
  return false;
}

// The command line as Windows has it, each argument whole: the ANSI argv
// has lost the characters the code page cannot hold.
std::vector<std::wstring> WideArguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  // Index 0, the program's name, is left out, so positions match those of main's own list before
  // anything is erased from it. If Windows cannot split the line the list is empty, and Check then
  // reports that it has nothing to check.
  if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(argv[i]);
    LocalFree(argv);
  }
  return arguments;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "2.5" passes, "30s" does not. Writing !(value > 0) also
  // refuses a NaN, for which every comparison is false. The upper bound is one day, and *seconds
  // is left alone on failure.
  if (text.empty() || *end != '\0' || !(value > 0) || value > 86400) return false;
  *seconds = value;
  return true;
}

// qvhost /check [/s] [/csv] [/quick] [/limit S] PATH...: the options may
// stand anywhere after /check, the `first` argument.
int Check(std::size_t first) {
  const std::vector<std::wstring> arguments = WideArguments();
  CheckOptions options;
  std::string title = "/check";
  for (std::size_t i = first + 1; i < arguments.size(); ++i) {
    const std::string argument = Utf8Of(arguments[i]);
    title += " " + argument;
    if (Is(argument, "/s")) {
      options.recurse = true;
    } else if (Is(argument, "/csv")) {
      options.csv = true;
    } else if (Is(argument, "/quick")) {
      options.quick = true;
    } else if (Is(argument, "/html")) {
      if (i + 1 == arguments.size())
        return Usage("/html takes the file to write the report page to");
      options.htmlPath = arguments[++i];
      const std::string page = Utf8Of(options.htmlPath);
      // The file is overwritten: never a clip named where the page was meant.
      if (!HasSuffix(page, ".html") && !HasSuffix(page, ".htm")) {
        return Usage("/html writes the page to a file named .html or .htm, not " + page);
      }
      title += " " + page;
    } else if (Is(argument, "/limit")) {
      if (i + 1 == arguments.size() ||
          !ParseSeconds(Utf8Of(arguments[i + 1]), &options.limitSeconds)) {
        return Usage("/limit takes the seconds a clip's check may take, as 30 or 2.5");
      }
      title += " " + Utf8Of(arguments[++i]);
    } else if (argument.size() > 1 && argument[0] == '/') {
      return Usage("/check knows the options /s, /csv, /quick, /limit and /html, not " + argument);
    } else {
      options.paths.push_back(arguments[i]);
    }
  }
  if (options.paths.empty()) return Usage("/check needs clips or folders to check");
  ModuleLink module;
  if (!LoadModule(&module)) return 2;
  return CheckClips(module, options, title);
}

// qvhost [-t] -: each line of standard input as it comes.
int RunInput(bool showTimes) {
  ModuleLink module;
  if (!LoadModule(&module)) return 2;
  InputLines input;
  if (!input.Start()) {
    std::fprintf(stderr, "qvhost: cannot read standard input (error %lu)\n", GetLastError());
    return 2;
  }
  std::printf("qvhost %s: standard input\n", QVP_VERSION);
  // Standard output to a pipe or a file is buffered in full, so without the flush the heading
  // would not show until later output filled the buffer or the program ended.
  std::fflush(stdout);
  ScriptRunner runner(module, "stdin", showTimes);
  // A runner that cannot start gives 1, while a missing DLL or unreadable input gives 2.
  if (!runner.Start()) return 1;
  ScriptLine line;
  while (input.Next(&line)) runner.Run(line);
  return runner.Finish();
}

// qvhost [-t] [/play] CLIP: the clip plays to its end in the screen window,
// as "SAVI" or "SWAV" plays it; when it does not, MCI says why. A name a
// screen cannot hand over (a character the code page does not hold, a path
// longer than MCI opens) is said so, as /check says it, without a request:
// MCI would only say it cannot find the file. `wide` is the name as
// Windows has it, when qvhost knows it.
int Play(const std::string& clip, const std::wstring& wide, bool showTimes) {
  if (!wide.empty()) {
    std::string ansi;
    const std::string problem = ScreenNameProblem(wide, &ansi);
    if (!problem.empty()) {
      WriteText(stderr, "qvhost: " + Utf8Of(wide) + ": " + problem + "\n");
      return 1;
    }
  }
  ModuleLink module;
  if (!LoadModule(&module)) return 2;
  std::printf("qvhost %s: /play %s\n", QVP_VERSION, clip.c_str());
  std::fflush(stdout);
  ScriptRunner runner(module, "/play", showTimes);
  if (!runner.Start()) return 1;
  const bool video = HasSuffix(clip, ".avi");
  runner.Run({std::string(video ? "SAVI " : "SWAV ") + clip, 1});
  if (runner.lastStatus() != 0) runner.Run({"MCIE =0", 2});
  return runner.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // The same as Windows has them, where the ANSI ones lost characters; none
  // when the two parsers disagree on what the arguments are.
  std::vector<std::wstring> wide = WideArguments();
  if (wide.size() != arguments.size()) wide.assign(arguments.size(), std::wstring());
  const auto drop = [&](std::size_t count) {
    arguments.erase(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(count));
    wide.erase(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(count));
  };
  if (!arguments.empty() &&
      (arguments[0] == "-h" || arguments[0] == "--help" || arguments[0] == "/?")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!arguments.empty() && (arguments[0] == "--version" || Is(arguments[0], "/version"))) {
    if (arguments.size() > 1) return Usage(arguments[0] + " takes nothing after it");
    return Version();
  }
  if (!arguments.empty() && Is(arguments[0], "/check-clip")) return CheckClipInChild(argc, argv);
  // The module reads QVPLAYER_TRACE at its first request, and the clips a
  // check plays in processes of their own inherit it. A full path, since a
  // script's folder becomes the current folder.
  std::size_t traceArguments = 0;
  if (!arguments.empty() && Is(arguments[0], "/trace")) {
    if (arguments.size() < 2) return Usage("/trace needs the file the module writes its trace to");
    std::string target = arguments[1];
    if (!Is(target, "debug")) {
      char full[MAX_PATH];
      const DWORD length = GetFullPathNameA(target.c_str(), MAX_PATH, full, nullptr);
      if (length == 0 || length >= MAX_PATH) return Usage("the trace file's name is too long");
      target.assign(full, length);
      const std::string problem = TraceFileProblem(target);
      if (!problem.empty()) {
        std::fprintf(stderr, "qvhost: %s\n", problem.c_str());
        return 2;
      }
    }
    SetEnvironmentVariableA(platform::trace::kSettingName, target.c_str());
    drop(2);
    traceArguments = 2;
  }
  if (!arguments.empty() && Is(arguments[0], "/check")) return Check(traceArguments);
  bool showTimes = false;
  if (!arguments.empty() && arguments[0] == "-t") {
    showTimes = true;
    drop(1);
  }
  if (arguments.empty())
    return Usage("nothing to run: name a script, a clip, or /check and a folder");
  if (Is(arguments[0], "/check")) return Usage("-t has no meaning with /check");
  // An option qvhost does not know, or one out of its place, is never run
  // as a request nor taken for a script.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!LooksLikeOption(argument) || argument == "-" || (i == 0 && Is(argument, "/play"))) {
      continue;
    }
    const bool known = argument == "-t" || Is(argument, "/play") || Is(argument, "/trace") ||
                       Is(argument, "/check") || Is(argument, "/version") ||
                       argument == "--version" || argument == "/?";
    if (!known) return UnknownOption(argument);
    return Usage(argument + " goes before the script, the lines or the clip: qvhost [/trace " +
                 "FILE] [-t] ...");
  }
  if (arguments[0] == "-") {
    if (arguments.size() > 1) return Usage("- reads the lines from standard input, none after it");
    return RunInput(showTimes);
  }
  if (Is(arguments[0], "/play")) {
    if (arguments.size() != 2) return Usage("/play takes one .avi or .wav clip");
    if (!HasSuffix(arguments[1], ".avi") && !HasSuffix(arguments[1], ".wav")) {
      return Usage("/play plays .avi and .wav clips, not " + arguments[1]);
    }
    return Play(arguments[1], wide[1], showTimes);
  }
  if (arguments.size() == 1 && IsFolder(arguments[0])) {
    return Usage(arguments[0] + " is a folder: qvhost /check " + arguments[0] +
                 " tells whether its clips play");
  }
  // A clip's name alone, not a request line ("SAVI intro.avi") that ends in one.
  if (arguments.size() == 1 &&
      (HasSuffix(arguments[0], ".avi") || HasSuffix(arguments[0], ".wav")) &&
      (IsFile(arguments[0]) || IsWideFile(wide[0]) ||
       arguments[0].find(' ') == std::string::npos)) {
    return Play(arguments[0], wide[0], showTimes);
  }

  std::vector<ScriptLine> lines;
  std::string source = "argument";
  const bool script = HasSuffix(arguments[0], ".qvs") || IsFile(arguments[0]);
  if (script) {
    if (arguments.size() > 1) return Usage("a script comes alone, without request lines");
    source = arguments[0];
    if (!ReadScript(source, &lines)) {
      std::fprintf(stderr, "qvhost: cannot read the script %s\n", source.c_str());
      return 2;
    }
  } else {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      lines.push_back({arguments[i], static_cast<int>(i + 1)});
    }
  }

  ModuleLink module;
  if (!LoadModule(&module)) return 2;

  if (script) {
    char full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameA(source.c_str(), MAX_PATH, full, nullptr);
    const std::string folder = FolderOf(std::string(full, fullLength));
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  }

  std::printf("qvhost %s: %s\n", QVP_VERSION, script ? source.c_str() : "command line");
  std::fflush(stdout);
  ScriptRunner runner(module, source, showTimes);
  if (!runner.Start()) return 1;
  for (const ScriptLine& line : lines) runner.Run(line);
  return runner.Finish();
}
