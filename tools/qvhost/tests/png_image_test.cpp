// The report page's pictures: a PNG that another decoder (libpng) reads
// back to the very pixels given, the thumbnail's size and resampling, the
// window's DIB turned the right way up, and base64.
#include "png_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decoded_png.h"

namespace qvhost {
namespace {

using test::DecodeWithLibpng;

Image Filled(int width, int height, std::uint8_t (*channel)(int x, int y, int c)) {
  Image image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) image.rgb.push_back(channel(x, y, c));
    }
  }
  return image;
}

struct ImageCase {
  const char* name;
  Image (*make)();
};

std::uint32_t Noise(int x, int y, int c) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 73856093u ^
                    static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(c) * 83492791u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

const ImageCase kImages[] = {
    {"one pixel",
     [] { return Filled(1, 1, [](int, int, int c) -> std::uint8_t { return c == 0 ? 255 : 0; }); }},
    {"odd width, rows not a multiple of four bytes",
     [] {
       return Filled(3, 2, [](int x, int y, int c) {
         return static_cast<std::uint8_t>(40 * x + 90 * y + c);
       });
     }},
    {"a gradient the filters predict",
     [] {
       return Filled(37, 11, [](int x, int y, int c) {
         return static_cast<std::uint8_t>(x * 7 + y * 3 * c);
       });
     }},
    {"noise: literals, hardly a match",
     [] {
       return Filled(64, 48,
                     [](int x, int y, int c) { return static_cast<std::uint8_t>(Noise(x, y, c)); });
     }},
    {"one colour: the longest matches",
     [] {
       return Filled(160, 120,
                     [](int, int, int c) { return static_cast<std::uint8_t>(c == 2 ? 255 : 0); });
     }},
    // Bands of noise repeated further apart than a match reaches, and bars
    // repeated at every distance up to the window's.
    {"repeats far back",
     [] {
       return Filled(160, 120, [](int x, int y, int c) {
         return static_cast<std::uint8_t>(y % 40 < 20 ? Noise(x, y % 20, c) : (x / 20) * 30 + c);
       });
     }},
};

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class PngImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PngImage, DecodesToThePixelsGiven) {
  const Image image = GetParam().make();
  const std::string png = EncodePng(image);
  const Image decoded = DecodeWithLibpng(png);
  ASSERT_EQ(decoded.width, image.width);
  ASSERT_EQ(decoded.height, image.height);
  EXPECT_EQ(decoded.rgb, image.rgb);
}

INSTANTIATE_TEST_SUITE_P(Images, PngImage, ::testing::ValuesIn(kImages), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// A frame of one colour, as a black or a blank one is, costs a page next to
// nothing: 57600 bytes of pixels deflate to well under a thousand.
TEST(PngImageSize, AFrameOfOneColourIsSmall) {
  const Image image = kImages[4].make();
  EXPECT_LT(EncodePng(image).size(), 1000u);
}

// GDI reads a window back bottom row first, blue before red.
TEST(WindowPixels, TurnedTopRowFirstAndRgb) {
  // 2x2: bottom row blue, green; top row red, white. 4 bytes a pixel.
  const std::uint8_t dib[] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0};
  const Image image = FromBottomUpBgra(dib, 2, 2);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  const std::vector<std::uint8_t> expected = {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0};
  EXPECT_EQ(image.rgb, expected);
}

struct SizeCase {
  long clipWidth;
  long clipHeight;
  int width;
  int height;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.clipWidth << "x" << c.clipHeight; }

class Thumbnail : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Thumbnail, FitsTheBoxInTheClipsProportions) {
  int width = 0;
  int height = 0;
  ThumbnailSize(GetParam().clipWidth, GetParam().clipHeight, 160, 120, &width, &height);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Thumbnail,
                         ::testing::Values(SizeCase{64, 48, 160, 120},     // 4:3, the box's own
                                           SizeCase{640, 360, 160, 90},    // 16:9
                                           SizeCase{48, 64, 90, 120},      // upright
                                           SizeCase{160, -120, 160, 120},  // stored top-down
                                           SizeCase{1000, 1, 160, 1},      // never less than a row
                                           SizeCase{0, 0, 160, 120}));     // not known

TEST(Scaled, EachPixelTheMeanOfTheOnesItCovers) {
  // 4x2: a red 2x2 block beside a block of two blues and two blacks.
  Image image;
  image.width = 4;
  image.height = 2;
  image.rgb = {255, 0, 0, 255, 0, 0, 0, 0, 200, 0, 0, 0,  //
               255, 0, 0, 255, 0, 0, 0, 0, 0,   0, 0, 200};
  const Image half = Scaled(image, 2, 1);
  const std::vector<std::uint8_t> expected = {255, 0, 0, 0, 0, 100};
  EXPECT_EQ(half.rgb, expected);
  EXPECT_EQ(Scaled(image, 4, 2).rgb, image.rgb);
  // Larger: each pixel repeated.
  const Image twice = Scaled(half, 4, 2);
  const std::vector<std::uint8_t> row = {255, 0, 0, 255, 0, 0, 0, 0, 100, 0, 0, 100};
  EXPECT_EQ(std::vector<std::uint8_t>(twice.rgb.begin(), twice.rgb.begin() + 12), row);
  EXPECT_EQ(std::vector<std::uint8_t>(twice.rgb.begin() + 12, twice.rgb.end()), row);
}

TEST(Base64, TheRfcVectorsAndWhatPassesForIt) {
  const std::pair<const char*, const char*> kVectors[] = {{"", ""},
                                                          {"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"foob", "Zm9vYg=="},
                                                          {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : kVectors) {
    EXPECT_EQ(Base64(plain), encoded) << plain;
    EXPECT_TRUE(IsBase64(encoded)) << encoded;
  }
  EXPECT_EQ(Base64(std::string("\xfb\xff\x00", 3)), "+/8A");
  // What may not stand in a data: URI of the page.
  for (const char* bad : {"Zm9", "Zg=\"", "Zm9v<img", "Z===", "Zm 9", "Zg==Zg=="}) {
    EXPECT_FALSE(IsBase64(bad)) << bad;
  }
}

}  // namespace
}  // namespace qvhost
