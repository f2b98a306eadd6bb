// A plain base64 decoder of the tests' own, for the pictures a report page
// holds as data: URIs, so that qvhost's encoder is checked by code it does
// not share.
#pragma once

#include <cstddef>
#include <string>

namespace base64 {

// The bytes `text` encodes; what is not of the alphabet (the padding) is
// passed over.
inline std::string Decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string::npos) continue;
    bits = bits << 6 | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFFu);
    }
  }
  return bytes;
}

}  // namespace base64
