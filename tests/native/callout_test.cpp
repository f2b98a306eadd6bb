// The callout entry: the block check, the uppercased code, the first-call
// set-up and its failures, the request's window, the dispatch, the primary
// entry, the initial values of the player state, and what the entries return.
#include <cctype>
#include <cstring>
#include <string>

#include "common/named_case.h"
#include "module_fixture.h"
#include "string_service_double.h"

namespace {

using namespace std::string_literals;
using namespace numbers;
using calls::kLookups;
using calls::Made;
using calls::Trace;
using sim::Api;

constexpr char kConsoleLine[] =
    "This module is designed to be called via the Quorvane CALLOUT mechanism.";

// The block's value and text.
std::string ValueAndText(const Block& block) {
  // The code and the status lie outside this range, so a test can compare it across a callout that
  // changes both.
  return std::string(reinterpret_cast<const char*>(block.bytes) + QVP_VALUE_OFFSET,
                     QVP_BLOCK_SIZE - QVP_VALUE_OFFSET);
}

// A block whose four code bytes are exactly `code`.
Block WithCode(const std::string& code, const std::string& text = "", std::uint32_t value = 0) {
  // The constructor's "RESZ" is a placeholder. Copying the bytes over it lets a code hold a NUL or
  // bytes above 127; code must hold at least QVP_CODE_SIZE bytes, as the four-byte rows of
  // kCodeCases do.
  Block block("RESZ", text, value);
  std::memcpy(block.bytes, code.data(), QVP_CODE_SIZE);
  return block;
}

// --- The record itself -----------------------------------------------------
//
// Three tests have the module's record as their subject, and read it: the
// initial values every entry gives it first, and that the entry without a
// block and the primary entry leave every byte of it as it was. Every other
// test looks at what a host and the platform see.

// The player state byte for byte, to show that an entry changed nothing.
struct Snapshot {
  unsigned char bytes[sizeof(qvp::PlayerState)];
  // The copy is taken on construction, so a Snapshot has to be declared after the requests that
  // prepare the state and before the entry under test.
  Snapshot() { std::memcpy(bytes, &qvp::player, sizeof bytes); }
  bool Unchanged() const { return std::memcmp(bytes, &qvp::player, sizeof bytes) == 0; }
};

void ExpectInitialValues() {
  EXPECT_EQ(qvp::player.setUpFlag, '0');
  EXPECT_EQ(Field(qvp::player.texts.returnText, 256), std::string(256, ' '));
  EXPECT_EQ(Field(qvp::player.texts.errorText, 256), std::string(256, ' '));
  EXPECT_EQ(qvp::player.video.clip.deviceId, 0u);
  EXPECT_EQ(qvp::player.wave.deviceId, 0u);
  EXPECT_EQ(qvp::player.video.subclass.window, nullptr);
  for (int slot = 0; slot < strsvc::kSlots; ++slot) {
    EXPECT_EQ(qvp::player.strings.table[slot], nullptr) << "string-service slot " << slot;
  }
  EXPECT_EQ(qvp_get_be16(qvp::player.osInfo), 14u) << "size field of the system information";
  EXPECT_EQ(qvp::player.strings.request[strsvc::kMode], 0);
  EXPECT_EQ(qvp_get_be32(qvp::player.returnCode), 0u);
}

using PlayerStateTest = ModuleTest;

TEST_F(PlayerStateTest, EveryEntryGivesTheInitialValuesFirst) {
  struct Entry {
    const char* name;
    void (*enter)();
  };
  const Entry entries[] = {
      {"primary entry", [] { QvPrimaryEntry(); }},
      {"callout without a block", [] { QVPLAYER(nullptr, nullptr, nullptr); }},
      {"window procedure", [] { QVP_wndProc(nullptr, 0, 0, 0); }},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    // Without this the second and third entries would find a record that the first one had already
    // initialised, and their own initialising would go untested.
    ForgetTheModule();
    entry.enter();
    ExpectInitialValues();
  }
}

// --- The block check -------------------------------------------------------

using EntryTest = ModuleTest;

TEST_F(EntryTest, WithoutABlockOnlyTheConsoleLineIsWritten) {
  unsigned char window[4];
  // A window argument is passed along although there is no block, to show that its presence
  // changes nothing.
  qvp_put_be32(window, 0x00A50104);

  QVPLAYER(nullptr, nullptr, window);

  // The code is not uppercased either: without a block the callout ends after the console line.
  EXPECT_EQ(Trace(kLookups), "console");
  EXPECT_STREQ(sim::CallAt(0).text, kConsoleLine);
  EXPECT_TRUE(NextCallSetsUp()) << "the set-up must not run";
}

TEST_F(EntryTest, WithoutABlockNothingChangesAfterEarlierRequests) {
  CompleteSetUp();
  // "McIr" has two lower-case letters, so it leaves a return code of 2. The record then differs
  // from its initial values, and an entry that wrongly initialised it again would show in the
  // snapshot.
  Block earlier("McIr");
  Call(earlier);
  sim::ClearCalls();
  const Snapshot before;
  unsigned char window[4];
  qvp_put_be32(window, 0x00A50104);

  QVPLAYER(nullptr, nullptr, window);
  QVPLAYER(nullptr, nullptr, nullptr);

  EXPECT_EQ(Trace(kLookups), "console console");
  EXPECT_TRUE(before.Unchanged()) << "the player state changed";
}

TEST_F(EntryTest, TheFirstArgumentIsNotRead) {
  Block block("RESZ");
  // Address 1 cannot be read, so a module that looked at this argument would crash here instead of
  // passing unnoticed.
  QVPLAYER(reinterpret_cast<void*>(std::uintptr_t{1}), block.bytes, nullptr);
  EXPECT_EQ(block.status(), 0u);
  // This is the complete set-up in its order: uppercase the code, query the system, find str-mgr,
  // bind its table, look up the window procedure.
  EXPECT_EQ(Trace(kLookups), "upper os find bind export");
  EXPECT_FALSE(NextCallSetsUp());
}

// --- The primary entry -----------------------------------------------------

TEST_F(EntryTest, ThePrimaryEntryChangesNothing) {
  CompleteSetUp();
  Block block("mCiE");
  Call(block);
  sim::ClearCalls();
  const Snapshot before;

  QvPrimaryEntry();
  EXPECT_EQ(sim::CallCount(), 0u);
  EXPECT_TRUE(before.Unchanged()) << "the player state changed";
}

// --- The first-call set-up -------------------------------------------------

bool markerCalled = false;
// Stands in for the find of the last non-space character. The outcome it writes turns whatever
// text the request has into an empty command, which the test can recognise in what MCI receives.
std::uint32_t Marker(std::uint8_t* request, const char*) {
  markerCalled = true;
  request[strsvc::kOutcome] = 1;  // nothing to send but an empty command
  return 0;
}

// Goes from the order of the set-up calls to their effect: a second call must not repeat them, the
// bound table must be the one used later, and the procedure that was looked up must be the one
// installed in a window.
TEST_F(EntryTest, TheFirstCallSetsUpInOrder) {
  service_double::Install(0x00C0FFEE);
  Block block("RESZ", "", 0x00A50104);

  Call(block);

  EXPECT_EQ(Trace(kLookups), "upper os find bind export");
  EXPECT_EQ(sim::Last(Api::UppercaseInPlace)->flags, 4u) << "length uppercased";
  EXPECT_EQ(sim::Last(Api::QueryOperatingSystem)->flags, 14u) << "size field preset";
  EXPECT_STREQ(sim::Last(Api::FindModule)->text, "str-mgr");
  EXPECT_STREQ(sim::Last(Api::ExportAddress)->text, "QVP_wndProc");
  EXPECT_EQ(block.status(), 0u);
  // A reference, not a copy: the bind count is read again after the second call and must still be
  // 1.
  const service_double::State& service = service_double::Service();
  ASSERT_EQ(service.binds, 1);
  for (int slot = 0; slot < strsvc::kSlots; ++slot) {
    // The table is handed over with its slots null, so a slot that str-mgr does not fill stays
    // recognisable as empty.
    EXPECT_EQ(service.tableAsHanded[slot], nullptr)
        << "slot " << slot << " as the module handed it";
  }

  sim::ClearCalls();
  Block next("resz");
  Call(next);
  EXPECT_EQ(Trace(kLookups), "upper") << "the set-up ran again";
  EXPECT_EQ(service.binds, 1);

  // The module calls through the very table str-mgr was called with.
  markerCalled = false;
  // The slot is changed after the bind. Had the module copied the table during the set-up, it
  // would go on calling the old operation and the marker would stay false.
  service_double::SetSlot(strsvc::kFindLastNonSpace, Marker);
  Request("MCI ", "status x");
  EXPECT_TRUE(markerCalled) << "str-mgr must be called with the table the module uses";
  // The request said "status x", so an empty string here also proves that the outcome written by
  // the marker was obeyed.
  EXPECT_STREQ(Made(Api::SendMciString).text, "");

  // And installs the procedure the export lookup answered.
  const HWND window = sim::CreateWindow(320, 240);
  // RESZ shows just that the address was looked up. A clip played in a window makes the module use
  // it, which is where the installed procedure can be compared.
  ASSERT_EQ(Request("AAVI", "clip.avi", window).status(), 0u);
  EXPECT_EQ(Made(Api::SetWindowProc).procedure, &QVP_wndProc);
}

// The built-in str-mgr, bound as the module binds it, and the table it was
// handed as the module's first set-up leaves it.
strsvc::Operation builtInTable[strsvc::kSlots];
// Binds first and copies afterwards, so that the copy holds what the built-in service wrote. The
// result is passed on because the module keeps it as its return code.
std::uint32_t BindTheBuiltIn(void* table) {
  const std::uint32_t result = BuiltInStringService()(table);
  std::memcpy(builtInTable, table, sizeof builtInTable);
  return result;
}

TEST_F(EntryTest, TheBuiltInStringServiceFillsItsThreeSlots) {
  // The pattern 0xEE is not null, so if the bind never ran, the slots expected to be null would
  // fail the test.
  std::memset(builtInTable, 0xEE, sizeof builtInTable);
  sim::SetStringService(BindTheBuiltIn);
  CompleteSetUp();
  for (int slot = 0; slot < strsvc::kSlots; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    // Three slots must hold the built-in operations; the others must still be null, as the module
    // handed them over.
    switch (slot) {
      case strsvc::kFindLastNonSpace:
      case strsvc::kFindFirstNonSpace:
      case strsvc::kClassifyCharAt:
        EXPECT_NE(builtInTable[slot], nullptr);
        EXPECT_EQ(builtInTable[slot], BuiltInOperations()[slot]);
        break;
      default:
        EXPECT_EQ(builtInTable[slot], nullptr);
    }
  }
  // Comparing a slot with BuiltInOperations would not notice one function standing in two slots,
  // so the last-non-space find is also compared with the other two.
  EXPECT_NE(builtInTable[strsvc::kFindLastNonSpace], builtInTable[strsvc::kFindFirstNonSpace]);
  EXPECT_NE(builtInTable[strsvc::kFindLastNonSpace], builtInTable[strsvc::kClassifyCharAt]);
}

TEST_F(EntryTest, BothAcceptedSystemTypesCompleteTheSetUp) {
  for (const std::uint8_t type : {std::uint8_t{5}, std::uint8_t{131}}) {
    SCOPED_TRACE("type " + std::to_string(type));
    // Starts over for each type, since a set-up completed with type 5 would keep type 131 from
    // being looked at.
    FreshMachine();
    sim::SetOperatingSystem(0, type);
    EXPECT_EQ(Request("RESZ").status(), 0u);
    EXPECT_FALSE(NextCallSetsUp());
  }
}

TEST_F(EntryTest, LaterCallsDoNoSetUpForAnyCode) {
  CompleteSetUp();
  struct Case {
    const char* code;
    unsigned status;
  };
  // XXXX shows that an unknown code gives status 5 without running the set-up again.
  for (const Case& c : {Case{"RESZ", 0}, Case{"CENV", 0}, Case{"MCIR", 0}, Case{"MCIE", 0},
                        Case{"XXXX", 5}}) {
    SCOPED_TRACE(c.code);
    sim::ClearCalls();
    EXPECT_EQ(Request(c.code).status(), c.status);
    EXPECT_EQ(Trace(kLookups), "upper");
  }
}

struct SetUpFailure {
  const char* name;
  // What the system query returns; a nonzero low byte means that it failed.
  std::uint32_t queryResult;
  std::uint8_t type;
  bool stringServiceFound;
};

// The types 4, 6, 130 and 132 lie directly beside the accepted 5 and 131, and 0 and 255 are the
// ends of the byte. The failed queries are paired with accepted types, so that it is the result
// alone that refuses them.
const SetUpFailure kSetUpFailures[] = {
    {"type 0", 0, 0, true},
    {"type 4", 0, 4, true},
    {"type 6", 0, 6, true},
    {"type 130", 0, 130, true},
    {"type 132", 0, 132, true},
    {"type 255", 0, 255, true},
    {"failed query", 1, 131, true},
    {"failed query, result 0xFF", 0xFF, 5, true},
    {"str-mgr not found", 0, 131, false},
    {"str-mgr not found on type 5", 0, 5, false},
};

TEST_F(EntryTest, AFailedSetUpGivesStatus4OnEveryCallUntilItSucceeds) {
  // Known, unknown and clip codes together: the set-up comes before the dispatch, so even "xxxx"
  // gives 4 here and not 5.
  const char* const codes[] = {"resz", "cenv", "xxxx", "mci ", "mcir", "mcie", "aavi", "swav"};
  for (const SetUpFailure& failure : kSetUpFailures) {
    SCOPED_TRACE(failure.name);
    FreshMachine();
    sim::SetOperatingSystem(failure.queryResult, failure.type);
    sim::SetStringServiceFound(failure.stringServiceFound);
    // Tells where the set-up stops. With type 4 this is true and the trace ends at "os"; with
    // result 0, type 131 and no str-mgr it is false and the trace goes on to "find".
    const bool typeFails =
        (failure.queryResult & 0xFF) != 0 || (failure.type != 5 && failure.type != 131);

    // Each call runs the set-up again from its start, and no handler runs.
    for (const char* code : codes) {
      SCOPED_TRACE(code);
      sim::ClearCalls();
      Block block(code, "clip.avi", 0x00A50104);
      // Copied before the call, because the callout writes into the block it is given.
      const Block before = block;
      Call(block);

      EXPECT_EQ(block.status(), 4u);
      std::string upper = code;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(block.code(), upper);
      EXPECT_EQ(ValueAndText(block), ValueAndText(before)) << "the block's value or text changed";
      EXPECT_EQ(Trace(kLookups), typeFails ? "upper os" : "upper os find");
    }

    // The machine is mended without starting over, so the success that follows also shows that
    // eight failed calls left nothing behind that blocks a later set-up.
    sim::SetOperatingSystem(0, 131);
    sim::SetStringServiceFound(true);
    sim::ClearCalls();
    EXPECT_EQ(Request("RESZ").status(), 0u) << "the next call tries again";
    EXPECT_EQ(Trace(kLookups), "upper os find bind export");
    EXPECT_FALSE(NextCallSetsUp());
  }
}

// A failed query leaves the information block as an earlier query filled it:
// its type byte must not count.
TEST_F(EntryTest, AFailedQueryOverridesTheTypeAnEarlierQueryLeft) {
  // CENV queries the system but leaves the set-up to be repeated. That puts an accepted type into
  // the information block and still makes the next call query again.
  ASSERT_EQ(Request("CENV").status(), 0u) << "type 131 accepted";
  sim::SetOperatingSystem(1, 131);  // fails, leaving the block as it was

  EXPECT_EQ(Request("RESZ").status(), 4u);
  EXPECT_TRUE(NextCallSetsUp());
}

TEST_F(EntryTest, OnlyTheLowByteOfTheQueryResultTellsFailure) {
  ASSERT_EQ(Request("CENV").status(), 0u);
  // 0x100 is nonzero as a whole, but its low byte is 0, so the query counts as successful and the
  // set-up completes.
  sim::SetOperatingSystem(0x100, 131);

  EXPECT_EQ(Request("RESZ").status(), 0u);
  EXPECT_FALSE(NextCallSetsUp());
}

// --- "CENV" ----------------------------------------------------------------

TEST_F(EntryTest, EnvironmentCheckBeforeTheSetUpLeavesItToBeRepeated) {
  service_double::Install(0x51);
  const HWND window = sim::CreateWindow(320, 240);

  // The second round shows that the first left the set-up open: the query, the search and the bind
  // all happen again, and the bind count follows the round number.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("CENV number " + std::to_string(round));
    sim::ClearCalls();
    Block block("cenv", "", 0x00A50104);
    Call(block);
    EXPECT_EQ(block.code(), "CENV");
    EXPECT_EQ(block.status(), 0u);
    EXPECT_EQ(Trace(kLookups), "upper os find bind") << "no window procedure looked up";
    EXPECT_EQ(service_double::Service().binds, round);
  }

