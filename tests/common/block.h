// The 266-byte parameter block as a test builds and reads it, for the native
// and the Windows suites alike, and the text helpers that go with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qvplayer.h"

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

// A window handle as the block and the window argument carry it: its low 32
// bits, whatever the width of a pointer.
template <typename Handle>
std::uint32_t Number(Handle window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The handle a 32-bit number stands for: sign-extended on 64 bits, as
// LongToHandle makes it.
template <typename Handle>
Handle HandleOf(std::uint32_t number) {
  return reinterpret_cast<Handle>(static_cast<std::intptr_t>(static_cast<std::int32_t>(number)));
}

// A text field as a string of exactly `size` bytes.
inline std::string Field(const char* field, std::size_t size) { return std::string(field, size); }

// `text`, a NUL, then spaces to `size` bytes: how names reach Windows.
inline std::string NulPadded(const std::string& text, std::size_t size) {
  std::string field = text;
  field.push_back('\0');
  field.resize(size, ' ');
  return field;
}

// `text` padded with spaces to `size` bytes: how texts come back in the block.
inline std::string SpacePadded(const std::string& text, std::size_t size = QVP_TEXT_SIZE) {
  std::string field = text;
  field.resize(size, ' ');
  return field;
}

inline std::string Spaces(std::size_t count = QVP_TEXT_SIZE) { return std::string(count, ' '); }
