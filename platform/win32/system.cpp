// The seam bound to the real winmm, user32 and kernel32, each call traced
// when the trace is on (platform/trace.h).
#include "platform/platform.h"
#include "platform/trace.h"

namespace platform {

using trace::Moment;
using trace::Traced;

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  return Traced(
      [&] { return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(parms)); },
      [&](Moment begun, MCIERROR result) {
        trace::SendMciCommand(begun, device, command, flags, parms, result);
      });
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  return Traced([&] { return mciSendStringA(command, returnText, returnSize, callback); },
                [&](Moment begun, MCIERROR result) {
                  trace::SendMciString(begun, command, returnText, returnSize, callback, result);
                });
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  return Traced([&] { return mciGetErrorStringA(error, text, size); },
                [&](Moment begun, BOOL result) {
                  trace::GetMciErrorText(begun, error, text, size, result);
                });
}

MCIDEVICEID GetMciDeviceId(const char* alias) {
  return Traced([&] { return mciGetDeviceIDA(alias); },
                [&](Moment begun, MCIDEVICEID result) {
                  trace::GetMciDeviceId(begun, alias, result);
                });
}

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  return Traced(
      [&] {
        return reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
      },
      [&](Moment begun, WNDPROC result) {
        trace::SetWindowProc(begun, window, procedure, result);
      });
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  return Traced([&] { return CallWindowProcA(procedure, window, message, wParam, lParam); },
                [&](Moment begun, LRESULT result) {
                  trace::CallWindowProcedure(begun, procedure, window, message, wParam, lParam,
                                             result);
                });
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Traced([&] { return DefWindowProcA(window, message, wParam, lParam); },
                [&](Moment begun, LRESULT result) {
                  trace::DefaultWindowProc(begun, window, message, wParam, lParam, result);
                });
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) {
  return Traced([&] { return BeginPaint(window, paint); },
                [&](Moment begun, HDC result) { trace::BeginWindowPaint(begun, window, result); });
}

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) {
  return Traced([&] { return EndPaint(window, paint); },
                [&](Moment begun, BOOL result) { trace::EndWindowPaint(begun, window, result); });
}

BOOL ReadClientRect(HWND window, RECT* rect) {
  return Traced([&] { return GetClientRect(window, rect); },
                [&](Moment begun, BOOL result) {
                  trace::ReadClientRect(begun, window, rect, result);
                });
}

WNDPROC WindowProcOf(HWND window) {
  return Traced(
      [&] { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)); },
      [&](Moment begun, WNDPROC result) { trace::WindowProcOf(begun, window, result); });
}

DWORD WindowThread(HWND window) {
  return Traced([&] { return GetWindowThreadProcessId(window, nullptr); },
                [&](Moment begun, DWORD result) { trace::WindowThread(begun, window, result); });
}

DWORD CurrentThread() {
  return Traced([] { return GetCurrentThreadId(); },
                [](Moment begun, DWORD result) { trace::CurrentThread(begun, result); });
}

}  // namespace platform
