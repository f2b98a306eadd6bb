#include "str_mgr.h"

#include <cstring>

#include "string_request.h"

namespace qvp::strmgr {
namespace {

bool IsSpace(const char* text, std::uint32_t position) { return text[position - 1] == ' '; }

// Texts are mostly padding: the finds step over it 32 bytes at a time, then 4, read
// as 32-bit words, the widest the i686 instruction set has; the last find, where
// SSE2 may run, 64 and 16 bytes at a time (wide_text.h).
constexpr std::uint32_t kFourSpaces = 0x20202020u;
constexpr std::uint32_t kBlock = 32;
constexpr std::uint32_t kWord = 4;

// Whether the `Bytes` bytes from `bytes` on are all spaces.
template <std::uint32_t Bytes>
bool SpacesFrom(const char* bytes) {
  // Differing bits accumulate here, so zero means every word matched. memcpy allows text at any
  // alignment.
  std::uint32_t differs = 0;
  for (std::uint32_t offset = 0; offset < Bytes; offset += 4) {
    std::uint32_t word;
    std::memcpy(&word, bytes + offset, sizeof word);
    differs |= word ^ kFourSpaces;
  }
  return differs == 0;
}

// FindLastNonSpace from `position` on, once the runs of spaces a block long
// are behind.
std::uint32_t EndLastFind(std::uint8_t* request, const char* text, std::uint32_t start,
                          std::uint32_t position) {
  while (position >= kWord && position - (kWord - 1) >= start &&
         SpacesFrom<kWord>(text + position - kWord)) {
    position -= kWord;
  }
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

}  // namespace

std::uint32_t Bind(void* table) {
  auto* slots = static_cast<StringOperation*>(table);
#if defined(QVP_ALWAYS_WIDE)
  slots[kFindLastNonSpace] = FindLastNonSpaceSse2;
#elif defined(__i386__) || defined(__x86_64__)
  slots[kFindLastNonSpace] = host::WideTextUsable() ? FindLastNonSpaceSse2 : FindLastNonSpace;
#else
  slots[kFindLastNonSpace] = FindLastNonSpace;
#endif
  slots[kFindFirstNonSpace] = FindFirstNonSpace;
  slots[kClassifyCharAt] = ClassifyCharAt;
  return 0;
}

std::uint32_t FindFirstNonSpace(std::uint8_t* request, const char* text) {
  const std::uint32_t end = RequestNumber(request, kEndPos);
  std::uint32_t position = RequestNumber(request, kStartPos);
  while (position + kBlock - 1 <= end && SpacesFrom<kBlock>(text + position - 1)) position += kBlock;
  while (position + kWord - 1 <= end && SpacesFrom<kWord>(text + position - 1)) position += kWord;
  while (position <= end && IsSpace(text, position)) ++position;
  if (position > end) position = end + 1;  // also for a range that ends before it starts
  SetRequestNumber(request, kStartPos, position);
  return position;
}

#if !defined(QVP_ALWAYS_WIDE)
std::uint32_t FindLastNonSpace(std::uint8_t* request, const char* text) {
  const std::uint32_t start = RequestNumber(request, kStartPos);
  std::uint32_t position = RequestNumber(request, kEndPos);
  while (position >= kBlock && position - (kBlock - 1) >= start &&
         SpacesFrom<kBlock>(text + position - kBlock)) {
    position -= kBlock;
  }
  return EndLastFind(request, text, start, position);
}
#endif

#if defined(__i386__) || defined(__x86_64__)

QVP_SSE2 std::uint32_t FindLastNonSpaceSse2(std::uint8_t* request, const char* text) {
  const std::uint32_t start = RequestNumber(request, kStartPos);
  const std::uint32_t position =
      host::SkipTrailingSpacesSse2(text, start, RequestNumber(request, kEndPos));
  // The wide find's answer, as a rule: no space there, nothing left to step over.
  if (position >= start && position > 0 && !IsSpace(text, position)) {
    request[kOutcome] = 0;
    SetRequestNumber(request, kEndPos, position);
    return position;
  }
  return EndLastFind(request, text, start, position);
}

#endif

std::uint32_t ClassifyCharAt(std::uint8_t* request, const char* text) {
  const std::uint8_t kind = text[RequestNumber(request, kCharPos) - 1] == '"' ? 1 : 2;
  request[kOutcome] = kind;
  return kind;
}

}  // namespace qvp::strmgr
