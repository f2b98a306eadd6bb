#include "sim.h"

#include <cstring>

#include "sections.h"

namespace sim {
namespace {

bool ready = false;

}  // namespace

namespace internal {

void EnsureReady() {
  if (!ready) Reset();
}

void CopyText(char* to, std::size_t size, const char* from) {
  const std::size_t length = from == nullptr ? 0 : strnlen(from, size - 1);
  if (length != 0) std::memcpy(to, from, length);
  to[length] = '\0';
}

}  // namespace internal

void Reset() {
  ready = true;
  internal::ResetKernel32();  // first: the windows and devices made from now on are its thread's
  internal::ResetCallLog();
  internal::ResetWindows();
  internal::ResetDevices();
  internal::ResetHost();
  internal::ResetTraceSink();
}

}  // namespace sim
