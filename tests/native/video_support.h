// What the video and window procedure tests share: a fixture with two
// windows that checks, after every test, that no message found a null
// procedure or a closed device's driver, and that the module can let go of
// every device open.
#pragma once

#include <initializer_list>
#include <string>

#include "module_fixture.h"

namespace video_test {

using namespace numbers;
using calls::AsResult;
using calls::DeviceOf;
using calls::ErrorText;
using calls::Made;
using calls::MadeFirst;
using calls::Str;
using calls::Contract;
using calls::Trace;
using observed::ReachesOwnProcedure;
using observed::RunsModulesProcedure;
using observed::Serves;
using observed::VideoClip;
using observed::VideoId;
using observed::WaveId;

// The text "MCIE" hands back after `error` was reported.
inline std::string HandedBackErrorText(MCIERROR error) { return SpacePadded(ErrorText(error)); }

class VideoFixture : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    CompleteSetUp();
    w1 = sim::CreateWindow(320, 240);
    w2 = sim::CreateWindow(640, 480);
  }

  void TearDown() override {
    EXPECT_EQ(sim::NullProcedureCalls(), 0) << "a message found no window procedure";
    EXPECT_EQ(sim::UnloadedDriverCalls(), 0) << "a message reached a closed device's driver";
    EXPECT_EQ(sim::MessageLoops(), 0) << "a message went round a loop of window procedures";
    EXPECT_EQ(sim::PropertiesLeftAtDestroy(), 0) << "a window went with a property of the module's";
    ExpectTheModuleLetsGoOfItsClips();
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
    ASSERT_EQ(VideoClip(), nullptr);
    ASSERT_TRUE(RunsModulesProcedure(window));
    sim::ClearCalls();
  }

  // The window of w1, w2 and `others` that runs QVP_wndProc, or null; a
  // failure when more than one does.
  HWND Subclassed(std::initializer_list<HWND> others = {}) const {
    HWND found = nullptr;
    int count = 0;
    for (HWND window : {w1, w2}) {
      if (RunsModulesProcedure(window)) found = window, ++count;
    }
    for (HWND window : others) {
      if (RunsModulesProcedure(window)) found = window, ++count;
    }
    EXPECT_LE(count, 1) << "more than one window runs QVP_wndProc";
    return found;
  }

  HWND w1 = nullptr;
  HWND w2 = nullptr;
};

}  // namespace video_test
