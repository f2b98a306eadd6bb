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
using trace::On;
using trace::TracedCall;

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

// Each service is written out for the trace off as well, as the calls of
// system.cpp are: one test of a flag, nothing made before it.

void ConsoleLine(const char* text) {
  if (!On()) return WriteConsoleLine(text);
  TracedCall([=] { WriteConsoleLine(text); },
             [=](Moment begun) { trace::HostConsoleLine(begun, text); });
}

std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  if (!On()) return qvp::host::AsciiUppercase(bytes, length);
  return TracedCall([=] { return qvp::host::AsciiUppercase(bytes, length); },
                    [=](Moment begun, std::uint32_t result) {
                      trace::HostUppercaseLine(begun, length, result);
                    });
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  if (!On()) return QueryVersion(info);
  return TracedCall([=] { return QueryVersion(info); },
                    [=](Moment begun, std::uint32_t result) {
                      trace::HostSystemLine(begun, info, result);
                    });
}

HostModule FindModule(const char* name, std::uint32_t length) {
  if (!On()) return qvp::host::FindBuiltinModule(name, length);
  return TracedCall([=] { return qvp::host::FindBuiltinModule(name, length); },
                    [=](Moment begun, HostModule result) {
                      trace::HostFindModuleLine(begun, name, length, result);
                    });
}

std::uint32_t CallModule(HostModule module, void* argument) {
  if (!On()) return module(argument);
  return TracedCall([=] { return module(argument); },
                    [=](Moment begun, std::uint32_t result) {
                      trace::HostCallModuleLine(begun, module, result);
                    });
}

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  if (!On()) return OwnExport(name, length);
  return TracedCall([=] { return OwnExport(name, length); },
                    [=](Moment begun, EntryAddress result) {
                      trace::HostExportLine(begun, name, length, result);
                    });
}

bool KeepModuleLoaded() {
  if (!On()) return LoadOwnFile();
  return TracedCall([] { return LoadOwnFile(); },
                    [](Moment begun, bool result) { trace::ModuleKeptLine(begun, result); });
}

void FatalError(std::uint32_t number, std::uint32_t, const char* location) {
  if (trace::On()) trace::FatalErrorLine(number, location);
  char line[kLineSize];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  WriteConsoleLine(line);
  ExitProcess(number);
}

}  // namespace platform
