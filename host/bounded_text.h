// Text appended into a fixed buffer, never past its end: for lines written
// where nothing may be allocated (the module's fatal-error line, a crash
// report written from an exception filter).
#pragma once

#include <cstddef>

namespace qvp::host {

// Appends `text` to line[*used], keeping room for the NUL; what does not
// fit is dropped.
inline void Append(char* line, std::size_t size, std::size_t* used, const char* text) {
  while (*text != '\0' && *used + 1 < size) line[(*used)++] = *text++;
  line[*used] = '\0';
}

}  // namespace qvp::host
