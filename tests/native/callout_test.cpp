// The callout entry: the block check, the uppercased code, the first-call
// set-up and its failures, the request's window, the dispatch, the primary
// entry and the initial values of the player state.
#include <cctype>
#include <cstring>
#include <string>

#include "host/str_mgr.h"
#include "module_fixture.h"
#include "string_service_double.h"

namespace {

using namespace std::string_literals;
using sim::Api;

constexpr char kConsoleLine[] =
    "This module is designed to be called via the Quorvane CALLOUT mechanism.";
constexpr UINT kMciPlay = 0x0806;

// The kinds of the calls the module made, in order.
std::string CallSequence() {
  std::string names;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    if (!names.empty()) names += ' ';
    names += sim::ApiName(sim::CallAt(i).api);
  }
  return names;
}

// What the uppercase service answered on the module's last call of it.
std::uint32_t UppercaseResult() {
  const sim::Call* call = sim::Last(Api::UppercaseInPlace);
  return call == nullptr ? 0xFFFFFFFFu : static_cast<std::uint32_t>(call->result);
}

// The block's value and text.
std::string ValueAndText(const Block& block) {
  return std::string(reinterpret_cast<const char*>(block.bytes) + QVP_VALUE_OFFSET,
                     QVP_BLOCK_SIZE - QVP_VALUE_OFFSET);
}

// A block whose four code bytes are exactly `code`.
Block WithCode(const std::string& code, const std::string& text = "", std::uint32_t value = 0) {
  Block block("RESZ", text, value);
  std::memcpy(block.bytes, code.data(), QVP_CODE_SIZE);
  return block;
}

// The player state byte for byte, to show that an entry changed nothing.
struct Snapshot {
  unsigned char bytes[sizeof(qvp::PlayerState)];
  Snapshot() { std::memcpy(bytes, &qvp::player, sizeof bytes); }
  bool Unchanged() const { return std::memcmp(bytes, &qvp::player, sizeof bytes) == 0; }
};

void ExpectInitialValues() {
  const qvp::PlayerState& p = qvp::player;
  EXPECT_EQ(p.setUpFlag, '0');
  EXPECT_EQ(Field(p.mciReturnText, 256), std::string(256, ' '));
  EXPECT_EQ(Field(p.mciErrorText, 256), std::string(256, ' '));
  EXPECT_EQ(p.videoDeviceId, 0u);
  EXPECT_EQ(p.waveDeviceId, 0u);
  EXPECT_EQ(p.subclassedWindow, nullptr);
  for (int slot = 0; slot < qvp::kStringServiceSlots; ++slot) {
    EXPECT_EQ(p.stringService[slot], nullptr) << "string-service slot " << slot;
  }
  EXPECT_EQ(qvp_get_be16(p.osInfo), 14u) << "size field of the system information";
  EXPECT_EQ(p.stringRequest[qvp::kMode], 0);
  EXPECT_EQ(qvp::ReturnCode(), 0u);
}

// --- Initial values --------------------------------------------------------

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
    qvp::player = qvp::PlayerState{};
    entry.enter();
    ExpectInitialValues();
  }
}

// --- The block check -------------------------------------------------------

using EntryTest = ModuleTest;

TEST_F(EntryTest, WithoutABlockOnlyTheConsoleLineIsWritten) {
  unsigned char window[4];
  qvp_put_be32(window, 0x00A50104);

  EXPECT_EQ(QVPLAYER(nullptr, nullptr, window), 0);

  EXPECT_EQ(CallSequence(), "ConsoleLine");
  EXPECT_STREQ(sim::CallAt(0).text, kConsoleLine);
  EXPECT_EQ(qvp::player.setUpFlag, '0') << "the set-up must not run";
  EXPECT_EQ(qvp::player.targetWindow, nullptr);
}

TEST_F(EntryTest, WithoutABlockNothingChangesAfterEarlierRequests) {
  CompleteSetUp();
  Block earlier("McIr");
  const int returned = Call(earlier);
  ASSERT_EQ(returned, 2) << "two letters uppercased";
  sim::ClearCalls();
  const Snapshot before;
  unsigned char window[4];
  qvp_put_be32(window, 0x00A50104);

  EXPECT_EQ(QVPLAYER(nullptr, nullptr, window), returned);
  EXPECT_EQ(QVPLAYER(nullptr, nullptr, nullptr), returned);

  EXPECT_EQ(CallSequence(), "ConsoleLine ConsoleLine");
  EXPECT_TRUE(before.Unchanged()) << "the player state changed";
}

