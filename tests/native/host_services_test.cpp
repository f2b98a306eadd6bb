// The host services the module supplies itself: the "str-mgr" string service,
// through the table its module entry fills as the module finds it, and the
// pieces of the console, uppercase, system query, module lookup and
// fatal-error services of the Windows binding that do not touch the system
// (the simulation answers those itself, so no request reaches them).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/host_services.h"
#include "host/str_mgr.h"
#include "module_fixture.h"

namespace {

using namespace std::string_literals;
using strsvc::kCharPos;
using strsvc::kEndPos;
using strsvc::kOutcome;
using strsvc::kStartPos;
constexpr std::size_t kStringRequestSize = strsvc::kRequestSize;

// The system types the set-up accepts, and the size of the block the query fills.
constexpr std::uint8_t kWindows95Family = 5;
constexpr std::uint8_t kWindowsNtFamily = 131;
constexpr std::size_t kOsInfoSize = 14;

// The block is raw bytes, so a field is named by its byte offset. That lets the same constant read
// a number here and mark the bytes to skip in ChangedOutside.
std::uint32_t RequestNumber(const std::uint8_t* request, std::size_t field) {
  return strsvc::NumberAt(request, field);
}
void SetRequestNumber(std::uint8_t* request, std::size_t field, std::uint32_t value) {
  strsvc::SetNumberAt(request, field, value);
}

// The three operations of the built-in "str-mgr", as the set-up finds them.
std::uint32_t FindFirstNonSpace(std::uint8_t* request, const char* text) {
  return BuiltInOperations()[strsvc::kFindFirstNonSpace](request, text);
}
std::uint32_t FindLastNonSpace(std::uint8_t* request, const char* text) {
  return BuiltInOperations()[strsvc::kFindLastNonSpace](request, text);
}

// The last find as each processor gets it: the plain one, and the one that
// reads 16 bytes at a time with SSE2, which the simulation's processor has.
struct LastFind {
  const char* name;
  std::uint32_t (*find)(std::uint8_t* request, const char* text);
};
const LastFind kLastFinds[] = {
    {"Plain", qvp::strmgr::FindLastNonSpace},
    {"Sse2", qvp::strmgr::FindLastNonSpaceSse2},
};
class LastFindTest : public ::testing::TestWithParam<LastFind> {};
std::string LastFindName(const ::testing::TestParamInfo<LastFind>& info) { return info.param.name; }
std::uint32_t ClassifyCharAt(std::uint8_t* request, const char* text) {
  return BuiltInOperations()[strsvc::kClassifyCharAt](request, text);
}

// A copy of `text` in a heap block of exactly its size, so that the sanitizer
// catches a read outside it.
class ExactText {
 public:
  // No NUL is copied after the text, so an operation that looks for a terminator instead of
  // stopping at the end of its range reads outside the block. An empty text still gets one byte,
  // which is left unset.
  explicit ExactText(const std::string& text)
      : bytes_(new char[text.empty() ? 1 : text.size()]) {
    std::memcpy(bytes_.get(), text.data(), text.size());
  }
  // Positions in a request count from 1, so position p is get()[p - 1]. The pointer lasts only as
  // long as this object.
  const char* get() const { return bytes_.get(); }

 private:
  std::unique_ptr<char[]> bytes_;
};

// A request block whose every byte holds a pattern, with the range and the
// position to classify set.
struct Request {
  std::uint8_t bytes[kStringRequestSize];

