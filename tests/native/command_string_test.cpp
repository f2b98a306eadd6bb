// "MCI ", "MCIR" and "MCIE": the command string that reaches MCI from the
// block text, the texts kept from MCI's answer, and what the caller reads
// back.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "module_fixture.h"
#include "string_service_double.h"

namespace {

using namespace std::string_literals;
using namespace numbers;
using calls::ErrorText;
using strsvc::kCharPos;
using strsvc::kEndPos;
using strsvc::kOutcome;
using strsvc::kStartPos;
using strsvc::NumberAt;
using sim::Api;

// Searching for the character '\0' covers the whole length of the string, so a NUL in the middle
// is found too; a search that treats the text as a C string would stop there.
bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// MCI answers every command string by writing exactly `written` into the
// return buffer and returning `error`.
void Answer(const std::string& written, MCIERROR error = 0) {
  // The handler holds copies of both arguments, because it runs when a later request reaches MCI
  // and Answer() has returned by then.
  sim::SetStringHandler([written, error](const char*, char* buffer, UINT size, HWND) {
    // The copy is cut to the buffer's size and adds no NUL of its own: a case that needs a
    // terminator puts it into `written`. Bytes past the end of `written` keep what the buffer held
    // before.
    std::memcpy(buffer, written.data(), std::min<std::size_t>(written.size(), size));
    return error;
  });
}

// Each case runs twice: with the module's copy and blanking made 16 bytes at
// a time (SSE2, which the simulation's processor has) and with the plain
// code a processor or system without it gets.
class CommandStringTest : public ModuleTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    service_double::Install();  // answers like the built-in service unless a case says otherwise
    CompleteSetUp();
    qvp::player.wideText = GetParam();
    service_double::ClearCalls();
  }

  // The command string the last request sent.
  static std::string Sent() {
    // The count must be exactly 1, so a case that sends several commands has to call
    // sim::ClearCalls() before each of them, as the loops over tables do. ASSERT_EQ cannot be used
    // in a function that returns a value, which is why a missing call is handled separately below.
    EXPECT_EQ(sim::Count(Api::SendMciString), 1u);
    const sim::Call* call = sim::Last(Api::SendMciString);
    return call == nullptr ? std::string() : std::string(call->text);
  }
};

// --- The command string ----------------------------------------------------

struct SentCase {
  const char* name;
  std::string text;  // padded with spaces to 256
  std::string sent;
};

// The last two rows reach position 256. In the last one, 100 + 155 + 1 characters fill the text,
// so the 155 spaces are inner spaces and must be sent; a search that stopped at 255 would cut the
// command to its 100 letters.
const SentCase kSentCases[] = {
    {"trailing spaces removed", "status QVwaveaudio length", "status QVwaveaudio length"},
    {"leading spaces kept", "  status QVwaveaudio mode", "  status QVwaveaudio mode"},
    {"inner spaces kept", "play QVanimation  from 0   notify", "play QVanimation  from 0   notify"},
    {"one character", "x", "x"},
    {"spaces only: an empty command", "", ""},
    {"256 characters", std::string(256, 'x'), std::string(256, 'x')},
    {"the last character at 256", std::string(100, 'a') + std::string(155, ' ') + "z",
     std::string(100, 'a') + std::string(155, ' ') + "z"},
};

TEST_P(CommandStringTest, SendsTheTextWithoutItsTrailingSpaces) {
  for (const SentCase& c : kSentCases) {
    SCOPED_TRACE(c.name);
    sim::ClearCalls();
    Block block("mci ", c.text);
    Call(block);
    EXPECT_EQ(block.code(), "MCI ");
    EXPECT_EQ(block.status(), 0u);
    EXPECT_EQ(Sent(), c.sent);
  }
}