  sim::ClearCalls();
  const Block play = Request("AAVI", "intro.avi", window);
  EXPECT_EQ(play.status(), 0u);
  // Positions count from 0, so upper, os, find and bind take 0 to 3 and the export lookup comes at
  // 4, ahead of the clip's own calls.
  EXPECT_EQ(sim::Find(Api::ExportAddress), 4u) << "the full set-up runs first";
  // Two binds came from the CENV rounds and the third from the full set-up that the clip request
  // started.
  EXPECT_EQ(service_double::Service().binds, 3);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciPlay), 1u) << "and the clip plays";
  EXPECT_EQ(Made(Api::SetWindowProc).procedure, &QVP_wndProc);

  sim::ClearCalls();
  EXPECT_EQ(Request("CENV").status(), 0u);
  EXPECT_EQ(Trace(kLookups), "upper") << "after the set-up CENV does nothing";
}

// --- The request code ------------------------------------------------------

struct CodeCase {
  const char* name;
  // A std::string, because some codes contain NULs. The s suffix in the table keeps the bytes from
  // the first NUL on, which a plain literal converted to a string would lose.
  std::string code;      // the four bytes the caller passes
  std::string expected;  // the four bytes the caller finds afterwards
  unsigned status;
};

// Letters from a to z are changed and nothing else. The backquote and the brace stand directly
// beside a and z in ASCII, the at sign and the bracket beside A and Z. The MCI rows show that the
// fourth byte must be a plain space: a tab, a NUL or byte 0xA0 makes the code unknown.
const CodeCase kCodeCases[] = {
    {"lower case", "resz", "RESZ", 0},
    {"mixed case", "Resz", "RESZ", 0},
    {"lower-case CENV", "cenv", "CENV", 0},
    {"lower-case MCIR", "mcir", "MCIR", 0},
    {"lower-case MCIE", "mCiE", "MCIE", 0},
    {"unknown, lower case", "xyzw", "XYZW", 5},
    {"neighbours of a and z stay", "m`{z", "M`{Z", 5},
    {"neighbours of A and Z stay", "@[az", "@[AZ", 5},
    {"bytes above 127 stay", "\xE0\xE9sz", "\xE0\xE9SZ", 5},
    {"MCI and a NUL", "mci\0"s, "MCI\0"s, 5},
    {"MCI and an underscore", "mci_", "MCI_", 5},
    {"MCI and a tab", "MCI\t", "MCI\t", 5},
    {"MCI and a quote", "MCI\"", "MCI\"", 5},
    {"MCI and a letter", "mcix", "MCIX", 5},
    {"MCI and byte 0xA0", "MCI\xA0", "MCI\xA0", 5},
    {"a space before MCI", " mci", " MCI", 5},
    {"RES and a space", "res ", "RES ", 5},
    {"four spaces", "    ", "    ", 5},
    {"four NULs", "\0\0\0\0"s, "\0\0\0\0"s, 5},
};

