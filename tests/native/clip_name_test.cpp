// The clip name a video or wave request takes from the block text, through
// the string service's two finds and its class of each double quote, as it
// reaches MCI: the element name of the MCI_OPEN record, NUL-terminated and
// padded with spaces to the field's 260 bytes.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "module_fixture.h"
#include "string_service_double.h"

namespace {

using namespace std::string_literals;
using calls::MadeFirst;
using strsvc::kCharPos;
using strsvc::kEndPos;
using strsvc::kOutcome;
using strsvc::kStartPos;
using strsvc::NumberAt;
using sim::Api;

// Each test drives a whole request through the module and judges it by what the doubles recorded.
// Extract clears both records just before its request, so Opened, called after it, finds that
// request's MCI_OPEN and no older one.
class ClipNameTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    service_double::Install();  // answers like the built-in service unless a case says otherwise
    CompleteSetUp();
    // Clearing comes last, so a test starts with an empty record whatever the set-up steps asked
    // of the service.
    service_double::ClearCalls();
  }

  // Makes an "AAVI" request in a pop-up whose text is `text` padded with
  // spaces, in a heap block of exactly the block's size, after another clip
  // was opened: the request opens its own name, an empty one included.
  // `beforeTheRequest` runs between the two. Returns the request's status.
  unsigned Extract(const std::string& text, const std::function<void()>& beforeTheRequest = {}) {
    // A name equal to the current clip's is replayed without an MCI_OPEN, which would leave Opened
    // nothing to read. Opening a different clip first rules that out, also when one text is
    // extracted twice in a row.
    Request("AAVI", "another clip.avi");
    if (beforeTheRequest) beforeTheRequest();
    sim::ClearCalls();
    service_double::ClearCalls();
    block_.reset(new unsigned char[QVP_BLOCK_SIZE]);
    qvp_make_request(block_.get(), "AAVI", 0, "");
    // The bytes are copied by length because the text may hold a NUL or fill all 256 positions
    // with no terminator. A shorter text leaves the rest of the field as qvp_make_request filled
    // it.
    std::memcpy(BlockText(), text.data(), std::min<std::size_t>(text.size(), QVP_TEXT_SIZE));
    QVPLAYER(nullptr, block_.get(), nullptr);
    return qvp_status(block_.get());
  }

  // The text has no terminating NUL, so it must be read by length. The pointer holds until the
  // next Extract replaces the block.
  const char* BlockText() const { return reinterpret_cast<char*>(block_.get() + QVP_TEXT_OFFSET); }
  char* BlockText() { return reinterpret_cast<char*>(block_.get() + QVP_TEXT_OFFSET); }

  // The element name the request's MCI_OPEN carried, all 260 bytes.
  static std::string Opened() {
    // ASSERT macros need a void function, so the failure is added by hand. The empty string
    // returned then also fails the caller's comparison with 260 bytes.
    if (sim::Count(Api::SendMciCommand, numbers::kMciOpen) != 1) {
      ADD_FAILURE() << "not one MCI_OPEN: " << calls::Trace();
      return {};
    }
    return Field(MadeFirst(Api::SendMciCommand, numbers::kMciOpen).text, 260);
  }

  // Kept after Extract returns so that tests can compare the text address the service was given
  // with BlockText().
  std::unique_ptr<unsigned char[]> block_;
};

// --- The name --------------------------------------------------------------

struct NameCase {
  const char* name;
  // A std::string rather than a C string, since one row has a NUL inside its text.
  std::string text;  // padded with spaces to 256
  std::string expected;
};

// Trimming comes before the quotes are dropped, so spaces just inside quotes survive: the text "
// intro.avi " in quotes gives the name with both its spaces. The longest name, 256 characters,
// still leaves room for the NUL and three spaces in the 260 bytes.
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
    const unsigned status = Extract(c.text);
    EXPECT_EQ(Opened(), NulPadded(c.expected, 260));
    // The empty name still reaches MCI_OPEN here, because it differs from the clip opened before
    // it, and the failed open gives status 3.
    EXPECT_EQ(status, c.expected.empty() ? 3u : 0u) << "MCI opens any name but the empty one";
  }
}

