#include "string_service.h"

#include "platform/platform.h"

namespace qvp {

std::uint32_t CallStringService(StringService& service, StringSlot slot, const char* text,
                                const char* location) {
  const StringOperation operation = service.table[slot];
  if (operation == nullptr) platform::FatalError(kErrorNullStringService, 0, location);
  return operation(service.request, text);
}

}  // namespace qvp
