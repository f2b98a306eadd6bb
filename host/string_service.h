// The host's string service as the module calls it: the entry table its
// module entry fills, and the request block the module hands its operations.
#pragma once

#include <cstdint>

#include "string_request.h"

namespace qvp {

constexpr std::uint32_t kErrorNullStringService = 198;

struct StringService {
  StringOperation table[kStringServiceSlots];
  std::uint8_t request[kStringRequestSize];
};

// The host's run-time error 198 naming `location`: the process ends.
[[noreturn]] void NullStringService(const char* location);

// Calls the operation in `slot` on the service's request block and `text`,
// or raises the host's run-time error 198 naming `location` when the slot is
// null (the request goes no further). Returns the operation's result.
// Inline: "MCI " runs through it.
inline std::uint32_t CallStringService(StringService& service, StringSlot slot, const char* text,
                                       const char* location) {
  const StringOperation operation = service.table[slot];
  if (operation == nullptr) NullStringService(location);
  return operation(service.request, text);
}

}  // namespace qvp
