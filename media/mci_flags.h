// The flags of the module's own MCI commands, made of MCI's (platform/mci_codes.h).
#pragma once

#include "platform/mci_codes.h"

namespace qvp {

constexpr DWORD kWaveOpenFlags = mci::kOpenType | mci::kOpenAlias | mci::kOpenElement | mci::kWait;
constexpr DWORD kVideoOpenFlags = mci::kDgvOpen32Bit | kWaveOpenFlags;
constexpr DWORD kWindowFlags = mci::kDgvWindowHwnd | mci::kWait;
constexpr DWORD kPutFlags = mci::kDgvPutDestination | mci::kDgvRect | mci::kWait;
constexpr DWORD kUpdateFlags = mci::kDgvUpdateHdc | mci::kDgvUpdatePaint | mci::kWait;
constexpr DWORD kStatusFlags = mci::kStatusItem | mci::kWait;

constexpr DWORD kPopUpStyle = 0x10C00000;  // WS_VISIBLE | WS_CAPTION

static_assert(kWaveOpenFlags == 0x00002602);
static_assert(kVideoOpenFlags == 0x00102602);
static_assert((kVideoOpenFlags | mci::kDgvOpenWs) == 0x00112602);
static_assert(kWindowFlags == 0x00010002);
static_assert(kPutFlags == 0x00050002);
static_assert(kUpdateFlags == 0x00060002);
static_assert(kStatusFlags == 0x00000102);

}  // namespace qvp
