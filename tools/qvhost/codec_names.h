// Plain names for what a clip needs: a video codec by its four-character
// code, a wave format by its tag. Portable, tested natively.
#pragma once

#include <cstdint>
#include <string>

namespace qvhost {

// The codec's plain name, case-insensitively by its code ("cvid" and
// "CVID" alike); empty when qvhost does not know it. 0 (BI_RGB) and the
// other bitmap compressions name the frames' own formats.
std::string VideoCodecName(std::uint32_t fourcc);

// "MSVC (Microsoft Video 1)", or the code alone when its name is unknown.
std::string VideoCodecText(std::uint32_t fourcc);

// A wave format tag's plain name; empty when unknown.
std::string WaveFormatName(std::uint16_t tag);

// "PCM (tag 1)", "tag 4660" when its name is unknown.
std::string WaveFormatText(std::uint16_t tag);

}  // namespace qvhost