TEST_P(CommandStringTest, FindsTheEndOnTheBlockText) {
  // What the service leaves in the fields the module does not set stays there.
  std::uint8_t pattern[strsvc::kRequestSize];
  for (std::size_t i = 0; i < sizeof pattern; ++i) pattern[i] = static_cast<std::uint8_t>(0xB0 + i);
  service_double::SetAnswer(strsvc::kFindLastNonSpace, [&pattern](std::uint8_t* request,
                                                                  const char* text) {
    const std::uint32_t result = BuiltInOperations()[strsvc::kFindLastNonSpace](request, text);
    std::memcpy(request + kCharPos, pattern + kCharPos, 4);
    request[strsvc::kReserved] = pattern[strsvc::kReserved];
    return result;
  });
  Request("MCI ", "status y");
  std::string seen;
  service_double::SetAnswer(strsvc::kFindLastNonSpace, [&seen](std::uint8_t* request,
                                                               const char* text) {
    seen.assign(text, QVP_TEXT_SIZE);
    return BuiltInOperations()[strsvc::kFindLastNonSpace](request, text);
  });
  service_double::ClearCalls();

  Block block("MCI ", "  status x");
  Call(block);

  ASSERT_EQ(service_double::CallCount(), 1u);
  const service_double::OperationCall& call = service_double::CallAt(0);
  EXPECT_EQ(call.slot, strsvc::kFindLastNonSpace);
  EXPECT_EQ(call.text, reinterpret_cast<const char*>(block.bytes + QVP_TEXT_OFFSET));
  EXPECT_EQ(seen, SpacePadded("  status x")) << "the block text";
  EXPECT_EQ(NumberAt(call.before, kStartPos), 1u);
  EXPECT_EQ(NumberAt(call.before, kEndPos), 256u);
  EXPECT_EQ(call.before[kOutcome], 0);
  EXPECT_EQ(call.before[strsvc::kMode], 0);
  EXPECT_EQ(NumberAt(call.before, kCharPos), NumberAt(pattern, kCharPos)) << "charPos is kept";
  EXPECT_EQ(call.before[strsvc::kReserved], pattern[strsvc::kReserved]) << "reserved byte";
}

TEST_P(CommandStringTest, TheLengthComesFromTheLastFindCutToTheText) {
  struct Case {
    const char* name;
    std::uint32_t endPos;  // as the service answers
    std::uint8_t outcome;
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      {"an endPos past the text is cut to its 256 characters", 260, 0, std::string(256, 'x'), 256},
      {"an endPos far past the text is cut to 256", 0xFFFF, 0, std::string(256, 'x'), 256},
      {"only the low 16 bits of endPos count", 0x00010005, 0, "abcdefgh", 5},
      {"outcome 1 means empty whatever endPos says", 7, 1, "abcdefgh", 0},
      {"so does any other non-zero outcome", 7, 0x80, "abcdefgh", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_double::SetAnswer(strsvc::kFindLastNonSpace, [&c](std::uint8_t* request, const char*) {
      strsvc::SetNumberAt(request, kEndPos, c.endPos);
      request[kOutcome] = c.outcome;
      return 0u;
    });
    sim::ClearCalls();
    Request("MCI ", c.text);
    EXPECT_EQ(Sent(), SpacePadded(c.text).substr(0, c.length));
  }
}

// MCI gets a return buffer of 256 blanked characters, which is the kept
// return text, and the error text is blanked before it is asked: an error
// without a text of its own then leaves only spaces.
TEST_P(CommandStringTest, MciGetsBothKeptTextsBlankedAndTheReturnBuffer) {
  Answer(std::string(256, 'Q'), kInvalidDeviceName);
  Request("MCI ", "status nothing length");
  ASSERT_NE(ErrorTextHandedBack(), Spaces()) << "an error text is kept";
  ASSERT_EQ(ReturnTextHandedBack(), std::string(256, 'Q')) << "and a return text";

  bool called = false;
  sim::SetStringHandler([&](const char*, char* buffer, UINT size, HWND) {
    called = true;
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(Field(buffer, 256), Spaces()) << "the return buffer";
    std::memcpy(buffer, "abc\0", 4);
    return kNoTextError;
  });
  Request("MCI ", "status QVwaveaudio length");
  EXPECT_TRUE(called);
  EXPECT_EQ(ErrorTextHandedBack(), Spaces()) << "the error text";
  EXPECT_EQ(ReturnTextHandedBack(), SpacePadded("abc")) << "what MCI wrote is the kept text";
}

// --- An accepted command and "MCIR" ----------------------------------------

TEST_P(CommandStringTest, AnAcceptedCommandKeepsItsReturnTextForMcir) {
  Answer("1234 frames\0"s);

  const Block sent = Request("MCI ", "status QVanimation length");
  EXPECT_EQ(sent.status(), 0u);
  EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u) << "no error to report";

  const Block returned = Request("mcir");
  EXPECT_EQ(returned.status(), 0u);
  EXPECT_EQ(returned.text(), SpacePadded("1234 frames"));
  EXPECT_EQ(returned.value(), 1234u);

  const Block error = Request("MCIE");
  EXPECT_EQ(error.status(), 0u);
  EXPECT_EQ(error.text(), Spaces()) << "no error after an accepted command";
}