TEST_F(EntryTest, CodesAreUppercasedInTheBlockAndUnknownOnesGiveStatus5) {
  CompleteSetUp();
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(c.name);
    sim::ClearCalls();
    // The text has lower-case letters and quotes, so an uppercase call that ran past the four code
    // bytes would show in the comparison below.
    Block block = WithCode(c.code, "lower \"text\"", 0x01020304);
    const Block before = block;

    Call(block);

    EXPECT_EQ(block.code(), c.expected);
    EXPECT_EQ(block.status(), c.status);
    EXPECT_EQ(sim::Last(Api::UppercaseInPlace)->flags, 4u);
    // Restricted to unknown codes because MCIR and MCIE, which are in the table too, may write to
    // the block's text.
    if (c.status == 5) {
      EXPECT_EQ(Trace(kLookups), "upper") << "no handler may run";
      EXPECT_EQ(ValueAndText(block), ValueAndText(before));
    }
  }
}

// Every code of four bytes drawn from the letters of the known codes, a
// space and an X: the known ones reach their handler (a status other than
// 5, or the clip's open), every other one is status 5 with no call but the
// uppercasing.
TEST_F(EntryTest, OfEveryCodeFromTheirLettersOnlyTheNineKnownOnesAreServed) {
  CompleteSetUp();
  const std::string known[] = {"SAVI", "AAVI", "SWAV", "AWAV", "MCI ",
                               "MCIR", "MCIE", "RESZ", "CENV"};
  const char letters[] = "ACEIMNRSVWZX ";
  const std::size_t count = sizeof letters - 1;
  std::size_t served = 0;
  for (std::size_t n = 0; n < count * count * count * count; ++n) {
    const std::string code = {letters[n % count], letters[n / count % count],
                              letters[n / count / count % count], letters[n / count / count / count]};
    const bool isKnown = std::find(std::begin(known), std::end(known), code) != std::end(known);
    if (code[0] == 'S' && isKnown) continue;  // a waiting play: no clip to wait for here
    sim::ClearCalls();
    Block block = WithCode(code, "clip", 0);
    Call(block);
    if (isKnown) {
      ++served;
      EXPECT_TRUE(block.status() != 5u || Trace(kLookups) != "upper") << code;
    } else {
      ASSERT_EQ(block.status(), 5u) << code;
      ASSERT_EQ(Trace(kLookups), "upper") << code;
    }
  }
  EXPECT_EQ(served, 7u);
}

