#include "clip_name.h"

#include <cstring>

#include "qvplayer.h"

namespace qvp {

std::uint16_t ExtractClipName(StringService& strings, const char* text, ClipName& name) {
  std::uint8_t* request = strings.request;
  SetRequestRange(request, 1, QVP_TEXT_SIZE);
  SetReturnCode(
      CallStringService(strings, kFindFirstNonSpace, text, "ExtractClipName: FindFirstNonSpace"));
  // The second find works on the request exactly as the first left it.
  SetReturnCode(
      CallStringService(strings, kFindLastNonSpace, text, "ExtractClipName: FindLastNonSpace"));

  const std::uint16_t end = RequestPosition(request, kEndPos);
  std::uint16_t output = 1;
  std::memset(name, ' ', kNameSize);
  for (std::uint16_t scan = RequestPosition(request, kStartPos); scan <= end; ++scan) {
    const char c = text[scan - 1];
    if (c == '"') {
      SetRequestNumber(request, kStartPos, 1);
      SetRequestNumber(request, kCharPos, scan);
      request[kOutcome] = 0;
      SetReturnCode(
          CallStringService(strings, kClassifyCharAt, text, "ExtractClipName: ClassifyCharAt"));
    } else {
      request[kOutcome] = 99;
    }
    if (request[kOutcome] > 1) name[output++ - 1] = c;
  }

  const std::uint16_t length = static_cast<std::uint16_t>(output - 1);
  name[length] = '\0';
  return length;
}

}  // namespace qvp