// Messages handled while MCI works on the command: the video window is
// resized and its refit, which blanks both kept texts first, may fail and
// report an error of its own.
class NestedRefitTest : public CommandStringTest {
 protected:
  // The open video clip is what ties the window to the module: resizing it leads to a refit, which
  // sends MCI a command while the string command is still in progress.
  void SetUp() override {
    CommandStringTest::SetUp();
    window_ = sim::CreateWindow(320, 240);
    ASSERT_EQ(Request("AAVI", "intro.avi", window_).status(), 0u);
  }

  // MCI answers by resizing the window (failing the refit when `refitFails`)
  // and then writing `written` into the return buffer.
  void AnswerAfterARefit(const std::string& written, bool refitFails) {
    sim::SetStringHandler([this, written, refitFails](const char*, char* buffer, UINT size, HWND) {
      // The failure is armed just before the resize, so that it falls on the put command of the
      // refit.
      if (refitFails) sim::FailNext(Api::SendMciCommand, kMciPut, kInvalidDeviceName);
      sim::ResizeWindow(window_, 200, 100);
      // Writing comes after the resize, so the answer lands in a buffer that the nested refit has
      // already blanked.
      std::memcpy(buffer, written.data(), std::min<std::size_t>(written.size(), size));
      return MCIERROR{0};
    });
  }

  HWND window_ = nullptr;
};

TEST_P(NestedRefitTest, AnAcceptedCommandClearsAnErrorTextReportedDuringTheSend) {
  AnswerAfterARefit("\0"s, true);
  Request("MCI ", "status QVanimation mode");
  ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u) << "the refit reported its error";
  EXPECT_EQ(Request("MCIE").text(), Spaces());
}

// The refit blanked the return text before MCI wrote its answer into it: the
// answer must be blanked by the next request all the same, bytes past its
// NUL included.
TEST_P(NestedRefitTest, AnAnswerWrittenAfterTheRefitIsBlankedByTheNextRequest) {
  AnswerAfterARefit("42 frames\0left over"s, false);
  Request("MCI ", "status QVanimation length");
  ASSERT_EQ(Request("MCIR").value(), 42u);

  ASSERT_EQ(Request("AWAV", "chime.wav").status(), 0u);
  const Block block = Request("MCIR");
  EXPECT_EQ(block.text(), Spaces());
  EXPECT_EQ(block.value(), 0u);
}

// Whatever MCI leaves in the buffer, up to its last byte, is blanked by the
// next request that blanks the kept texts.
TEST_P(CommandStringTest, EverythingMciWroteIsBlankedByTheNextRequest) {
  struct Case {
    const char* name;
    MCIERROR error;
    const char* code;  // the request after the command
    const char* text;
  };
  const Case cases[] = {
      {"accepted, then a command string", 0, "MCI ", "status x"},
      {"accepted, then a wave request", 0, "AWAV", "chime.wav"},
      {"rejected, then a command string", kInvalidDeviceName, "MCI ", "status x"},
      {"rejected, then a video request", kInvalidDeviceName, "SAVI", "intro.avi"},
  };
  const std::string written = "1\0"s + std::string(254, 'g');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(written, c.error);
    Request("MCI ", "status x");
    ASSERT_NE(ReturnTextHandedBack(), Spaces());
    std::string seen;
    sim::SetStringHandler([&seen](const char*, char* buffer, UINT size, HWND) {
      seen.assign(buffer, size);
      buffer[0] = '\0';
      return MCIERROR{0};
    });
    Request(c.code, c.text);
    if (std::string(c.code) == "MCI ") {
      EXPECT_EQ(seen, Spaces()) << "the buffer MCI writes into";
    }
    EXPECT_EQ(Request("MCIR").text(), Spaces());
    EXPECT_EQ(Request("MCIE").text(), Spaces());
  }
}

