// "SWAV" and "AWAV": a wave-audio clip.
#pragma once

#include "request/request.h"

namespace qvp {

// Returns the status the request ends with.
Status PlayWave(const Request& request);

}  // namespace qvp
