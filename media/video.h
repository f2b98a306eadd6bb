// "SAVI" and "AAVI": a video clip in the caller's window or in a pop-up.
#pragma once

#include "request/request.h"

namespace qvp {

// Returns the status the request ends with.
Status PlayVideo(const Request& request);

}  // namespace qvp
