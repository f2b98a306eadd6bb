// Reading the simulated platform's log of calls, for every native suite: the
// calls as one line of short names, and the last or first call of a kind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "mci_numbers.h"
#include "platform/sim/sim.h"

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

// Which calls a trace shows. The alias lookup before each command to a kept
// device (the check that the id still names the module's clip) is left out
// unless asked for: the stale-device tests look at it.
enum class Lookups { kHidden, kShown };

// The calls that only look something up: a device by its alias, the
// current thread, a window's thread or procedure.
inline bool IsLookup(sim::Api api) {
  return api == sim::Api::GetMciDeviceId || api == sim::Api::CurrentThread ||
         api == sim::Api::WindowThread || api == sim::Api::WindowProcOf;
}

// The calls made since the log was last cleared, e.g. "upper open play".
inline std::string Trace(Lookups lookups = Lookups::kHidden) {
  std::string trace;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (IsLookup(call.api) && lookups == Lookups::kHidden) continue;
    if (!trace.empty()) trace += ' ';
    trace += ShortName(call);
  }
  return trace;
}

// The last and the first call of a kind. A missing call is a test failure,
// not a crash: the answer is then an empty record.
inline const sim::Call& Made(sim::Api api, unsigned message = sim::kAnyMessage) {
  static const sim::Call none{};
  const sim::Call* call = sim::Last(api, message);
  if (call == nullptr) {
    ADD_FAILURE() << "no " << sim::ApiName(api) << " call (message 0x" << std::hex << message << ")";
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

}  // namespace calls
