// What every native test starts from: a fresh simulated machine, a module
// that has never been entered, and blocks to call it with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "callout/entry.h"
#include "callout/player_state.h"
#include "platform/sim/sim.h"
#include "qvplayer.h"

// A 266-byte parameter block.
struct Block {
  unsigned char bytes[QVP_BLOCK_SIZE];

  explicit Block(const char* code, const std::string& text = "", std::uint32_t value = 0) {
    qvp_make_request(bytes, code, value, text.c_str());
  }
  unsigned status() const { return qvp_status(bytes); }
  std::uint32_t value() const { return static_cast<std::uint32_t>(qvp_value(bytes)); }
  std::string code() const { return std::string(reinterpret_cast<const char*>(bytes), 4); }
  std::string text() const {
    return std::string(reinterpret_cast<const char*>(bytes + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
  }
  // The text without its trailing spaces.
  std::string trimmedText() const {
    const std::string all = text();
    const std::size_t end = all.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : all.substr(0, end + 1);
  }
};

// The number a window handle travels as in the block and the window argument.
inline std::uint32_t Number(HWND window) { return qvp::NumberOf(window); }

// A text field as a string of exactly `size` bytes.
inline std::string Field(const char* field, std::size_t size) { return std::string(field, size); }

// `text`, a NUL, then spaces to `size` bytes: how names reach Windows.
inline std::string NulPadded(const std::string& text, std::size_t size) {
  std::string field = text;
  field.push_back('\0');
  field.resize(size, ' ');
  return field;
}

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
