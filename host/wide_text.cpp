#include "wide_text.h"

#if defined(__i386__)
#include <cpuid.h>
#endif

namespace qvp::host {

#if defined(__i386__) || defined(__x86_64__)
QVP_SSE2 void FillSpaces(char* text, std::size_t size) { FillSpacesWide(text, size); }
#endif

bool WideTextUsable() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  constexpr unsigned kSse2 = 1u << 26;     // CPUID 1, EDX
  constexpr unsigned kOsXsave = 1u << 27;  // CPUID 1, ECX
  constexpr unsigned kXmm = 1u << 1;       // XCR0
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (d & kSse2) == 0 || (c & kOsXsave) == 0) return false;
  unsigned saved = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
  return (saved & kXmm) != 0;
#else
  return false;
#endif
}

}  // namespace qvp::host
