// Reading the report page's pictures back with decoders of others' making:
// libpng for the PNG, and (common/unbase64.h) the data: URI decoded.
#pragma once

#include <png.h>

#include <string>

#include "common/unbase64.h"
#include "png_image.h"

namespace qvhost::test {

// The pixels libpng reads from `png`, as 8-bit RGB; empty when it cannot.
inline Image DecodeWithLibpng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  image.format = PNG_FORMAT_RGB;
  Image decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) return {};
  return decoded;
}


// The colour at (x, y) of `image`.
inline std::string Rgb(const Image& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return std::to_string(image.rgb[at]) + "," + std::to_string(image.rgb[at + 1]) + "," +
         std::to_string(image.rgb[at + 2]);
}

}  // namespace qvhost::test
