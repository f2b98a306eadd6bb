#include "kept_texts.h"

#include <cstring>

#include "state/player_state.h"

namespace qvp {

void BlankKeptTexts() {
  if (player.texts.returnWritten) {
    std::memset(player.texts.returnText, ' ', kKeptTextSize);
    player.texts.returnWritten = false;
  }
  BlankErrorText();
}

void BlankErrorText() {
  if (!player.texts.errorWritten) return;
  std::memset(player.texts.errorText, ' ', kKeptTextSize);
  player.texts.errorWritten = false;
}

void NulToSpace(char* text) {
  std::size_t position = 0;
  while (position != kKeptTextSize - 1 && text[position] != '\0') ++position;
  text[position] = ' ';
}

std::uint32_t ReportMciError(MCIERROR error) {
  player.texts.errorWritten = true;
  const BOOL result = platform::GetMciErrorText(error, player.texts.errorText, kKeptTextSize);
  NulToSpace(player.texts.errorText);
  return static_cast<std::uint32_t>(result);
}

void KeepErrorText(const char* text) {
  std::memset(player.texts.errorText, ' ', kKeptTextSize);
  std::memcpy(player.texts.errorText, text, std::strlen(text));
  player.texts.errorWritten = true;
}

}  // namespace qvp
