// "SWAV" and "AWAV": a wave-audio clip.
#pragma once

#include "callout/callout_block.h"

namespace qvp {

void PlayWave(CalloutBlock block);

}  // namespace qvp