// Names are compared over all 260 bytes: the same name after a longer one
// leaves the same bytes, so that it replays the clip.
TEST_F(ClipNameTest, TheSameNameLeavesTheSameBytesAfterALongerOne) {
  ASSERT_EQ(Request("AAVI", std::string(200, 'x')).status(), 0u);
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "  a.avi").status(), 0u);
  EXPECT_EQ(Opened(), NulPadded("a.avi", 260));
  sim::ClearCalls();
  ASSERT_EQ(Request("AAVI", "a.avi").status(), 0u);
  EXPECT_EQ(calls::Contract(), "play") << "the same name: a replay";
}

// --- Double quotes and their class -----------------------------------------

TEST_F(ClipNameTest, AQuoteIsKeptOnlyWhenItsClassIsAboveOne) {
  // 0 and 1 drop the quote, and 2 and up keep it. 0x80 and 0xFF show that the class is compared as
  // an unsigned byte: as signed values they would be negative and the quotes would be dropped.
  for (const std::uint8_t kind : {0, 1, 2, 3, 99, 0x80, 0xFF}) {
    SCOPED_TRACE("class " + std::to_string(kind));
    service_double::SetAnswer(strsvc::kClassifyCharAt, [kind](std::uint8_t* request, const char*) {
      request[kOutcome] = kind;
      // The returned number is above one even for classes 0 and 1, so judging by the whole of it
      // instead of the outcome byte would keep quotes that must go.
      return 0x1000u + kind;
    });
    Extract(R"(  "my"clip"  )");
    EXPECT_EQ(Opened(), NulPadded(kind > 1 ? R"("my"clip")" : "myclip", 260));
  }
}

TEST_F(ClipNameTest, TheServiceIsAskedAsTheRangeAndEachQuoteNeed) {
  // What the service leaves in the fields the module does not set stays there.
  std::uint8_t pattern[strsvc::kRequestSize];
  // The bytes differ by position, so a value that was moved from another field does not pass for
  // one left in place.
  for (std::size_t i = 0; i < sizeof pattern; ++i) pattern[i] = static_cast<std::uint8_t>(0xB0 + i);
  // Plants the pattern by way of an MCI request: the module keeps its service request between
  // calls, so what this find leaves there is still present when Extract makes its own request.
  const auto leavePattern = [this, &pattern] {
    service_double::SetAnswer(strsvc::kFindLastNonSpace, [&pattern](std::uint8_t* request,
                                                                    const char* text) {
      // The built-in find runs first so that the positions and the outcome are real. The pattern
      // then goes over the other fields alone.
      const std::uint32_t result = BuiltInOperations()[strsvc::kFindLastNonSpace](request, text);
      std::memcpy(request + kCharPos, pattern + kCharPos, 4);
      request[strsvc::kReserved] = pattern[strsvc::kReserved];
      std::memcpy(request + strsvc::kReservedTail, pattern + strsvc::kReservedTail, 8);
      return result;
    });
    ASSERT_EQ(Request("MCI ", "status x").status(), 0u);
    // A null answer brings back the built-in behaviour, which the request under test relies on.
    service_double::SetAnswer(strsvc::kFindLastNonSpace, nullptr);
  };

  // Counted from 1, the quotes stand at 3 and 7 and the x at 9. Two finds and one classification
  // for each quote make the four calls expected below.
  Extract(R"(  "a b" x)", leavePattern);

  EXPECT_EQ(Opened(), NulPadded("a b x", 260));
  ASSERT_EQ(service_double::CallCount(), 4u);
  const service_double::OperationCall& first = service_double::CallAt(0);
  const service_double::OperationCall& last = service_double::CallAt(1);
  EXPECT_EQ(first.slot, strsvc::kFindFirstNonSpace);
  EXPECT_EQ(NumberAt(first.before, kStartPos), 1u);
  EXPECT_EQ(NumberAt(first.before, kEndPos), 256u);
  EXPECT_EQ(first.before[kOutcome], 0);
  EXPECT_EQ(first.before[strsvc::kMode], 0);
  EXPECT_EQ(NumberAt(first.before, kCharPos), NumberAt(pattern, kCharPos)) << "charPos is kept";
  EXPECT_EQ(first.before[strsvc::kReserved], pattern[strsvc::kReserved]) << "reserved byte";
  EXPECT_EQ(Field(reinterpret_cast<const char*>(first.before) + strsvc::kReservedTail, 8),
            Field(reinterpret_cast<const char*>(pattern) + strsvc::kReservedTail, 8))
      << "reserved bytes";
  // The addresses are compared: the service must be handed the block's text itself, not a copy.
  EXPECT_EQ(first.text, BlockText());

  EXPECT_EQ(last.slot, strsvc::kFindLastNonSpace);
  // The first find has moved startPos from 1 to 3, and the second must start from that result, so
  // the whole request is compared.
  EXPECT_EQ(0, std::memcmp(last.before, first.after, strsvc::kRequestSize))
      << "the second find must get the request as the first left it";
  EXPECT_EQ(last.text, BlockText());

  const std::uint32_t quotes[] = {3, 7};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("quote at " + std::to_string(quotes[i]));
    const service_double::OperationCall& classify = service_double::CallAt(2 + i);
    EXPECT_EQ(classify.slot, strsvc::kClassifyCharAt);
    // startPos is back at 1 although the first find left 3 there, so the module must set it again
    // before classifying.
    EXPECT_EQ(NumberAt(classify.before, kStartPos), 1u);
    EXPECT_EQ(NumberAt(classify.before, kCharPos), quotes[i]);
    // For the quote at 7 this also shows that the class left by the quote at 3 was cleared.
    EXPECT_EQ(classify.before[kOutcome], 0);
    EXPECT_EQ(NumberAt(classify.before, kEndPos), NumberAt(last.after, kEndPos))
        << "endPos stays as the last find left it";
    EXPECT_EQ(classify.before[strsvc::kMode], 0);
    EXPECT_EQ(classify.text, BlockText());
  }
}

