// The parts of the callout host's services that do not touch the system;
// both platform bindings build the services on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace qvp::host {

// Operating-system types of the information block.
constexpr std::uint8_t kOsWindows95Family = 5;
constexpr std::uint8_t kOsWindowsNtFamily = 131;

// ASCII a to z become A to Z; returns the number of letters changed. Four
// bytes at a time, without a branch on any byte: a request's code is four
// bytes, and the branches of a byte loop mispredict after MCI's own long run
// of code has filled the processor's history.
inline std::uint32_t AsciiUppercase(char* bytes, std::uint32_t length) {
  std::uint32_t changed = 0;
  std::uint32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, bytes + i, 4);
    // Each byte's high bit: below 0x80, at least 'a', not above 'z'. The
    // sums of the low seven bits carry into no other byte.
    const std::uint32_t low = word & 0x7F7F7F7Fu;
    const std::uint32_t lower = ~word & (low + 0x1F1F1F1Fu) & ~(low + 0x05050505u) & 0x80808080u;
    word -= lower >> 2;  // 0x80 >> 2: 'a' - 'A'
    std::memcpy(bytes + i, &word, 4);
    changed += ((lower >> 7) * 0x01010101u) >> 24;  // the bytes' flags summed in the top byte
  }
  for (; i < length; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::uint32_t lower = static_cast<unsigned char>(c - 'a') < 26u ? 1u : 0u;
    bytes[i] = static_cast<char>(c - (lower << 5));
    changed += lower;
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
