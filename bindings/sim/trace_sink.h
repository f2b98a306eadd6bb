// The trace's sink in the simulation: the process's environment the trace
// reads its setting from, the lines it wrote and where they went, and the
// clock it times them by. None of it is a call of the seam: nothing of the
// trace's shows in the call log.
#pragma once

#include <cstdint>

namespace sim {

// The environment the trace reads QVPLAYER_TRACE from, at the module's
// first request after Reset (Reset leaves it empty). A null value unsets.
void SetEnvironment(const char* name, const char* value);
// Whether the file the setting names can be opened; true after Reset,
// false as for a folder that is not there.
void SetTraceFileOpens(bool opens);
// The lines the trace wrote since Reset, each followed by a newline.
const char* TraceText();
// Where they went: the file's name, "debugger", or empty while the trace is off.
const char* TraceTarget();
// The clock the trace reads: microseconds since Reset, moved only by this.
void AdvanceClock(std::uint64_t microseconds);

// The process the trace's first line tells of, and the current folder a
// failed open's line names; Reset sets the ones below, and the local time
// the first line gives is always kTraceDate.
void SetTraceProcess(std::uint32_t id, const char* program, const char* folder);
constexpr std::uint32_t kTraceProcessId = 1234;
constexpr char kTraceProgram[] = "C:\\Screens\\screen.exe";
constexpr char kTraceFolder[] = "C:\\Screens";
constexpr char kTraceDate[] = "2025-01-02 03:04:05.006";

}  // namespace sim
