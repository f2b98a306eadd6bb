#include "host_services.h"

#include <cstring>

#include "bounded_text.h"
#include "qvplayer.h"
#include "str_mgr.h"

namespace qvp::host {
namespace {

struct BuiltinModule {
  const char* name;
  platform::HostModule entry;
};

constexpr BuiltinModule kModules[] = {
    {platform::kStringServiceName, strmgr::Bind},
};

}  // namespace

std::uint8_t OsTypeOfPlatform(std::uint32_t platformId) {
  switch (platformId) {
    case 1: return kOsWindows95Family;  // VER_PLATFORM_WIN32_WINDOWS
    case 2: return kOsWindowsNtFamily;  // VER_PLATFORM_WIN32_NT
    default: return 0;
  }
}

void FillOsInfo(std::uint8_t* info, std::uint8_t type, std::uint32_t major, std::uint32_t minor,
                std::uint32_t build) {
  std::memset(info, 0, platform::kOsInfoSize);
  qvp_put_be16(info, platform::kOsInfoSize);
  info[2] = type;
  info[3] = static_cast<std::uint8_t>(major);
  info[4] = static_cast<std::uint8_t>(minor);
  qvp_put_be16(info + 5, build & 0xFFFF);
}

platform::HostModule FindBuiltinModule(const char* name, std::uint32_t length) {
  for (const BuiltinModule& module : kModules) {
    // Lengths are compared first, so memcmp stays inside both names and a prefix such as "str"
    // does not match.
    if (std::strlen(module.name) == length && std::memcmp(module.name, name, length) == 0) {
      return module.entry;
    }
  }
  return nullptr;
}

void FormatFatalError(char* line, std::size_t size, std::uint32_t number, const char* location) {
  char digits[11];
  std::size_t count = 0;
  // Testing at the end gives 0 its one digit. Digits come out lowest first: 198 is stored as 8, 9,
  // 1, then reversed below.
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  char number_text[11];
  for (std::size_t i = 0; i < count; ++i) number_text[i] = digits[count - 1 - i];
  number_text[count] = '\0';

  std::size_t used = 0;
  line[0] = '\0';
  Append(line, size, &used, "qvplayer: run-time error ");
  Append(line, size, &used, number_text);
  Append(line, size, &used, " at ");
  Append(line, size, &used, location);
}

}  // namespace qvp::host
