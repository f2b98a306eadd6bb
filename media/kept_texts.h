// The two texts "MCIR" and "MCIE" hand back, and the step that keeps MCI's
// text of a failure.
#pragma once

#include "platform/platform.h"
#include "request/callout_block.h"

namespace qvp {

// Fills both kept texts with spaces (each only when it may have been written
// since it was last blanked: one that is all spaces stays as it is).
void BlankKeptTexts();
void BlankErrorText();

// Turns the first NUL of a 256-character text into a space; with none in
// positions 1 to 255, position 256 becomes a space.
void NulToSpace(char* text);

// When `error` is not 0, fetches MCI's text for it into the kept error text
// (the text call's result to returnCode); the caller then ends its call.
void ReportMciError(MCIERROR error);

// A failure of the module's own, with no MCI error: `text` becomes the kept
// error text.
void KeepErrorText(const char* text);

// A media request fails: `status` into the block, then ReportMciError.
void FailRequest(CalloutBlock block, Status status, MCIERROR error);

}  // namespace qvp
