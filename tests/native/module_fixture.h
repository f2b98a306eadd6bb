// What every native test starts from: a fresh simulated machine, a module
// that has never been entered, and blocks to call it with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "callout/entry.h"
#include "state/player_state.h"
#include "platform/sim/sim.h"
#include "common/block.h"
#include "qvplayer.h"

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    qvp::player = qvp::PlayerState{};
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

  // Completes the first-call set-up and forgets the calls it made.
  void CompleteSetUp() {
    Block block("RESZ");
    Call(block);
    ASSERT_EQ(qvp::player.setUpFlag, '1');
    sim::ClearCalls();
  }
};
