// MCI's own numbers and names, as winmm defines them: the commands, flags,
// status items, modes, errors and device types that the module sends, the
// trace names and the simulation answers. The sums of flags the module's
// commands carry are the module's choice (media/mci_flags.h).
#pragma once

#include "platform_types.h"

namespace mci {

// Commands.
constexpr UINT kOpen = 0x0803;
constexpr UINT kClose = 0x0804;
constexpr UINT kPlay = 0x0806;
constexpr UINT kSeek = 0x0807;
constexpr UINT kStop = 0x0808;
constexpr UINT kPause = 0x0809;
constexpr UINT kStatus = 0x0814;
constexpr UINT kWindow = 0x0841;
constexpr UINT kPut = 0x0842;
constexpr UINT kUpdate = 0x0854;

// Flags.
constexpr DWORD kWait = 0x00000002;
constexpr DWORD kFrom = 0x00000004;
constexpr DWORD kTo = 0x00000008;
constexpr DWORD kStatusItem = 0x00000100;
constexpr DWORD kOpenElement = 0x00000200;
constexpr DWORD kOpenAlias = 0x00000400;
constexpr DWORD kOpenType = 0x00002000;
constexpr DWORD kDgvOpenWs = 0x00010000;
constexpr DWORD kDgvOpen32Bit = 0x00100000;
constexpr DWORD kDgvWindowHwnd = 0x00010000;
constexpr DWORD kDgvRect = 0x00010000;
constexpr DWORD kDgvPutDestination = 0x00040000;
constexpr DWORD kDgvUpdateHdc = 0x00020000;
constexpr DWORD kDgvUpdatePaint = 0x00040000;

// MCI_STATUS items.
constexpr DWORD kStatusLength = 0x00000001;
constexpr DWORD kStatusPosition = 0x00000002;
constexpr DWORD kStatusMode = 0x00000004;
constexpr DWORD kDgvStatusHwnd = 0x00004001;  // the window the video shows in

// The modes MCI_STATUS_MODE answers, in MCI's order.
constexpr DWORD kModeNotReady = 524;
constexpr DWORD kModeStop = 525;
constexpr DWORD kModePlay = 526;
constexpr DWORD kModeRecord = 527;
constexpr DWORD kModeSeek = 528;
constexpr DWORD kModePause = 529;
constexpr DWORD kModeOpen = 530;

// Errors.
constexpr MCIERROR kErrInvalidDeviceId = 257;  // a device id that names no open device
constexpr MCIERROR kErrInvalidDeviceName = 263;
constexpr MCIERROR kErrUnsupportedFunction = 274;
constexpr MCIERROR kErrFileNotFound = 275;
constexpr MCIERROR kErrDuplicateAlias = 289;
constexpr MCIERROR kErrNonapplicableFunction = 302;
constexpr MCIERROR kErrNoWindow = 346;

// Device types.
constexpr char kAviVideo[] = "AVIVideo";
constexpr char kWaveAudio[] = "waveaudio";

}  // namespace mci