  // The pattern goes in first, since it would overwrite the fields if it came after them.
  // Neighbouring bytes differ, so a stray write is likely to show. The default charPos lies far
  // beyond every text here: a find that used it by mistake would read outside its block.
  Request(std::uint32_t start, std::uint32_t end, std::uint32_t charPos = 0x0A0B0C0D) {
    for (std::size_t i = 0; i < kStringRequestSize; ++i) {
      bytes[i] = static_cast<std::uint8_t>(0xC0 + i);
    }
    SetRequestNumber(bytes, kStartPos, start);
    SetRequestNumber(bytes, kCharPos, charPos);
    SetRequestNumber(bytes, kEndPos, end);
  }
};

// The bytes of `after` that differ from `before`, outside [field, field + width).
std::string ChangedOutside(const Request& before, const Request& after, std::size_t field,
                           std::size_t width) {
  // Collects the indexes rather than a flag, so that a failed comparison with "" names the bytes
  // that changed. With field 4 and width 4, indexes 4 to 7 are skipped.
  std::string changed;
  for (std::size_t i = 0; i < kStringRequestSize; ++i) {
    if (i >= field && i < field + width) continue;
    if (before.bytes[i] != after.bytes[i]) changed += std::to_string(i) + " ";
  }
  return changed;
}

// --- FindFirstNonSpace -----------------------------------------------------

struct FirstCase {
  const char* name;
  std::string text;  // exactly the bytes the range may read, from position 1
  std::uint32_t start, end;
  // What startPos must hold afterwards. Without a non-space in the range it is end + 1, whatever
  // the start was.
  std::uint32_t found;
};

// In "  ab " positions 1 and 2 are spaces, so the find stops at 3. For the range 4..2 the answer
// is 2 + 1 = 3, which moves startPos back from 4; an empty range is therefore not simply left
// alone. The NUL case needs the s suffix, or the string would end at its embedded NUL.
const FirstCase kFirstCases[] = {
    {"leading spaces", "  ab ", 1, 5, 3},
    {"no leading space", "ab", 1, 2, 1},
    {"from a later start", "a  b", 2, 4, 4},
    {"spaces only", "    ", 1, 4, 5},
    {"spaces only inside a longer text", "a  b", 2, 3, 4},
    {"a tab is not a space", "\tab", 1, 3, 1},
    {"a NUL is not a space", "  \0 "s, 1, 4, 3},
    {"byte 0xA0 is not a space", " \xA0", 1, 2, 2},
    {"empty range", "ab", 3, 2, 3},
    {"range ending before it starts", "abcd", 4, 2, 3},
    {"the whole 256 of a block text", std::string(255, ' ') + "z", 1, 256, 256},
};

TEST(FindFirstNonSpace, SetsStartPosToTheFirstNonSpaceOrPastTheEnd) {
  for (const FirstCase& c : kFirstCases) {
    SCOPED_TRACE(c.name);
    const ExactText text(c.text);
    const Request before(c.start, c.end);
    // Works on a copy, so that `before` stays as the reference for the byte comparison.
    Request request = before;
    const std::uint32_t result = FindFirstNonSpace(request.bytes, text.get());
    EXPECT_EQ(RequestNumber(request.bytes, kStartPos), c.found);
    EXPECT_EQ(result, c.found) << "the result is the position it set";
    EXPECT_EQ(ChangedOutside(before, request, kStartPos, 4), "")
        << "bytes changed besides startPos";
  }
}

// --- FindLastNonSpace ------------------------------------------------------

struct LastCase {
  const char* name;
  std::string text;
  std::uint32_t start, end;
  // What endPos must hold afterwards: the last non-space, or start - 1 when the range has none.
  // With start 1 that is 0, a position before the text.
  std::uint32_t found;
  // 0 when a non-space was found, 1 when the range was empty or held only spaces. endPos alone
  // does not say it as plainly, since 0 and 1 can both be the "none" answer, depending on the
  // start.
  std::uint8_t outcome;
};

const LastCase kLastCases[] = {
    {"trailing spaces", " ab  ", 1, 5, 3, 0},
    {"no trailing space", "ab", 1, 2, 2, 0},
    {"one character", "x", 1, 1, 1, 0},
    {"spaces only", "   ", 1, 3, 0, 1},
    {"spaces only after a non-space before the range", "a   ", 2, 4, 1, 1},
    {"empty range", "ab", 3, 2, 2, 1},
    {"a NUL is not a space", "a\0 "s, 1, 3, 2, 0},
    {"a tab is not a space", "a\t ", 1, 3, 2, 0},
    {"a command of 256 characters and 4 spaces", std::string(256, 'x') + "    ", 1, 260, 256, 0},
    {"a range of 260 spaces", std::string(260, ' '), 1, 260, 0, 1},
    {"the range left by a find over spaces only", std::string(256, ' '), 257, 256, 256, 1},
};

TEST_P(LastFindTest, SetsEndPosToTheLastNonSpaceOrBeforeTheStart) {
  for (const LastCase& c : kLastCases) {
    SCOPED_TRACE(c.name);
    const ExactText text(c.text);
    Request before(c.start, c.end);
    before.bytes[kOutcome] = 7;  // whatever an earlier call left
    Request request = before;
    const std::uint32_t result = GetParam().find(request.bytes, text.get());
    EXPECT_EQ(RequestNumber(request.bytes, kEndPos), c.found);
    EXPECT_EQ(request.bytes[kOutcome], c.outcome);
    EXPECT_EQ(result, c.found) << "the result is the position it set";
    before.bytes[kOutcome] = request.bytes[kOutcome];
    EXPECT_EQ(ChangedOutside(before, request, kEndPos, 4), "")
        << "bytes changed besides endPos and outcome";
  }
}

// The wide last find reads a whole block text of 256 bytes at once, then 64
// and 16 at a time: one non-space at each position of ranges about that
// long, or none, against a scan of one byte at a time. The text ends with
// the range, so that the sanitizer catches a read past it; the bytes before
// the range are not spaces, so that a read of them gives a wrong answer.
TEST_P(LastFindTest, AgreesWithAByteByByteScanOverLongRanges) {
  for (std::uint32_t start : {1u, 2u, 17u}) {
    for (std::uint32_t end : {255u, 256u, 257u, 271u, 300u, 512u}) {
      for (std::uint32_t at = 0; at <= end; ++at) {  // 0 or before the range: spaces only
        std::string line(end, ' ');
        for (std::uint32_t p = 1; p < start; ++p) line[p - 1] = 'x';
        if (at >= start) line[at - 1] = 'w';
        const ExactText text(line);
        Request last(start, end);
        GetParam().find(last.bytes, text.get());
        ASSERT_EQ(RequestNumber(last.bytes, kEndPos), at >= start ? at : start - 1)
            << "range " << start << ".." << end << ", the non-space at " << at;
        ASSERT_EQ(last.bytes[kOutcome], at >= start ? 0 : 1);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Processors, LastFindTest, ::testing::ValuesIn(kLastFinds), LastFindName);

// The finds step over runs of spaces 32 and 4 at a time: every placement of a
// word in every short range, against a scan of one byte at a time.
TEST(Finds, AgreeWithAByteByByteScanWhereverTheWordStands) {
  // Four starts shift the range against the groups of 4, and an end up to 80 leaves room for two
  // runs of 32 and a remainder. The end begins at start - 1, which is the empty range.
  for (std::uint32_t start = 1; start <= 4; ++start) {
    for (std::uint32_t end = start - 1; end <= 80; ++end) {
      // A word may stand before the range, where neither find may see it: with start 4, a word of
      // 3 at position 1 covers 1 to 3. At end + 1 it lies wholly past the line, which again gives
      // spaces only.
      for (std::uint32_t first = 0; first <= end + 1; ++first) {  // 0: spaces only
        for (std::uint32_t length : {1u, 3u, 9u}) {
          std::string line(end, ' ');
          // Positions count from 1 and the word is cut off at `end`. With first 0 the loop stops
          // at once.
          for (std::uint32_t p = first; p != 0 && p < first + length && p <= end; ++p) {
            line[p - 1] = 'w';
          }
          const ExactText text(line);
          // The reference scan cannot wrap below zero: start is at least 1, so wantLast stops at
          // start - 1, which is 0 at the lowest.
          std::uint32_t wantFirst = start, wantLast = end;
          while (wantFirst <= end && line[wantFirst - 1] == ' ') ++wantFirst;
          while (wantLast >= start && line[wantLast - 1] == ' ') --wantLast;
          const bool none = wantFirst > end;

          Request request(start, end);
          FindFirstNonSpace(request.bytes, text.get());
          ASSERT_EQ(RequestNumber(request.bytes, kStartPos), none ? end + 1 : wantFirst)
              << "first find, range " << start << ".." << end << " in \"" << line << "\"";
          // A fresh request, because the first find has moved startPos in the other one and the
          // last find would then search a narrowed range.
          Request last(start, end);
          FindLastNonSpace(last.bytes, text.get());
          ASSERT_EQ(RequestNumber(last.bytes, kEndPos), none ? start - 1 : wantLast)
              << "last find, range " << start << ".." << end << " in \"" << line << "\"";
          ASSERT_EQ(last.bytes[kOutcome], none ? 1 : 0);
        }
      }
    }
  }
}

// --- ClassifyCharAt --------------------------------------------------------

struct ClassCase {
  const char* name;
  std::string text;  // up to and including the character classified
  std::uint32_t charPos;
  std::uint8_t kind;
};

// The last row puts the quote at index 255, position 256, a number that no longer fits in one
// byte.
const ClassCase kClassCases[] = {
    {"a double quote", "\"", 1, 1},
    {"a double quote inside a name", "a\"", 2, 1},
    {"a letter", "ab", 2, 2},
    {"a space", "a ", 2, 2},
    {"a NUL", "\0"s, 1, 2},
    {"a single quote", "'", 1, 2},
    {"at the last position of a block text", std::string(255, 'x') + "\"", 256, 1},
};

TEST(ClassifyCharAt, ClassesEveryDoubleQuoteOneAndEverythingElseTwo) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.name);
    const ExactText text(c.text);
    Request before(1, 256, c.charPos);
    // 0 is neither class, so the byte must really be written to pass.
    before.bytes[kOutcome] = 0;
    Request request = before;
    const std::uint32_t result = ClassifyCharAt(request.bytes, text.get());
    EXPECT_EQ(request.bytes[kOutcome], c.kind);
    EXPECT_EQ(result, c.kind) << "the result is the class it set";
    EXPECT_EQ(ChangedOutside(before, request, kOutcome, 1), "") << "bytes changed besides outcome";
  }
}

// --- The module entry of "str-mgr" ----------------------------------------

std::uint32_t Untouched(std::uint8_t*, const char*) { return 0; }

// Every slot starts with a marker function, which tells a slot the entry filled from one it left
// alone.
TEST(StringServiceBinding, FillsTheThreeSlotsItServesAndLeavesTheOthers) {
  strsvc::Operation table[strsvc::kSlots];
  for (strsvc::Operation& slot : table) slot = Untouched;

  ASSERT_NE(BuiltInStringService(), nullptr);
  EXPECT_EQ(BuiltInStringService()(table), 0u);

  for (int slot = 0; slot < strsvc::kSlots; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    switch (slot) {
      case strsvc::kFindLastNonSpace:
      case strsvc::kFindFirstNonSpace:
      case strsvc::kClassifyCharAt:
        EXPECT_NE(table[slot], Untouched);
        EXPECT_NE(table[slot], nullptr);
        EXPECT_EQ(table[slot], BuiltInOperations()[slot]) << "the same operations every time";
        break;
      default:
        EXPECT_EQ(table[slot], Untouched);
    }
  }
  // The comparison with BuiltInOperations() would also pass if two slots held the same function,
  // so the three are checked against each other too.
  EXPECT_NE(table[strsvc::kFindLastNonSpace], table[strsvc::kFindFirstNonSpace]);
  EXPECT_NE(table[strsvc::kFindLastNonSpace], table[strsvc::kClassifyCharAt]);
  EXPECT_NE(table[strsvc::kFindFirstNonSpace], table[strsvc::kClassifyCharAt]);
}

// --- Uppercase in place ----------------------------------------------------

struct UppercaseCase {
  const char* name;
  std::string bytes;
  std::uint32_t length;
  std::string expected;
  // The number of letters converted, not the length: "ReSz" gives 2, for its e and z.
  std::uint32_t changed;
};

// The neighbours are the characters just outside a-z and A-Z, where a range check that is off by
// one would show. The literal after \xFF is split because a hex escape takes in every hex digit
// that follows, and "a" is one.
const UppercaseCase kUppercaseCases[] = {
    {"all lower case", "resz", 4, "RESZ", 4},
    {"mixed case", "ReSz", 4, "RESZ", 2},
    {"already upper case, with a space", "MCI ", 4, "MCI ", 0},
    {"neighbours of the letters", "`{@[", 4, "`{@[", 0},
    {"a and z themselves", "azAZ", 4, "AZAZ", 2},
    {"bytes above 127", "\xE0\xFF" "az", 4, "\xE0\xFF" "AZ", 2},
    {"digits and punctuation", "09_-", 4, "09_-", 0},
    {"only the given length", "abcdef", 4, "ABCDef", 4},
    {"length 0", "ab", 0, "ab", 0},
};

TEST(AsciiUppercase, ChangesOnlyLettersAToZWithinTheLength) {
  for (const UppercaseCase& c : kUppercaseCases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.bytes;
    EXPECT_EQ(qvp::host::AsciiUppercase(bytes.data(), c.length), c.changed);
    // Compares the whole string, so "abcdef" with length 4 also shows that "ef" was left as it
    // was.
    EXPECT_EQ(bytes, c.expected);
  }
}

// Every byte value in every place of a word and of the bytes after it, among
// neighbours of each kind: the word-at-a-time path against the rule itself.
TEST(AsciiUppercase, EveryByteInEveryPlaceAsTheRuleSays) {
  const char neighbours[] = {'a', 'Z', '\xFF', ' ', 'z', '`'};
  for (std::size_t place = 0; place < 6; ++place) {
    for (int value = 0; value < 256; ++value) {
      char bytes[6];
      std::memcpy(bytes, neighbours, sizeof bytes);
      bytes[place] = static_cast<char>(value);
      char expected[6];
      std::uint32_t changed = 0;
      for (std::size_t i = 0; i < sizeof bytes; ++i) {
        const bool lower = bytes[i] >= 'a' && bytes[i] <= 'z';
        expected[i] = static_cast<char>(lower ? bytes[i] - 'a' + 'A' : bytes[i]);
        changed += lower ? 1 : 0;
      }
      SCOPED_TRACE("byte " + std::to_string(value) + " in place " + std::to_string(place));
      ASSERT_EQ(qvp::host::AsciiUppercase(bytes, sizeof bytes), changed);
      ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    }
  }
}

// --- Operating-system query ------------------------------------------------

TEST(OperatingSystemType, WindowsFamiliesGiveTheTwoAcceptedTypes) {
  EXPECT_EQ(qvp::host::OsTypeOfPlatform(1), kWindows95Family);
  EXPECT_EQ(qvp::host::OsTypeOfPlatform(2), kWindowsNtFamily);
  // Any other platform id must give neither accepted type; which value it gives instead is left
  // open.
  for (const std::uint32_t other : {0u, 3u, 4u}) {
    SCOPED_TRACE("platform id " + std::to_string(other));
    const std::uint8_t type = qvp::host::OsTypeOfPlatform(other);
    EXPECT_NE(type, kWindows95Family);
    EXPECT_NE(type, kWindowsNtFamily);
  }
}

TEST(OperatingSystemInfo, FillsExactlyTheFourteenBytes) {
  // One guard byte stands on each side of the 14, at indexes 0 and 15. The 0xEE fill also proves
  // that the zeros at the end of the block are written and not merely found there.
  std::uint8_t bytes[kOsInfoSize + 2];
  std::memset(bytes, 0xEE, sizeof bytes);
  std::uint8_t* info = bytes + 1;

  qvp::host::FillOsInfo(info, kWindowsNtFamily, 6, 1, 0x1DB1);

  EXPECT_EQ(bytes[0], 0xEE);
  EXPECT_EQ(bytes[sizeof bytes - 1], 0xEE);
  EXPECT_EQ(info[0], 0x00) << "size, big-endian";
  EXPECT_EQ(info[1], 14);
  EXPECT_EQ(info[2], kWindowsNtFamily);
  EXPECT_EQ(info[3], 6);
  EXPECT_EQ(info[4], 1);
  // The last argument is stored high byte first: 0x1DB1 becomes 0x1D, then 0xB1.
  EXPECT_EQ(info[5], 0x1D);
  EXPECT_EQ(info[6], 0xB1);
  for (std::size_t i = 7; i < kOsInfoSize; ++i) EXPECT_EQ(info[i], 0) << "byte " << i;
}

// --- Module lookup by name -------------------------------------------------

struct LookupCase {
  const char* name;
  std::string bytes;
  std::uint32_t length;
  bool found;
};

// Both the length and the characters must match. "str-mgrXYZ" with length 7 is found because the
// rest is not looked at, while the right name with its NUL counted has length 8 and is not.
const LookupCase kLookupCases[] = {
    {"str-mgr", "str-mgr", 7, true},
    {"str-mgr without a NUL after it", "str-mgrXYZ", 7, true},
    {"a prefix of it", "str-mg", 6, false},
    {"a longer name", "str-mgr2", 8, false},
    {"its name with the NUL counted", "str-mgr\0"s, 8, false},
    {"another module", "kernel32", 8, false},
    {"an empty name", "", 0, false},
};

TEST(BuiltinModules, KnowStrMgrByItsSevenCharacters) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.name);
    // For the first row the block ends right after the seventh character, so a lookup that expects
    // a NUL there reads outside it.
    const ExactText name(c.bytes);
    const platform::HostModule module = qvp::host::FindBuiltinModule(name.get(), c.length);
    if (c.found) {
      EXPECT_EQ(module, BuiltInStringService()) << "the str-mgr the module finds";
    } else {
      EXPECT_EQ(module, nullptr);
    }
  }
}

