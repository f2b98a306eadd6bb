#include "clip_media.h"

#include <cerrno>
#include <cstdlib>

#include "png_image.h"

namespace qvhost {
namespace {

constexpr char kPrefix[] = "media.";

bool ParseLong(const std::string& text, long* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0) return false;
  *value = parsed;
  return true;
}

// "WxH@F:BASE64"
bool ParseCapture(const std::string& value, Capture* capture) {
  const std::size_t x = value.find('x');
  const std::size_t at = value.find('@');
  const std::size_t colon = value.find(':');
  if (x == std::string::npos || at == std::string::npos || colon == std::string::npos ||
      !(x < at && at < colon)) {
    return false;
  }
  long width = 0;
  long height = 0;
  long frame = 0;
  if (!ParseLong(value.substr(0, x), &width) ||
      !ParseLong(value.substr(x + 1, at - x - 1), &height) ||
      !ParseLong(value.substr(at + 1, colon - at - 1), &frame) || width <= 0 || height <= 0 ||
      width > 4096 || height > 4096) {
    return false;
  }
  const std::string png = value.substr(colon + 1);
  if (png.empty() || !IsBase64(png)) return false;
  capture->width = static_cast<int>(width);
  capture->height = static_cast<int>(height);
  capture->frame = frame;
  capture->pngBase64 = png;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "PRESENT:HEXPEAKS"
bool ParseEnvelope(const std::string& value, Envelope* envelope) {
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  long present = 0;
  if (!ParseLong(value.substr(0, colon), &present)) return false;
  const std::string hex = value.substr(colon + 1);
  if (hex.empty() || hex.size() % 2 != 0) return false;
  Envelope parsed;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    parsed.peaks.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  if (static_cast<std::size_t>(present) > parsed.peaks.size()) return false;
  parsed.present = static_cast<std::size_t>(present);
  *envelope = parsed;
  return true;
}

}  // namespace

Capture MakeCapture(const std::uint8_t* bgra, int width, int height, long clipWidth,
                    long clipHeight, long frame) {
  int thumbWidth = 0;
  int thumbHeight = 0;
  ThumbnailSize(clipWidth, clipHeight, kThumbnailWidth, kThumbnailHeight, &thumbWidth,
                &thumbHeight);
  const Image thumbnail = Scaled(FromBottomUpBgra(bgra, width, height), thumbWidth, thumbHeight);
  Capture capture;
  capture.width = thumbnail.width;
  capture.height = thumbnail.height;
  capture.frame = frame;
  capture.pngBase64 = Base64(EncodePng(thumbnail));
  return capture;
}

std::string CaptureLine(const char* which, const Capture& capture) {
  return std::string(kPrefix) + which + "=" + std::to_string(capture.width) + "x" +
         std::to_string(capture.height) + "@" + std::to_string(capture.frame) + ":" +
         capture.pngBase64 + "\n";
}

std::string EnvelopeLine(const Envelope& envelope) {
  static const char kDigits[] = "0123456789abcdef";
  std::string line = std::string(kPrefix) + "envelope=" + std::to_string(envelope.present) + ":";
  for (const std::uint8_t peak : envelope.peaks) {
    line += kDigits[peak >> 4];
    line += kDigits[peak & 0xF];
  }
  return line + "\n";
}

std::string NoEnvelopeLine(const std::string& why) {
  std::string text = why;
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return std::string(kPrefix) + "no_envelope=" + text + "\n";
}

bool IsMediaLine(const std::string& line) { return line.compare(0, 6, kPrefix) == 0; }

bool DecodeMediaLine(const std::string& line, ClipMedia* media) {
  if (!IsMediaLine(line)) return false;
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  const std::string key = line.substr(6, equals - 6);
  std::string value = line.substr(equals + 1);
  if (!value.empty() && value.back() == '\r') value.pop_back();
  if (key == "first" || key == "last") {
    Capture capture;
    if (!ParseCapture(value, &capture)) return false;
    (key == "first" ? media->first : media->last) = capture;
    return true;
  }
  if (key == "envelope") {
    Envelope envelope;
    if (!ParseEnvelope(value, &envelope)) return false;
    media->envelope = envelope;
    return true;
  }
  if (key == "no_envelope") {
    if (value.empty()) return false;
    media->noEnvelope = value;
    return true;
  }
  return false;
}

}  // namespace qvhost