struct ReturnCase {
  const char* name;
  std::string written;  // what MCI writes into the return buffer
  std::string handed;   // the block text after "MCIR"
};

// Two steps shape the result: the module turns the first NUL, or position 256 if there is none
// before it, into a space when it keeps the text, and "MCIR" blanks from the next NUL on. So
// "ab\0cd\0ef" is kept as "ab cd\0ef" and handed back as "ab cd".
const ReturnCase kReturnCases[] = {
    {"empty", "\0"s, Spaces()},
    {"255 characters: the NUL at 256 becomes a space", std::string(255, 'r') + '\0',
     std::string(255, 'r') + ' '},
    {"no NUL in 1 to 255: position 256 becomes a space", std::string(255, 'r') + 'y',
     std::string(255, 'r') + ' '},
    {"only the first NUL becomes a space", "ab\0cd\0ef"s, SpacePadded("ab cd")},
    {"a NUL first", "\0abc\0d"s, SpacePadded(" abc")},
};

TEST_P(CommandStringTest, TheReturnTextHasItsFirstNulTurnedIntoASpace) {
  for (const ReturnCase& c : kReturnCases) {
    SCOPED_TRACE(c.name);
    Answer(c.written);
    Request("MCI ", "status x");
    const Block block = Request("MCIR");
    EXPECT_EQ(block.text(), c.handed);
    EXPECT_FALSE(HoldsNul(block.text()));
  }
}

struct NumberCase {
  const char* name;
  std::string text;
  std::uint32_t value;
};

// One plus sign may come before the digits, and anything else in front gives 0. The value wraps at
// 32 bits: 99999999999 is 23 * 4294967296 + 1215752191, so 1215752191 is expected.
const NumberCase kNumberCases[] = {
    {"digits", "1234", 1234},
    {"a plus sign", "+123", 123},
    {"two plus signs", "++1", 0},
    {"a plus sign alone", "+", 0},
    {"a minus sign", "-5", 0},
    {"a space first", " 5", 0},
    {"a letter first", "x5", 0},
    {"only the leading digits", "12ab34", 12},
    {"digits then a space", "42 frames", 42},
    {"leading zeros", "007", 7},
    {"zero", "0", 0},
    {"2^32 - 1", "4294967295", 4294967295u},
    {"2^32 wraps to 0", "4294967296", 0},
    {"2^32 + 1", "4294967297", 1},
    {"a plus sign and 2^32", "+4294967296", 0},
    {"eleven digits wrap", "99999999999", 1215752191u},
    {"empty", "", 0},
};

TEST_P(CommandStringTest, McirReadsTheLeadingNumberIntoTheValue) {
  for (const NumberCase& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    Answer(c.text + '\0');
    Request("MCI ", "status x");
    Block block("MCIR", "", 0xDEADBEEF);
    Call(block);
    EXPECT_EQ(block.value(), c.value);
    EXPECT_EQ(block.text(), SpacePadded(c.text));
  }
}

// A rejected command keeps the return text as MCI left it, up to its last
// byte: a number in all 256 positions.
TEST_P(CommandStringTest, TheNumberMayRunToTheLastPosition) {
  struct Case {
    const char* name;
    std::string kept;  // all 256 bytes MCI leaves
    std::uint32_t value;
  };
  const Case cases[] = {
      {"256 digits", std::string(250, '0') + "123456", 123456},
      {"a plus sign and 255 digits", "+" + std::string(249, '0') + "654321", 654321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.kept, kInvalidDeviceName);
    Request("MCI ", "status x");
    const Block block = Request("MCIR");
    EXPECT_EQ(block.value(), c.value);
    EXPECT_EQ(block.text(), c.kept);
  }
}

