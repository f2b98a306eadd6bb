// QVP_wndProc, the window procedure the video request installs on the
// caller's window.
#pragma once

#include "platform/platform.h"

extern "C" LRESULT CALLBACK QVP_wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
