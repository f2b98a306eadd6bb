// The callout host's services, supplied by the module itself on Windows,
// each made through trace::Traced (platform/trace.h).
#include <cstring>

#include "host/host_services.h"
#include "platform/platform.h"
#include "platform/trace.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // this module's own image

namespace platform {
namespace {

using trace::Traced;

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

std::uint32_t QueryVersion(std::uint8_t* info) {
  OSVERSIONINFOA version;
  std::memset(&version, 0, sizeof version);
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) == 0) return 1;
  qvp::host::FillOsInfo(info, qvp::host::OsTypeOfPlatform(version.dwPlatformId),
                        version.dwMajorVersion, version.dwMinorVersion, version.dwBuildNumber);
  return 0;
}

EntryAddress OwnExport(const char* name, std::uint32_t length) {
  char symbol[64];
  if (length >= sizeof symbol) return nullptr;
  std::memcpy(symbol, name, length);
  symbol[length] = '\0';
  return reinterpret_cast<EntryAddress>(
      GetProcAddress(reinterpret_cast<HMODULE>(&__ImageBase), symbol));
}

}  // namespace

void ConsoleLine(const char* text) { Traced(WriteConsoleLine, trace::HostConsoleLine, text); }

// Not traced: a request's two lines show its code before and after.
std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  return qvp::host::AsciiUppercase(bytes, length);
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  return Traced(QueryVersion, trace::HostSystemLine, info);
}

HostModule FindModule(const char* name, std::uint32_t length) {
  return Traced(qvp::host::FindBuiltinModule, trace::HostFindModuleLine, name, length);
}

std::uint32_t CallModule(HostModule module, void* argument) {
  return Traced([](HostModule called, void* with) { return called(with); },
                trace::HostCallModuleLine, module, argument);
}

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  return Traced(OwnExport, trace::HostExportLine, name, length);
}

bool KeepModuleLoaded() { return Traced(LoadOwnFile, trace::ModuleKeptLine); }

void FatalError(std::uint32_t number, std::uint32_t, const char* location) {
  if (trace::On()) trace::FatalErrorLine(number, location);
  char line[kLineSize];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  WriteConsoleLine(line);
  ExitProcess(number);
}

}  // namespace platform
