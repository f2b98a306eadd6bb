// What the video and window procedure tests share: MCI's numbers as the
// tests know them (not the module's constants), the calls a request made as
// one line of short names, and a fixture with two windows that checks, after
// every test, that no device leaked and no window lost its procedure.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "module_fixture.h"

namespace video_test {

constexpr UINT kMciOpen = 0x0803;
constexpr UINT kMciClose = 0x0804;
constexpr UINT kMciPlay = 0x0806;
constexpr UINT kMciStatus = 0x0814;
constexpr UINT kMciWindow = 0x0841;
constexpr UINT kMciPut = 0x0842;
constexpr UINT kMciUpdate = 0x0854;
constexpr UINT kMciStop = 0x0808;
constexpr UINT kMciPause = 0x0809;

constexpr UINT kWmDestroy = 0x0002;
constexpr UINT kWmMove = 0x0003;
constexpr UINT kWmSize = 0x0005;
constexpr UINT kWmPaint = 0x000F;
constexpr UINT kWmClose = 0x0010;
constexpr UINT kWmNcDestroy = 0x0082;
constexpr UINT kWmUser = 0x0400;

// MCI errors the tests inject (MCI's own numbers).
constexpr MCIERROR kInvalidDeviceId = 257;  // a device id that names no open device
constexpr MCIERROR kInvalidDeviceName = 263;
constexpr MCIERROR kFileNotFound = 275;
constexpr MCIERROR kOutOfRange = 277;
constexpr MCIERROR kCannotPlay = 296;
constexpr MCIERROR kNoWindow = 346;

inline const char* ShortName(const sim::Call& call) {
  switch (call.api) {
    case sim::Api::SendMciCommand:
      switch (call.message) {
        case kMciOpen: return "open";
        case kMciClose: return "close";
        case kMciPlay: return "play";
        case kMciStatus: return "status";
        case kMciWindow: return "window";
        case kMciPut: return "put";
        case kMciUpdate: return "update";
        case kMciStop: return "stop";
        case kMciPause: return "pause";
        default: return "mci?";
      }
    case sim::Api::SetWindowProc: return "setproc";
    case sim::Api::ReadClientRect: return "rect";
    case sim::Api::GetMciErrorText: return "errortext";
    case sim::Api::BeginWindowPaint: return "begin";
    case sim::Api::EndWindowPaint: return "end";
    case sim::Api::CallWindowProcedure: return "pass";
    case sim::Api::HostWindowProc: return "host";
    case sim::Api::DefaultWindowProc: return "default";
    case sim::Api::UppercaseInPlace: return "upper";
    default: return sim::ApiName(call.api);
  }
}

// The calls made since the log was last cleared, e.g. "upper open play".
// The alias lookup before each command to a kept device (the check that the
// id still names the module's clip) is left out: the stale-device tests see it.
inline std::string Trace() {
  std::string trace;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    if (sim::CallAt(i).api == sim::Api::GetMciDeviceId) continue;
    if (!trace.empty()) trace += ' ';
    trace += ShortName(sim::CallAt(i));
  }
  return trace;
}

// The last and the first call of a kind. A missing call is a test failure,
// not a crash: the answer is then an empty record.
inline const sim::Call& Made(sim::Api api, UINT message = sim::kAnyMessage) {
  static const sim::Call none{};
  const sim::Call* call = sim::Last(api, message);
  if (call == nullptr) {
    ADD_FAILURE() << "no " << sim::ApiName(api) << " call (message 0x" << std::hex << message << ")";
    return none;
  }
  return *call;
}

inline const sim::Call& MadeFirst(sim::Api api, UINT message = sim::kAnyMessage) {
  const std::size_t index = sim::Find(api, message);
  if (index == sim::CallCount()) return Made(api, message);
  return sim::CallAt(index);
}

inline const sim::Device& DeviceOf(MCIDEVICEID id) {
  static const sim::Device none{};
  const sim::Device* device = sim::FindDevice(id);
  if (device == nullptr) {
    ADD_FAILURE() << "no MCI device " << id;
    return none;
  }
  return *device;
}

// The window as MCI_WINDOW and GetClientRect are meant to get it.
inline HWND Low16(HWND window) { return qvp::WindowFromNumber(Number(window) & 0xFFFFu); }

inline std::string Str(const RECT& rect) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

// mciErrorText as it should read after `error` was reported.
inline std::string KeptErrorText(MCIERROR error) {
  char text[qvp::kKeptTextSize];
  sim::ErrorTextOf(error, text, sizeof text);
  std::string kept(text);
  kept.resize(qvp::kKeptTextSize, ' ');
  return kept;
}

inline std::string ErrorTextField() { return Field(qvp::player.mciErrorText, qvp::kKeptTextSize); }
inline std::string ReturnTextField() { return Field(qvp::player.mciReturnText, qvp::kKeptTextSize); }

// Both kept texts full of `with` to their last byte, as MCI may leave them
// when it writes into them, and marked written as the module marks them then.
inline void FillKeptTexts(char with) {
  std::memset(qvp::player.mciReturnText, with, qvp::kKeptTextSize);
  std::memset(qvp::player.mciErrorText, with, qvp::kKeptTextSize);
  qvp::player.returnTextWritten = true;
  qvp::player.errorTextWritten = true;
}

inline int AsResult(std::uintptr_t value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// What the restoring SetWindowLongA hands back: QVP_wndProc, as 32 bits.
inline int OwnProcAsResult() { return AsResult(reinterpret_cast<std::uintptr_t>(&QVP_wndProc)); }

class VideoFixture : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    CompleteSetUp();
    w1 = sim::CreateWindow(320, 240);
    w2 = sim::CreateWindow(640, 480);
  }

  void TearDown() override {
    EXPECT_EQ(sim::OpenDeviceCount(),
              (qvp::player.videoDeviceId != 0 ? 1 : 0) + (qvp::player.waveDeviceId != 0 ? 1 : 0))
        << "an MCI device the module does not know of";
    EXPECT_EQ(sim::NullProcedureCalls(), 0) << "a message found no window procedure";
    EXPECT_EQ(sim::UnloadedDriverCalls(), 0) << "a message reached a closed device's driver";
    ModuleTest::TearDown();
  }

  // A request that must succeed; the calls it made are forgotten.
  void Play(const char* clip, HWND window) {
    const Block block = Request("AAVI", clip, window);
    ASSERT_EQ(block.status(), 0u) << clip;
    sim::ClearCalls();
  }

  // `window` keeps QVP_wndProc while no clip is open: a replay whose play fails.
  void Orphan(const char* clip, HWND window) {
    Play(clip, window);
    sim::FailNext(sim::Api::SendMciCommand, kMciPlay, kCannotPlay);
    const Block block = Request("AAVI", clip, window);
    ASSERT_EQ(block.status(), 3u);
    ASSERT_EQ(qvp::player.videoDeviceId, 0u);
    ASSERT_EQ(qvp::player.subclassedWindow, window);
    sim::ClearCalls();
  }

  HWND w1 = nullptr;
  HWND w2 = nullptr;
};

}  // namespace video_test
