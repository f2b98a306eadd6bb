// What a host and the simulated platform can see of the module, for the
// native suites and the fuzz target: the devices open under the module's
// aliases, the windows that run its procedure, and where a message sent to
// a window ends up. None of it reads the module's own record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "callout/entry.h"
#include "mci_numbers.h"
#include "bindings/sim/sim.h"
#include "window_names.h"

namespace observed {

constexpr char kVideoAlias[] = "QVanimation";
constexpr char kWaveAlias[] = "QVwaveaudio";

// The device open under the alias, or null.
inline const sim::Device* VideoClip() { return sim::FindAlias(kVideoAlias); }
inline const sim::Device* WaveClip() { return sim::FindAlias(kWaveAlias); }

// Its id, 0 when none is open.
inline MCIDEVICEID VideoId() { return VideoClip() == nullptr ? 0 : VideoClip()->id; }
inline MCIDEVICEID WaveId() { return WaveClip() == nullptr ? 0 : WaveClip()->id; }

// Whether the window's procedure is the module's: the window it subclassed.
inline bool RunsModulesProcedure(HWND window) { return sim::WindowProc(window) == &QVP_wndProc; }

// A message no test and no host action reacts to.
constexpr UINT kProbe = numbers::kWmUser + 0x51;

// Whether the module serves `window` as its subclassed window: QVP_wndProc,
// called for it as Windows would, passes the message on to the procedure
// the window had (not to the default handling). The procedure passed to,
// when it does, goes to `passedTo`. Adds calls to the log and sets the value
// the entries return.
inline bool Serves(HWND window, WNDPROC* passedTo = nullptr) {
  const std::size_t before = sim::CallCount();
  QVP_wndProc(window, kProbe, 0, 0);
  const std::size_t pass = sim::Find(sim::Api::CallWindowProcedure, kProbe, before);
  if (pass == sim::CallCount()) return false;
  if (passedTo != nullptr) *passedTo = sim::CallAt(pass).procedure;
  return true;
}

// Whether a message sent to `window` reaches the window's own procedure
// (sim::HostWndProc) with its arguments, and its answer comes back. Adds
// calls to the log and sets the value the entries return.
inline bool ReachesOwnProcedure(HWND window) {
  const std::size_t before = sim::CallCount();
  const LRESULT answer = sim::SendMessage(window, kProbe, 0x51, 0x15);
  const std::size_t host = sim::Find(sim::Api::HostWindowProc, kProbe, before);
  if (host == sim::CallCount()) return false;
  const sim::Call& call = sim::CallAt(host);
  return Low16(call.window) == Low16(window) && call.wParam == 0x51 && call.lParam == 0x15 &&
         answer == sim::HostResult(kProbe);
}

}  // namespace observed