// --- Fatal run-time error --------------------------------------------------

TEST(FatalErrorLine, NamesTheNumberAndTheLocation) {
  struct Case {
    std::uint32_t number;
    const char* expected;
  };
  // The largest 32-bit number must print unsigned; taken as signed it would come out as -1.
  const Case cases[] = {
      {198, "qvplayer: run-time error 198 at Here"},
      {0, "qvplayer: run-time error 0 at Here"},
      {4294967295u, "qvplayer: run-time error 4294967295 at Here"},
  };
  for (const Case& c : cases) {
    // The longest line here has 43 characters and a NUL, so nothing is cut in this test.
    char line[64];
    qvp::host::FormatFatalError(line, sizeof line, c.number, "Here");
    EXPECT_STREQ(line, c.expected);
  }
}

TEST(FatalErrorLine, IsCutToFitWithItsNul) {
  // Size 1 leaves room for the NUL alone, giving "". Size 10 keeps the 9 characters "qvplayer:",
  // and size 30 keeps 29, up to the space after 198.
  for (const std::size_t size : {std::size_t{1}, std::size_t{10}, std::size_t{30}}) {
    SCOPED_TRACE("size " + std::to_string(size));
    // Allocated at exactly `size`, so that the sanitizer catches a write past the end, and a
    // missing NUL when the line is read back.
    std::unique_ptr<char[]> line(new char[size]);
    qvp::host::FormatFatalError(line.get(), size, 198, "a long location in the module");
    EXPECT_EQ(std::string(line.get()),
              std::string("qvplayer: run-time error 198 at a long location in the module")
                  .substr(0, size - 1));
  }
}

}  // namespace
