// What the end-to-end tests share: the DLL loaded from the tests' folder as
// a host loads it, blocks to call it with, windows and a message pump.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/block.h"
#include "qvplayer.h"

// The module, loaded once per test program.
struct Module {
  HMODULE handle;
  QVPLAYER_ENTRY entry;
  WNDPROC windowProc;  // the export "QVP_wndProc"
};
const Module& LoadModule();

// One request; `window` travels in the block's value.
Block Request(const char* code, const std::string& text = "", HWND window = nullptr);
// One request with the third argument holding `window`.
Block RequestWithWindow(const char* code, const std::string& text, std::uint32_t blockValue,
                        HWND window);

// "MCI " then "MCIR": MCI's answer to a command string, trimmed.
std::string Ask(const std::string& command);

// Registers this program's window class `name`, whose windows paint their
// background black and show the arrow, with `procedure`; returns `name`.
// Call it once per class: a static's initialiser.
const char* RegisterWindowClass(const char* name, WNDPROC procedure);

// A visible top-level window with a client area of width x height, whose
// own procedure counts the messages it gets (see OwnProcMessages).
HWND CreateTestWindow(int width, int height, const char* title = "qvplayer test");
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Messages of a kind that reached TestWindowProc, and the result it gives.
int OwnProcMessages(UINT message);
void ResetOwnProcMessages();
// On 64 bits the answer needs all 64, as a pointer would: one cut to 32 shows.
constexpr LRESULT kOwnProcResult =
    static_cast<LRESULT>(sizeof(LRESULT) == 8 ? 0x00007FF600005151ull : 0x5151u);
constexpr UINT kProbeMessage = WM_USER + 7;  // answered with kOwnProcResult

// Dispatches messages for `milliseconds`.
void PumpMessages(int milliseconds);

// A program of the tests' own, run to its end or cut off at a time limit.
struct ProgramRun {
  bool started = false;
  bool finished = false;  // false: cut off at the limit
  DWORD exitCode = 0;
  std::string output;     // what it wrote to standard output and error
};

// Runs `commandLine` from the test program's folder, its output in a file of
// its own; a program still running after `milliseconds` is ended with the
// exit code `cutOffCode`.
ProgramRun RunProgram(const std::string& commandLine, DWORD milliseconds, UINT cutOffCode);

// The folder of the test program, with a trailing backslash.
std::string ProgramFolder();

// The full Windows path of a clip that make_clips.sh made.
std::string Clip(const std::string& name);
