#include "kernel32.h"

#include "interception.h"
#include "sections.h"

namespace sim {
namespace {

struct Kernel32 {
  DWORD currentThread;
  int moduleReferences;
};

Kernel32 state;

}  // namespace

namespace internal {

void ResetKernel32() {
  state.currentThread = 1;
  state.moduleReferences = 0;
}

DWORD RunningThread() {
  EnsureReady();
  return state.currentThread;
}

}  // namespace internal

void SetCurrentThread(DWORD thread) {
  internal::EnsureReady();
  state.currentThread = thread;
}

int ModuleReferences() {
  internal::EnsureReady();
  return state.moduleReferences;
}

}  // namespace sim

namespace platform {

using sim::Api;
using sim::internal::Intercept;
using sim::internal::Record;
using trace::Moment;

DWORD CurrentThread() {
  sim::Call& call = Record(Api::CurrentThread);
  // Not traced: a request's or message's first line names its thread.
  return Intercept<DWORD>(call, [] { return sim::state.currentThread; });
}

bool KeepModuleLoaded() {
  sim::Call& call = Record(Api::KeepModuleLoaded);
  return Intercept<bool>(call, [] {
    ++sim::state.moduleReferences;
    return true;
  }, [](Moment begun, bool result) { trace::ModuleKeptLine(begun, result); });
}

}  // namespace platform
