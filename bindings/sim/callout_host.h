// The simulated callout host: the services a host supplies (the console,
// uppercase, the system query, the module lookup, the fatal error), built
// on the module's own pure helpers as the real binding is.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sim {

// What QueryOperatingSystem answers, and the type byte it fills in; after
// Reset 0 and the NT family.
void SetOperatingSystem(std::uint32_t queryResult, std::uint8_t type);
void SetStringServiceFound(bool found);  // FindModule finds "str-mgr"; true after Reset
void SetStringService(platform::HostModule module);  // in place of the built-in one
// What ConsoleLine wrote since Reset: each line followed by a newline.
const char* ConsoleText();

}  // namespace sim
