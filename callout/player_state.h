// The module's one record of state, shared by the callout entry, the media
// handlers and the window procedure. It lives from load to unload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/string_request.h"
#include "platform/platform.h"

namespace qvp {

constexpr std::size_t kKeptTextSize = 256;  // mciReturnText, mciErrorText
constexpr std::size_t kNameSize = 260;      // clip names and workName
constexpr std::size_t kShortTextSize = 16;  // openAlias, openDeviceType
constexpr std::size_t kOsInfoBytes = 14;

struct PlayerState {
  bool initialised;  // the initial values below have been given

  char setUpFlag;  // '1' once the first-call set-up has completed

  // Texts kept for "MCIR" and "MCIE": NUL turned into a space, spaces after.
  // A flag tells that MCI may have written into the text since it was last
  // blanked; a text that is still all spaces needs no blanking.
  char mciReturnText[kKeptTextSize];
  char mciErrorText[kKeptTextSize];
  bool returnTextWritten;
  bool errorTextWritten;
  MCIERROR lastMciError;

  // The open clips: name NUL-terminated then spaces; device id 0 = none.
  char waveClipName[kNameSize];
  char videoClipName[kNameSize];
  MCIDEVICEID videoDeviceId;
  MCIDEVICEID waveDeviceId;

  // Clip name or command string being prepared.
  char workName[kNameSize];
  std::uint16_t workNameLength;

  // Windows: of the current request, the one running QVP_wndProc, the
  // procedure that one displaced, and the address of QVP_wndProc.
  HWND targetWindow;
  HWND subclassedWindow;
  WNDPROC previousWndProc;
  WNDPROC ownWndProc;
  // The window MCI made for the open video clip at its open, as MCI named it
  // then: its pop-up when the request had window 0, the hidden window the
  // video would have shown in when the request named its window by the low
  // 16 bits (which a window made at the open may have taken); else null.
  HWND videoOwnWindow;

  // MCI records, one of each, reused by every request.
  MCI_DGV_UPDATE_PARMS updateParms;
  MCI_GENERIC_PARMS closeParms;
  MCI_DGV_OPEN_PARMS openParms;
  MCI_PLAY_PARMS playParms;
  MCI_DGV_PUT_PARMS putParms;
  MCI_DGV_WINDOW_PARMS windowParms;
  MCI_DGV_STATUS_PARMS statusParms;  // the window an open made; the mode before a replay
  MCI_GENERIC_PARMS stopParms;       // the pause and stop that may come before a replay
  char openAlias[kShortTextSize];
  char openDeviceType[kShortTextSize];
  PAINTSTRUCT paintInfo;

  // Set-up: the operating-system information block and the query's result.
  std::uint8_t osInfo[kOsInfoBytes];
  std::uint8_t osQueryResult;

  // The host string service.
  StringOperation stringService[kStringServiceSlots];
  std::uint8_t stringRequest[kStringRequestSize];

  // What the entries return: the result of the last host or platform call
  // whose result no other field keeps. Big-endian.
  std::uint8_t returnCode[4];
};

extern PlayerState player;

// Gives `player` its initial values on the first entry into the module.
void EnsureInitialised();

inline void SetReturnCode(std::uint32_t value) { qvp_put_be32(player.returnCode, value); }
inline std::uint32_t ReturnCode() {
  return static_cast<std::uint32_t>(qvp_get_be32(player.returnCode));
}

// A 32-bit window number, as the block and the window argument carry it.
// A window handle's significant bits are its low 32; on 64-bit Windows the
// handle is that number sign-extended, as LongToHandle makes it, and a number
// is a handle's low 32 bits, as HandleToLong takes them.
inline HWND WindowFromNumber(std::uint32_t number) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(number)));
}
inline std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace qvp
