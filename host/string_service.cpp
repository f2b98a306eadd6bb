#include "string_service.h"

#include "platform/platform.h"

namespace qvp {

std::uint32_t CallStringService(const StringOperation* table, StringSlot slot,
                                std::uint8_t* request, const char* text, const char* location) {
  const StringOperation operation = table[slot];
  if (operation == nullptr) platform::FatalError(kErrorNullStringService, 0, location);
  return operation(request, text);
}

}  // namespace qvp
