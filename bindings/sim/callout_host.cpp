#include "callout_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/host_services.h"
#include "interception.h"
#include "sections.h"

// The module's window procedure, the one export ExportAddress finds.
extern "C" LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

namespace sim {
namespace {

constexpr std::size_t kConsoleCapacity = 4096;

struct Host {
  std::uint32_t osQueryResult;
  std::uint8_t osType;
  bool stringServiceFound;
  platform::HostModule stringService;
  char console[kConsoleCapacity];
  std::size_t consoleLength;
};

Host state;

// The console a host shows ConsoleLine's lines on: each line and a newline,
// cut when the console is full.
void WriteConsole(const char* text) {
  const std::size_t room = kConsoleCapacity - state.consoleLength;  // with the NUL
  if (room < 2) return;
  const std::size_t length = strnlen(text, room - 2);
  std::memcpy(state.console + state.consoleLength, text, length);
  state.consoleLength += length;
  state.console[state.consoleLength++] = '\n';
  state.console[state.consoleLength] = '\0';
}

}  // namespace

namespace internal {

void ResetHost() {
  state.osQueryResult = 0;
  state.osType = qvp::host::kOsWindowsNtFamily;
  state.stringServiceFound = true;
  state.stringService = nullptr;
  state.consoleLength = 0;
  state.console[0] = '\0';
}

}  // namespace internal

void SetOperatingSystem(std::uint32_t queryResult, std::uint8_t type) {
  internal::EnsureReady();
  state.osQueryResult = queryResult;
  state.osType = type;
}

void SetStringServiceFound(bool found) {
  internal::EnsureReady();
  state.stringServiceFound = found;
}

void SetStringService(platform::HostModule module) {
  internal::EnsureReady();
  state.stringService = module;
}

const char* ConsoleText() {
  internal::EnsureReady();
  return state.console;
}

}  // namespace sim

namespace platform {

using sim::Api;
using sim::state;
using sim::internal::CopyText;
using sim::internal::Intercept;
using sim::internal::Record;
using trace::Moment;

void ConsoleLine(const char* text) {
  sim::Call& call = Record(Api::ConsoleLine);
  CopyText(call.text, sizeof call.text, text);
  Intercept<void>(
      call, [&] { sim::WriteConsole(text); },
      [&](Moment begun) { trace::HostConsoleLine(begun, text); });
}

std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  sim::Call& call = Record(Api::UppercaseInPlace);
  call.flags = length;
  // Not traced: a request's two lines show its code before and after.
  return Intercept<std::uint32_t>(call, [&] { return qvp::host::AsciiUppercase(bytes, length); });
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  sim::Call& call = Record(Api::QueryOperatingSystem);
  call.flags = static_cast<DWORD_PTR>(info[0] << 8 | info[1]);  // the size the module preset
  return Intercept<std::uint32_t>(call, [&] {
    if (state.osQueryResult == 0) qvp::host::FillOsInfo(info, state.osType, 6, 1, 7601);
    return state.osQueryResult;
  }, [&](Moment begun, std::uint32_t result) { trace::HostSystemLine(begun, info, result); });
}

HostModule FindModule(const char* name, std::uint32_t length) {
  sim::Call& call = Record(Api::FindModule);
  std::memcpy(call.text, name, length < sim::kNameBytes ? length : sim::kNameBytes);
  return Intercept<HostModule>(call, [&]() -> HostModule {
    if (!state.stringServiceFound) return nullptr;
    const HostModule module = qvp::host::FindBuiltinModule(name, length);
    return module != nullptr && state.stringService != nullptr ? state.stringService : module;
  }, [&](Moment begun, HostModule result) { trace::HostFindModuleLine(begun, name, length, result); });
}

std::uint32_t CallModule(HostModule module, void* argument) {
  sim::Call& call = Record(Api::CallModule);
  return Intercept<std::uint32_t>(
      call, [&] { return module(argument); },
      [&](Moment begun, std::uint32_t result) { trace::HostCallModuleLine(begun, module, argument, result); });
}

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  sim::Call& call = Record(Api::ExportAddress);
  std::memcpy(call.text, name, length < sim::kNameBytes ? length : sim::kNameBytes);
  return Intercept<EntryAddress>(call, [&]() -> EntryAddress {
    if (length != sizeof kWindowProcName - 1 || std::memcmp(name, kWindowProcName, length) != 0) {
      return nullptr;
    }
    return reinterpret_cast<EntryAddress>(QVP_wndProc);
  }, [&](Moment begun, EntryAddress result) { trace::HostExportLine(begun, name, length, result); });
}

void FatalError(std::uint32_t number, std::uint32_t detail, const char* location) {
  sim::Call& call = Record(Api::FatalError);
  call.error = number;
  call.flags = detail;
  char line[kLineSize];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  CopyText(call.text, sizeof call.text, line);
  if (trace::On()) trace::FatalErrorLine(number, location);
  // The work is the line on standard error; the process ends either way.
  const std::uintptr_t status = Intercept<std::uintptr_t>(call, [&] {
    std::fprintf(stderr, "%s\n", line);
    return number;
  });
  std::fflush(stderr);
  _exit(static_cast<int>(status & 0xFF));
}

}  // namespace platform
