// "SWAV" and "AWAV": a wave-audio clip.
#pragma once

#include "request/request.h"

namespace qvp {

void PlayWave(const Request& request);

}  // namespace qvp
