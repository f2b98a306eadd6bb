// The request block of the host string service "str-mgr" and its entry
// table. The block is an external format: 23 bytes, numbers big-endian,
// positions counted from 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qvplayer.h"

namespace qvp {

constexpr std::size_t kStringRequestSize = 23;
constexpr std::size_t kStartPos = 0;   // 4 bytes: first position of the range
constexpr std::size_t kCharPos = 4;    // 4 bytes: position to classify
constexpr std::size_t kEndPos = 8;     // 4 bytes: last position of the range
constexpr std::size_t kOutcome = 13;   // 1 byte: result
constexpr std::size_t kMode = 22;      // 1 byte: option, 0

// An operation takes the request block and the text it works on (no length).
using StringOperation = std::uint32_t (*)(std::uint8_t* request, const char* text);

constexpr int kStringServiceSlots = 28;
enum StringSlot : int {
  kFindLastNonSpace = 11,
  kFindFirstNonSpace = 12,
  kClassifyCharAt = 21,
};

inline std::uint32_t RequestNumber(const std::uint8_t* request, std::size_t field) {
  return static_cast<std::uint32_t>(qvp_get_be32(request + field));
}

inline void SetRequestNumber(std::uint8_t* request, std::size_t field, std::uint32_t value) {
  qvp_put_be32(request + field, value);
}

// Callers read positions back from the low two bytes of a field.
inline std::uint16_t RequestPosition(const std::uint8_t* request, std::size_t field) {
  return static_cast<std::uint16_t>(qvp_get_be16(request + field + 2));
}

// Sets the range of a find: startPos, endPos, outcome 0 and mode 0.
inline void SetRequestRange(std::uint8_t* request, std::uint32_t start, std::uint32_t end) {
  SetRequestNumber(request, kStartPos, start);
  SetRequestNumber(request, kEndPos, end);
  request[kOutcome] = 0;
  request[kMode] = 0;
}

}  // namespace qvp