TEST_F(EntryTest, AnUnknownCodeOnTheFirstCallCompletesTheSetUpFirst) {
  // Status 5 rather than 4 shows that the set-up had succeeded before the code was judged.
  const Block block = Request("qvpx");
  EXPECT_EQ(block.code(), "QVPX");
  EXPECT_EQ(block.status(), 5u);
  EXPECT_EQ(Trace(kLookups), "upper os find bind export");
  EXPECT_FALSE(NextCallSetsUp());
}

TEST_F(EntryTest, TheStatusStartsAtZeroWhateverTheCallerLeftThere) {
  struct Case {
    const char* code;
    unsigned status;
  };
  CompleteSetUp();
  for (const Case& c : {Case{"RESZ", 0}, Case{"MCIR", 0}, Case{"MCI ", 0}, Case{"XXXX", 5}}) {
    SCOPED_TRACE(c.code);
    Block block(c.code, "status x");
    // Both status bytes are filled with ones, so a module that wrote just one of them, or none on
    // success, would not give the expected number.
    qvp_put_be16(block.bytes + QVP_STATUS_OFFSET, 0xFFFF);
    Call(block);
    EXPECT_EQ(block.status(), c.status);
  }
}

TEST_F(EntryTest, TheStatusIsZeroWhileTheRequestRuns) {
  CompleteSetUp();
  Block block("AAVI", "clip.avi");
  qvp_put_be16(block.bytes + QVP_STATUS_OFFSET, 0xFFFF);
  unsigned seen = 0xFFFF;
  sim::During(Api::SendMciCommand, kMciOpen, [&] { seen = block.status(); });
  Call(block);
  EXPECT_EQ(seen, 0u) << "the status as a window procedure reads it during the open";
  EXPECT_EQ(block.status(), 0u);
}

TEST_F(EntryTest, RequestsOtherThanMcirAndMcieLeaveTextAndValue) {
  CompleteSetUp();
  for (const char* code : {"RESZ", "CENV", "MCI ", "XXXX"}) {
    SCOPED_TRACE(code);
    // Leading spaces, quotes and lower-case letters would reveal a handler that trimmed or
    // uppercased the text in the block itself instead of working on a copy.
    Block block(code, "  lower \"text\" 12", 0x01020304);
    const Block before = block;
    Call(block);
    EXPECT_EQ(ValueAndText(block), ValueAndText(before));
  }
}

// --- The request's window --------------------------------------------------

struct WindowCase {
  const char* name;
  std::uint32_t value;  // in the block
  bool passed;          // a third argument is passed
  // Has a meaning just when passed is true; the rows without a third argument leave it 0.
  std::uint32_t argument;
  std::uint32_t window;  // the request's window
};

// It is the presence of the third argument that counts, not its value: with 0x12345678 in the
// block and an argument of 0, the request has no window.
const WindowCase kWindowCases[] = {
    {"no third argument: the block's value", 0x12345678, false, 0, 0x12345678},
    {"no third argument, value 0", 0, false, 0, 0},
    {"the third argument in place of the value", 0x12345678, true, 0x00A50104, 0x00A50104},
    {"a third argument of 0 in place of the value", 0x12345678, true, 0, 0},
    {"a third argument with a value of 0", 0, true, 0x0BADF00D, 0x0BADF00D},
};

// The window a request uses: a command string's notify window, and the
// window a video is put in and whose procedure is replaced (none: a pop-up).
TEST_F(EntryTest, TheThirdArgumentTakesThePlaceOfTheValue) {
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    for (const char* code : {"MCI ", "AAVI"}) {
      SCOPED_TRACE(code);
      FreshMachine();
      CompleteSetUp();
      // The nonzero handles of the table all exist as windows. A module that picked the wrong one
      // would then get through the request and be caught by the comparison, rather than fail for
      // want of a window.
      for (const std::uint32_t handle : {0x12345678u, 0x00A50104u, 0x0BADF00Du}) {
        sim::CreateWindowWithHandle(handle, 320, 240);
      }
      Block block(code, std::string(code) == "MCI " ? "status x" : "clip.avi", c.value);
      if (c.passed) {
        CallWithWindow(block, c.argument);
      } else {
        Call(block);
      }
      ASSERT_EQ(block.status(), 0u);
      if (std::string(code) == "MCI ") {
        EXPECT_EQ(Number(Made(Api::SendMciString).window), c.window)
            << "the notify window of the command string";
      } else if (c.window == 0) {
        // With window 0 the clip opens with the pop-up flags, no window is set for it through MCI,
        // and no window procedure is replaced.
        EXPECT_EQ(Made(Api::SendMciCommand, kMciOpen).flags, kPopUpOpenFlags) << "a pop-up";
        EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciWindow), 0u);
        EXPECT_EQ(sim::Count(Api::SetWindowProc), 0u);
      } else {
        // The window given to MCI is compared through Low16, while the window whose procedure is
        // replaced must match in all 32 bits.
        EXPECT_EQ(Made(Api::SendMciCommand, kMciWindow).window, Low16(HandleOf<HWND>(c.window)));
        EXPECT_EQ(Number(Made(Api::SetWindowProc).window), c.window);
      }
    }
  }
}

