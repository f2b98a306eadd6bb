// Turning the block text into a clip file name.
#pragma once

#include <cstdint>

#include "state/player_state.h"

namespace qvp {

// A clip name as MCI gets it: the name, a NUL, spaces to 260 bytes.
using ClipName = char[kNameSize];

// `name` := the 256-character `text` without its leading and trailing
// spaces and without the double quotes the string service classes 0 or 1,
// then a NUL, spaces to 260 bytes. Returns the name's length.
std::uint16_t ExtractClipName(const char* text, ClipName& name);

}  // namespace qvp