TEST_P(CommandStringTest, McirAndMcieBlankTheHandedTextFromItsFirstNul) {
  const std::string kept = SpacePadded("12 a\0b\0c"s);

  // MCIR: a rejected command keeps what MCI wrote, NULs and all.
  Answer(kept, kInvalidDeviceName);
  Request("MCI ", "status x");
  EXPECT_EQ(Request("MCIR").text(), SpacePadded("12 a"));
  EXPECT_EQ(Request("MCIR").text(), SpacePadded("12 a")) << "the kept text itself stays";

  // MCIE: no error text MCI gives holds a NUL once kept (its one NUL becomes
  // a space), so the kept text itself is the subject here, written directly.
  std::memcpy(KeptErrorText(), kept.data(), 256);
  EXPECT_EQ(Request("MCIE").text(), SpacePadded("12 a"));
  EXPECT_EQ(Field(KeptErrorText(), 256), kept) << "the kept text itself stays";
}

// --- A rejected command and "MCIE" -----------------------------------------

TEST_P(CommandStringTest, ARejectedCommandKeepsMcisErrorTextAndStatusStaysZero) {
  Answer("12\0xy"s, kInvalidDeviceName);

  Block sent("MCI ", "status nothing length", 0x00A50104);
  Call(sent);

  EXPECT_EQ(sent.status(), 0u);
  ASSERT_EQ(sim::Count(Api::GetMciErrorText), 1u);
  EXPECT_EQ(sim::Last(Api::GetMciErrorText)->error, kInvalidDeviceName);

  sim::ClearCalls();
  const Block error = Request("mcie");
  EXPECT_EQ(error.status(), 0u);
  EXPECT_EQ(error.text(), SpacePadded(ErrorText(kInvalidDeviceName)));
  EXPECT_FALSE(HoldsNul(error.text()));

  const Block returnText = Request("MCIR");
  EXPECT_EQ(returnText.text(), SpacePadded("12")) << "kept as MCI left it, its NUL too";
  EXPECT_EQ(returnText.value(), 12u);
  EXPECT_EQ(calls::Contract(), "") << "MCIR and MCIE only read what is kept";

  Answer("\0"s);
  sim::ClearCalls();
  Request("MCI ", "status QVwaveaudio mode");
  EXPECT_EQ(sim::Count(Api::GetMciErrorText), 0u);
  EXPECT_EQ(Request("MCIE").text(), Spaces()) << "an accepted command clears the error text";
}

TEST_P(CommandStringTest, AnErrorWithoutTextLeavesTheErrorTextBlank) {
  struct Case {
    const char* name;
    MCIERROR error;
    bool lookupFails;
  };
  const Case cases[] = {
      {"a number MCI does not know", kNoTextError, false},
      {"the text lookup fails", kUnrecognizedCommand, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveBothKeptTexts();
    Answer("\0"s, c.error);
    if (c.lookupFails) sim::FailNext(Api::GetMciErrorText, sim::kAnyMessage, 0);
    Block sent("MCI ", "bogus");
    Call(sent);
    EXPECT_EQ(sent.status(), 0u);
    EXPECT_EQ(calls::Made(Api::GetMciErrorText).error, c.error);
    EXPECT_EQ(Request("MCIE").text(), Spaces());
  }
}

TEST_P(CommandStringTest, AnAllSpaceTextSendsAnEmptyCommandAndReportsMcisError) {
  sim::SetStringHandler([](const char* command, char* buffer, UINT, HWND) {
    buffer[0] = '\0';
    return command[0] == '\0' ? kMissingCommandString : MCIERROR{0};
  });

  const Block sent = Request("MCI ", "");

  EXPECT_EQ(sent.status(), 0u);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Request("MCIE").text(), SpacePadded(ErrorText(kMissingCommandString)));
}

TEST_P(CommandStringTest, McieNeverChangesTheValue) {
  for (const MCIERROR error : {MCIERROR{0}, kInvalidDeviceName}) {
    SCOPED_TRACE("after error " + std::to_string(error));
    Answer("77\0"s, error);
    Request("MCI ", "status x");
    Block block("MCIE", "", 0xDEADBEEF);
    Call(block);
    EXPECT_EQ(block.value(), 0xDEADBEEFu);
  }
}

