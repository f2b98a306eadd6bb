// ExtractClipName: from the block text to the NUL-terminated name in
// workName, through the string service's two finds and its class of each
// double quote.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "media/clip_name.h"
#include "module_fixture.h"
#include "string_service_double.h"

namespace {

using namespace std::string_literals;
using qvp::kCharPos;
using qvp::kEndPos;
using qvp::kOutcome;
using qvp::kStartPos;
using service_double::Number;
using sim::Api;

class ClipNameTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    service_double::Install();  // answers like the built-in service unless a case says otherwise
    CompleteSetUp();
    service_double::ClearCalls();
  }

  // Runs the step on `text` padded with spaces to 256 bytes, held in a heap
  // block of exactly that size; workName holds no spaces before.
  void Extract(const std::string& text) {
    text_.reset(new char[QVP_TEXT_SIZE]);
    std::memset(text_.get(), ' ', QVP_TEXT_SIZE);
    std::memcpy(text_.get(), text.data(), text.size() < QVP_TEXT_SIZE ? text.size() : QVP_TEXT_SIZE);
    std::memset(qvp::player.workName, 'X', qvp::kNameSize);
    qvp::ExtractClipName(text_.get());
  }

  std::string WorkName() const { return Field(qvp::player.workName, qvp::kNameSize); }

  std::unique_ptr<char[]> text_;
};

// --- The name --------------------------------------------------------------

struct NameCase {
  const char* name;
  std::string text;  // padded with spaces to 256
  std::string expected;
};

const NameCase kNameCases[] = {
    {"spaces around", "  intro.avi", "intro.avi"},
    {"inner spaces stay", R"(C:\Clips\my clip.avi)", R"(C:\Clips\my clip.avi)"},
    {"quotes around are dropped", R"("C:\Clips\my clip.avi")", R"(C:\Clips\my clip.avi)"},
    {"quotes and spaces around", R"(   "intro.avi"   )", "intro.avi"},
    {"spaces inside the quotes stay", R"(" intro.avi ")", " intro.avi "},
    {"a quote inside the name is dropped", R"(my"clip.avi)", "myclip.avi"},
    {"two quotes only", R"("")", ""},
    {"a space between two quotes", R"( " " )", " "},
    {"spaces only", "", ""},
    {"lower case stays", "Intro.Avi", "Intro.Avi"},
    {"other bytes stay", "a\tb\xE9\x7F\x01", "a\tb\xE9\x7F\x01"},
    {"a NUL inside stays", "a\0b"s, "a\0b"s},
    {"one character at the last position", std::string(255, ' ') + "z", "z"},
    {"first to last position with spaces between", "a" + std::string(254, ' ') + "b",
     "a" + std::string(254, ' ') + "b"},
    {"256 characters", std::string(128, 'x') + std::string(128, 'Y'),
     std::string(128, 'x') + std::string(128, 'Y')},
    {"256 characters with quotes at both ends", "\"" + std::string(254, 'x') + "\"",
     std::string(254, 'x')},
};

TEST_F(ClipNameTest, GivesTheNameWithItsNulAndSpacesToTheFieldsEnd) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    Extract(c.text);
    EXPECT_EQ(WorkName(), NulPadded(c.expected, qvp::kNameSize));
    EXPECT_EQ(qvp::player.workNameLength, c.expected.size());
  }
}

TEST_F(ClipNameTest, TheSameNameLeavesTheSameBytesAfterALongerOne) {
  Extract(std::string(200, 'x'));
  Extract("  a.avi");
  const std::string second = WorkName();
  Extract("a.avi");
  EXPECT_EQ(second, WorkName());
  EXPECT_EQ(second, NulPadded("a.avi", qvp::kNameSize));
}

// --- Double quotes and their class -----------------------------------------

