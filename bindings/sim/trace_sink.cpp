#include "trace_sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"
#include "sections.h"

namespace sim {
namespace {

constexpr std::size_t kMaxVariables = 4;
constexpr std::size_t kNameSize = 64;
constexpr std::size_t kValueSize = 300;
constexpr std::size_t kTextCapacity = 1 << 20;
constexpr char kDebugger[] = "debugger";

struct Variable {
  char name[kNameSize];
  char value[kValueSize];
};

struct TraceSink {
  Variable environment[kMaxVariables];
  std::uint32_t process;
  char program[kValueSize];
  char folder[kValueSize];
  bool fileOpens;
  char target[kValueSize];
  char text[kTextCapacity];
  std::size_t length;
  std::uint64_t clock;
};

TraceSink state;

Variable* Find(const char* name) {
  for (Variable& variable : state.environment) {
    if (variable.name[0] != '\0' && std::strcmp(variable.name, name) == 0) return &variable;
  }
  return nullptr;
}

}  // namespace

namespace internal {

void ResetTraceSink() {
  platform::trace::Restart();
  for (Variable& variable : state.environment) variable = Variable{};
  state.fileOpens = true;
  state.target[0] = '\0';
  state.length = 0;
  state.text[0] = '\0';
  state.clock = 0;
  SetTraceProcess(kTraceProcessId, kTraceProgram, kTraceFolder);
}

}  // namespace internal

void SetEnvironment(const char* name, const char* value) {
  internal::EnsureReady();
  Variable* variable = Find(name);
  if (value == nullptr) {
    if (variable != nullptr) *variable = Variable{};
    return;
  }
  for (Variable& slot : state.environment) {
    if (variable == nullptr && slot.name[0] == '\0') variable = &slot;
  }
  if (variable == nullptr || std::strlen(name) >= kNameSize || std::strlen(value) >= kValueSize) {
    std::fprintf(stderr, "sim: cannot set the environment variable %s\n", name);
    std::abort();
  }
  internal::CopyText(variable->name, kNameSize, name);
  internal::CopyText(variable->value, kValueSize, value);
}

void SetTraceFileOpens(bool opens) {
  internal::EnsureReady();
  state.fileOpens = opens;
}

const char* TraceText() {
  internal::EnsureReady();
  return state.text;
}

const char* TraceTarget() {
  internal::EnsureReady();
  return state.target;
}

void AdvanceClock(std::uint64_t microseconds) {
  internal::EnsureReady();
  state.clock += microseconds;
}

void SetTraceProcess(std::uint32_t id, const char* program, const char* folder) {
  internal::EnsureReady();
  state.process = id;
  internal::CopyText(state.program, sizeof state.program, program);
  internal::CopyText(state.folder, sizeof state.folder, folder);
}

}  // namespace sim

namespace platform::trace::sink {

using sim::state;

std::size_t ReadSetting(char* value, std::size_t size) {
  sim::internal::EnsureReady();
  const sim::Variable* variable = sim::Find(kSettingName);
  if (variable == nullptr) return 0;
  const std::size_t length = std::strlen(variable->value);
  if (length >= size) return 0;
  std::memcpy(value, variable->value, length + 1);
  return length;
}

bool Open(const char* name) {
  if (!state.fileOpens) return false;
  sim::internal::CopyText(state.target, sizeof state.target, name);
  return true;
}

void UseDebugger() { sim::internal::CopyText(state.target, sizeof state.target, sim::kDebugger); }

// A line that no longer fits is dropped whole, as a full disk would.
void Write(char* line, std::size_t length) {
  if (state.length + length + 2 > sim::kTextCapacity) return;
  std::memcpy(state.text + state.length, line, length);
  state.length += length;
  state.text[state.length++] = '\n';
  state.text[state.length] = '\0';
}

Moment Microseconds() { return state.clock; }

bool MciErrorText(MCIERROR error, char* text, UINT size) {
  return sim::internal::MciTextOf(error, text, size);
}

void ReadProcess(Process* process) {
  sim::internal::EnsureReady();
  process->id = state.process;
  sim::internal::CopyText(process->program, sizeof process->program, state.program);
  const std::uint16_t date[] = {2025, 1, 2, 3, 4, 5, 6};  // kTraceDate
  std::memcpy(process->date, date, sizeof date);
}

DWORD Thread() { return sim::internal::RunningThread(); }

void CurrentFolder(char* folder, std::size_t size) {
  sim::internal::CopyText(folder, size, state.folder);
}

// The C library's formatting, as user32's wvsprintfA makes the formats the
// trace uses, to the same cap.
std::size_t Format(char* out, const char* format, va_list arguments) {
  const int length = std::vsnprintf(out, kFormatted, format, arguments);
  if (length < 0) return 0;
  return static_cast<std::size_t>(length) < kFormatted ? static_cast<std::size_t>(length) : kFormatted - 1;
}

}  // namespace platform::trace::sink
