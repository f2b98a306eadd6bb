// The one way every binding of the simulation runs its call: recorded,
// then failed as scripted or made to do its work, its answer kept, then the
// actions scripted for it run; traced, when the trace is on. The sections' own; tests use call_log.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "call_log.h"
#include "platform/trace.h"

namespace sim::internal {

// A new record of a call; past the log's capacity the call is made but not kept.
Call& Record(Api api);
// Takes one failure scripted for the call, if there is one.
bool TakeFailure(Api api, UINT message, std::uintptr_t* result);
// Runs, once each, the actions scripted for the call.
void RunActions(Api api, UINT message);

// The kinds whose calls carry a message that FailNext and During may narrow.
constexpr bool CarriesMessage(Api api) {
  return api == Api::SendMciCommand || api == Api::CallWindowProcedure ||
         api == Api::DefaultWindowProc || api == Api::HostWindowProc;
}

template <typename Result>
Result FromNumber(std::uintptr_t number) {
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(number);
  } else if constexpr (std::is_same_v<Result, bool>) {
    return number != 0;
  } else {
    return static_cast<Result>(number);
  }
}

template <typename Result>
std::uintptr_t ToNumber(Result result) {
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<std::uintptr_t>(result);
  } else {
    return static_cast<std::uintptr_t>(result);
  }
}

// Runs a recorded call (its message set, when it has one): a failure
// scripted for it answers in place of `work`, what it answered is kept, then
// the actions scripted for it run. The kind and message are read before the
// work, which may record calls of its own, even clear the log.
template <typename Result, typename Work>
Result Intercept(Call& call, Work&& work) {
  const Api api = call.api;
  const UINT message = CarriesMessage(api) ? call.message : kAnyMessage;
  std::uintptr_t scripted = 0;
  const bool fails = TakeFailure(api, message, &scripted);
  if constexpr (std::is_void_v<Result>) {
    if (!fails) work();
    RunActions(api, message);
  } else {
    const Result result = fails ? FromNumber<Result>(scripted) : work();
    call.result = ToNumber(result);
    RunActions(api, message);
    return result;
  }
}

// The same, traced as the real binding traces the call: with the trace on,
// `line` writes the call's line once the call is over, its scripted
// actions included (platform/trace.h).
template <typename Result, typename Work, typename Line>
Result Intercept(Call& call, Work&& work, Line&& line) {
  return platform::trace::Traced([&]() -> Result { return Intercept<Result>(call, work); }, line);
}

}  // namespace sim::internal
