// Reading the simulated platform's log of calls, for every native suite: the
// calls as one line of short names (with the MCI commands' devices and flags
// when asked), the last or first call of a kind, and MCI's texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mci_numbers.h"
#include "bindings/sim/sim.h"

namespace calls {

inline const char* ShortName(const sim::Call& call) {
  switch (call.api) {
    case sim::Api::SendMciCommand:
      switch (call.message) {
        case numbers::kMciOpen: return "open";
        case numbers::kMciClose: return "close";
        case numbers::kMciPlay: return "play";
        case numbers::kMciStatus: return "status";
        case numbers::kMciWindow: return "window";
        case numbers::kMciPut: return "put";
        case numbers::kMciUpdate: return "update";
        case numbers::kMciStop: return "stop";
        case numbers::kMciPause: return "pause";
        default: return "mci?";
      }
    case sim::Api::SendMciString: return "string";
    case sim::Api::GetMciErrorText: return "errortext";
    case sim::Api::GetMciDeviceId: return "lookup";
    case sim::Api::SetWindowProc: return "setproc";
    case sim::Api::CallWindowProcedure: return "pass";
    case sim::Api::DefaultWindowProc: return "default";
    case sim::Api::BeginWindowPaint: return "begin";
    case sim::Api::EndWindowPaint: return "end";
    case sim::Api::ReadClientRect: return "rect";
    case sim::Api::HostWindowProc: return "host";
    case sim::Api::ConsoleLine: return "console";
    case sim::Api::UppercaseInPlace: return "upper";
    case sim::Api::QueryOperatingSystem: return "os";
    case sim::Api::FindModule: return "find";
    case sim::Api::CallModule: return "bind";
    case sim::Api::ExportAddress: return "export";
    case sim::Api::FatalError: return "fatal";
    case sim::Api::WindowProcOf: return "getproc";
    case sim::Api::WindowThread: return "owner";
    case sim::Api::CurrentThread: return "thread";
    case sim::Api::KeepModuleLoaded: return "keep";
  }
  return "?";
}

// What a trace shows, besides the short name of each call.
enum Detail : unsigned {
  kNames = 0,
  // The calls that only look something up (IsLookup), such as the alias
  // lookup before each command to a kept device, the check that the id still
  // names the module's clip, are left out unless asked for: the stale-device
  // tests look at it.
  kLookups = 1,
  // Only the MCI commands, each as name(device,flags), e.g. "play(1,0x4)".
  kMciArguments = 2,
};

// The calls that only look something up: a device by its alias, the
// current thread, a window's thread or procedure.
inline bool IsLookup(sim::Api api) {
  return api == sim::Api::GetMciDeviceId || api == sim::Api::CurrentThread ||
         api == sim::Api::WindowThread || api == sim::Api::WindowProcOf;
}

// The calls made since the log was last cleared, e.g. "upper open play".
inline std::string Trace(unsigned detail = kNames) {
  std::string trace;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if ((detail & kMciArguments) != 0 && call.api != sim::Api::SendMciCommand) continue;
    if (IsLookup(call.api) && (detail & kLookups) == 0) continue;
    if (!trace.empty()) trace += ' ';
    trace += ShortName(call);
    if ((detail & kMciArguments) != 0) {
      char arguments[48];
      std::snprintf(arguments, sizeof arguments, "(%u,0x%lx)", call.device,
                    static_cast<unsigned long>(call.flags));
      trace += arguments;
    }
  }
  return trace;
}

// The MCI commands as Trace(kMciArguments) shows them.
inline std::string MciTrace() { return Trace(kMciArguments); }

// The last and the first call of a kind. A missing call is a test failure,
// not a crash: the answer is then an empty record.
inline const sim::Call& Made(sim::Api api, unsigned message = sim::kAnyMessage) {
  static const sim::Call none{};
  const sim::Call* call = sim::Last(api, message);
  if (call == nullptr) {
    ADD_FAILURE() << "no " << sim::ApiName(api) << " call (message 0x" << std::hex << message
                  << ")";
    return none;
  }
  return *call;
}

inline const sim::Call& MadeFirst(sim::Api api, unsigned message = sim::kAnyMessage) {
  const std::size_t index = sim::Find(api, message);
  if (index == sim::CallCount()) return Made(api, message);
  return sim::CallAt(index);
}

// The simulated device with an id (the open one, else the last that had it).
inline const sim::Device& DeviceOf(MCIDEVICEID id) {
  static const sim::Device none{};
  const sim::Device* device = sim::FindDevice(id);
  if (device == nullptr) {
    ADD_FAILURE() << "no MCI device " << id;
    return none;
  }
  return *device;
}

// What a call answered, as the entries' 32-bit result carries it.
inline int AsResult(std::uintptr_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

// MCI's text for an error it knows, as the simulation gives it.
inline std::string ErrorText(MCIERROR error) {
  char text[256];
  sim::ErrorTextOf(error, text, sizeof text);
  return text;
}

inline std::string Str(const RECT& rect) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

}  // namespace calls
