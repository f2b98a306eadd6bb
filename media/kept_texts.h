// The two texts "MCIR" and "MCIE" hand back, and the step that keeps MCI's
// text of a failure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qvp {

// Fills both kept texts with spaces (each only when it may have been written
// since it was last blanked: one that is all spaces stays as it is).
void BlankKeptTexts();
void BlankErrorText();

// Turns the first NUL of a 256-character text into a space; with none in
// positions 1 to 255, position 256 becomes a space.
void NulToSpace(char* text);

// Fetches MCI's text for `error`, which is not 0, into the kept error text.
// Returns the text call's result, which the caller makes the entry's value.
std::uint32_t ReportMciError(MCIERROR error);

// A failure of the module's own, with no MCI error: `text` becomes the kept
// error text.
void KeepErrorText(const char* text);

}  // namespace qvp
