#include "png_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qvhost {
namespace {

// ---- deflate (RFC 1951): one block with the fixed codes, LZ77 matches ----

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kMaxChain = 128;  // candidates tried per position
constexpr int kHashBits = 15;

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class BitWriter {
 public:
  explicit BitWriter(std::string* out) : out_(out) {}

  // `count` bits of `value`, its lowest first.
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if ((value >> i) & 1u) byte_ |= static_cast<std::uint8_t>(1u << filled_);
      if (++filled_ == 8) Flush();
    }
  }

  // A Huffman code, its highest bit first.
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }

  void Finish() {
    if (filled_ != 0) Flush();
  }

 private:
  void Flush() {
    *out_ += static_cast<char>(byte_);
    byte_ = 0;
    filled_ = 0;
  }

  std::string* out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

// The fixed literal/length code of `symbol` (0-287).
void FixedSymbol(BitWriter* bits, int symbol) {
  if (symbol < 144) {
    bits->Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits->Code(0x190 + (symbol - 144), 9);
  } else if (symbol < 280) {
    bits->Code(symbol - 256, 7);
  } else {
    bits->Code(0xC0 + (symbol - 280), 8);
  }
}

template <std::size_t N>
int SymbolOf(const std::array<int, N>& base, int value) {
  int index = 0;
  while (index + 1 < static_cast<int>(N) && base[index + 1] <= value) ++index;
  return index;
}

void Match(BitWriter* bits, int length, int distance) {
  const int lengthIndex = SymbolOf(kLengthBase, length);
  FixedSymbol(bits, 257 + lengthIndex);
  bits->Bits(static_cast<std::uint32_t>(length - kLengthBase[lengthIndex]),
             kLengthExtra[lengthIndex]);
  const int distanceIndex = SymbolOf(kDistanceBase, distance);
  bits->Code(static_cast<std::uint32_t>(distanceIndex), 5);
  bits->Bits(static_cast<std::uint32_t>(distance - kDistanceBase[distanceIndex]),
             kDistanceExtra[distanceIndex]);
}

std::uint32_t HashAt(const std::uint8_t* p) {
  return ((static_cast<std::uint32_t>(p[0]) << 10) ^ (static_cast<std::uint32_t>(p[1]) << 5) ^
          p[2]) &
         ((1u << kHashBits) - 1);
}

std::string Deflate(const std::vector<std::uint8_t>& data) {
  std::string out;
  BitWriter bits(&out);
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // fixed codes
  const int size = static_cast<int>(data.size());
  std::vector<int> head(1u << kHashBits, -1);
  std::vector<int> previous(kWindow, -1);
  auto insert = [&](int at) {
    if (at + kMinMatch > size) return;
    const std::uint32_t hash = HashAt(&data[at]);
    previous[at % kWindow] = head[hash];
    head[hash] = at;
  };
  int at = 0;
  while (at < size) {
    int bestLength = 0;
    int bestDistance = 0;
    if (at + kMinMatch <= size) {
      const int limit = std::min(kMaxMatch, size - at);
      int candidate = head[HashAt(&data[at])];
      for (int chain = 0; candidate >= 0 && at - candidate <= kWindow && chain < kMaxChain;
           ++chain) {
        int length = 0;
        while (length < limit && data[candidate + length] == data[at + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          if (length == limit) break;
        }
        const int next = previous[candidate % kWindow];
        if (next >= candidate) break;  // the slot was reused by a later position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      Match(&bits, bestLength, bestDistance);
      for (int i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      FixedSymbol(&bits, data[at]);
      insert(at);
      ++at;
    }
  }
  FixedSymbol(&bits, 256);  // end of block
  bits.Finish();
  return out;
}

// ---- PNG (ISO 15948) ----

std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(c)) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : bytes) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return b << 16 | a;
}

void BigEndian(std::string* out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *out += static_cast<char>((value >> shift) & 0xFFu);
}

