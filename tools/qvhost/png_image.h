// The pictures of the check's report page: what the probe window showed,
// made into a thumbnail and encoded as a PNG (deflate of its own, so that
// qvhost needs no library), then as base64 for a data: URI. Portable,
// tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvhost {

// 8-bit RGB, the top row first, rows not padded.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes
};

// A 32-bit DIB as GDI reads a window back (blue, green, red, unused; the
// bottom row first) as an Image.
Image FromBottomUpBgra(const std::uint8_t* bits, int width, int height);

// The size of a thumbnail of a `clipWidth` x `clipHeight` clip (a negative
// height is a top-down one's) that fits `boxWidth` x `boxHeight`; the box
// itself when the clip's size is not known.
void ThumbnailSize(long clipWidth, long clipHeight, int boxWidth, int boxHeight, int* width,
                   int* height);

// `image` resampled to `width` x `height`, each pixel the mean of the ones
// it covers; the same pixels when the size is the same.
Image Scaled(const Image& image, int width, int height);

// The image as a PNG file: 8-bit RGB, each row filtered, deflated with the
// fixed Huffman codes.
std::string EncodePng(const Image& image);

// RFC 4648 base64, padded.
std::string Base64(const std::string& bytes);

// Whether `text` is base64 as Base64 writes it: only its alphabet and its
// padding, a multiple of four characters.
bool IsBase64(const std::string& text);

}  // namespace qvhost
