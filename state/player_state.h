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
struct KeptTexts {
  char returnText[kKeptTextSize];  // of the last "MCI " that MCI accepted
  char errorText[kKeptTextSize];   // of the last MCI failure reported
  bool returnWritten;
  bool errorWritten;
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

// The caller's window whose procedure is QVP_wndProc, and the one it had.
struct Subclass {
  HWND window;       // null: none
  WNDPROC previous;  // messages are passed on to it; null once the subclass is gone
};

// A window the module gave up serving whose procedure it could not give
// back, because the host had subclassed the window after it: QVP_wndProc
// stays in the window's chain and passes its messages on to `previous`.
struct ChainedWindow {
  HWND window;  // null: a free entry
  WNDPROC previous;
};
constexpr std::size_t kMaxChainedWindows = 8;

struct VideoClip {
  Clip clip;
  // The window last handed to the device with MCI_WINDOW, as its low 16
  // bits; the refit on WM_SIZE measures it.
  HWND displayWindow;
  // The window MCI made for the clip at its open, as MCI named it then: its
  // pop-up when the request had window 0, the hidden window the video would
  // have shown in when the request named its window by the low 16 bits
  // (which a window made at the open may have taken); else null.
  HWND ownWindow;
  Subclass subclass;
};

struct PlayerState {
  bool initialised;  // the initial values below have been given
  char setUpFlag;    // '1' once the first-call set-up has completed
  WNDPROC ownWndProc;

  // Whether the module holds a reference on itself, taken when it first
  // put its procedure on a window: unloaded, it would leave that window
  // calling code that is gone.
  bool moduleKept;

  KeptTexts texts;
  VideoClip video;
  Clip wave;
  ChainedWindow chained[kMaxChainedWindows];

  // Set-up: the operating-system information block the host fills.
  std::uint8_t osInfo[platform::kOsInfoSize];
  // The host string service: its entry table and its request block.
  StringService strings;

  // What the entries return: the result of the last host or platform call
  // whose result no other field keeps. Big-endian.
  std::uint8_t returnCode[4];
};

extern PlayerState player;

// Gives `player` its initial values on the first entry into the module.
void EnsureInitialised();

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
