// MCI commands and flags the module sends (the numbers are MCI's own).
#pragma once

#include "platform/platform.h"

namespace qvp {

constexpr UINT kMciOpen = 0x0803;
constexpr UINT kMciClose = 0x0804;
constexpr UINT kMciPlay = 0x0806;
constexpr UINT kMciStop = 0x0808;
constexpr UINT kMciPause = 0x0809;
constexpr UINT kMciStatus = 0x0814;
constexpr UINT kMciWindow = 0x0841;
constexpr UINT kMciPut = 0x0842;
constexpr UINT kMciUpdate = 0x0854;

// MCI's answer for a device id that names no open device.
constexpr MCIERROR kMciErrInvalidDeviceId = 257;

constexpr DWORD kMciWait = 0x00000002;
constexpr DWORD kMciFrom = 0x00000004;
constexpr DWORD kMciStatusItem = 0x00000100;
constexpr DWORD kMciOpenElement = 0x00000200;
constexpr DWORD kMciOpenAlias = 0x00000400;
constexpr DWORD kMciOpenType = 0x00002000;
constexpr DWORD kMciDgvOpenWs = 0x00010000;
constexpr DWORD kMciDgvOpen32Bit = 0x00100000;
constexpr DWORD kMciDgvWindowHwnd = 0x00010000;
constexpr DWORD kMciDgvRect = 0x00010000;
constexpr DWORD kMciDgvPutDestination = 0x00040000;
constexpr DWORD kMciDgvUpdateHdc = 0x00020000;
constexpr DWORD kMciDgvUpdatePaint = 0x00040000;
constexpr DWORD kMciDgvStatusHwnd = 0x00004001;  // an MCI_STATUS item: the display window

// MCI_STATUS_MODE and the modes the module acts on.
constexpr DWORD kMciStatusMode = 0x00000004;
constexpr DWORD kMciModeStop = 525;
constexpr DWORD kMciModePlay = 526;
constexpr DWORD kMciModePause = 529;

constexpr DWORD kWaveOpenFlags = kMciOpenType | kMciOpenAlias | kMciOpenElement | kMciWait;
constexpr DWORD kVideoOpenFlags = kMciDgvOpen32Bit | kWaveOpenFlags;
constexpr DWORD kWindowFlags = kMciDgvWindowHwnd | kMciWait;
constexpr DWORD kPutFlags = kMciDgvPutDestination | kMciDgvRect | kMciWait;
constexpr DWORD kUpdateFlags = kMciDgvUpdateHdc | kMciDgvUpdatePaint | kMciWait;
constexpr DWORD kStatusFlags = kMciStatusItem | kMciWait;

constexpr DWORD kPopUpStyle = 0x10C00000;  // WS_VISIBLE | WS_CAPTION

static_assert(kWaveOpenFlags == 0x00002602);
static_assert(kVideoOpenFlags == 0x00102602);
static_assert((kVideoOpenFlags | kMciDgvOpenWs) == 0x00112602);
static_assert(kWindowFlags == 0x00010002);
static_assert(kPutFlags == 0x00050002);
static_assert(kUpdateFlags == 0x00060002);
static_assert(kStatusFlags == 0x00000102);

}  // namespace qvp