TEST_F(ClipNameTest, AQuoteIsKeptOnlyWhenItsClassIsAboveOne) {
  for (const std::uint8_t kind : {0, 1, 2, 3, 99, 0x80, 0xFF}) {
    SCOPED_TRACE("class " + std::to_string(kind));
    service_double::SetAnswer(qvp::kClassifyCharAt, [kind](std::uint8_t* request, const char*) {
      request[kOutcome] = kind;
      return 0x1000u + kind;
    });
    Extract(R"(  "my"clip"  )");
    EXPECT_EQ(WorkName(), NulPadded(kind > 1 ? R"("my"clip")" : "myclip", qvp::kNameSize));
    EXPECT_EQ(qvp::ReturnCode(), 0x1000u + kind) << "the last class's result";
  }
}

TEST_F(ClipNameTest, TheServiceIsAskedAsTheRangeAndEachQuoteNeed) {
  for (std::size_t i = 0; i < qvp::kStringRequestSize; ++i) {
    qvp::player.stringRequest[i] = static_cast<std::uint8_t>(0xB0 + i);
  }
  std::uint8_t pattern[qvp::kStringRequestSize];
  std::memcpy(pattern, qvp::player.stringRequest, sizeof pattern);

  Extract(R"(  "a b" x)");

  EXPECT_EQ(WorkName(), NulPadded("a b x", qvp::kNameSize));
  ASSERT_EQ(service_double::CallCount(), 4u);
  const service_double::OperationCall& first = service_double::CallAt(0);
  const service_double::OperationCall& last = service_double::CallAt(1);
  EXPECT_EQ(first.slot, qvp::kFindFirstNonSpace);
  EXPECT_EQ(Number(first.before, kStartPos), 1u);
  EXPECT_EQ(Number(first.before, kEndPos), 256u);
  EXPECT_EQ(first.before[kOutcome], 0);
  EXPECT_EQ(first.before[qvp::kMode], 0);
  EXPECT_EQ(Number(first.before, kCharPos), Number(pattern, kCharPos)) << "charPos is kept";
  EXPECT_EQ(first.before[12], pattern[12]) << "reserved byte";
  EXPECT_EQ(Field(reinterpret_cast<const char*>(first.before) + 14, 8),
            Field(reinterpret_cast<const char*>(pattern) + 14, 8))
      << "reserved bytes";
  EXPECT_EQ(first.text, text_.get());

  EXPECT_EQ(last.slot, qvp::kFindLastNonSpace);
  EXPECT_EQ(0, std::memcmp(last.before, first.after, qvp::kStringRequestSize))
      << "the second find must get the request as the first left it";
  EXPECT_EQ(last.text, text_.get());

  const std::uint32_t quotes[] = {3, 7};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("quote at " + std::to_string(quotes[i]));
    const service_double::OperationCall& classify = service_double::CallAt(2 + i);
    EXPECT_EQ(classify.slot, qvp::kClassifyCharAt);
    EXPECT_EQ(Number(classify.before, kStartPos), 1u);
    EXPECT_EQ(Number(classify.before, kCharPos), quotes[i]);
    EXPECT_EQ(classify.before[kOutcome], 0);
    EXPECT_EQ(Number(classify.before, kEndPos), Number(last.after, kEndPos))
        << "endPos stays as the last find left it";
    EXPECT_EQ(classify.before[qvp::kMode], 0);
    EXPECT_EQ(classify.text, text_.get());
  }
}