// --- What the entries return -----------------------------------------------
//
// The value every entry returns is the result of the last host or platform
// call whose result the module keeps nowhere else. One row per rule: the
// requests and host actions of a sequence, and what the last callout of it
// returned, which the primary entry then returns too. The string service
// does the built-in one's work and answers with a tag per operation, so that
// the value shows which call it came from.

constexpr std::uint32_t kBindTag = 0x00C0FFEE;
// The tags differ from one another and from the small results such as 0, 1 and 4 that other calls
// leave, so a returned value points to a single source.
constexpr std::uint32_t kFirstFindTag = 0x0F150001u;
constexpr std::uint32_t kLastFindTag = 0x1A570002u;
constexpr std::uint32_t kClassifyTag = 0xC1A50003u;

// An answer that only 64 bits hold, and the low 32 bits the entries keep.
constexpr LRESULT kWideAnswer = static_cast<LRESULT>(0x00007FF6D2345678u);
// Cut from 0x00007FF6D2345678. The top bit of what remains is set, so as an int it is negative;
// the tests therefore compare unsigned values.
constexpr std::uint32_t kWideAnswerLow32 = 0xD2345678u;

LRESULT AnswersWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window still does its usual work; just the answer is replaced by the wide one.
  sim::HostWndProc(window, message, wParam, lParam);
  return kWideAnswer;
}

// What a row expects when the value is an address: QVP_wndProc's, which the
// restoring SetWindowLongA hands back.
constexpr std::int64_t kTheModulesProcedure = -1;

// Declared ahead because the row's function pointer takes the fixture, while the fixture takes the
// row as its test parameter.
class ReturnCodeTest;

struct ReturnCodeRow : NamedCase {
  void (*steps)(ReturnCodeTest& t);
  // Wider than the 32-bit results it stands for. An expected 0xFFFFFFFF would be 4294967295 here
  // and could not be mistaken for the marker -1.
  std::int64_t returned;
};

// A row's steps drive the module through these helpers, which also record whether the last step
// was a callout. The members are public because the steps are free functions and not members of
// the class.
class ReturnCodeTest : public ModuleTest, public ::testing::WithParamInterface<ReturnCodeRow> {
 public:
  // A callout; the row's value is what the last one returned.
  void Entry(const char* code, const std::string& text = "", HWND window = nullptr) {
    // The window goes into the block's value; no third argument is passed.
    Block block(code, text, Number(window));
    last = Call(block);
    lastCallout = true;
  }
  void NoBlock() {
    unsigned char window[4];
    qvp_put_be32(window, 0x00A50104);
    last = QVPLAYER(nullptr, nullptr, window);
    lastCallout = true;
  }
  void Primary() {
    last = QvPrimaryEntry();
    lastCallout = true;
  }
  // A message to a window, as Windows sends it.
  void Message(HWND window, UINT message) {
    // Goes to whatever procedure the window has at that moment, so the module sees the message
    // just when it is installed there. There is no callout result to keep, so the test falls back
    // on the primary entry.
    sim::SendMessage(window, message);
    lastCallout = false;
  }
  // The window procedure, as Windows calls it.
  void Procedure(HWND window, UINT message) {
    // Calls the module directly, even for a window it has not been installed in or for a null
    // window. The procedure's own result is dropped; what counts is the value the entries return
    // afterwards.
    QVP_wndProc(window, message, 0, 0);
    lastCallout = false;
  }
  // Fails the next use of this command and not the later ones, so it has to be armed directly
  // before the request that is meant to meet it.
  void Fail(UINT command, MCIERROR error) { sim::FailNext(Api::SendMciCommand, command, error); }
  // MCI answers every command string with `error`.
  void Answer(MCIERROR error) {
    // The error is captured by value because the handler is called after this function has
    // returned.
    sim::SetStringHandler([error](const char*, char* buffer, UINT, HWND) {
      buffer[0] = '\0';
      return error;
    });
  }

  HWND w1 = nullptr;     // the window's own procedure answers HostResult(message)
  HWND wide = nullptr;   // it answers kWideAnswer
  int last = 0;
  bool lastCallout = false;

 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The double must be in place before the row's first callout, which binds the table.
    service_double::Install(kBindTag);
    service_double::SetAnswer(strsvc::kFindFirstNonSpace, Tagged<strsvc::kFindFirstNonSpace,
                                                                  kFirstFindTag>);
    service_double::SetAnswer(strsvc::kFindLastNonSpace, Tagged<strsvc::kFindLastNonSpace,
                                                                 kLastFindTag>);
    service_double::SetAnswer(strsvc::kClassifyCharAt, Tagged<strsvc::kClassifyCharAt,
                                                               kClassifyTag>);
    w1 = sim::CreateWindow(320, 240);
    wide = sim::CreateWindow(320, 240, AnswersWide);
  }

  // An operation is a bare function pointer with no room for extra data, so the slot and the tag
  // are template arguments and each pair becomes a function of its own. The built-in operation
  // does the real work on the request; its result is replaced by the tag.
  template <int kSlot, std::uint32_t kTag>
  static std::uint32_t Tagged(std::uint8_t* request, const char* text) {
    BuiltInOperations()[kSlot](request, text);
    return kTag;
  }
};

TEST_P(ReturnCodeTest, IsTheResultOfTheLastCallKeptNowhereElse) {
  const ReturnCodeRow& row = GetParam();
  row.steps(*this);
  // The procedure's address is known just at run time, so the marker is turned into it here and
  // cut to 32 bits as the entries do.
  const std::uint32_t expected =
      row.returned == kTheModulesProcedure
          ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&QVP_wndProc))
          : static_cast<std::uint32_t>(row.returned);
  // After a message or a direct procedure call, last is still the value of an earlier callout, so
  // it is not compared.
  if (lastCallout) {
    EXPECT_EQ(static_cast<std::uint32_t>(last), expected) << "what the last callout returned";
  }
  // The primary entry changes nothing, so it can read the value after any kind of step without
  // disturbing it.
  EXPECT_EQ(static_cast<std::uint32_t>(QvPrimaryEntry()), expected) << "what the entries return";
}

using T = ReturnCodeTest;

