// Reading the simulated platform's log of calls, for every native suite: the
// calls as one line of short names, all of them or those that are the
// module's contract (with the MCI commands' devices and flags when asked),
// the last or first call of a kind, and MCI's texts.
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
    case sim::Api::FullWindowHandle: return "handle";
    case sim::Api::WindowProperty: return "getprop";
    case sim::Api::SetWindowProperty: return "setprop";
    case sim::Api::RemoveWindowProperty: return "removeprop";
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
};

// The calls that only look something up: a device by its alias, the
// current thread, a window's thread, procedure, full handle or property.
inline bool IsLookup(sim::Api api) {
  return api == sim::Api::GetMciDeviceId || api == sim::Api::CurrentThread ||
         api == sim::Api::WindowThread || api == sim::Api::WindowProcOf ||
         api == sim::Api::FullWindowHandle || api == sim::Api::WindowProperty;
}

// Every call made since the log was last cleared, e.g. "upper open play",
// for the tests whose subject is the whole sequence: the entry's and the
// set-up's, and a question's place among the calls. A sequence check of a
// request's work compares the contract (Contract, below).
inline std::string Trace(unsigned detail = kNames) {
  std::string trace;
  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (IsLookup(call.api) && (detail & kLookups) == 0) continue;
    if (!trace.empty()) trace += ' ';
    trace += ShortName(call);
  }
  return trace;
}

// --- The contract -----------------------------------------------------------
//
// The calls that are the module's contract with the platform, which a
// sequence check compares, in their order (Contract, MciContract):
//   - MCI's commands that act on a device, every command but MCI_STATUS, and
//     its command strings; MCI's error texts, which become the kept text;
//   - the changes of a window's procedure and of its properties, and the
//     reads of the client area the video is fitted to;
//   - what the host's windows get: the messages passed on (to the window's
//     procedure or the default one), the paint, and the messages that reach
//     the window's own procedure ("host", the simulation's record of them);
//   - the module's reference on itself, which decides when its code may go.
// Not the contract, and left out of it:
//   - the questions: the lookups (a device by its alias, the current thread,
//     a window's thread, procedure, full handle or property) and MCI_STATUS,
//     which the module may ask more or less often while MCI and user32
//     answer them the same way. A test whose meaning is a question (that it is asked, and where)
//     reads Trace(), which shows MCI_STATUS, or counts it;
//   - the host's services (the uppercase, the set-up's calls, the console),
//     which the module supplies itself: the tests of the entry and of the
//     set-up read them with Trace(kLookups).
inline bool IsContract(const sim::Call& call) {
  switch (call.api) {
    case sim::Api::SendMciCommand: return call.message != numbers::kMciStatus;
    case sim::Api::SendMciString:
    case sim::Api::GetMciErrorText:
    case sim::Api::SetWindowProc:
    case sim::Api::ReadClientRect:
    case sim::Api::CallWindowProcedure:
    case sim::Api::DefaultWindowProc:
    case sim::Api::BeginWindowPaint:
    case sim::Api::EndWindowPaint:
    case sim::Api::HostWindowProc:
    case sim::Api::KeepModuleLoaded:
    case sim::Api::SetWindowProperty:
    case sim::Api::RemoveWindowProperty:
      return true;
    case sim::Api::GetMciDeviceId:
    case sim::Api::WindowProcOf:
    case sim::Api::FullWindowHandle:
    case sim::Api::WindowProperty:
    case sim::Api::WindowThread:
    case sim::Api::CurrentThread:
    case sim::Api::ConsoleLine:
    case sim::Api::UppercaseInPlace:
    case sim::Api::QueryOperatingSystem:
    case sim::Api::FindModule:
    case sim::Api::CallModule:
    case sim::Api::ExportAddress:
    case sim::Api::FatalError:
      return false;
  }
  return false;
}

// The contract calls of the log from `from` on, e.g. "open window rect put
// play keep setproc"; with `mciArguments`, only its MCI commands, each as
// name(device,flags), e.g. "play(1,0x4)".
inline std::string ContractFrom(std::size_t from, bool mciArguments = false) {
  std::string sequence;
  for (std::size_t i = from; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    if (!IsContract(call) || (mciArguments && call.api != sim::Api::SendMciCommand)) continue;
    if (!sequence.empty()) sequence += ' ';
    sequence += ShortName(call);
    if (mciArguments) {
      char arguments[48];
      std::snprintf(arguments, sizeof arguments, "(%u,0x%lx)", call.device,
                    static_cast<unsigned long>(call.flags));
      sequence += arguments;
    }
  }
  return sequence;
}

// The contract calls made since the log was last cleared.
inline std::string Contract() { return ContractFrom(0); }
// Its MCI commands, with their devices and flags.
inline std::string MciContract() { return ContractFrom(0, true); }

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