TEST_F(EntryTest, TheFirstArgumentIsNotRead) {
  Block block("RESZ");
  QVPLAYER(reinterpret_cast<void*>(std::uintptr_t{1}), block.bytes, nullptr);
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
}

// --- The primary entry -----------------------------------------------------

TEST_F(EntryTest, ThePrimaryEntryReturnsTheReturnCodeAndChangesNothing) {
  EXPECT_EQ(QvPrimaryEntry(), 0);

  CompleteSetUp();
  Block block("mCiE");
  const int returned = Call(block);
  ASSERT_EQ(returned, 2);
  sim::ClearCalls();
  const Snapshot before;

  EXPECT_EQ(QvPrimaryEntry(), returned);
  EXPECT_EQ(sim::CallCount(), 0u);
  EXPECT_TRUE(before.Unchanged()) << "the player state changed";
}

// --- The first-call set-up -------------------------------------------------

TEST_F(EntryTest, TheFirstCallSetsUpInOrder) {
  service_double::Install(0x00C0FFEE);
  Block block("RESZ", "", 0x00A50104);

  const int returned = Call(block);

  EXPECT_EQ(CallSequence(),
            "UppercaseInPlace QueryOperatingSystem FindModule CallModule ExportAddress");
  EXPECT_EQ(sim::Last(Api::UppercaseInPlace)->flags, 4u) << "length uppercased";
  EXPECT_EQ(sim::Last(Api::QueryOperatingSystem)->flags, 14u) << "size field preset";
  EXPECT_STREQ(sim::Last(Api::FindModule)->text, "str-mgr");
  EXPECT_STREQ(sim::Last(Api::ExportAddress)->text, "QVP_wndProc");
  EXPECT_EQ(service_double::Service().boundTable, qvp::player.stringService)
      << "str-mgr must be called with the table";
  EXPECT_EQ(returned, 0x00C0FFEE) << "the str-mgr call's result is the return code";
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
  EXPECT_EQ(qvp::player.ownWndProc, &QVP_wndProc);
  EXPECT_EQ(Number(qvp::player.targetWindow), 0x00A50104u);

  sim::ClearCalls();
  Block next("resz");
  EXPECT_EQ(Call(next), 4) << "now the uppercase result";
  EXPECT_EQ(CallSequence(), "UppercaseInPlace") << "the set-up ran again";
  EXPECT_EQ(service_double::Service().binds, 1);
}

TEST_F(EntryTest, TheBuiltInStringServiceFillsItsThreeSlots) {
  CompleteSetUp();
  for (int slot = 0; slot < qvp::kStringServiceSlots; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    switch (slot) {
      case qvp::kFindLastNonSpace:
        EXPECT_EQ(qvp::player.stringService[slot], qvp::strmgr::FindLastNonSpace);
        break;
      case qvp::kFindFirstNonSpace:
        EXPECT_EQ(qvp::player.stringService[slot], qvp::strmgr::FindFirstNonSpace);
        break;
      case qvp::kClassifyCharAt:
        EXPECT_EQ(qvp::player.stringService[slot], qvp::strmgr::ClassifyCharAt);
        break;
      default:
        EXPECT_EQ(qvp::player.stringService[slot], nullptr);
    }
  }
}

TEST_F(EntryTest, BothAcceptedSystemTypesCompleteTheSetUp) {
  for (const std::uint8_t type : {std::uint8_t{5}, std::uint8_t{131}}) {
    SCOPED_TRACE("type " + std::to_string(type));
    sim::Reset();
    qvp::player = qvp::PlayerState{};
    sim::SetOperatingSystem(0, type);
    EXPECT_EQ(Request("RESZ").status(), 0u);
    EXPECT_EQ(qvp::player.setUpFlag, '1');
  }
}