// The entry and its set-up.
const ReturnCodeRow kEntryRows[] = {
    {{"FirstCallStrMgrsResult"}, [](T& t) { t.Entry("RESZ"); }, kBindTag},
    {{"LaterCallTheUppercaseResult"}, [](T& t) { t.Entry("RESZ"); t.Entry("resz"); }, 4},
    {{"MixedCaseCode"}, [](T& t) { t.Entry("RESZ"); t.Entry("Resz"); }, 3},
    {{"UpperCaseCode"}, [](T& t) { t.Entry("RESZ"); t.Entry("MCIR"); }, 0},
    {{"UnknownCode"}, [](T& t) { t.Entry("RESZ"); t.Entry("xyzw"); }, 4},
    {{"UnknownCodeOfOtherBytes"}, [](T& t) { t.Entry("RESZ"); t.Entry("m`{z"); }, 2},
    {{"EnvironmentCheckStrMgrsResult"}, [](T& t) { t.Entry("cenv"); t.Entry("cenv"); }, kBindTag},
    {{"EnvironmentCheckAfterTheSetUp"}, [](T& t) { t.Entry("RESZ"); t.Entry("cenv"); }, 4},
    {{"RefusedSystemTheUppercaseResult"},
     [](T& t) {
       // The uppercase call returns the number of letters it changed, 4 for "resz". The refused
       // system ends the set-up before another kept call could replace that number.
       sim::SetOperatingSystem(0, 4);
       t.Entry("resz");
     },
     4},
    {{"FailedQueryTheUppercaseResult"},
     [](T& t) {
       sim::SetOperatingSystem(1, 131);
       // "Resz" has three letters to change, and the result of the failed query, 1, does not take
       // the place of that 3.
       t.Entry("Resz");
     },
     3},
    {{"StrMgrNotFoundZero"},
     [](T& t) {
       // Here the search for str-mgr does replace the uppercase result: the code has four
       // lower-case letters, yet the 0 of the failed search is returned.
       sim::SetStringServiceFound(false);
       t.Entry("resz");
     },
     0},
    {{"NoBlockWhatTheLastCallLeft"}, [](T& t) { t.Entry("RESZ"); t.Entry("McIr"); t.NoBlock(); },
     2},
    {{"NoBlockBeforeAnyCall"}, [](T& t) { t.NoBlock(); }, 0},
    {{"PrimaryEntryBeforeAnyCall"}, [](T& t) { t.Primary(); }, 0},
    {{"PrimaryEntryWhatTheLastCallLeft"},
     [](T& t) { t.Entry("RESZ"); t.Entry("mCiE"); t.Primary(); }, 2},
};
INSTANTIATE_TEST_SUITE_P(Entry, ReturnCodeTest, ::testing::ValuesIn(kEntryRows),
                         CaseName<ReturnCodeRow>);

// Command strings, "MCIR" and "MCIE".
const ReturnCodeRow kCommandRows[] = {
    {{"AcceptedTheLastFindsResult"}, [](T& t) { t.Entry("RESZ"); t.Entry("MCI ", "status x"); },
     kLastFindTag},
    {{"RejectedTheErrorTextCallsResult"},
     [](T& t) {
       t.Entry("RESZ");
       // This error has a text, and the call that fetches it succeeds with 1, which then replaces
       // the tag of the last find.
       t.Answer(kInvalidDeviceName);
       t.Entry("MCI ", "status x");
     },
     1},
    {{"RejectedWithANumberWithoutText"},
     [](T& t) {
       t.Entry("RESZ");
       // For a number without a text the same call returns 0. The rejected request therefore still
       // ends with the error text call's result, not with the find's tag.
       t.Answer(kNoTextError);
       t.Entry("MCI ", "status x");
     },
     0},
    {{"RejectedAndTheTextLookupFails"},
     [](T& t) {
       t.Entry("RESZ");
       t.Answer(kUnrecognizedCommand);
       // The error does have a text here, but the call that fetches it is made to fail, which
       // gives 0 just like an error without one.
       sim::FailNext(Api::GetMciErrorText, sim::kAnyMessage, 0);
       t.Entry("MCI ", "bogus");
     },
     0},
    {{"McirTheUppercaseResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("MCI ", "status x"); t.Entry("mcir"); }, 4},
    {{"McieTheUppercaseResult"}, [](T& t) { t.Entry("RESZ"); t.Entry("McIe"); }, 2},
};
INSTANTIATE_TEST_SUITE_P(CommandString, ReturnCodeTest, ::testing::ValuesIn(kCommandRows),
                         CaseName<ReturnCodeRow>);

// The clip name's string operations, the last calls of a request that
// makes no other such call.
const ReturnCodeRow kClipNameRows[] = {
    {{"PlainNameTheLastFindsResult"}, [](T& t) { t.Entry("RESZ"); t.Entry("AWAV", "a.wav"); },
     kLastFindTag},
    {{"QuotedNameTheLastClassesResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AWAV", "\"a.wav\""); }, kClassifyTag},
    {{"AQuoteBeforeTheLastCharacter"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AWAV", "\"ab\" c"); }, kClassifyTag},
    {{"NoNameVideo"}, [](T& t) { t.Entry("RESZ"); t.Entry("SAVI", ""); }, kLastFindTag},
    {{"NoNameWave"}, [](T& t) { t.Entry("RESZ"); t.Entry("AWAV", ""); }, kLastFindTag},
    {{"OnlyQuotesVideo"}, [](T& t) { t.Entry("RESZ"); t.Entry("AAVI", "  \"\"  "); },
     kClassifyTag},
    {{"OnlyQuotesWave"}, [](T& t) { t.Entry("RESZ"); t.Entry("SWAV", "\"\""); }, kClassifyTag},
    // Open, play and the pop-up's window question keep theirs elsewhere.
    {{"VideoOpenedInAPopUp"}, [](T& t) { t.Entry("RESZ"); t.Entry("SAVI", "clip.avi"); },
     kLastFindTag},
};
// Names without quotes end on the last-non-space find and leave its tag. Where the text has a
// quote, the classifying operation is called after the finds, so its tag remains, even for a
// quoted part followed by more text and for nothing but quotes.
INSTANTIATE_TEST_SUITE_P(ClipName, ReturnCodeTest, ::testing::ValuesIn(kClipNameRows),
                         CaseName<ReturnCodeRow>);

