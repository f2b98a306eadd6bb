// The simulated platform of the native tests: records every call the module
// makes through the seam, keeps windows with procedures and client
// rectangles and MCI devices by id and alias, injects failures, and runs
// actions (a message to a window, say) from inside a call, as Windows does.
// It allocates nothing while the module runs: the log and tables are fixed.
//
// A header a section, each with the file that binds its seam calls:
//   call_log.h        the kinds of call and what failing means for each, the
//                     log of calls, FailNext and During
//   user32_windows.h  windows: handles, procedures, client areas, messages
//   mci_devices.h     MCI devices by id and alias, each answering only the
//                     thread that opened it; command strings
//   callout_host.h    the callout host's services and its console
//   kernel32.h        the current thread, and the module's references on itself
//   trace_sink.h      the trace's setting, the lines it wrote and its clock
// interception.h (the one path of every call) and sections.h are their glue.
#pragma once

#include "call_log.h"
#include "callout_host.h"
#include "kernel32.h"
#include "mci_devices.h"
#include "trace_sink.h"
#include "user32_windows.h"

namespace sim {

// Back to a machine with no windows, no devices, no scripting.
void Reset();

}  // namespace sim
