// The parts of the callout host's services that do not touch the system;
// both platform bindings build the services on these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace qvp::host {

// Operating-system types of the information block.
constexpr std::uint8_t kOsWindows95Family = 5;
constexpr std::uint8_t kOsWindowsNtFamily = 131;

// ASCII a to z become A to Z; returns the number of letters changed.
inline std::uint32_t AsciiUppercase(char* bytes, std::uint32_t length) {
  std::uint32_t changed = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (bytes[i] >= 'a' && bytes[i] <= 'z') {
      bytes[i] = static_cast<char>(bytes[i] - 'a' + 'A');
      ++changed;
    }
  }
  return changed;
}

// The type byte for a Windows platform id (VER_PLATFORM_WIN32_*).
std::uint8_t OsTypeOfPlatform(std::uint32_t platformId);

// Fills the information block: bytes 0-1 the size (kOsInfoSize, big-endian), byte 2 the
// type, 3 and 4 the major and minor version, 5-6 the build (big-endian), the
// rest 0.
void FillOsInfo(std::uint8_t* info, std::uint8_t type, std::uint32_t major, std::uint32_t minor,
                std::uint32_t build);

// The modules this host knows by name: the string service only.
platform::HostModule FindBuiltinModule(const char* name, std::uint32_t length);

// The line of a fatal run-time error, NUL-terminated, cut to fit `size`.
void FormatFatalError(char* line, std::size_t size, std::uint32_t number, const char* location);

}  // namespace qvp::host