TEST_F(EntryTest, LaterCallsDoNoSetUpForAnyCode) {
  CompleteSetUp();
  struct Case {
    const char* code;
    unsigned status;
  };
  for (const Case& c : {Case{"RESZ", 0}, Case{"CENV", 0}, Case{"MCIR", 0}, Case{"MCIE", 0},
                        Case{"XXXX", 5}}) {
    SCOPED_TRACE(c.code);
    sim::ClearCalls();
    EXPECT_EQ(Request(c.code).status(), c.status);
    EXPECT_EQ(CallSequence(), "UppercaseInPlace");
  }
}

struct SetUpFailure {
  const char* name;
  std::uint32_t queryResult;
  std::uint8_t type;
  bool stringServiceFound;
};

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
  const char* const codes[] = {"resz", "cenv", "xxxx", "mci ", "mcir", "mcie", "aavi", "swav"};
  for (const SetUpFailure& failure : kSetUpFailures) {
    SCOPED_TRACE(failure.name);
    sim::Reset();
    qvp::player = qvp::PlayerState{};
    sim::SetOperatingSystem(failure.queryResult, failure.type);
    sim::SetStringServiceFound(failure.stringServiceFound);
    const bool typeFails =
        (failure.queryResult & 0xFF) != 0 || (failure.type != 5 && failure.type != 131);

    for (const char* code : codes) {
      SCOPED_TRACE(code);
      sim::ClearCalls();
      Block block(code, "clip.avi", 0x00A50104);
      const Block before = block;
      const int returned = Call(block);

      EXPECT_EQ(block.status(), 4u);
      std::string upper = code;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(block.code(), upper);
      EXPECT_EQ(ValueAndText(block), ValueAndText(before)) << "the block's value or text changed";
      EXPECT_EQ(CallSequence(), typeFails ? "UppercaseInPlace QueryOperatingSystem"
                                          : "UppercaseInPlace QueryOperatingSystem FindModule");
      EXPECT_EQ(static_cast<std::uint32_t>(returned), typeFails ? UppercaseResult() : 0u);
      if ((failure.queryResult & 0xFF) != 0) {
        EXPECT_EQ(qvp::player.osInfo[2], 255) << "a failed query sets the type byte to 255";
      }
      EXPECT_EQ(qvp::player.setUpFlag, '0');
      EXPECT_EQ(qvp::player.ownWndProc, nullptr);
      EXPECT_EQ(qvp::player.targetWindow, nullptr) << "no window is settled";
    }

    sim::SetOperatingSystem(0, 131);
    sim::SetStringServiceFound(true);
    EXPECT_EQ(Request("RESZ").status(), 0u) << "the next call tries again";
    EXPECT_EQ(qvp::player.setUpFlag, '1');
  }
}

TEST_F(EntryTest, AFailedQueryOverridesTheTypeAnEarlierQueryLeft) {
  ASSERT_EQ(Request("CENV").status(), 0u);
  ASSERT_EQ(qvp::player.osInfo[2], 131);
  sim::SetOperatingSystem(1, 131);  // fails, leaving the block as it was

  EXPECT_EQ(Request("RESZ").status(), 4u);
  EXPECT_EQ(qvp::player.osInfo[2], 255);
  EXPECT_EQ(qvp::player.setUpFlag, '0');
}

TEST_F(EntryTest, OnlyTheLowByteOfTheQueryResultTellsFailure) {
  ASSERT_EQ(Request("CENV").status(), 0u);
  sim::SetOperatingSystem(0x100, 131);

  EXPECT_EQ(Request("RESZ").status(), 0u);
  EXPECT_EQ(qvp::player.osInfo[2], 131);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
}

// --- "CENV" ----------------------------------------------------------------