// Whatever the name's last step leaves in outcome (the last quote's class, or
// the mark of a plain character), the next operation gets 0 there.
TEST_F(ClipNameTest, TheOutcomeLeftBehindNeverReachesTheNextCall) {
  // The texts end in a plain character, in a quote, in a plain character after quotes, and in no
  // name at all.
  const char* const texts[] = {"  ab  ", R"(  a")", R"("ab" c)", ""};
  for (const char* text : texts) {
    for (const char* next : {"AWAV", "MCI "}) {
      SCOPED_TRACE(std::string("\"") + text + "\", then " + next);
      Extract(text);
      // Drops the calls of Extract, so that call 0 below is the first one the next request makes.
      service_double::ClearCalls();
      Request(next, "tone.wav");
      ASSERT_GE(service_double::CallCount(), 1u);
      EXPECT_EQ(service_double::CallAt(0).before[kOutcome], 0);
    }
  }
}

// The low halves of 0xABCD0003 and 0x12340005 are 3 and 5, and characters 3 to 5 of "abcdefgh" are
// "cde". The name stays the same for either outcome of the last find, and although both finds
// return 0.
TEST_F(ClipNameTest, PositionsAreReadFromTheLowTwoBytesAndOutcomesAreNotLookedAt) {
  for (const std::uint8_t lastOutcome : {0, 1}) {
    SCOPED_TRACE("FindLastNonSpace outcome " + std::to_string(lastOutcome));
    Extract("abcdefgh", [lastOutcome] {
      service_double::SetAnswer(strsvc::kFindFirstNonSpace, [](std::uint8_t* request,
                                                               const char*) {
        strsvc::SetNumberAt(request, kStartPos, 0xABCD0003);
        request[kOutcome] = 1;
        return 0u;
      });
      service_double::SetAnswer(strsvc::kFindLastNonSpace,
                                [lastOutcome](std::uint8_t* request, const char*) {
                                  strsvc::SetNumberAt(request, kEndPos, 0x12340005);
                                  request[kOutcome] = lastOutcome;
                                  return 0u;
                                });
    });
    EXPECT_EQ(Opened(), NulPadded("cde", 260));
    // Both answers are withdrawn so that the clip opened at the start of the next pass is found by
    // the built-in service.
    service_double::SetAnswer(strsvc::kFindFirstNonSpace, nullptr);
    service_double::SetAnswer(strsvc::kFindLastNonSpace, nullptr);
  }
}

