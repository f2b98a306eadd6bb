#include "string_service.h"

#include "platform/platform.h"

namespace qvp {

void NullStringService(const char* location) {
  platform::FatalError(kErrorNullStringService, 0, location);
}

}  // namespace qvp
