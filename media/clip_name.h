// Turning the block text into a clip file name.
#pragma once

namespace qvp {

// workName := the 256-character `text` without its leading and trailing
// spaces and without the double quotes the string service classes 0 or 1,
// then a NUL, spaces to 260 bytes; workNameLength := its length.
void ExtractClipName(const char* text);

}  // namespace qvp
