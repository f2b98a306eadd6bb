// The module's one record of state: what it must remember between calls,
// shared by the callout entry, the media handlers and the window procedure.
// It lives from load to unload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/string_service.h"
#include "platform/platform.h"
#include "qvplayer.h"

namespace qvp {

constexpr std::size_t kKeptTextSize = QVP_TEXT_SIZE;    // the texts "MCIR" and "MCIE" hand back
constexpr std::size_t kNameSize = platform::kPathSize;  // a clip name: the name, a NUL, spaces

// The two texts kept for "MCIR" and "MCIE": NUL turned into a space, spaces
// after. A flag tells that MCI may have written into a text since it was
// last blanked; a text that is still all spaces needs no blanking.
// The flags first, beside the record's other fields of every request; the
// texts aligned to 16 bytes for the blanking 16 bytes at a time.
struct KeptTexts {
  bool returnWritten;
  bool errorWritten;
  alignas(16) char returnText[kKeptTextSize];  // of the last "MCI " that MCI accepted
  alignas(16) char errorText[kKeptTextSize];   // of the last MCI failure reported
};

// A clip the module keeps open, and the MCI device that plays it.
struct Clip {
  const char* deviceType;  // "AVIVideo" or "waveaudio"
  const char* alias;       // QVP_VIDEO_ALIAS or QVP_WAVE_ALIAS
  MCIDEVICEID deviceId;    // 0: none open
  char name[kNameSize];    // the name last asked for: the name, a NUL, spaces
  // The thread that opened the device: MCI answers no other.
  DWORD thread;
  // MCI refused to close the device, which still holds the alias: the next
  // request closes it before anything else.
  bool mustClose;
  // A play that waits for the clip's end is under way.
  bool waitingPlay;
};

// The caller's window the module serves, and the procedure QVP_wndProc
// displaced there (kept with the window as well, as its property: see
// media/video_window.h).
struct Subclass {
  HWND window;       // by its full handle; null: none
  WNDPROC previous;  // messages are passed on to it; null once the subclass is gone
};

struct VideoClip {
  Clip clip;
  // The window the video shows in, as MCI has it: the low 16 bits last
  // handed to the device with MCI_WINDOW, or since the open the window MCI
  // made for the clip, as MCI answered it then. The refit on WM_SIZE
  // measures it, and the device the module opened answers it for its
  // display window. Null: MCI gave no answer.
  HWND displayWindow;
  // The window MCI made for the clip at its open, by its full handle: its
  // pop-up at an open with window 0, else a hidden one. It goes when the
  // device closes. Null: MCI gave no answer.
  HWND ownWindow;
  Subclass subclass;
};

struct PlayerState {
  bool initialised;  // the initial values below have been given
  char setUpFlag;    // '1' once the first-call set-up has completed
  // Whether the text work may go 16 bytes at a time (host/wide_text.h).
  bool wideText;
  WNDPROC ownWndProc;

  // Whether the module holds a reference on itself, taken when it first
  // opened a clip or put its procedure on a window: unloaded, it would leave
  // the window calling code that is gone, and its devices open under aliases
  // that the module loaded again could not use.
  bool moduleKept;

  // What every request uses, near one another: the entries' result, the
  // host string service (its entry table and its request block), the kept
  // texts' flags.
  // What the entries return: the result of the last host or platform call
  // whose result no other field keeps. Big-endian.
  std::uint8_t returnCode[4];
  StringService strings;
  KeptTexts texts;
  VideoClip video;
  Clip wave;

  // Set-up: the operating-system information block the host fills.
  std::uint8_t osInfo[platform::kOsInfoSize];
};

extern PlayerState player;

// Gives `player` its initial values on the first entry into the module.
void Initialise();
inline void EnsureInitialised() {
  if (!player.initialised) Initialise();
}

// A step whose result becomes the entry's value returns it, and the caller
// stores it here, as the step returns: SetReturnCode(Step(...)).
inline void SetReturnCode(std::uint32_t value) { qvp_put_be32(player.returnCode, value); }
// The result of a step that makes such a call only sometimes: none when it
// made none, and the entry's value stays as it was.
using MaybeResult = std::optional<std::uint32_t>;
inline void SetReturnCode(MaybeResult value) {
  if (value) SetReturnCode(*value);
}
inline std::uint32_t ReturnCode() {
  return static_cast<std::uint32_t>(qvp_get_be32(player.returnCode));
}

}  // namespace qvp
