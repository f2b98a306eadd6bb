// "SAVI" and "AAVI": a video clip in the caller's window or in a pop-up.
#pragma once

#include "callout/callout_block.h"

namespace qvp {

void PlayVideo(CalloutBlock block);

}  // namespace qvp
