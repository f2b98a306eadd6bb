// The video codecs this PC has, from the system's own list (msvfw32's
// ICInfo), and whether one decodes a clip's frames.
#pragma once

#include <cstdint>
#include <string>

#include "riff_headers.h"

// "MSVC (Microsoft Video 1), cvid (Cinepak), ..."; empty when there are none.
std::string InstalledVideoCodecs();

// Whether a codec of this PC decompresses the video's frames; true for
// frames that need none (BI_RGB and the other bitmap compressions).
bool CodecInstalled(const qvhost::AviHeader& video);
