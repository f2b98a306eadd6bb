#include "kept_texts.h"

#include <cstring>

#include "state/player_state.h"

namespace qvp {

std::uint32_t ReportMciError(MCIERROR error) {
  player.texts.errorWritten = true;
  const BOOL result = platform::GetMciErrorText(error, player.texts.errorText, kKeptTextSize);
  NulToSpace(player.texts.errorText);
  return static_cast<std::uint32_t>(result);
}

void KeepErrorText(const char* text) {
  // The text must hold at most 256 characters; its NUL is not copied, so the spaces set here
  // follow it directly.
  std::memset(player.texts.errorText, ' ', kKeptTextSize);
  std::memcpy(player.texts.errorText, text, std::strlen(text));
  player.texts.errorWritten = true;
}

}  // namespace qvp
