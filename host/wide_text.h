// Text work 16 bytes at a time with SSE2, for the padding a block's text is
// mostly made of, where the processor has it and the system saves its
// registers; the plain code runs everywhere else.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#define QVP_SSE2 [[gnu::target("sse2")]]
#endif

namespace qvp::host {

// Whether the SSE2 code below may run: on x86-64 always (every such
// processor has SSE2, every 64-bit Windows saves its registers); on a 32-bit
// x86 when CPUID tells SSE2 and that the system has turned on XSAVE for the
// XMM registers (CPUID's OSXSAVE, XGETBV), which no system that does not
// save them does: Windows 95 and 98 get the plain code, as do the Windows
// versions from before XSAVE. On 32 bits it asks the processor, which takes
// a while: ask once and keep the answer.
bool WideTextUsable();

// Where the plain code is never needed, and left out: 64-bit Windows. The
// simulation, on x86-64 too, keeps both for the tests of the plain code.
// QVP_ALWAYS_WIDE leaves out what an `if` cannot: the plain last find.
#if defined(__x86_64__) && defined(_WIN32)
#define QVP_ALWAYS_WIDE 1
constexpr bool kAlwaysWide = true;
#else
constexpr bool kAlwaysWide = false;
#endif

#if defined(__i386__) || defined(__x86_64__)

// `size` bytes, a multiple of 16: spaces into `text`; `from` into `to`.
// Made in place where the caller is compiled for SSE2 (or flattens them
// into itself); FillSpaces is called.
QVP_SSE2 inline void FillSpacesWide(char* text, std::size_t size) {
  const __m128i spaces = _mm_set1_epi8(' ');
  for (std::size_t i = 0; i < size; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + i), spaces);
  }
}
QVP_SSE2 inline void CopyWide(char* to, const char* from, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
}

// The bytes of the 16 from `bytes` on that are not spaces, as bits.
QVP_SSE2 inline std::uint32_t OthersSse2(const char* bytes) {
  const __m128i same =
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), _mm_set1_epi8(' '));
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu;
}
// The position (counted from 1) of the highest of the bits `others` of the
// 32 bytes that end at position `last`.
inline std::uint32_t HighestOf(std::uint32_t others, std::uint32_t last) {
  return last - static_cast<std::uint32_t>(__builtin_clz(others));
}

// The last position of `text` (counted from 1) from `end` down to `start`
// whose byte is not a space, found 64 bytes at a time, then 16;
// `end` when the range left is shorter than that, so that a plain scan
// finishes from there. Reads no byte outside start..end.
QVP_SSE2 inline std::uint32_t SkipTrailingSpacesSse2(const char* text, std::uint32_t start,
                                                      std::uint32_t end) {
  // A whole block text at once, the common case: its 16 pieces read side
  // by side, the last that holds a non-space kept as they are read.
  if (end >= 256 && end - 255 >= start) {
    const char* block = text + end - 256;
    std::uint32_t found = 0;
    for (std::uint32_t piece = 0; piece < 256; piece += 32) {
      const std::uint32_t others = OthersSse2(block + piece) | OthersSse2(block + piece + 16) << 16;
      const std::uint32_t at = end - 224 + piece - static_cast<std::uint32_t>(__builtin_clz(others | 1));
      found = others != 0 ? at : found;
    }
    if (found != 0) return found;
    end -= 256;
  }
  while (end >= 64 && end - 63 >= start) {
    const char* block = text + end - 64;
    const std::uint32_t high = OthersSse2(block + 32) | OthersSse2(block + 48) << 16;
    const std::uint32_t low = OthersSse2(block) | OthersSse2(block + 16) << 16;
    if (high != 0) return HighestOf(high, end);
    if (low != 0) return HighestOf(low, end - 32);
    end -= 64;
  }
  for (std::uint32_t others; end >= 16 && end - 15 >= start; end -= 16) {
    if ((others = OthersSse2(text + end - 16)) != 0) return HighestOf(others << 16, end);
  }
  return end;
}
QVP_SSE2 void FillSpaces(char* text, std::size_t size);

#else

inline void FillSpacesWide(char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) text[i] = ' ';
}
inline void FillSpaces(char* text, std::size_t size) { FillSpacesWide(text, size); }
inline void CopyWide(char* to, const char* from, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
}

#endif

}  // namespace qvp::host
