// "MCI ", "MCIR" and "MCIE": MCI command strings and the texts kept from them.
#pragma once

#include "callout/callout_block.h"

namespace qvp {

// "MCI ": sends the block text, trailing spaces removed, with the request's
// window for notifications; keeps MCI's return text or its error text.
void SendCommandString(CalloutBlock block);

// "MCIR": the kept return text into the block text, its leading number into value.
void HandBackReturnText(CalloutBlock block);

// "MCIE": the kept error text into the block text.
void HandBackErrorText(CalloutBlock block);

// Fills both kept texts with spaces (each only when it may have been written
// since it was last blanked: one that is all spaces stays as it is).
void BlankKeptTexts();

// When lastMciError is not 0, fetches MCI's text for it into mciErrorText;
// the caller then ends its call at once.
void ReportMciError();

// A media request fails: `status` into the block, then ReportMciError.
void FailRequest(CalloutBlock block, Status status);

}  // namespace qvp
