// The interface of the host's string service "str-mgr" as the tests know it,
// written out here and never taken from the module: the module entry that
// fills a table of 28 operations, the three slots the module calls, and the
// 23-byte request block (numbers big-endian, positions counted from 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvplayer.h"

namespace strsvc {

// An operation: the request block first, then the text (no length).
using Operation = std::uint32_t (*)(std::uint8_t* request, const char* text);
// The module entry: called once with the table by reference.
using ModuleEntry = std::uint32_t (*)(void* table);

constexpr int kSlots = 28;
constexpr int kFindLastNonSpace = 11;
constexpr int kFindFirstNonSpace = 12;
constexpr int kClassifyCharAt = 21;

constexpr std::size_t kRequestSize = 23;
constexpr std::size_t kStartPos = 0;  // 4 bytes: first position of the range
constexpr std::size_t kCharPos = 4;   // 4 bytes: position to classify
constexpr std::size_t kEndPos = 8;    // 4 bytes: last position of the range
constexpr std::size_t kReserved = 12;  // 1 byte
constexpr std::size_t kOutcome = 13;  // 1 byte: result
constexpr std::size_t kReservedTail = 14;  // 8 bytes
constexpr std::size_t kMode = 22;     // 1 byte: option, 0

inline std::uint32_t NumberAt(const std::uint8_t* request, std::size_t field) {
  return static_cast<std::uint32_t>(qvp_get_be32(request + field));
}

inline void SetNumberAt(std::uint8_t* request, std::size_t field, std::uint32_t value) {
  qvp_put_be32(request + field, value);
}

inline const char* SlotName(int slot) {
  switch (slot) {
    case kFindLastNonSpace: return "FindLastNonSpace";
    case kFindFirstNonSpace: return "FindFirstNonSpace";
    case kClassifyCharAt: return "ClassifyCharAt";
  }
  return "an unused slot";
}

}  // namespace strsvc