// Video requests.
const ReturnCodeRow kVideoRows[] = {
    // Installing the procedure keeps nothing there.
    {{"InAWindowGetClientRectsResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1); }, 1},
    {{"WaitingInAWindow"}, [](T& t) { t.Entry("RESZ"); t.Entry("SAVI", "clip.avi", t.w1); }, 1},
    {{"ReplayInAWindow"},
     [](T& t) {
       t.Entry("RESZ");
       t.Entry("AAVI", "clip.avi", t.w1);
       // The second request finds the clip open in the same window. The client rectangle is read
       // again, and its result of 1 covers the tags the clip name left.
       t.Entry("SAVI", "clip.avi", t.w1);
     },
     1},
    {{"PausedReplayInAWindow"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       sim::SetDeviceMode("QVanimation", kModePause);
       // A paused clip is stopped before it is played again. The failure of that stop neither ends
       // the request nor appears in the returned value.
       t.Fail(kMciStop, kOutOfRange);
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     1},
    {{"OpenFailsTheErrorTextCallsResult"},
     [](T& t) {
       t.Entry("RESZ");
       t.Fail(kMciOpen, kFileNotFound);
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     1},
    {{"OpenFailsWithAnErrorWithoutText"},
     [](T& t) {
       t.Entry("RESZ");
       // The failed open leads to the error text call, which finds no text and returns 0.
       t.Fail(kMciOpen, kUnknownError);
       t.Entry("AAVI", "clip.avi");
     },
     0},
    {{"WindowFails"},
     [](T& t) {
       t.Entry("RESZ");
       // The open has succeeded and the window command fails after it. The 1 comes from the error
       // text call; the close that cleans up does not replace it.
       t.Fail(kMciWindow, kNoWindow);
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     1},
    {{"PutFails"},
     [](T& t) {
       t.Entry("RESZ");
       t.Fail(kMciPut, kOutOfRange);
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     1},
    // The close after a failure keeps its result there only when no error
    // text is fetched.
    {{"PlayFailsAndItsCloseToo"},
     [](T& t) {
       t.Entry("RESZ");
       t.Fail(kMciPlay, kCannotPlay);
       // Two failures are armed, one for the play and one for the close that follows it. The error
       // text fetched for the play decides the value, 1, and the close's error stays out of it.
       t.Fail(kMciClose, kInvalidDeviceName);
       t.Entry("AAVI", "clip.avi", t.w1);
       // The close was made to fail, so the device is closed from outside the module. This is no
       // call of the module's, so the value under test stays as it is.
       sim::CloseBehindBack("QVanimation");
     },
     1},
    {{"PopUpPlayFails"},
     [](T& t) {
       t.Entry("RESZ");
       t.Fail(kMciPlay, kCannotPlay);
       t.Entry("AAVI", "clip.avi");
     },
     1},
    {{"ClientRectFailsTheClosesResult"},
     [](T& t) {
       t.Entry("RESZ");
       // GetClientRect fails with 0 and is no MCI error, so no error text is fetched. The result
       // of the close that follows is then the last one kept, here the error armed for it.
       sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0);
       t.Fail(kMciClose, kInvalidDeviceName);
       t.Entry("AAVI", "clip.avi", t.w1);
       sim::CloseBehindBack("QVanimation");
     },
     kInvalidDeviceName},
    {{"ClientRectFailsAndItsCloseSucceeds"},
     [](T& t) {
       t.Entry("RESZ");
       sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0);
       // The same path with a close that succeeds: its 0 is what remains.
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     0},
    // The subclass given back: SetWindowLongA hands back QVP_wndProc.
    {{"AnotherClipInAPopUpTheRestoringSetWindowLongsResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AAVI", "a.avi", t.w1); t.Entry("AAVI", "b.avi"); },
     kTheModulesProcedure},
    {{"PausedReplayStopAndPlayFail"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       sim::SetDeviceMode("QVanimation", kModePause);
       // Both the stop and the play of the replay fail. The stop's error is passed over, and the
       // play's leads to the error text call and its 1.
       t.Fail(kMciStop, kOutOfRange);
       t.Fail(kMciPlay, kCannotPlay);
       t.Entry("AAVI", "clip.avi", t.w1);
     },
     1},
};
// Each table gets its own instantiation name, so a failing row is reported under its group
// together with the name it carries.
INSTANTIATE_TEST_SUITE_P(Video, ReturnCodeTest, ::testing::ValuesIn(kVideoRows),
                         CaseName<ReturnCodeRow>);

// Wave requests.
const ReturnCodeRow kWaveRows[] = {
    {{"OpenFails"},
     [](T& t) {
       t.Entry("RESZ");
       // A wave that fails to open goes the same way as a video: the error text call comes last
       // and returns 1.
       t.Fail(kMciOpen, kOutOfRange);
       t.Entry("AWAV", "a.wav");
     },
     1},
    {{"OpenFailsWithAnErrorWithoutText"},
     [](T& t) {
       t.Entry("RESZ");
       t.Fail(kMciOpen, kUnknownError);
       t.Entry("AWAV", "a.wav");
     },
     0},
    // The clean-up close's result is not what is returned.
    {{"PlayFailsAndItsCloseToo"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // With the device stopped, the replay has nothing to pause or stop, so the play is the
       // first command that can fail.
       sim::SetDeviceMode("QVwaveaudio", kModeStop);
       t.Fail(kMciPlay, kOutOfRange);
       // Had the close's result been kept, the row would return this error's number instead of the
       // 1 of the error text call.
       t.Fail(kMciClose, kInvalidDeviceName);
       t.Entry("SWAV", "a.wav");
       sim::CloseBehindBack("QVwaveaudio");
     },
     1},
    {{"PlayFailsWithAnErrorWithoutText"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // The play fails with a number that has no text, so the value is 0 although the clip name's
       // step had left a tag before it.
       t.Fail(kMciPlay, kUnknownError);
       t.Entry("AWAV", "a.wav");
     },
     0},
    {{"AnotherClipThatFailsToOpenWhilePlaying"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // Armed after a.wav has opened, so it is the open of b.wav that meets the failure.
       t.Fail(kMciOpen, kOutOfRange);
       t.Entry("AWAV", "b.wav");
     },
     1},
    {{"StopAndPlayFailWhilePlaying"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // Unlike the play's failure, that of the stop does not end the request: the play is still
       // tried, and its error text call gives the 1.
       t.Fail(kMciStop, kInvalidDeviceName);
       t.Fail(kMciPlay, kOutOfRange);
       t.Entry("AWAV", "a.wav");
     },
     1},
};
INSTANTIATE_TEST_SUITE_P(Wave, ReturnCodeTest, ::testing::ValuesIn(kWaveRows),
                         CaseName<ReturnCodeRow>);

// What a replay sends first, the mode query and the pause and stop of a clip
// that still plays, keeps its results nowhere: a replay returns what the clip
// name's step left, as a first open does, whatever those calls answer.
const ReturnCodeRow kReplayRows[] = {
    {{"VideoInAPopUpTheModeQuerysResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AAVI", "clip.avi"); t.Entry("AAVI", "clip.avi"); },
     kLastFindTag},
    {{"VideoWithWindowZeroWhereItShows"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1); t.Entry("AAVI", "clip.avi"); },
     kLastFindTag},
    {{"PausedVideoTheStopsResult"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi");
       // The mode decides which commands precede the play; a paused video is stopped first. Its
       // result does not replace the find's tag.
       sim::SetDeviceMode("QVanimation", kModePause);
       t.Entry("SAVI", "clip.avi");
     },
     kLastFindTag},
    {{"PausedVideoWhoseStopFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi");
       sim::SetDeviceMode("QVanimation", kModePause);
       // The stop now answers with an error, and the returned value is the same as when it
       // succeeds.
       t.Fail(kMciStop, kOutOfRange);
       t.Entry("AAVI", "clip.avi");
     },
     kLastFindTag},
    {{"VideoWhoseModeQueryFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi");
       sim::SetDeviceMode("QVanimation", kModePause);
       // The failing mode query is not reported: the request goes on and returns the find's tag.
       t.Fail(kMciStatus, kOutOfRange);
       t.Entry("AAVI", "clip.avi");
     },
     kLastFindTag},
    {{"WaveReplayedByAnEmptyName"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       sim::SetDeviceMode("QVwaveaudio", kModeStop);
       // An empty name stands for the clip that is open. Its text still goes through the finds,
       // which is why their tag is returned.
       t.Entry("AWAV", "");
     },
     kLastFindTag},
    {{"WaveReplacedByAnother"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       sim::SetDeviceMode("QVwaveaudio", kModeStop);
       // Another name makes the module replace the open clip by b.wav; the commands this takes do
       // not show in the value.
       t.Entry("AWAV", "b.wav");
     },
     kLastFindTag},
    {{"WavePlayingTheStopsResult"},
     [](T& t) { t.Entry("RESZ"); t.Entry("AWAV", "a.wav"); t.Entry("AWAV", "a.wav"); },
     kLastFindTag},
    {{"WavePlayingWhosePauseFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // The clip is still playing from the first request, so the second one pauses and stops it
       // before the play. An error from the pause leaves the value alone.
       t.Fail(kMciPause, kInvalidDeviceName);
       t.Entry("AWAV", "a.wav");
     },
     kLastFindTag},
    {{"WavePlayingWhoseStopFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       // The same for the stop. With the play succeeding, no error text is fetched and the find's
       // tag survives.
       t.Fail(kMciStop, kInvalidDeviceName);
       t.Entry("AWAV", "a.wav");
     },
     kLastFindTag},
    {{"WaveWhoseModeQueryFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AWAV", "a.wav");
       t.Fail(kMciStatus, kInvalidDeviceName);
       t.Entry("AWAV", "a.wav");
     },
     kLastFindTag},
};
// These rows share one expected value: if a mode query, pause or stop began to leave its result in
// the return code, the row for that command would fail.
INSTANTIATE_TEST_SUITE_P(Replay, ReturnCodeTest, ::testing::ValuesIn(kReplayRows),
                         CaseName<ReturnCodeRow>);

