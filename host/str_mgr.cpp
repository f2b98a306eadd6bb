#include "str_mgr.h"

#include <cstring>

#include "string_request.h"

namespace qvp::strmgr {
namespace {

bool IsSpace(const char* text, std::uint32_t position) { return text[position - 1] == ' '; }

// Texts are mostly padding: the finds step over eight spaces at a time.
constexpr char kEightSpaces[] = "        ";
bool EightSpacesFrom(const char* text, std::uint32_t position) {
  return std::memcmp(text + position - 1, kEightSpaces, 8) == 0;
}

}  // namespace

std::uint32_t Bind(void* table) {
  auto* slots = static_cast<StringOperation*>(table);
  slots[kFindLastNonSpace] = FindLastNonSpace;
  slots[kFindFirstNonSpace] = FindFirstNonSpace;
  slots[kClassifyCharAt] = ClassifyCharAt;
  return 0;
}

std::uint32_t FindFirstNonSpace(std::uint8_t* request, const char* text) {
  const std::uint32_t end = RequestNumber(request, kEndPos);
  std::uint32_t position = RequestNumber(request, kStartPos);
  while (position + 7 <= end && EightSpacesFrom(text, position)) position += 8;
  while (position <= end && IsSpace(text, position)) ++position;
  if (position > end) position = end + 1;  // also for a range that ends before it starts
  SetRequestNumber(request, kStartPos, position);
  return position;
}

std::uint32_t FindLastNonSpace(std::uint8_t* request, const char* text) {
  const std::uint32_t start = RequestNumber(request, kStartPos);
  std::uint32_t position = RequestNumber(request, kEndPos);
  while (position >= 8 && position - 7 >= start && EightSpacesFrom(text, position - 7)) position -= 8;
  while (position >= start && position > 0 && IsSpace(text, position)) --position;
  if (position < start || position == 0) {
    position = start - 1;
    request[kOutcome] = 1;
  } else {
    request[kOutcome] = 0;
  }
  SetRequestNumber(request, kEndPos, position);
  return position;
}

std::uint32_t ClassifyCharAt(std::uint8_t* request, const char* text) {
  const std::uint8_t kind = text[RequestNumber(request, kCharPos) - 1] == '"' ? 1 : 2;
  request[kOutcome] = kind;
  return kind;
}

}  // namespace qvp::strmgr
