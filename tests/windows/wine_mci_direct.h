// MCI asked directly by the test, beside the module: what MCI itself answers
// is what the module must hand back.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "wine_support.h"

struct MciAnswer {
  MCIERROR error;
  std::string text;  // the return text up to its NUL
};

inline MciAnswer AskMciDirectly(const std::string& command) {
  char text[256] = {};
  const MCIERROR error = mciSendStringA(command.c_str(), text, sizeof text, nullptr);
  return {error, std::string(text, strnlen(text, sizeof text))};
}

inline std::string MciErrorText(MCIERROR error) {
  char text[256] = {};
  mciGetErrorStringA(error, text, sizeof text);
  return std::string(text, strnlen(text, sizeof text));
}

// A text as the block carries it: padded with spaces to 256 characters.
inline std::string Padded(const std::string& text) {
  return text + std::string(QVP_TEXT_SIZE - text.size(), ' ');
}

inline const std::string& AllSpaces() {
  static const std::string spaces(QVP_TEXT_SIZE, ' ');
  return spaces;
}

inline std::string OpenDeviceCount() { return AskMciDirectly("sysinfo all quantity open").text; }

// The one way a host has to close the module's wave clip: a request for a
// name MCI cannot open closes the open clip first.
inline void ForgetWaveClip() {
  const Block forgotten = Request("AWAV", Clip("no_such_clip.wav"));
  ASSERT_EQ(forgotten.status(), 2u);
  ASSERT_EQ(mciGetDeviceIDA(QVP_WAVE_ALIAS), 0u) << "a failed open left the wave clip open";
}

// Tests of wave requests: each starts and ends with the module's wave clip
// closed and no MCI device open in the process.
class WithoutWaveClip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ForgetWaveClip());
    ASSERT_EQ(OpenDeviceCount(), "0");
  }
  void TearDown() override {
    ForgetWaveClip();
    EXPECT_EQ(OpenDeviceCount(), "0") << "a device was left open";
  }
};

// Without a reachable sound sink, Wine's wave device fails every play with
// error 265, whose text speaks of an alias: say what it really means.
inline std::string NoSinkHint(const std::string& errorText) {
  const std::size_t end = errorText.find_last_not_of(' ');
  const std::string trimmed = end == std::string::npos ? "" : errorText.substr(0, end + 1);
  if (trimmed.empty() || trimmed != MciErrorText(265)) return "";
  return "\nMCI error 265 on play: no sound sink is reachable (PulseAudio with its null sink not "
         "running, or PULSE_SERVER not set; cmake/services.sh starts both). Not a module fault.";
}

inline ::testing::AssertionResult HoldsNoNul(const Block& block) {
  const std::string text = block.text();
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the text handed back holds a NUL at position " << nul + 1;
}

template <typename Action>
double SecondsTaken(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A hidden window that keeps the MCI notifications it gets, one log per window.
class NotifyWindow {
 public:
  struct Notification {
    WPARAM flags;
    LPARAM device;
    std::chrono::steady_clock::time_point when;
  };

  NotifyWindow() {
    static const char* const className = [] {
      WNDCLASSA windowClass{};
      windowClass.lpfnWndProc = Procedure;
      windowClass.hInstance = GetModuleHandleA(nullptr);
      windowClass.lpszClassName = "qvplayer-notify-window";
      RegisterClassA(&windowClass);
      return windowClass.lpszClassName;
    }();
    handle_ = CreateWindowA(className, "notify", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~NotifyWindow() { DestroyWindow(handle_); }
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  HWND handle() const { return handle_; }
  int count() const { return count_; }
  const Notification& last() const { return last_; }

  // Pumps messages until `window` has been notified or `milliseconds` pass.
  static void PumpUntilNotified(const NotifyWindow& window, int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    while (window.count() == 0 && static_cast<LONG>(GetTickCount() - end) < 0) PumpMessages(10);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MCINOTIFY) {
      auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (self != nullptr) {
        ++self->count_;
        self->last_ = {wParam, lParam, std::chrono::steady_clock::now()};
      }
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  HWND handle_;
  int count_ = 0;
  Notification last_{};
};
