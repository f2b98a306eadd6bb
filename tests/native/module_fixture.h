// What every native test starts from: a fresh simulated machine, a module
// that has never been entered, and blocks to call it with. The tests look
// only at what a host and the platform see: the block, the platform calls,
// the simulated devices and windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "callout/entry.h"
#include "state/player_state.h"
#include "common/block.h"
#include "common/mci_numbers.h"
#include "common/observed.h"
#include "common/sim_calls.h"
#include "common/string_service.h"
#include "common/window_names.h"
#include "bindings/sim/sim.h"
#include "qvplayer.h"

// The module's record lives from the module's load to its unload, and a test
// program loads the module once: each test, and each case that needs a
// module never entered, starts from a record as a fresh load leaves it.
// The native suites name the record only here and in the tests that have
// the record itself as their subject (callout_test.cpp); the fuzz target
// and the benchmarks, programs of their own, forget it themselves.
inline void ForgetTheModule() { qvp::player = qvp::PlayerState{}; }

// The kept error text, for the one case that writes it directly: a text
// with a NUL before its end, which no text MCI gives holds once kept.
inline char* KeptErrorText() { return qvp::player.texts.errorText; }

// A machine with no windows, no devices, no scripting, and a fresh module.
inline void FreshMachine() {
  sim::Reset();
  ForgetTheModule();
}

// The "str-mgr" the module supplies itself, as the module finds it by name
// when the host has no other: the module entry its first set-up looks up.
// Found once, on a machine that is then made fresh again.
inline strsvc::ModuleEntry BuiltInStringService() {
  static const strsvc::ModuleEntry entry = [] {
    FreshMachine();
    unsigned char block[QVP_BLOCK_SIZE];
    qvp_make_request(block, QVP_CHECK_ENVIRONMENT, 0, "");
    QVPLAYER(nullptr, block, nullptr);
    const sim::Call* find = sim::Last(sim::Api::FindModule);
    const strsvc::ModuleEntry found =
        find == nullptr ? nullptr : reinterpret_cast<strsvc::ModuleEntry>(find->result);
    FreshMachine();
    return found;
  }();
  return entry;
}

// The operations the built-in service puts in a table of its own.
inline const strsvc::Operation* BuiltInOperations() {
  static strsvc::Operation table[strsvc::kSlots] = {};
  static const bool bound = [] {
    if (BuiltInStringService() != nullptr) BuiltInStringService()(table);
    return true;
  }();
  static_cast<void>(bound);
  return table;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(BuiltInStringService(), nullptr) << "the set-up found no str-mgr";
    FreshMachine();
  }

  void TearDown() override {
    if (HasFailure()) sim::PrintCalls();
  }

  // The entry with no third argument: the block's value is the window.
  int Call(Block& block) { return QVPLAYER(nullptr, block.bytes, nullptr); }

  // The entry with a third argument holding `window`.
  int CallWithWindow(Block& block, std::uint32_t window) {
    unsigned char argument[4];
    qvp_put_be32(argument, window);
    return QVPLAYER(nullptr, block.bytes, argument);
  }

  // Runs one request; the block is returned for its status, value and text.
  Block Request(const char* code, const std::string& text = "", HWND window = nullptr) {
    Block block(code, text, Number(window));
    Call(block);
    return block;
  }

  // The texts "MCIE" and "MCIR" hand back now (requests of their own).
  std::string ErrorTextHandedBack() { return Request("MCIE").text(); }
  std::string ReturnTextHandedBack() { return Request("MCIR").text(); }

  // Completes the first-call set-up and forgets the calls it made.
  void CompleteSetUp() {
    Block block("RESZ");
    Call(block);
    ASSERT_EQ(block.status(), 0u);
    ASSERT_EQ(calls::Trace(), "upper os find bind export") << "the set-up did not complete";
    sim::ClearCalls();
  }

  // Whether the next call runs the set-up again: a "RESZ" whose calls show.
  // It runs the set-up, when one is due.
  bool NextCallSetsUp() {
    const std::size_t before = sim::CallCount();
    Request("RESZ");
    return sim::Find(sim::Api::QueryOperatingSystem, sim::kAnyMessage, before) != sim::CallCount();
  }

  // Both kept texts hold something to their last byte: MCI rejects a command
  // string after writing `with` all over its return buffer (kept as MCI left
  // it), and its error has a text. The calls are forgotten.
  void LeaveBothKeptTexts(char with = 'x') {
    sim::SetStringHandler([with](const char*, char* buffer, UINT size, HWND) -> MCIERROR {
      std::memset(buffer, with, size);
      return numbers::kInvalidDeviceName;
    });
    Request("MCI ", "status QVanimation length");
    sim::SetStringHandler(nullptr);
    EXPECT_EQ(ReturnTextHandedBack(), std::string(QVP_TEXT_SIZE, with));
    EXPECT_EQ(ErrorTextHandedBack(), SpacePadded(calls::ErrorText(numbers::kInvalidDeviceName)));
    sim::ClearCalls();
  }

  // Has the module close the clips it holds, as a host can: an empty video
  // name closes the open video clip (and MCI refuses to open the empty name),
  // another wave clip closes the open one (and its open is refused). A device
  // still open afterwards is one the module did not know of.
  void ExpectTheModuleLetsGoOfItsClips() {
    Request("AAVI", "");
    sim::FailNext(sim::Api::SendMciCommand, numbers::kMciOpen, numbers::kFileNotFound);
    Request("AWAV", "  let go.wav");
    EXPECT_EQ(sim::OpenDeviceCount(), 0) << "an MCI device the module does not know of";
  }
};
