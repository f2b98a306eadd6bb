// The module's exported entries.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "qvplayer.h"

extern "C" {

// The callout entry, exported as "QVPLAYER" and "qvplayer".
int QVP_CDECL QVPLAYER(void* reserved, unsigned char* block, const unsigned char* window);

// The primary entry, exported by ordinal 1 only: returns returnCode, changes nothing.
int QvPrimaryEntry(void);

// The window procedure installed on the caller's window (window/wnd_proc.cpp).
LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
