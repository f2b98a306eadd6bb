// The callout host's services, supplied by the module itself on Windows,
// each traced when the trace is on (platform/trace.h).
#include <cstring>

#include "host/host_services.h"
#include "platform/platform.h"
#include "platform/trace.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module's own image

namespace platform {
namespace {

using trace::Moment;
using trace::Traced;

constexpr std::size_t kLineSize = 512;

void WriteConsoleLine(const char* text) {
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

// LoadLibraryA of the module's own file, which every Windows version counts
// as one more reference (GetModuleHandleExA's pin flag came only with XP).
bool LoadOwnFile() {
  char path[MAX_PATH];
  const DWORD length =
      GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  return LoadLibraryA(path) != nullptr;
}

}  // namespace

void ConsoleLine(const char* text) {
  Traced([&] { WriteConsoleLine(text); }, [&](Moment begun) { trace::ConsoleLine(begun, text); });
}

std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  return Traced([&] { return qvp::host::AsciiUppercase(bytes, length); },
                [&](Moment begun, std::uint32_t result) {
                  trace::UppercaseInPlace(begun, length, result);
                });
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  return Traced(
      [&]() -> std::uint32_t {
        OSVERSIONINFOA version;
        std::memset(&version, 0, sizeof version);
        version.dwOSVersionInfoSize = sizeof version;
        if (GetVersionExA(&version) == 0) return 1;
        qvp::host::FillOsInfo(info, qvp::host::OsTypeOfPlatform(version.dwPlatformId),
                              version.dwMajorVersion, version.dwMinorVersion,
                              version.dwBuildNumber);
        return 0;
      },
      [&](Moment begun, std::uint32_t result) {
        trace::QueryOperatingSystem(begun, info, result);
      });
}

HostModule FindModule(const char* name, std::uint32_t length) {
  return Traced([&] { return qvp::host::FindBuiltinModule(name, length); },
                [&](Moment begun, HostModule result) {
                  trace::FindModule(begun, name, length, result);
                });
}

std::uint32_t CallModule(HostModule module, void* argument) {
  return Traced([&] { return module(argument); },
                [&](Moment begun, std::uint32_t result) {
                  trace::CallModule(begun, module, result);
                });
}

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  return Traced(
      [&]() -> EntryAddress {
        char symbol[64];
        if (length >= sizeof symbol) return nullptr;
        std::memcpy(symbol, name, length);
        symbol[length] = '\0';
        return reinterpret_cast<EntryAddress>(
            GetProcAddress(reinterpret_cast<HMODULE>(&__ImageBase), symbol));
      },
      [&](Moment begun, EntryAddress result) {
        trace::ExportAddress(begun, name, length, result);
      });
}

bool KeepModuleLoaded() {
  return Traced([] { return LoadOwnFile(); },
                [](Moment begun, bool result) { trace::KeepModuleLoaded(begun, result); });
}

void FatalError(std::uint32_t number, std::uint32_t, const char* location) {
  if (trace::On()) trace::FatalError(number, location);
  char line[kLineSize];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  WriteConsoleLine(line);
  ExitProcess(number);
}

}  // namespace platform
