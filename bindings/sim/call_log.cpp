#include "call_log.h"

#include <cstdio>
#include <cstdlib>

#include "interception.h"
#include "sections.h"

namespace sim {
namespace {

constexpr std::size_t kLogCapacity = 4096;
constexpr std::size_t kMaxFailures = 16;
constexpr std::size_t kMaxActions = 8;

struct Failure {
  Api api;
  UINT message;
  std::uintptr_t result;
  int times;
};

struct Action {
  Api api;
  UINT message;
  std::function<void()> run;
};

struct CallLog {
  Call log[kLogCapacity];
  std::size_t logged;
  Failure failures[kMaxFailures];
  Action actions[kMaxActions];
};

CallLog state;

bool Matches(Api api, UINT message, Api wanted, UINT wantedMessage) {
  return api == wanted && (wantedMessage == kAnyMessage || message == wantedMessage);
}

void CheckScript(const char* what, Api api, UINT message) {
  if (message == kAnyMessage || internal::CarriesMessage(api)) return;
  // It could never match: a script that silently did nothing.
  std::fprintf(stderr, "sim: %s for %s with message 0x%x, which its calls do not carry\n", what,
               ApiName(api), message);
  std::abort();
}

}  // namespace

namespace internal {

Call& Record(Api api) {
  EnsureReady();
  static Call overflow;
  Call& call = state.logged < kLogCapacity ? state.log[state.logged] : overflow;
  ++state.logged;
  call = Call{};
  call.api = api;
  call.thread = RunningThread();
  return call;
}

bool TakeFailure(Api api, UINT message, std::uintptr_t* result) {
  for (Failure& failure : state.failures) {
    if (failure.times > 0 && Matches(api, message, failure.api, failure.message)) {
      --failure.times;
      *result = failure.result;
      return true;
    }
  }
  return false;
}

void RunActions(Api api, UINT message) {
  for (Action& action : state.actions) {
    if (action.run && Matches(api, message, action.api, action.message)) {
      std::function<void()> run;
      run.swap(action.run);  // once only, also when the action calls back in
      run();
    }
  }
}

void ResetCallLog() {
  state.logged = 0;
  for (Failure& failure : state.failures) failure = Failure{};
  for (Action& action : state.actions) action = Action{};
}

}  // namespace internal

std::size_t CallCount() {
  internal::EnsureReady();
  return state.logged < kLogCapacity ? state.logged : kLogCapacity;
}

const Call& CallAt(std::size_t index) { return state.log[index]; }

void ClearCalls() {
  internal::EnsureReady();
  state.logged = 0;
}

std::size_t Find(Api api, UINT message, std::size_t from) {
  const std::size_t count = CallCount();
  for (std::size_t i = from; i < count; ++i) {
    if (Matches(state.log[i].api, state.log[i].message, api, message)) return i;
  }
  return count;
}

std::size_t Count(Api api, UINT message) {
  std::size_t count = 0;
  for (std::size_t i = Find(api, message); i < CallCount(); i = Find(api, message, i + 1)) ++count;
  return count;
}

const Call* Last(Api api, UINT message) {
  for (std::size_t i = CallCount(); i-- > 0;) {
    if (Matches(state.log[i].api, state.log[i].message, api, message)) return &state.log[i];
  }
  return nullptr;
}

void PrintCalls() {
  for (std::size_t i = 0; i < CallCount(); ++i) {
    const Call& call = state.log[i];
    std::fprintf(stderr,
                 "  %3zu %-20s device %u message 0x%04x flags 0x%08lx window 0x%08x result 0x%lx\n",
                 i, ApiName(call.api), call.device, call.message,
                 static_cast<unsigned long>(call.flags), internal::NumberOf(call.window),
                 static_cast<unsigned long>(call.result));
  }
}

void FailNext(Api api, UINT message, std::uintptr_t result, int times) {
  internal::EnsureReady();
  CheckScript("FailNext", api, message);
  for (Failure& failure : state.failures) {
    if (failure.times == 0) {
      failure = Failure{api, message, result, times};
      return;
    }
  }
  std::fprintf(stderr, "sim: too many failures scripted\n");
  std::abort();
}

void During(Api api, UINT message, std::function<void()> action) {
  internal::EnsureReady();
  CheckScript("During", api, message);
  for (Action& slot : state.actions) {
    if (!slot.run) {
      slot.api = api;
      slot.message = message;
      slot.run = std::move(action);
      return;
    }
  }
  std::fprintf(stderr, "sim: too many actions scripted\n");
  std::abort();
}

}  // namespace sim
