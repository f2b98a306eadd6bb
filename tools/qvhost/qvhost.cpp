// qvhost: tries qvplayer.dll the way a Quorvane screen uses it. It loads the
// DLL from its own folder and either runs requests (from a script, its
// command line or standard input) in a screen window of its own, printing
// one line per request with what the host finds in the block afterwards, or
// checks clips (/check): will each one play on this PC?
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clip_check.h"
#include "module_link.h"
#include "qvplayer.h"
#include "script_runner.h"

namespace {

constexpr char kUsage[] =
    "qvhost " QVP_VERSION ": tries qvplayer.dll as a Quorvane screen would.\n"
    "\n"
    "usage: qvhost [-t] SCRIPT.qvs\n"
    "       qvhost [-t] LINE...\n"
    "       qvhost [-t] -\n"
    "       qvhost /check [/s] [/csv] PATH...\n"
    "\n"
    "Runs the lines of SCRIPT, each LINE of the command line (quote each one),\n"
    "or with - the lines of standard input, each as soon as it comes, with a\n"
    "screen window of its own, and prints one line per request: the line\n"
    "number, the code and status as the module left them (! marks a status other\n"
    "than 0, X a status other than the one expected), value and the text.\n"
    "  -t   also print how long each request took\n"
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
    "/check plays each .avi and .wav clip named, or found in a folder named,\n"
    "through the module as a screen does (\"AAVI\", \"AWAV\", \"MCI \" status\n"
    "queries, \"MCIR\", \"MCIE\") and prints one line per clip: its name, its kind,\n"
    "the status the module gave (! marks a clip that would not play) and MCI's\n"
    "text when that is not 0; for a video its length in ms and frames, its frame\n"
    "size and whether its first frame drew, for a wave its length, channels,\n"
    "bits and sample rate. A last line counts the clips and those that would\n"
    "not play. Each video is shown for a moment in a small window at the top\n"
    "left of the screen, where its first frame is read back; each wave is\n"
    "paused as soon as it sounds. The clips are closed at the end.\n"
    "  /s    also the clips in subfolders\n"
    "  /csv  the same as CSV, for a spreadsheet (the last line on standard error)\n"
    "\n"
    "Exit status: 0 when every request gave the status expected, or every clip\n"
    "checked plays; 1 when one did not, or a line was bad; 2 for usage errors\n"
    "or when the DLL cannot be loaded.\n";

bool Is(const std::string& argument, const char* option) {
  return _stricmp(argument.c_str(), option) == 0;
}

bool EndsWithScriptSuffix(const std::string& name) {
  return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".qvs") == 0;
}

bool IsFile(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "qvhost: %s\n\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

bool LoadModule(ModuleLink* module) {
  std::string error;
  if (module->Load(&error)) return true;
  std::fprintf(stderr, "qvhost: %s\n", error.c_str());
  return false;
}

// qvhost /check [/s] [/csv] PATH...: the options may stand anywhere.
int Check(const std::vector<std::string>& arguments) {
  CheckOptions options;
  std::string title = "/check";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    title += " " + argument;
    if (Is(argument, "/s")) {
      options.recurse = true;
    } else if (Is(argument, "/csv")) {
      options.csv = true;
    } else if (argument.size() > 1 && argument[0] == '/') {
      return Usage("/check knows the options /s and /csv, not " + argument);
    } else {
      options.paths.push_back(argument);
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
  std::fflush(stdout);
  ScriptRunner runner(module, "stdin", showTimes);
  if (!runner.Start()) return 1;
  ScriptLine line;
  while (input.Next(&line)) runner.Run(line);
  return runner.Finish();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() &&
      (arguments[0] == "-h" || arguments[0] == "--help" || arguments[0] == "/?")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!arguments.empty() && Is(arguments[0], "/check")) return Check(arguments);
  bool showTimes = false;
  if (!arguments.empty() && arguments[0] == "-t") {
    showTimes = true;
    arguments.erase(arguments.begin());
  }
  if (arguments.empty()) return Usage("");
  if (Is(arguments[0], "/check")) return Usage("-t has no meaning with /check");
  if (arguments[0] == "-") {
    if (arguments.size() > 1) return Usage("- reads the lines from standard input, none after it");
    return RunInput(showTimes);
  }

  std::vector<ScriptLine> lines;
  std::string source = "argument";
  const bool script = EndsWithScriptSuffix(arguments[0]) || IsFile(arguments[0]);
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