TEST_F(EntryTest, EnvironmentCheckBeforeTheSetUpLeavesItToBeRepeated) {
  service_double::Install(0x51);
  const HWND window = sim::CreateWindow(320, 240);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("CENV number " + std::to_string(round));
    sim::ClearCalls();
    Block block("cenv", "", 0x00A50104);
    EXPECT_EQ(Call(block), 0x51) << "the str-mgr call's result";
    EXPECT_EQ(block.code(), "CENV");
    EXPECT_EQ(block.status(), 0u);
    EXPECT_EQ(CallSequence(), "UppercaseInPlace QueryOperatingSystem FindModule CallModule");
    EXPECT_EQ(service_double::Service().binds, round);
    EXPECT_EQ(qvp::player.setUpFlag, '0');
    EXPECT_EQ(qvp::player.ownWndProc, nullptr);
    EXPECT_EQ(qvp::player.targetWindow, nullptr) << "the call ends before the window is settled";
  }

  sim::ClearCalls();
  const Block play = Request("AAVI", "intro.avi", window);
  EXPECT_EQ(play.status(), 0u);
  EXPECT_EQ(sim::Find(Api::ExportAddress), 4u) << "the full set-up runs first";
  EXPECT_EQ(service_double::Service().binds, 3);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
  EXPECT_EQ(qvp::player.ownWndProc, &QVP_wndProc);
  EXPECT_EQ(sim::Count(Api::SendMciCommand, kMciPlay), 1u) << "and the clip plays";

  sim::ClearCalls();
  EXPECT_EQ(Request("CENV").status(), 0u);
  EXPECT_EQ(CallSequence(), "UppercaseInPlace") << "after the set-up CENV does nothing";
}

// --- The request code ------------------------------------------------------

struct CodeCase {
  const char* name;
  std::string code;      // the four bytes the caller passes
  std::string expected;  // the four bytes the caller finds afterwards
  unsigned status;
};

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
    Block block = WithCode(c.code, "lower \"text\"", 0x01020304);
    const Block before = block;

    const int returned = Call(block);

    EXPECT_EQ(block.code(), c.expected);
    EXPECT_EQ(block.status(), c.status);
    EXPECT_EQ(sim::Last(Api::UppercaseInPlace)->flags, 4u);
    EXPECT_EQ(static_cast<std::uint32_t>(returned), UppercaseResult())
        << "the uppercase result is the return code";
    if (c.status == 5) {
      EXPECT_EQ(CallSequence(), "UppercaseInPlace") << "no handler may run";
      EXPECT_EQ(ValueAndText(block), ValueAndText(before));
    }
  }
}

TEST_F(EntryTest, AnUnknownCodeOnTheFirstCallCompletesTheSetUpFirst) {
  const Block block = Request("qvpx");
  EXPECT_EQ(block.code(), "QVPX");
  EXPECT_EQ(block.status(), 5u);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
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
    qvp_put_be16(block.bytes + QVP_STATUS_OFFSET, 0xFFFF);
    Call(block);
    EXPECT_EQ(block.status(), c.status);
  }
}

TEST_F(EntryTest, RequestsOtherThanMcirAndMcieLeaveTextAndValue) {
  CompleteSetUp();
  for (const char* code : {"RESZ", "CENV", "MCI ", "XXXX"}) {
    SCOPED_TRACE(code);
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
  std::uint32_t argument;
  std::uint32_t window;  // the request's window
};

const WindowCase kWindowCases[] = {
    {"no third argument: the block's value", 0x12345678, false, 0, 0x12345678},
    {"no third argument, value 0", 0, false, 0, 0},
    {"the third argument in place of the value", 0x12345678, true, 0x00A50104, 0x00A50104},
    {"a third argument of 0 in place of the value", 0x12345678, true, 0, 0},
    {"a third argument with a value of 0", 0, true, 0x0BADF00D, 0x0BADF00D},
};

TEST_F(EntryTest, TheThirdArgumentTakesThePlaceOfTheValueForEveryCode) {
  CompleteSetUp();
  for (const WindowCase& c : kWindowCases) {
    SCOPED_TRACE(c.name);
    for (const char* code : {"RESZ", "XXXX", "MCIE", "MCI "}) {
      SCOPED_TRACE(code);
      sim::ClearCalls();
      qvp::player.targetWindow = qvp::WindowFromNumber(0xDEAD);
      Block block(code, "status x", c.value);
      if (c.passed) {
        CallWithWindow(block, c.argument);
      } else {
        Call(block);
      }
      EXPECT_EQ(Number(qvp::player.targetWindow), c.window);
      if (std::string(code) == "MCI ") {
        ASSERT_EQ(sim::Count(Api::SendMciString), 1u);
        EXPECT_EQ(Number(sim::Last(Api::SendMciString)->window), c.window)
            << "the notify window of the command string";
      }
    }
  }
}

}  // namespace
