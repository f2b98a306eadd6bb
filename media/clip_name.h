// Turning the block text into a clip file name.
#pragma once

#include <cstdint>

#include "host/string_service.h"
#include "state/player_state.h"

namespace qvp {

// A clip name as MCI gets it: the name, a NUL, spaces to 260 bytes.
using ClipName = char[kNameSize];

// `name` := the 256-character `text` without its leading and trailing
// spaces and without the double quotes the string service classes 0 or 1,
// then a NUL, spaces to 260 bytes. Each operation's result becomes the
// entry's value as it returns. Returns the name's length.
std::uint16_t ExtractClipName(StringService& strings, const char* text, ClipName& name);

}  // namespace qvp
