// How a host may name a window: by its handle or, as user32 accepts, by its
// low 16 bits with the upper 16 bits 0 or 0xFFFF.
#pragma once

#include "callout/player_state.h"

namespace qvp {

// Whether `named`, a window as a host gave it, names `window`, a full handle
// as Windows or MCI hands it out. Null names nothing.
inline bool NamesWindow(HWND named, HWND window) {
  const std::uint32_t name = NumberOf(named);
  const std::uint32_t handle = NumberOf(window);
  if (name == 0 || handle == 0) return false;
  if (name == handle) return true;
  const std::uint32_t high = name >> 16;
  return (high == 0 || high == 0xFFFF) && (name & 0xFFFF) == (handle & 0xFFFF);
}

}  // namespace qvp
