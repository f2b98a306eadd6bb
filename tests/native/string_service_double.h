// A "str-mgr" of the test's own, bound in place of the built-in one through
// sim::SetStringService. It records the table it is bound with (as the
// module handed it in, and the table itself, which the module then calls
// through) and every operation call, with the request block as the module
// handed it and as the operation left it; each operation answers as the
// built-in one does unless a case scripts its own answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "module_fixture.h"

namespace service_double {

struct OperationCall {
  int slot;
  std::uint8_t before[strsvc::kRequestSize];  // as the module handed it
  std::uint8_t after[strsvc::kRequestSize];   // as the operation left it
  const char* text;
  std::uint32_t result;
};

using Answer = std::function<std::uint32_t(std::uint8_t* request, const char* text)>;

constexpr std::size_t kMaxCalls = 1024;

struct State {
  OperationCall calls[kMaxCalls];
  std::size_t count;
  Answer answers[strsvc::kSlots];
  strsvc::Operation* boundTable;                  // the table the module handed in
  strsvc::Operation tableAsHanded[strsvc::kSlots];  // its slots before the double filled them
  int binds;
  std::uint32_t bindResult;
};

inline State& Service() {
  static State state;
  return state;
}

inline const OperationCall& CallAt(std::size_t index) { return Service().calls[index]; }
inline std::size_t CallCount() { return Service().count; }
inline void ClearCalls() { Service().count = 0; }

// Scripts the answer of one operation; an empty answer restores the built-in one.
inline void SetAnswer(int slot, Answer answer) { Service().answers[slot] = std::move(answer); }

// Puts `operation` in a slot of the table the module was bound with, as the
// host's service may change its table at any time: null takes it away.
inline void SetSlot(int slot, strsvc::Operation operation) {
  if (Service().boundTable != nullptr) Service().boundTable[slot] = operation;
}

template <int kSlot>
std::uint32_t Operation(std::uint8_t* request, const char* text) {
  State& state = Service();
  OperationCall* call = state.count < kMaxCalls ? &state.calls[state.count] : nullptr;
  ++state.count;
  if (call != nullptr) {
    call->slot = kSlot;
    std::memcpy(call->before, request, strsvc::kRequestSize);
    call->text = text;
  }
  const std::uint32_t result = state.answers[kSlot] ? state.answers[kSlot](request, text)
                                                    : BuiltInOperations()[kSlot](request, text);
  if (call != nullptr) {
    std::memcpy(call->after, request, strsvc::kRequestSize);
    call->result = result;
  }
  return result;
}

// The module entry of the double: fills the three slots the module uses.
inline std::uint32_t Bind(void* table) {
  auto* slots = static_cast<strsvc::Operation*>(table);
  State& state = Service();
  std::memcpy(state.tableAsHanded, slots, sizeof state.tableAsHanded);
  slots[strsvc::kFindLastNonSpace] = Operation<strsvc::kFindLastNonSpace>;
  slots[strsvc::kFindFirstNonSpace] = Operation<strsvc::kFindFirstNonSpace>;
  slots[strsvc::kClassifyCharAt] = Operation<strsvc::kClassifyCharAt>;
  state.boundTable = slots;
  ++state.binds;
  return state.bindResult;
}

// Makes the double the "str-mgr" of the next set-up, with no calls recorded,
// no answers scripted and `bindResult` as the result of its module entry.
inline void Install(std::uint32_t bindResult = 0) {
  State& state = Service();
  state.count = 0;
  for (Answer& answer : state.answers) answer = nullptr;
  state.boundTable = nullptr;
  std::memset(state.tableAsHanded, 0, sizeof state.tableAsHanded);
  state.binds = 0;
  state.bindResult = bindResult;
  sim::SetStringService(Bind);
}

}  // namespace service_double
