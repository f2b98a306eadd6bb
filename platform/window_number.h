// Window handles as the block carries them, and how a host may name a
// window: by its handle or, as user32 accepts, by its low 16 bits with the
// upper 16 bits 0 or 0xFFFF; and the one place that tells which window a
// name denotes.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qvp {

// A 32-bit window number, as the block and the window argument carry it.
// A window handle's significant bits are its low 32; on 64-bit Windows the
// handle is that number sign-extended, as LongToHandle makes it, and a number
// is a handle's low 32 bits, as HandleToLong takes them.
inline HWND WindowFromNumber(std::uint32_t number) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(number)));
}
inline std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The window as the video device's records carry it: its low 16 bits.
inline HWND SixteenBitWindow(HWND window) { return WindowFromNumber(NumberOf(window) & 0xFFFFu); }

// Whether `named` names its window by the low 16 bits. Such a name, unlike a
// full handle, also names the next window that Windows gives those bits.
inline bool IsLow16BitName(HWND named) {
  const std::uint32_t high = NumberOf(named) >> 16;
  return named != nullptr && (high == 0 || high == 0xFFFF);
}

// The window a host's name denotes now, by the handle user32 hands out for
// it (the one Windows passes the window's procedure); null when no window
// has that name. The module compares windows by these, never by the names
// a host gave: a request resolves its window here, once, as it starts, and
// the record keeps what this answered.
inline HWND WindowNamedBy(HWND name) {
  return name == nullptr ? nullptr : platform::FullWindowHandle(name);
}

}  // namespace qvp
