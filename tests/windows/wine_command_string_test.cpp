// "MCI ", "MCIR" and "MCIE" under Wine against the real winmm: what MCI
// answers comes back through the block, its texts and its notifications.
#include <gtest/gtest.h>

#include <string>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// Each test starts with nothing open and ends having closed what it opened.
class CommandStrings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(OpenDeviceCount(), "0"); }
  void TearDown() override {
    // The answer is ignored because some tests have closed "t" or never opened it. Only this alias
    // is closed here, so a device left open under any other name shows up in the count below.
    AskMciDirectly("close t");
    EXPECT_EQ(OpenDeviceCount(), "0") << "a device was left open";
  }

  // A failed ASSERT returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  static void OpenThroughModule(const std::string& clip) {
    const Block opened = Request("MCI ", "open \"" + Clip(clip) + "\" type waveaudio alias t");
    ASSERT_EQ(opened.status(), 0u);
    ASSERT_EQ(Request("MCIE").text(), AllSpaces()) << Request("MCIE").trimmedText();
  }
};

struct Handed {
  Block returned;
  Block error;
};

// "MCI " then both texts, "MCIE" with a value of the caller's own.
constexpr std::uint32_t kCallersValue = 0xCAFEF00D;
Handed Send(const std::string& command) {
  Request("MCI ", command);
  // A braced list is evaluated from left to right, so "MCIR" is asked before "MCIE", and both read
  // what the command just sent has left. The value travels as an HWND because that is the type
  // Request takes; it is a plain marker here, not a window.
  return {Request("MCIR"), Request("MCIE", "", reinterpret_cast<HWND>(kCallersValue))};
}

}  // namespace

TEST_F(CommandStrings, OpenOfAWaveFileAnswersItsDeviceId) {
  const Block sent = Request("MCI ", "open \"" + Clip("tone_a.wav") + "\" type waveaudio alias t");
  EXPECT_EQ(sent.status(), 0u);
  // Asked of winmm directly, so the id to compare with does not come from the module under test.
  const MCIDEVICEID id = mciGetDeviceIDA("t");
  ASSERT_NE(id, 0u) << "the command did not open the clip";

  const Block returned = Request("MCIR");
  // The id has to arrive in both forms: an id of 1 would be the text "1" filled up to the field's
  // length and the number 1 in value.
  EXPECT_EQ(returned.text(), Padded(std::to_string(id)));
  EXPECT_EQ(returned.value(), id);
  EXPECT_TRUE(HoldsNoNul(returned));
  EXPECT_EQ(Request("MCIE").text(), AllSpaces());
}

TEST_F(CommandStrings, QueriesAnswerThroughReturnTextAndNumber) {
  ASSERT_NO_FATAL_FAILURE(OpenThroughModule("tone_a.wav"));  // 0.5 s of 22050 Hz mono: 11025 samples
  struct Case {
    const char* command;
    const char* text;
    std::uint32_t value;
  };
  // The rows run in order on one open clip. Setting the time format changes the unit for the rows
  // after it: 500 ms at 22050 samples a second is 11025 samples. Answers in words, such as
  // "stopped", and the empty answer of "set" give the value 0.
  const Case cases[] = {
      {"status t length", "500", 500},
      {"status t mode", "stopped", 0},
      {"status t time format", "milliseconds", 0},
      {"status t channels", "1", 1},
      {"status t samplespersec", "22050", 22050},
      {"set t time format samples", "", 0},
      {"status t length", "11025", 11025},
      {"status t time format", "samples", 0},
  };
  for (const Case& c : cases) {
    const Handed handed = Send(c.command);
    EXPECT_EQ(handed.returned.text(), Padded(c.text)) << c.command;
    EXPECT_EQ(handed.returned.value(), c.value) << c.command;
    EXPECT_EQ(handed.error.text(), AllSpaces()) << c.command << ": " << handed.error.trimmedText();
    EXPECT_EQ(handed.error.value(), kCallersValue) << c.command << ": \"MCIE\" changed value";
    EXPECT_TRUE(HoldsNoNul(handed.returned)) << c.command;
    EXPECT_TRUE(HoldsNoNul(handed.error)) << c.command;
  }
}

