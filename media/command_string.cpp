#include "command_string.h"

#include <cstring>

#include "callout/player_state.h"
#include "host/string_binding.h"

namespace qvp {
namespace {

// workName := the block text up to its last character that is not a space,
// then a NUL. Nothing reads workName past its NUL, so the rest is left as it is.
void BuildCommandString(CalloutBlock block) {
  const char* text = block.text();
  std::uint8_t* request = player.stringRequest;
  SetRequestRange(request, 1, QVP_TEXT_SIZE);
  SetReturnCode(CallStringService(player.stringService, kFindLastNonSpace, request, text,
                                  "BuildCommandString: FindLastNonSpace"));
  std::uint16_t length = request[kOutcome] != 0 ? 0 : RequestPosition(request, kEndPos);
  if (length > QVP_TEXT_SIZE) length = QVP_TEXT_SIZE;  // never past the block
  std::memcpy(player.workName, text, length);
  player.workName[length] = '\0';
  player.workNameLength = length;
}

void BlankReturnText() {
  if (!player.returnTextWritten) return;
  std::memset(player.mciReturnText, ' ', kKeptTextSize);
  player.returnTextWritten = false;
}

void BlankErrorText() {
  if (!player.errorTextWritten) return;
  std::memset(player.mciErrorText, ' ', kKeptTextSize);
  player.errorTextWritten = false;
}

// Turns the first NUL of a 256-character text into a space; with none in
// positions 1 to 255, position 256 becomes a space.
void NulToSpace(char* text) {
  std::size_t position = 0;
  while (position != kKeptTextSize - 1 && text[position] != '\0') ++position;
  text[position] = ' ';
}

// Spaces from the first NUL of the block text to its end.
void BlankNulTail(char* text) {
  char* nul = static_cast<char*>(std::memchr(text, '\0', QVP_TEXT_SIZE));
  if (nul != nullptr) std::memset(nul, ' ', static_cast<std::size_t>(text + QVP_TEXT_SIZE - nul));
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

}  // namespace

void BlankKeptTexts() {
  BlankReturnText();
  BlankErrorText();
}

void ReportMciError() {
  if (player.lastMciError == 0) return;
  player.errorTextWritten = true;
  SetReturnCode(static_cast<std::uint32_t>(
      platform::GetMciErrorText(player.lastMciError, player.mciErrorText, kKeptTextSize)));
  NulToSpace(player.mciErrorText);
}

void FailRequest(CalloutBlock block, Status status) {
  block.setStatus(status);
  ReportMciError();
}

void SendCommandString(CalloutBlock block) {
  BuildCommandString(block);
  BlankKeptTexts();
  // Marked before the send for a request nested in it, and after it, since
  // MCI may write its answer when those have blanked the text.
  player.returnTextWritten = true;
  player.lastMciError = platform::SendMciString(player.workName, player.mciReturnText,
                                                kKeptTextSize, player.targetWindow);
  player.returnTextWritten = true;
  if (player.lastMciError != 0) {
    ReportMciError();
    return;
  }
  BlankErrorText();  // a request nested in the send may have reported an error
  NulToSpace(player.mciReturnText);
}

void HandBackReturnText(CalloutBlock block) {
  std::memcpy(block.text(), player.mciReturnText, QVP_TEXT_SIZE);
  ParseLeadingNumber(block);
  BlankNulTail(block.text());
}

void HandBackErrorText(CalloutBlock block) {
  std::memcpy(block.text(), player.mciErrorText, QVP_TEXT_SIZE);
  BlankNulTail(block.text());
}

}  // namespace qvp