void Chunk(std::string* png, const char* type, const std::string& data) {
  BigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  *png += typed;
  BigEndian(png, Crc32(typed));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The rows, each behind the filter byte that makes it smallest by the
// usual measure (the sum of its bytes taken as signed).
std::vector<std::uint8_t> FilteredRows(const Image& image) {
  const int stride = image.width * 3;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(stride + 1) * image.height);
  std::vector<std::uint8_t> zero(static_cast<std::size_t>(stride), 0);
  std::vector<std::uint8_t> candidate(static_cast<std::size_t>(stride));
  std::vector<std::uint8_t> best(static_cast<std::size_t>(stride));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.rgb[static_cast<std::size_t>(y) * stride];
    const std::uint8_t* up = y == 0 ? zero.data() : row - stride;
    long bestCost = -1;
    int bestFilter = 0;
    for (int filter = 0; filter <= 4; ++filter) {
      long cost = 0;
      for (int i = 0; i < stride; ++i) {
        const int left = i >= 3 ? row[i - 3] : 0;
        const int upLeft = i >= 3 ? up[i - 3] : 0;
        int predicted = 0;
        switch (filter) {
          case 1:
            predicted = left;
            break;
          case 2:
            predicted = up[i];
            break;
          case 3:
            predicted = (left + up[i]) / 2;
            break;
          case 4:
            predicted = Paeth(left, up[i], upLeft);
            break;
          default:
            break;
        }
        candidate[i] = static_cast<std::uint8_t>(row[i] - predicted);
        cost += std::abs(static_cast<int>(static_cast<std::int8_t>(candidate[i])));
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestFilter = filter;
        best.swap(candidate);
      }
    }
    out.push_back(static_cast<std::uint8_t>(bestFilter));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

}  // namespace

Image FromBottomUpBgra(const std::uint8_t* bits, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = bits + static_cast<std::size_t>(height - 1 - y) * width * 4;
    std::uint8_t* target = &image.rgb[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      target[x * 3] = source[x * 4 + 2];
      target[x * 3 + 1] = source[x * 4 + 1];
      target[x * 3 + 2] = source[x * 4];
    }
  }
  return image;
}

void ThumbnailSize(long clipWidth, long clipHeight, int boxWidth, int boxHeight, int* width,
                   int* height) {
  *width = boxWidth;
  *height = boxHeight;
  const long w = clipWidth;
  const long h = std::labs(clipHeight);
  if (w <= 0 || h <= 0) return;
  // The side that fills the box, the other to the clip's proportions.
  if (static_cast<long long>(w) * boxHeight >= static_cast<long long>(h) * boxWidth) {
    *height = static_cast<int>(
        std::max<long long>(1, (static_cast<long long>(boxWidth) * h + w / 2) / w));
  } else {
    *width = static_cast<int>(
        std::max<long long>(1, (static_cast<long long>(boxHeight) * w + h / 2) / h));
  }
}

Image Scaled(const Image& image, int width, int height) {
  if (width == image.width && height == image.height) return image;
  Image scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  if (image.width <= 0 || image.height <= 0) return scaled;
  for (int y = 0; y < height; ++y) {
    // The source rows and columns this pixel covers, at least one of each.
    const int top = y * image.height / height;
    const int bottom = std::max(top + 1, (y + 1) * image.height / height);
    for (int x = 0; x < width; ++x) {
      const int left = x * image.width / width;
      const int right = std::max(left + 1, (x + 1) * image.width / width);
      long sums[3] = {0, 0, 0};
      for (int sy = top; sy < bottom; ++sy) {
        for (int sx = left; sx < right; ++sx) {
          const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(sy) * image.width + sx) * 3];
          for (int c = 0; c < 3; ++c) sums[c] += p[c];
        }
      }
      const long count = static_cast<long>(bottom - top) * (right - left);
      std::uint8_t* q = &scaled.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
    }
  }
  return scaled;
}

std::string EncodePng(const Image& image) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  BigEndian(&header, static_cast<std::uint32_t>(image.width));
  BigEndian(&header, static_cast<std::uint32_t>(image.height));
  header += '\x08';                // bits per channel
  header += '\x02';                // RGB
  header += std::string(3, '\0');  // deflate, the adaptive filters, no interlace
  Chunk(&png, "IHDR", header);

  const std::vector<std::uint8_t> rows = FilteredRows(image);
  std::string zlib = "\x78\x01";  // deflate, 32 KB window; (0x7801 % 31) == 0
  zlib += Deflate(rows);
  BigEndian(&zlib, Adler32(rows));
  Chunk(&png, "IDAT", zlib);
  Chunk(&png, "IEND", "");
  return png;
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64(const std::string& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kBase64[(group >> 18) & 63];
    out += kBase64[(group >> 12) & 63];
    out += left > 1 ? kBase64[(group >> 6) & 63] : '=';
    out += left > 2 ? kBase64[group & 63] : '=';
  }
  return out;
}

bool IsBase64(const std::string& text) {
  if (text.size() % 4 != 0) return false;
  std::size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  for (std::size_t i = 0; i + pad < text.size(); ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet) return false;
  }
  return true;
}

}  // namespace qvhost
