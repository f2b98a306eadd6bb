// A clip closed by a command string, under Wine's MCI, which gives a closed
// device's id to the next device opened: the module's next request for the
// clip must fail without touching the device that now has the id.
#include <gtest/gtest.h>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// The module closes its open clip itself: an empty name closes it, and the
// open of the empty name that follows fails.
void CloseModulesClip() { Request("AAVI", ""); }

class StaleDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadModule();
    window_ = CreateTestWindow(160, 120);
  }

  void TearDown() override {
    AskMciDirectly("close stranger");
    CloseModulesClip();
    DestroyWindow(window_);
    PumpMessages(50);
  }

  HWND window_ = nullptr;
};

TEST_F(StaleDeviceTest, TheDeviceThatGotTheClipsIdIsLeftAlone) {
  struct Case {
    const char* name;
    bool inWindow;
    unsigned status;  // the step that meets the closed device first
  };
  for (const Case& c : {Case{"in a window", true, 5}, Case{"in a pop-up", false, 3}}) {
    SCOPED_TRACE(c.name);
    HWND window = c.inWindow ? window_ : nullptr;
    ASSERT_EQ(Request("AAVI", Clip("red.avi"), window).status(), 0u);
    const MCIDEVICEID clipId = mciGetDeviceIDA("QVanimation");
    ASSERT_NE(clipId, 0u);

    // Someone closes the clip and opens a device of their own: MCI gives it the id.
    ASSERT_EQ(Request("MCI ", "close QVanimation").status(), 0u);
    ASSERT_EQ(AskMciDirectly("open \"" + Clip("tone_long.wav") + "\" type waveaudio alias stranger")
                  .error,
              0u);
    ASSERT_EQ(mciGetDeviceIDA("stranger"), clipId) << "MCI did not reuse the id here";

    const Block stale = Request("AAVI", Clip("red.avi"), window);
    EXPECT_EQ(stale.status(), c.status);
    EXPECT_EQ(Request("MCIE").trimmedText(), MciErrorText(MCIERR_INVALID_DEVICE_ID));
    EXPECT_EQ(AskMciDirectly("status stranger mode").text, "stopped")
        << "the stranger's device was not closed or played";

    const Block fresh = Request("AAVI", Clip("red.avi"), window);
    EXPECT_EQ(fresh.status(), 0u) << Request("MCIE").trimmedText();
    EXPECT_NE(mciGetDeviceIDA("QVanimation"), 0u);
    EXPECT_EQ(mciGetDeviceIDA("stranger"), clipId);
    EXPECT_EQ(OpenDeviceCount(), "2");

    AskMciDirectly("close stranger");
    CloseModulesClip();
    EXPECT_EQ(OpenDeviceCount(), "0");
  }
}

}  // namespace
