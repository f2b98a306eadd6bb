#include "command_string.h"

#include <cstring>

#include "host/string_service.h"
#include "host/wide_text.h"
#include "kept_texts.h"
#include "state/player_state.h"

namespace qvp {
namespace {

// command := the block text up to its last character that is not a space,
// then a NUL. Nothing reads the command past its NUL. The find's result
// becomes the entry's value.
template <bool kWide>
inline void BuildCommandString(StringService& strings, const char* text,
                               char (&command)[kNameSize]) {
  std::uint8_t* request = strings.request;
  SetRequestRange(request, 1, QVP_TEXT_SIZE);
  SetReturnCode(CallStringService(strings, kFindLastNonSpace, text,
                                  "BuildCommandString: FindLastNonSpace"));
  std::uint16_t length = request[kOutcome] != 0 ? 0 : RequestPosition(request, kEndPos);
  if (length > QVP_TEXT_SIZE) length = QVP_TEXT_SIZE;  // never past the block
  if constexpr (kWide) {
    // 16 bytes at a time: the text's 256 bytes are 16 such pieces.
    host::CopyWide(command, text, (length + 15u) & ~15u);
  } else {
    std::memcpy(command, text, length);
  }
  command[length] = '\0';
}

// Spaces from the first NUL of the block text to its end.
void BlankNulTail(char* text) {
  std::size_t nul = 0;
  while (nul != QVP_TEXT_SIZE && text[nul] != '\0') ++nul;
  std::memset(text + nul, ' ', QVP_TEXT_SIZE - nul);
}

// value := the unsigned decimal number at the start of the block text, after
// one optional plus sign; 32 bits, wrapping.
void ParseLeadingNumber(CalloutBlock block) {
  const char* text = block.text();
  std::uint32_t value = 0;
  std::size_t position = text[0] == '+' ? 1 : 0;
  for (; position < QVP_TEXT_SIZE && text[position] >= '0' && text[position] <= '9'; ++position) {
    value = value * 10u + static_cast<std::uint32_t>(text[position] - '0');
  }
  block.setValue(value);
}

// `kWide`: compiled for SSE2 (SendCommandWide), its copy and blanking made
// 16 bytes at a time in place.
template <bool kWide>
inline Status SendCommand(const Request& request) {
  char command[kNameSize];
  BuildCommandString<kWide>(player.strings, request.block.text(), command);
  BlankKeptTexts<kWide>();
  // Marked before the send for a request nested in it, and after it, since
  // MCI may write its answer when those have blanked the text.
  player.texts.returnWritten = true;
  const MCIERROR error =
      platform::SendMciString(command, player.texts.returnText, kKeptTextSize, request.window);
  player.texts.returnWritten = true;
  // MCI's refusal is the host's to read with "MCIE": the request itself succeeds.
  if (error != 0) {
    SetReturnCode(ReportMciError(error));
    return kStatusOk;
  }
  BlankErrorText<kWide>();  // a request nested in the send may have reported an error
  NulToSpace(player.texts.returnText);
  return kStatusOk;
}

#if defined(__i386__)
// Compiled for SSE2, to run only where it may.
QVP_SSE2 [[gnu::flatten]] Status SendCommandWide(const Request& request) {
  return SendCommand<true>(request);
}
#endif

}  // namespace

#if defined(__x86_64__)
// Every x86-64 has SSE2: the wide work is made in place.
[[gnu::flatten]]
#endif
Status SendCommandString(const Request& request) {
#if defined(__x86_64__)
  if (host::kAlwaysWide || player.wideText) return SendCommand<true>(request);
#elif defined(__i386__)
  if (player.wideText) return SendCommandWide(request);
#endif
  return SendCommand<false>(request);
}

Status HandBackReturnText(const Request& request) {
  std::memcpy(request.block.text(), player.texts.returnText, QVP_TEXT_SIZE);
  ParseLeadingNumber(request.block);
  BlankNulTail(request.block.text());
  return kStatusOk;
}

Status HandBackErrorText(const Request& request) {
  std::memcpy(request.block.text(), player.texts.errorText, QVP_TEXT_SIZE);
  BlankNulTail(request.block.text());
  return kStatusOk;
}

}  // namespace qvp
