// Files a host may name that MCI cannot play: each request gives its status
// and MCI's own text for what a direct open of the same file answers, leaves
// no device open and the window with its own procedure, and the next good
// request plays.
#include <gtest/gtest.h>

#include <windows.h>

#include <digitalv.h>
#include <mmsystem.h>

#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// The module's open flags: type, alias, element, wait; 32-bit records for video.
constexpr DWORD kWaveOpenFlags = MCI_OPEN_TYPE | MCI_OPEN_ALIAS | MCI_OPEN_ELEMENT | MCI_WAIT;
constexpr DWORD kVideoOpenFlags = kWaveOpenFlags | MCI_DGV_OPEN_32BIT;

// What MCI answers when the test itself opens `file` as the module would.
MCIERROR OpenDirectly(bool video, const std::string& file) {
  MCI_DGV_OPEN_PARMSA parms{};
  parms.lpstrDeviceType = const_cast<LPSTR>(video ? "AVIVideo" : "waveaudio");
  parms.lpstrElementName = const_cast<LPSTR>(file.c_str());
  parms.lpstrAlias = const_cast<LPSTR>("direct");
  const MCIERROR error = mciSendCommandA(0, MCI_OPEN, video ? kVideoOpenFlags : kWaveOpenFlags,
                                         reinterpret_cast<DWORD_PTR>(&parms));
  if (error == 0) {
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(parms.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
  }
  return error;
}

WNDPROC ProcedureOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

// A full path of exactly 256 characters in the clips folder.
std::string NameOf256Characters(char fill) {
  const std::string folder = Clip("");
  return folder + std::string(256 - folder.size() - 4, fill) + ".avi";
}

class BadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadModule();
    window_ = CreateTestWindow(96, 72, "bad files");
  }
  void TearDown() override {  // the video closes with its window
    DestroyWindow(window_);
    PumpMessages(50);
  }

  // A good clip of the kind, open before the bad one and asked for after it.
  Block PlayGood(bool video) {
    return video ? Request("AAVI", Clip("red.avi"), window_) : Request("AWAV", Clip("tone_a.wav"));
  }

  HWND window_ = nullptr;
};

TEST_F(BadFiles, EachGivesItsStatusAndMciTextAndTheNextGoodRequestPlays) {
  struct Case {
    const char* what;
    bool video;
    std::string file;
  };
  const Case cases[] = {
      {"an empty file", true, Clip("empty.avi")},
      {"a truncated AVI", true, Clip("truncated.avi")},
      {"a text file named .avi", true, Clip("text.avi")},
      {"a folder named .avi", true, Clip("folder.avi")},
      {"a missing file named with 256 characters", true, NameOf256Characters('n')},
      {"a wave with a broken header", false, Clip("broken.wav")},
      {"a text file named .wav", false, Clip("text.wav")},
      {"an empty file as a wave", false, Clip("empty.avi")},
      {"a missing wave named with 256 characters", false, NameOf256Characters('n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PlayGood(c.video).status(), 0u) << Request("MCIE").trimmedText();
    const int openBefore = std::stoi(OpenDeviceCount());

    const MCIERROR direct = OpenDirectly(c.video, c.file);
    ASSERT_NE(direct, 0u) << "MCI opens this file: not a bad file here";
    const Block bad = c.video ? Request("AAVI", c.file, window_) : Request("AWAV", c.file);
    EXPECT_EQ(bad.status(), c.video ? 3u : 2u);
    const Block error = Request("MCIE");
    EXPECT_EQ(error.text(), Padded(MciErrorText(direct))) << "MCI answered " << direct;
    // The good clip was closed for the bad one, which never opened.
    EXPECT_EQ(std::stoi(OpenDeviceCount()), openBefore - 1);
    if (c.video) {
      EXPECT_EQ(ProcedureOf(window_), &TestWindowProc) << "the window did not get its procedure back";
    }

    const Block good = PlayGood(c.video);
    EXPECT_EQ(good.status(), 0u) << Request("MCIE").trimmedText();
    EXPECT_EQ(Ask(c.video ? "status QVanimation mode" : "status QVwaveaudio mode"), "playing");
  }
}

// The longest name a block can carry reaches MCI whole: a real clip under a
// path of 256 characters plays.
TEST_F(BadFiles, ANameOf256CharactersReachesMciWhole) {
  const std::string name = NameOf256Characters('p');
  ASSERT_EQ(name.size(), 256u);
  ASSERT_TRUE(CopyFileA(Clip("red.avi").c_str(), name.c_str(), FALSE)) << GetLastError();

  const Block block = Request("AAVI", name, window_);
  EXPECT_EQ(block.status(), 0u) << Request("MCIE").trimmedText();
  EXPECT_EQ(Ask("status QVanimation mode"), "playing");
  Request("AAVI", Clip("red.avi"), window_);  // lets go of the long name's file
  DeleteFileA(name.c_str());
}

}  // namespace