// The window procedure: its last kept call's result, the low 32 bits of a
// procedure's answer.
const ReturnCodeRow kWindowRows[] = {
    {{"PaintTheWindowsOwnAnswer"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       // The message reaches the module's procedure, which passes it on to the window's own. That
       // answer is the last kept result.
       t.Message(t.w1, kWmPaint);
     },
     static_cast<std::uint32_t>(sim::HostResult(kWmPaint))},
    {{"PaintDuringSaviTheNestedProceduresLastCall"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       // Sends a paint while the play command is still running, as can happen during a waiting
       // clip. The nested procedure keeps its answer in the same place, over what the outer
       // request left, and the play does not replace it on return.
       sim::During(Api::SendMciCommand, kMciPlay, [&t] { sim::SendMessage(t.w1, kWmPaint); });
       t.Entry("SAVI", "clip.avi", t.w1);
     },
     static_cast<std::uint32_t>(sim::HostResult(kWmPaint))},
    {{"SizeWhosePutFailsTheErrorTextCallsResult"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       // Armed after the clip has opened, so the failure meets the put that the size message sends
       // and not the one of the opening.
       t.Fail(kMciPut, kOutOfRange);
       t.Message(t.w1, kWmSize);
     },
     1},
    {{"SizeWhoseClientRectFails"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       // The failed call leaves its 0, and as it is not an MCI error no text is fetched.
       sim::FailNext(Api::ReadClientRect, sim::kAnyMessage, 0);
       t.Message(t.w1, kWmSize);
     },
     0},
    {{"AWindowNotServedTheDefaultAnswer"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.w1);
       // A null window is not the one the video is in, so the message goes to the default
       // procedure. The recognisable answer shows that this was the call made.
       sim::SetDefaultWindowProcResult(0x5150);
       t.Procedure(nullptr, kWmPaint);
     },
     0x5150},
    {{"WidePaint"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       // The window's own procedure answers with a value wider than 32 bits, and the entries
       // return its low half.
       t.Procedure(t.wide, kWmPaint);
     },
     kWideAnswerLow32},
    {{"WideSize"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       t.Procedure(t.wide, kWmSize);
     },
     kWideAnswerLow32},
    {{"WideDestroy"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       // Destroying the window also makes the module give up its clip, yet the window's own answer
       // to the message is what stays.
       t.Procedure(t.wide, kWmDestroy);
     },
     kWideAnswerLow32},
    {{"WideOther"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       // A message the module has no work of its own for still passes through, and its answer is
       // kept in the same way.
       t.Procedure(t.wide, kWmUser);
     },
     kWideAnswerLow32},
    {{"WideOrphanedOther"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       // The failed replay takes the clip away while the module's procedure has been in the
       // window. A later message must still get the window's own answer and not the default one.
       t.Fail(kMciPlay, kCannotPlay);
       t.Entry("AAVI", "clip.avi", t.wide);
       t.Procedure(t.wide, kWmUser);
     },
     kWideAnswerLow32},
    {{"WideOrphanedDestroy"},
     [](T& t) {
       t.Entry("RESZ"); t.Entry("AAVI", "clip.avi", t.wide);
       t.Fail(kMciPlay, kCannotPlay);
       t.Entry("AAVI", "clip.avi", t.wide);
       // The same state, ended by the window's destruction: the own procedure still gets the
       // message and supplies the value.
       t.Procedure(t.wide, kWmDestroy);
     },
     kWideAnswerLow32},
    {{"WideNotSubclassed"},
     [](T& t) {
       t.Entry("RESZ");
       // No clip was put in this window, so the default procedure answers. Giving it the wide
       // value shows that its answer is cut to 32 bits too.
       sim::SetDefaultWindowProcResult(kWideAnswer);
       t.Procedure(t.wide, kWmUser);
     },
     kWideAnswerLow32},
};
INSTANTIATE_TEST_SUITE_P(WindowProcedure, ReturnCodeTest, ::testing::ValuesIn(kWindowRows),
                         CaseName<ReturnCodeRow>);

}  // namespace
