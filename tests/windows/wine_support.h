// What the end-to-end tests share: the DLL loaded from the tests' folder as
// a host loads it, blocks to call it with, windows and a message pump.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "qvplayer.h"

struct Block {
  unsigned char bytes[QVP_BLOCK_SIZE];

  explicit Block(const char* code, const std::string& text = "", std::uint32_t value = 0) {
    qvp_make_request(bytes, code, value, text.c_str());
  }
  unsigned status() const { return qvp_status(bytes); }
  std::uint32_t value() const { return static_cast<std::uint32_t>(qvp_value(bytes)); }
  std::string code() const { return std::string(reinterpret_cast<const char*>(bytes), 4); }
  std::string text() const {
    return std::string(reinterpret_cast<const char*>(bytes + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
  }
  std::string trimmedText() const;
};

// The module, loaded once per test program.
struct Module {
  HMODULE handle;
  QVPLAYER_ENTRY entry;
  WNDPROC windowProc;  // the export "QVP_wndProc"
};
const Module& LoadModule();

inline std::uint32_t Number(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// One request; `window` travels in the block's value.
Block Request(const char* code, const std::string& text = "", HWND window = nullptr);
// One request with the third argument holding `window`.
Block RequestWithWindow(const char* code, const std::string& text, std::uint32_t blockValue,
                        HWND window);

// "MCI " then "MCIR": MCI's answer to a command string, trimmed.
std::string Ask(const std::string& command);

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

// The folder of the test program, with a trailing backslash.
std::string ProgramFolder();

// The full Windows path of a clip that make_clips.sh made.
std::string Clip(const std::string& name);