TEST_F(ClipNameTest, ReturnCodeAndOutcomeTellTheLastCallAndCharacter) {
  struct Case {
    const char* name;
    const char* text;
    std::uint32_t returnCode;  // the built-in service answers the position or class it set
    int outcome;               // -1: not looked at
  };
  const Case cases[] = {
      {"no quote: FindLastNonSpace's result", "  ab  ", 4, 99},
      {"a quote last: its class", R"(  a")", 1, 1},
      {"a quote before the last character", R"("ab" c)", 1, 99},
      {"spaces only: FindLastNonSpace's result", "", 256, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Extract(c.text);
    EXPECT_EQ(qvp::ReturnCode(), c.returnCode);
    if (c.outcome >= 0) {
      EXPECT_EQ(qvp::player.stringRequest[kOutcome], c.outcome);
    }
  }
}

TEST_F(ClipNameTest, PositionsAreReadFromTheLowTwoBytesAndOutcomesAreNotLookedAt) {
  for (const std::uint8_t lastOutcome : {0, 1}) {
    SCOPED_TRACE("FindLastNonSpace outcome " + std::to_string(lastOutcome));
    service_double::SetAnswer(qvp::kFindFirstNonSpace, [](std::uint8_t* request, const char*) {
      qvp::SetRequestNumber(request, kStartPos, 0xABCD0003);
      request[kOutcome] = 1;
      return 0u;
    });
    service_double::SetAnswer(qvp::kFindLastNonSpace,
                              [lastOutcome](std::uint8_t* request, const char*) {
                                qvp::SetRequestNumber(request, kEndPos, 0x12340005);
                                request[kOutcome] = lastOutcome;
                                return 0u;
                              });
    Extract("abcdefgh");
    EXPECT_EQ(WorkName(), NulPadded("cde", qvp::kNameSize));
  }
}

TEST_F(ClipNameTest, WithoutAQuoteTheClassSlotIsNotNeeded) {
  qvp::player.stringService[qvp::kClassifyCharAt] = nullptr;
  Extract("  clip.avi");
  EXPECT_EQ(WorkName(), NulPadded("clip.avi", qvp::kNameSize));
}

// --- Through the clip requests ---------------------------------------------

TEST_F(ClipNameTest, ATextWithoutANameEndsEveryClipRequestWithStatus5) {
  struct Case {
    const char* name;
    const char* text;
    std::uint32_t returnCode;
  };
  const Case cases[] = {
      {"spaces only", "", 256},  // FindLastNonSpace's endPos
      {"two quotes only", R"(  ""  )", 1},  // the second quote's class
  };
  for (const char* code : {"SAVI", "AAVI", "SWAV", "AWAV"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(code) + ", " + c.name);
      sim::ClearCalls();
      service_double::ClearCalls();
      Block block(code, c.text, 0);
      const Block before = block;
      const int returned = Call(block);
      EXPECT_EQ(block.status(), 5u);
      EXPECT_EQ(sim::Count(Api::SendMciCommand), 0u);
      EXPECT_EQ(static_cast<std::uint32_t>(returned), c.returnCode);
      EXPECT_EQ(block.text(), before.text());
      ASSERT_GE(service_double::CallCount(), 2u);
      EXPECT_EQ(service_double::CallAt(0).text,
                reinterpret_cast<const char*>(block.bytes + QVP_TEXT_OFFSET))
          << "the service works on the block's own text";
    }
  }
}

// --- A null string-service slot --------------------------------------------

using ClipNameDeathTest = ClipNameTest;

TEST_F(ClipNameDeathTest, ANullSlotRaisesRunTimeError198) {
  struct Case {
    const char* name;
    qvp::StringSlot slot;
    const char* text;
  };
  const Case cases[] = {
      {"FindFirstNonSpace", qvp::kFindFirstNonSpace, "clip.avi"},
      {"FindLastNonSpace", qvp::kFindLastNonSpace, "clip.avi"},
      {"ClassifyCharAt at a quote", qvp::kClassifyCharAt, R"("clip.avi")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          qvp::player.stringService[c.slot] = nullptr;
          Extract(c.text);
        },
        ::testing::ExitedWithCode(198), "run-time error 198");
  }
}

TEST_F(ClipNameDeathTest, ANullSlotEndsAClipRequestBeforeMciIsCalled) {
  for (const char* code : {"AAVI", "SWAV"}) {
    SCOPED_TRACE(code);
    EXPECT_EXIT(
        {
          sim::During(Api::SendMciCommand, sim::kAnyMessage, [] { _exit(77); });
          qvp::player.stringService[qvp::kFindFirstNonSpace] = nullptr;
          Request(code, "clip.avi");
        },
        ::testing::ExitedWithCode(198), "run-time error 198");
  }
}

}  // namespace
