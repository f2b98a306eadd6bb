// Types of the platform seam for the native build: the simulation's own
// records, with the field names and meanings the module relies on. Handles
// are opaque pointers whose values fit in 32 bits, as on Windows.
#pragma once

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPSTR = char*;
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

using HANDLE = void*;

struct SimWindow;
struct SimDeviceContext;
using HWND = SimWindow*;
using HDC = SimDeviceContext*;

#define CALLBACK /* one calling convention natively */
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
  std::int32_t left, top, right, bottom;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  unsigned char rgbReserved[32];
};

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};

struct MCI_DGV_OPEN_PARMS {
  DWORD_PTR dwCallback;
  MCIDEVICEID wDeviceID;
  LPSTR lpstrDeviceType;
  LPSTR lpstrElementName;
  LPSTR lpstrAlias;
  DWORD dwStyle;
  HWND hWndParent;
};

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};

struct MCI_DGV_PUT_PARMS {
  DWORD_PTR dwCallback;
  RECT rc;
};

struct MCI_DGV_WINDOW_PARMS {
  DWORD_PTR dwCallback;
  HWND hWnd;
  UINT nCmdShow;
  LPSTR lpstrText;
};

struct MCI_DGV_UPDATE_PARMS {
  DWORD_PTR dwCallback;
  RECT rc;
  HDC hDC;
};

struct MCI_DGV_STATUS_PARMS {
  DWORD_PTR dwCallback;
  DWORD_PTR dwReturn;
  DWORD dwItem;
  DWORD dwTrack;
};
