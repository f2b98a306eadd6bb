// The host's string service as the module calls it: an operation of its
// entry table, by slot.
#pragma once

#include <cstdint>

#include "string_request.h"

namespace qvp {

constexpr std::uint32_t kErrorNullStringService = 198;

// Calls the operation in `slot`, or raises the host's run-time error 198
// naming `location` when the slot is null (the request goes no further).
std::uint32_t CallStringService(const StringOperation* table, StringSlot slot,
                                std::uint8_t* request, const char* text, const char* location);

}  // namespace qvp
