// The two texts "MCIR" and "MCIE" hand back, and the step that keeps MCI's
// text of a failure.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/wide_text.h"
#include "platform/platform.h"
#include "state/player_state.h"

namespace qvp {

// Spaces into a kept text, 16 bytes at a time where SSE2 may run. Inline,
// as the rest of this group: "MCI " runs through them. `kWide`: the caller
// is compiled for SSE2 and runs only where it may, and the stores are made
// in place.
template <bool kWide = false>
inline void BlankText(char* text) {
  if constexpr (kWide) {
    host::FillSpacesWide(text, kKeptTextSize);
  } else if (host::kAlwaysWide || player.wideText) {
    host::FillSpaces(text, kKeptTextSize);
  } else {
    std::memset(text, ' ', kKeptTextSize);
  }
}

// Fills both kept texts with spaces (each only when it may have been written
// since it was last blanked: one that is all spaces stays as it is).
template <bool kWide = false>
inline void BlankErrorText() {
  if (!player.texts.errorWritten) return;
  BlankText<kWide>(player.texts.errorText);
  player.texts.errorWritten = false;
}
template <bool kWide = false>
inline void BlankKeptTexts() {
  if (player.texts.returnWritten) {
    BlankText<kWide>(player.texts.returnText);
    player.texts.returnWritten = false;
  }
  BlankErrorText<kWide>();
}

// Turns the first NUL of a 256-character text into a space; with none in
// positions 1 to 255, position 256 becomes a space.
inline void NulToSpace(char* text) {
  std::size_t position = 0;
  while (position != kKeptTextSize - 1 && text[position] != '\0') ++position;
  text[position] = ' ';
}

// Fetches MCI's text for `error`, which is not 0, into the kept error text.
// Returns the text call's result, which the caller makes the entry's value.
std::uint32_t ReportMciError(MCIERROR error);

// A failure of the module's own, with no MCI error: `text` becomes the kept
// error text.
void KeepErrorText(const char* text);

}  // namespace qvp
