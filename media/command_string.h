// "MCI ", "MCIR" and "MCIE": MCI command strings and the texts kept from them.
#pragma once

#include "request/request.h"

namespace qvp {

// Each returns the status the request ends with: 0, whatever MCI answered.

// "MCI ": sends the block text, trailing spaces removed, with the request's
// window for notifications; keeps MCI's return text or its error text.
Status SendCommandString(const Request& request);

// "MCIR": the kept return text into the block text, its leading number into value.
Status HandBackReturnText(const Request& request);

// "MCIE": the kept error text into the block text.
Status HandBackErrorText(const Request& request);

}  // namespace qvp
