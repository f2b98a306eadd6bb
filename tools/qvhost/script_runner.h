// Runs request lines (from a script, the command line or standard input)
// with a screen window of its own, printing one line per request with what
// the host finds in the block afterwards.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "module_link.h"

struct ScriptLine {
  std::string text;
  int number;
};

class ScriptRunner {
 public:
  // `source` names the lines in messages about bad ones.
  ScriptRunner(const ModuleLink& module, std::string source, bool showTimes)
      : module_(module), source_(std::move(source)), showTimes_(showTimes) {}

  // Creates the screen window; false (with a message) when it cannot.
  bool Start();
  void Run(const ScriptLine& line);
  // The screen goes, and with it a video playing in it; prints the summary
  // and gives the exit status.
  int Finish();
  // The status of the last request run.
  unsigned lastStatus() const { return lastStatus_; }

 private:
  enum class WindowChoice { kScreen, kArgument, kNumber };

  void Bad(const ScriptLine& line, const std::string& message);
  void Echo(const ScriptLine& line, const std::string& text);
  void RunRequest(const ScriptLine& line, const std::string& text, unsigned expected);
  void RunAction(const ScriptLine& line, const std::string& text);
  void Recreate(const ScriptLine& line);

  const ModuleLink& module_;
  std::string source_;
  bool showTimes_;
  HWND screen_ = nullptr;
  WindowChoice choice_ = WindowChoice::kScreen;
  unsigned long window_ = 0;
  int requests_ = 0;
  int unexpected_ = 0;
  int badLines_ = 0;
  unsigned lastStatus_ = 0;
};

// Reads a script file into lines numbered from 1.
bool ReadScript(const std::string& path, std::vector<ScriptLine>* lines);

// The lines of standard input, one at a time as they come. A thread of its
// own waits for them, so that the screen window keeps getting its messages
// (a video in it stays painted) while a person types the next line.
class InputLines {
 public:
  InputLines() = default;
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;

  bool Start();
  // Waits for the next line, dispatching messages meanwhile; false at the
  // end of the input.
  bool Next(ScriptLine* line);

 private:
  static DWORD WINAPI ReadLines(void* self);

  HANDLE ready_ = nullptr;  // a line, or the end, is waiting in line_
  HANDLE taken_ = nullptr;  // the main thread has taken it
  std::string line_;
  bool ended_ = false;
  int number_ = 0;
};
