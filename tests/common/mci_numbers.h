// MCI's and user32's numbers as the tests know them, written out here and
// never taken from the module, so that a wrong constant in the module shows.
#pragma once

#include <cstdint>

namespace numbers {

// MCI commands.
constexpr unsigned kMciOpen = 0x0803;
constexpr unsigned kMciClose = 0x0804;
constexpr unsigned kMciPlay = 0x0806;
constexpr unsigned kMciStop = 0x0808;
constexpr unsigned kMciPause = 0x0809;
constexpr unsigned kMciStatus = 0x0814;
constexpr unsigned kMciWindow = 0x0841;
constexpr unsigned kMciPut = 0x0842;
constexpr unsigned kMciUpdate = 0x0854;

// Flags, and the sums the module sends.
constexpr std::uint32_t kMciWait = 0x00000002;
constexpr std::uint32_t kMciFrom = 0x00000004;
constexpr std::uint32_t kPlayAtOnce = kMciFrom;                  // "AAVI", "AWAV"
constexpr std::uint32_t kPlayAndWait = kMciFrom | kMciWait;      // "SAVI", "SWAV"
constexpr std::uint32_t kWaveOpenFlags = 0x00002602;             // type, alias, element, wait
constexpr std::uint32_t kVideoOpenFlags = 0x00102602;            // the same, 32-bit
constexpr std::uint32_t kPopUpOpenFlags = 0x00112602;            // ... in a window of its own
constexpr std::uint32_t kPopUpStyle = 0x10C00000;                // WS_VISIBLE | WS_CAPTION
constexpr std::uint32_t kWindowFlags = 0x00010002;               // MCI_DGV_WINDOW_HWND, wait
constexpr std::uint32_t kPutFlags = 0x00050002;                  // destination, rect, wait
constexpr std::uint32_t kUpdateFlags = 0x00060002;               // hdc, paint, wait
constexpr std::uint32_t kStatusFlags = 0x00000102;               // item, wait
constexpr std::uint32_t kStatusMode = 0x00000004;                // MCI_STATUS_MODE
constexpr std::uint32_t kStatusWindow = 0x00004001;              // MCI_DGV_STATUS_HWND

// Modes MCI_STATUS_MODE answers.
constexpr std::uint32_t kModeStop = 525;
constexpr std::uint32_t kModePlay = 526;
constexpr std::uint32_t kModePause = 529;

// MCI errors the tests inject or expect (MCI's own numbers; the simulation
// has a text for each number from 256 to 511).
constexpr std::uint32_t kInvalidDeviceId = 257;  // a device id that names no open device
constexpr std::uint32_t kUnrecognizedCommand = 261;
constexpr std::uint32_t kInvalidDeviceName = 263;
constexpr std::uint32_t kMissingCommandString = 267;
constexpr std::uint32_t kFileNotFound = 275;
constexpr std::uint32_t kOutOfRange = 277;
constexpr std::uint32_t kDuplicateAlias = 289;
constexpr std::uint32_t kCannotPlay = 296;
constexpr std::uint32_t kNonapplicable = 302;
constexpr std::uint32_t kNoWindow = 346;
constexpr std::uint32_t kUnknownError = 0x1234;  // no text: mciGetErrorString answers 0
constexpr std::uint32_t kNoTextError = 600;      // another number without a text

// Window messages.
constexpr unsigned kWmDestroy = 0x0002;
constexpr unsigned kWmMove = 0x0003;
constexpr unsigned kWmSize = 0x0005;
constexpr unsigned kWmPaint = 0x000F;
constexpr unsigned kWmClose = 0x0010;
constexpr unsigned kWmEraseBackground = 0x0014;
constexpr unsigned kWmNcDestroy = 0x0082;
constexpr unsigned kWmNcPaint = 0x0085;
constexpr unsigned kWmUser = 0x0400;

}  // namespace numbers