TEST_F(CommandStrings, RejectedCommandGivesStatus0AndMcisOwnText) {
  ASSERT_NO_FATAL_FAILURE(OpenThroughModule("tone_a.wav"));
  struct Case {
    const char* name;
    std::string command;
    MCIERROR expected;  // as measured under Wine; 0: any error
  };
  const Case cases[] = {
      {"unknown command", "bogus", 0},
      {"unknown device", "status nosuchdevice mode", 0},
      {"missing file", "open \"" + Clip("missing.wav") + "\" type waveaudio alias z", 275},
      {"all spaces: an empty command", "", 267},
      // Sent with its spaces, MCI rejects it; trimmed, it would succeed.
      {"leading spaces", "  status t length", 261},
  };
  for (const Case& c : cases) {
    const Block sent = Request("MCI ", c.command);
    EXPECT_EQ(sent.status(), 0u) << c.name;
    const Block returned = Request("MCIR");
    const Block error = Request("MCIE", "", reinterpret_cast<HWND>(kCallersValue));

    // The same command goes straight to MCI to learn its error number, whose text the module must
    // have kept. The module's two texts are fetched first, so this extra call cannot affect what
    // they show.
    const MCIERROR direct = AskMciDirectly(c.command).error;
    // Fatal because an accepted command has no error text to compare with, and the remaining
    // checks would mean nothing.
    ASSERT_NE(direct, 0u) << c.name << ": MCI accepts the command";
    if (c.expected != 0) {
      EXPECT_EQ(direct, c.expected) << c.name;
    }
    EXPECT_EQ(error.text(), Padded(MciErrorText(direct))) << c.name;
    EXPECT_EQ(error.value(), kCallersValue) << c.name;
    EXPECT_EQ(returned.text(), AllSpaces()) << c.name;
    EXPECT_EQ(returned.value(), 0u) << c.name;
    EXPECT_TRUE(HoldsNoNul(error)) << c.name;
    EXPECT_TRUE(HoldsNoNul(returned)) << c.name;
  }
  // The failed open of the missing file must not leave its alias behind.
  EXPECT_EQ(mciGetDeviceIDA("z"), 0u);
}

TEST_F(CommandStrings, AcceptedCommandBlanksTheEarlierErrorText) {
  ASSERT_NO_FATAL_FAILURE(OpenThroughModule("tone_a.wav"));
  Request("MCI ", "bogus");
  // Makes sure there is an error text to blank; otherwise the check after the accepted command
  // would pass on a text that had been blank all along.
  ASSERT_NE(Request("MCIE").text(), AllSpaces());

  const Handed handed = Send("status t mode");
  EXPECT_EQ(handed.error.text(), AllSpaces());
  EXPECT_EQ(handed.error.value(), kCallersValue);
  EXPECT_EQ(handed.returned.trimmedText(), "stopped");
}

TEST_F(CommandStrings, NotifyLandsAtTheRequestsWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenThroughModule("tone_long.wav"));  // 3 s
  NotifyWindow window;
  NotifyWindow other;
  const MCIDEVICEID id = mciGetDeviceIDA("t");

  // Taken before the request is sent, so the time measured up to the notification includes the
  // whole of the play.
  const auto sent = std::chrono::steady_clock::now();
  double taken = SecondsTaken([&] {
    EXPECT_EQ(Request("MCI ", "play t notify", window.handle()).status(), 0u);
  });
  EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << Request("MCIE").trimmedText();
  // Held, the call would take the clip's 3 s.
  EXPECT_LT(taken, 2.0) << "a play without wait held the call";

  NotifyWindow::PumpUntilNotified(window, 15000);
  // Fatal because the checks below read the last notification, which exists only if one has
  // arrived.
  ASSERT_EQ(window.count(), 1) << "no MM_MCINOTIFY reached the request's window";
  EXPECT_EQ(other.count(), 0);
  EXPECT_EQ(window.last().flags, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL))
      << (window.last().flags == MCI_NOTIFY_FAILURE
              ? "MCI_NOTIFY_FAILURE: the play failed, most likely no sound sink is reachable "
                "(PulseAudio's null sink, PULSE_SERVER)"
              : "");
  // MM_MCINOTIFY carries the id of the device in lParam, so this ties the message to the clip
  // opened as "t".
  EXPECT_EQ(window.last().device, static_cast<LPARAM>(id));
  const double played = std::chrono::duration<double>(window.last().when - sent).count();
  // Slightly under the clip's 3 s, to leave room for timing; a notification sent at the start of
  // the play would come far too early to pass.
  EXPECT_GE(played, 2.9) << "notified before the clip had played";
}

// The kept texts are blanked by more than command strings: a refit of the
// video on WM_SIZE, and every video and wave request.
TEST_F(CommandStrings, OtherRequestsBlankTheKeptTexts) {
  HWND window = CreateTestWindow(160, 120, "kept texts");
  ASSERT_EQ(Request("AAVI", Clip("yellow_long.avi"), window).status(), 0u)
      << Request("MCIE").trimmedText();
  // Leaves a return text and the value 60 behind, so that blanks after the resize can only come
  // from the resize.
  Request("MCI ", "status QVanimation length");
  ASSERT_EQ(Request("MCIR").value(), 60u) << "6 s at 10 frames a second";
  MoveWindow(window, 40, 40, 300, 240, TRUE);  // WM_SIZE, sent before MoveWindow returns
  const Block afterResize = Request("MCIR");
  EXPECT_EQ(afterResize.text(), AllSpaces()) << "the refit keeps the return text";
  EXPECT_EQ(afterResize.value(), 0u);
  // TearDown closes only "t", so the video has to be closed along with its window for the count of
  // open devices to return to "0".
  DestroyWindow(window);

  Request("MCI ", "bogus");
  ASSERT_NE(Request("MCIE").text(), AllSpaces());
  // The tone stays open after this request, so the test needs the failing request at the end to
  // close it before TearDown counts the devices.
  ASSERT_EQ(Request("AWAV", Clip("tone_a.wav")).status(), 0u) << Request("MCIE").trimmedText();
  EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << "a wave request that plays keeps the error text";
  EXPECT_EQ(Request("AWAV", Clip("no_such_clip.wav")).status(), 2u);  // closes the tone
}