// A null class slot ends the program once a quote has to be classified, so a normal open here
// proves that the slot was not called.
TEST_F(ClipNameTest, WithoutAQuoteTheClassSlotIsNotNeeded) {
  Extract("  clip.avi", [] { service_double::SetSlot(strsvc::kClassifyCharAt, nullptr); });
  EXPECT_EQ(Opened(), NulPadded("clip.avi", 260));
}

// --- Through the clip requests ---------------------------------------------

TEST_F(ClipNameTest, ATextWithoutANameEndsEveryClipRequestWithStatus5) {
  // No clip is opened beforehand, unlike in Extract, and a text without a name then ends with 5
  // and no MCI command instead of a failed open with 3.
  for (const char* code : {"SAVI", "AAVI", "SWAV", "AWAV"}) {
    for (const char* text : {"", R"(  ""  )"}) {
      SCOPED_TRACE(std::string(code) + ", \"" + text + "\"");
      sim::ClearCalls();
      service_double::ClearCalls();
      Block block(code, text, 0);
      // Taken before the call, to show that finding the name leaves the block's text as it was.
      const Block before = block;
      Call(block);
      EXPECT_EQ(block.status(), 5u);
      EXPECT_EQ(sim::Count(Api::SendMciCommand), 0u);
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

// EXPECT_EXIT runs its statement in a child process, so the null slot and the exit hook do not
// reach the next case. GoogleTest runs suites with names ending in DeathTest ahead of the others.
TEST_F(ClipNameDeathTest, ANullSlotRaisesRunTimeError198) {
  struct Case {
    const char* name;
    int slot;
    const char* text;
  };
  const Case cases[] = {
      {"FindFirstNonSpace", strsvc::kFindFirstNonSpace, "clip.avi"},
      {"FindLastNonSpace", strsvc::kFindLastNonSpace, "clip.avi"},
      {"ClassifyCharAt at a quote", strsvc::kClassifyCharAt, R"("clip.avi")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          Extract(c.text, [&c] {
            // Set between the two requests, because the clip opened first needs both finds and
            // sends MCI commands of its own.
            service_double::SetSlot(c.slot, nullptr);
            // An MCI command would end the child with 77 instead of 198, so the expected code also
            // proves that the error came before MCI was reached.
            sim::During(Api::SendMciCommand, sim::kAnyMessage, [] { _exit(77); });
          });
        },
        ::testing::ExitedWithCode(198), "run-time error 198");
  }
}

// Here the failing request is the first one made, with no clip open yet, and it covers a wave
// request as well as a video one.
TEST_F(ClipNameDeathTest, ANullSlotEndsAClipRequestBeforeMciIsCalled) {
  for (const char* code : {"AAVI", "SWAV"}) {
    SCOPED_TRACE(code);
    EXPECT_EXIT(
        {
          sim::During(Api::SendMciCommand, sim::kAnyMessage, [] { _exit(77); });
          service_double::SetSlot(strsvc::kFindFirstNonSpace, nullptr);
          Request(code, "clip.avi");
        },
        ::testing::ExitedWithCode(198), "run-time error 198");
  }
}

}  // namespace