// --- Other requests in between ---------------------------------------------

TEST_P(CommandStringTest, AClipRequestBlanksTheKeptTexts) {
  struct Case {
    const char* name;
    const char* code;
    const char* text;
    bool openFails;
    unsigned status;
  };
  const Case cases[] = {
      {"a wave clip", "AWAV", "chime.wav", false, 0},
      {"a video clip", "AAVI", "intro.avi", false, 0},
      {"a wave clip that fails to open", "SWAV", "missing.wav", true, 2},
      {"a video clip that fails to open", "SAVI", "missing.avi", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer("1234\0"s, kInvalidDeviceName);
    Request("MCI ", "status x");  // leaves an error text
    Answer("1234\0"s);
    Request("MCI ", "status x");  // and a return text
    if (c.openFails) sim::FailNext(Api::SendMciCommand, kMciOpen, kFileNotFound);
    ASSERT_EQ(Request(c.code, c.text).status(), c.status);

    const Block block = Request("MCIR");
    EXPECT_EQ(block.text(), Spaces());
    EXPECT_EQ(block.value(), 0u);
    EXPECT_EQ(Request("MCIE").text(),
              c.openFails ? SpacePadded(ErrorText(kFileNotFound)) : Spaces());
  }
}

using FirstRequestTest = ModuleTest;

// Runs on ModuleTest directly, without the double and the CompleteSetUp() call of
// CommandStringTest. The old text and value in the block show what is overwritten: "MCIR" replaces
// both, "MCIE" the text but not the value.
TEST_F(FirstRequestTest, McirAndMcieBeforeAnyCommandHandBackSpaces) {
  Block returned("mcir", "old text", 0xDEADBEEF);
  Call(returned);
  EXPECT_EQ(returned.status(), 0u);
  EXPECT_EQ(returned.text(), Spaces());
  EXPECT_EQ(returned.value(), 0u);

  Block error("mcie", "old text", 0xDEADBEEF);
  Call(error);
  EXPECT_EQ(error.status(), 0u);
  EXPECT_EQ(error.text(), Spaces());
  EXPECT_EQ(error.value(), 0xDEADBEEFu);
}

// --- A null string-service slot --------------------------------------------

class CommandStringDeathTest : public CommandStringTest {};

// Writes nothing through its argument, so the slots it was asked to fill stay as they were.
std::uint32_t BindNothing(void*) { return 0; }

TEST_P(CommandStringDeathTest, ANullSlotRaisesRunTimeError198BeforeAnythingIsSent) {
  EXPECT_EXIT(
      {
        sim::SetStringHandler([](const char*, char*, UINT, HWND) -> MCIERROR { _exit(77); });
        service_double::SetSlot(strsvc::kFindLastNonSpace, nullptr);
        Request("MCI ", "status QVwaveaudio length");
      },
      ::testing::ExitedWithCode(198), "run-time error 198");
}

TEST_P(CommandStringDeathTest, AStringServiceThatFillsNoSlotFailsOnlyWhenUsed) {
  EXPECT_EXIT(
      {
        FreshMachine();
        sim::SetStringService(BindNothing);
        sim::SetStringHandler([](const char*, char*, UINT, HWND) -> MCIERROR { _exit(77); });
        if (Request("RESZ").status() != 0) _exit(76);  // the set-up does not look at the slots
        Request("MCI ", "status QVwaveaudio length");
      },
      ::testing::ExitedWithCode(198), "run-time error 198");
}

std::string TextWorkName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Sse2" : "Plain";
}
INSTANTIATE_TEST_SUITE_P(TextWork, CommandStringTest, ::testing::Bool(), TextWorkName);
INSTANTIATE_TEST_SUITE_P(TextWork, NestedRefitTest, ::testing::Bool(), TextWorkName);
INSTANTIATE_TEST_SUITE_P(TextWork, CommandStringDeathTest, ::testing::Bool(), TextWorkName);

}  // namespace
