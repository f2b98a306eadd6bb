// A "str-mgr" of the test's own, bound in place of the built-in one through
// sim::SetStringService. Every operation call is recorded with the request
// block as the module handed it and as the operation left it; each operation
// answers like the built-in service unless a case scripts its own answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

#include "host/str_mgr.h"
#include "host/string_request.h"
#include "platform/sim/sim.h"

namespace service_double {

struct OperationCall {
  qvp::StringSlot slot;
  std::uint8_t before[qvp::kStringRequestSize];  // as the module handed it
  std::uint8_t after[qvp::kStringRequestSize];   // as the operation left it
  const char* text;
  std::uint32_t result;
};

using Answer = std::function<std::uint32_t(std::uint8_t* request, const char* text)>;

constexpr std::size_t kMaxCalls = 1024;

struct State {
  OperationCall calls[kMaxCalls];
  std::size_t count;
  Answer answers[qvp::kStringServiceSlots];
  void* boundTable;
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
inline void SetAnswer(qvp::StringSlot slot, Answer answer) {
  Service().answers[slot] = std::move(answer);
}

template <qvp::StringSlot kSlot, qvp::StringOperation kBuiltIn>
std::uint32_t Operation(std::uint8_t* request, const char* text) {
  State& state = Service();
  OperationCall* call = state.count < kMaxCalls ? &state.calls[state.count] : nullptr;
  ++state.count;
  if (call != nullptr) {
    call->slot = kSlot;
    std::memcpy(call->before, request, qvp::kStringRequestSize);
    call->text = text;
  }
  const std::uint32_t result =
      state.answers[kSlot] ? state.answers[kSlot](request, text) : kBuiltIn(request, text);
  if (call != nullptr) {
    std::memcpy(call->after, request, qvp::kStringRequestSize);
    call->result = result;
  }
  return result;
}

// The module entry of the double: fills the three slots the module uses.
inline std::uint32_t Bind(void* table) {
  auto* slots = static_cast<qvp::StringOperation*>(table);
  slots[qvp::kFindLastNonSpace] =
      Operation<qvp::kFindLastNonSpace, qvp::strmgr::FindLastNonSpace>;
  slots[qvp::kFindFirstNonSpace] =
      Operation<qvp::kFindFirstNonSpace, qvp::strmgr::FindFirstNonSpace>;
  slots[qvp::kClassifyCharAt] = Operation<qvp::kClassifyCharAt, qvp::strmgr::ClassifyCharAt>;
  Service().boundTable = table;
  ++Service().binds;
  return Service().bindResult;
}

// Makes the double the "str-mgr" of the next set-up, with no calls recorded,
// no answers scripted and `bindResult` as the result of its module entry.
inline void Install(std::uint32_t bindResult = 0) {
  State& state = Service();
  state.count = 0;
  for (Answer& answer : state.answers) answer = nullptr;
  state.boundTable = nullptr;
  state.binds = 0;
  state.bindResult = bindResult;
  sim::SetStringService(Bind);
}

// A field of a request block as a number.
inline std::uint32_t Number(const std::uint8_t* request, std::size_t field) {
  return qvp::RequestNumber(request, field);
}

}  // namespace service_double
