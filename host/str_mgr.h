// "str-mgr", the host's string service, supplied by the module itself.
// A space is byte 0x20 only.
#pragma once

#include <cstdint>

namespace qvp::strmgr {

// The module entry: fills slots 11, 12 and 21 of a 28-slot table of
// StringOperation; the other slots are left as they are.
std::uint32_t Bind(void* table);

// startPos := first non-space of startPos..endPos, or endPos + 1 when none.
// Returns the new startPos.
std::uint32_t FindFirstNonSpace(std::uint8_t* request, const char* text);
// endPos := last non-space and outcome 0; when the range holds only spaces
// (or is empty) endPos := startPos - 1 and outcome 1. Returns the new endPos.
std::uint32_t FindLastNonSpace(std::uint8_t* request, const char* text);
// outcome := the class of the character at charPos: 1 for a double quote
// (Windows file names cannot hold one), 2 for any other. Returns the class.
std::uint32_t ClassifyCharAt(std::uint8_t* request, const char* text);

}  // namespace qvp::strmgr
