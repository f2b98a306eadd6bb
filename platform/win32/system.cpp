// The seam bound to the real winmm and user32.
#include "platform/platform.h"

namespace platform {

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(parms));
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  return mciSendStringA(command, returnText, returnSize, callback);
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  return mciGetErrorStringA(error, text, size);
}

MCIDEVICEID GetMciDeviceId(const char* alias) { return mciGetDeviceIDA(alias); }

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  return reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  return CallWindowProcA(procedure, window, message, wParam, lParam);
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) { return BeginPaint(window, paint); }

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) { return EndPaint(window, paint); }

BOOL ReadClientRect(HWND window, RECT* rect) { return GetClientRect(window, rect); }

WNDPROC WindowProcOf(HWND window) {
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
}

DWORD WindowThread(HWND window) { return GetWindowThreadProcessId(window, nullptr); }

DWORD CurrentThread() { return GetCurrentThreadId(); }

}  // namespace platform
