// The callout host's services, supplied by the module itself on Windows.
#include <cstring>

#include "host/host_services.h"
#include "platform/platform.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module's own image

namespace platform {
namespace {

constexpr std::size_t kLineSize = 512;

}  // namespace

void ConsoleLine(const char* text) {
  char line[kLineSize];
  std::size_t length = std::strlen(text);
  if (length > kLineSize - 2) length = kLineSize - 2;
  std::memcpy(line, text, length);
  line[length] = '\r';
  line[length + 1] = '\n';

  // One write, so the line arrives whole; without a standard output the
  // debugger gets it.
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (output != nullptr && output != INVALID_HANDLE_VALUE &&
      WriteFile(output, line, static_cast<DWORD>(length + 2), &written, nullptr) != 0) {
    return;
  }
  line[length + 1] = '\0';
  line[length] = '\n';
  OutputDebugStringA(line);
}

std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  return qvp::host::AsciiUppercase(bytes, length);
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) == 0) return 1;
  qvp::host::FillOsInfo(info, qvp::host::OsTypeOfPlatform(version.dwPlatformId),
                        version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
  return 0;
}

HostModule FindModule(const char* name, std::uint32_t length) {
  return qvp::host::FindBuiltinModule(name, length);
}

std::uint32_t CallModule(HostModule module, void* argument) { return module(argument); }

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  char symbol[64];
  if (length >= sizeof symbol) return nullptr;
  std::memcpy(symbol, name, length);
  symbol[length] = '\0';
  return reinterpret_cast<EntryAddress>(
      GetProcAddress(reinterpret_cast<HMODULE>(&__ImageBase), symbol));
}

// LoadLibraryA of the module's own file, which every Windows version counts
// as one more reference (GetModuleHandleExA's pin flag came only with XP).
bool KeepModuleLoaded() {
  char path[MAX_PATH];
  const DWORD length =
      GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  return LoadLibraryA(path) != nullptr;
}

void FatalError(std::uint32_t number, std::uint32_t, const char* location) {
  char line[kLineSize];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  ConsoleLine(line);
  ExitProcess(number);
}

}  // namespace platform
