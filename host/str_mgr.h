// "str-mgr", the host's string service, supplied by the module itself.
// A space is byte 0x20 only.
#pragma once

#include <cstdint>

#include "wide_text.h"

namespace qvp::strmgr {

// The module entry: fills slots 11, 12 and 21 of a 28-slot table of
// StringOperation, slot 11 with FindLastNonSpaceSse2 where SSE2 may run
// (host/wide_text.h); the other slots are left as they are.
std::uint32_t Bind(void* table);

// startPos := first non-space of startPos..endPos, or endPos + 1 when none.
// Returns the new startPos.
std::uint32_t FindFirstNonSpace(std::uint8_t* request, const char* text);
// endPos := last non-space and outcome 0; when the range holds only spaces
// (or is empty) endPos := startPos - 1 and outcome 1. Returns the new endPos.
// Left out where the SSE2 one always runs.
#if !defined(QVP_ALWAYS_WIDE)
std::uint32_t FindLastNonSpace(std::uint8_t* request, const char* text);
#endif
#if defined(__i386__) || defined(__x86_64__)
// The same, over runs of spaces 64 and 16 bytes at a time with SSE2: only
// where host::WideTextUsable().
QVP_SSE2 std::uint32_t FindLastNonSpaceSse2(std::uint8_t* request, const char* text);
#endif
// outcome := the class of the character at charPos: 1 for a double quote
// (Windows file names cannot hold one), 2 for any other. Returns the class.
std::uint32_t ClassifyCharAt(std::uint8_t* request, const char* text);

}  // namespace qvp::strmgr
