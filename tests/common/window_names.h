// The ways a host may name a window in a request: its full handle, or, as
// user32 accepts, its low 16 bits with the upper 16 bits 0 or all ones.
#pragma once

#include <cstdint>
#include <ostream>

#include "block.h"

enum class WindowName { kFullHandle, kLow16, kLow16HighOnes };

inline const char* WindowNameText(WindowName form) {
  switch (form) {
    case WindowName::kFullHandle: return "full handle";
    case WindowName::kLow16: return "low 16 bits";
    case WindowName::kLow16HighOnes: return "low 16 bits, upper bits set";
  }
  return "?";
}

inline std::ostream& operator<<(std::ostream& out, WindowName form) {
  return out << WindowNameText(form);
}

// Whether a host's number names a window by its low 16 bits, not by its
// handle: such a name also names the next window those bits are given to.
inline bool IsLow16BitName(std::uint32_t number) {
  const std::uint32_t high = number >> 16;
  return number != 0 && (high == 0 || high == 0xFFFF);
}

// The number a request carries for `window` named in `form`.
template <typename Handle>
std::uint32_t NameOf(Handle window, WindowName form) {
  const std::uint32_t number = Number(window);
  switch (form) {
    case WindowName::kFullHandle: return number;
    case WindowName::kLow16: return number & 0xFFFFu;
    case WindowName::kLow16HighOnes: return 0xFFFF0000u | (number & 0xFFFFu);
  }
  return number;
}

// `window` as a handle named in `form`, as a request may carry it.
template <typename Handle>
Handle NamedAs(Handle window, WindowName form) {
  return HandleOf<Handle>(NameOf(window, form));
}

// Whether `number`, as a host may put it in a request, names `window`: its
// handle, or its low 16 bits with the upper 16 bits 0 or all ones.
template <typename Handle>
bool NamesWindow(std::uint32_t number, Handle window) {
  const std::uint32_t handle = Number(window);
  if (handle == 0) return false;
  return number == handle ||
         (IsLow16BitName(number) && (number & 0xFFFFu) == NameOf(window, WindowName::kLow16));
}

// The window as MCI_WINDOW and GetClientRect get it: its low 16 bits.
template <typename Handle>
Handle Low16(Handle window) {
  return HandleOf<Handle>(NameOf(window, WindowName::kLow16));
}
