// How a host may name a window: by its handle or, as user32 accepts, by its
// low 16 bits with the upper 16 bits 0 or 0xFFFF.
#pragma once

#include "callout/player_state.h"

namespace qvp {

// Whether `named` names its window by the low 16 bits. Such a name, unlike a
// full handle, also names the next window that Windows gives those bits.
inline bool IsLow16BitName(HWND named) {
  const std::uint32_t high = NumberOf(named) >> 16;
  return named != nullptr && (high == 0 || high == 0xFFFF);
}

// Whether `named`, a window as a host gave it, names `window`, a full handle
// as Windows or MCI hands it out. Null names nothing.
inline bool NamesWindow(HWND named, HWND window) {
  const std::uint32_t name = NumberOf(named);
  const std::uint32_t handle = NumberOf(window);
  if (name == 0 || handle == 0) return false;
  return name == handle || (IsLow16BitName(named) && (name & 0xFFFF) == (handle & 0xFFFF));
}

}  // namespace qvp
