// The seam bound to the real winmm, user32 and kernel32, each call traced
// when the trace is on (platform/trace.h). Each call is written out for the
// trace off as well: so it costs one test of a flag, and nothing is made
// for the traced call before that test.
#include "platform/platform.h"
#include "platform/trace.h"
#include "platform/window_number.h"

namespace platform {

using trace::Moment;
using trace::On;
using trace::TracedCall;

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  if (!On()) return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(parms));
  return TracedCall(
      [=] { return mciSendCommandA(device, command, flags, reinterpret_cast<DWORD_PTR>(parms)); },
      [=](Moment begun, MCIERROR result) {
        trace::MciCommandLine(begun, device, command, flags, parms, result);
      });
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  if (!On()) return mciSendStringA(command, returnText, returnSize, callback);
  return TracedCall([=] { return mciSendStringA(command, returnText, returnSize, callback); },
                    [=](Moment begun, MCIERROR result) {
                      trace::MciStringLine(begun, command, returnText, returnSize, callback,
                                           result);
                    });
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  if (!On()) return mciGetErrorStringA(error, text, size);
  return TracedCall([=] { return mciGetErrorStringA(error, text, size); },
                    [=](Moment begun, BOOL result) {
                      trace::MciErrorTextLine(begun, error, text, size, result);
                    });
}

MCIDEVICEID GetMciDeviceId(const char* alias) {
  if (!On()) return mciGetDeviceIDA(alias);
  return TracedCall([=] { return mciGetDeviceIDA(alias); },
                    [=](Moment begun, MCIDEVICEID result) {
                      trace::MciDeviceIdLine(begun, alias, result);
                    });
}

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  const auto set = [=] {
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  };
  if (!On()) return set();
  return TracedCall(set, [=](Moment begun, WNDPROC result) {
    trace::WindowProcSetLine(begun, window, procedure, result);
  });
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  if (!On()) return CallWindowProcA(procedure, window, message, wParam, lParam);
  return TracedCall([=] { return CallWindowProcA(procedure, window, message, wParam, lParam); },
                    [=](Moment begun, LRESULT result) {
                      trace::WindowProcCallLine(begun, procedure, window, message, wParam,
                                                 lParam, result);
                    });
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!On()) return DefWindowProcA(window, message, wParam, lParam);
  return TracedCall([=] { return DefWindowProcA(window, message, wParam, lParam); },
                    [=](Moment begun, LRESULT result) {
                      trace::DefaultProcLine(begun, window, message, wParam, lParam, result);
                    });
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) {
  if (!On()) return BeginPaint(window, paint);
  return TracedCall([=] { return BeginPaint(window, paint); },
                    [=](Moment begun, HDC result) {
                      trace::PaintBeginLine(begun, window, result);
                    });
}

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) {
  if (!On()) return EndPaint(window, paint);
  return TracedCall([=] { return EndPaint(window, paint); },
                    [=](Moment begun, BOOL result) {
                      trace::PaintEndLine(begun, window, result);
                    });
}

BOOL ReadClientRect(HWND window, RECT* rect) {
  if (!On()) return GetClientRect(window, rect);
  return TracedCall([=] { return GetClientRect(window, rect); },
                    [=](Moment begun, BOOL result) {
                      trace::ClientRectLine(begun, window, rect, result);
                    });
}

WNDPROC WindowProcOf(HWND window) {
  const auto get = [=] {
    return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  };
  if (!On()) return get();
  return TracedCall(get, [=](Moment begun, WNDPROC result) {
    trace::WindowProcReadLine(begun, window, result);
  });
}

DWORD WindowThread(HWND window) {
  if (!On()) return GetWindowThreadProcessId(window, nullptr);
  return TracedCall([=] { return GetWindowThreadProcessId(window, nullptr); },
                    [=](Moment begun, DWORD result) {
                      trace::WindowThreadLine(begun, window, result);
                    });
}

namespace {

// user32 takes a window's low 16 bits, with the upper 16 bits 0 or 0xFFFF,
// for the window that holds that slot of its handle table now, and hands
// out full handles itself: GetWindow answers them (so does it on Windows 9x,
// whose handles are 16 bits). A neighbour's neighbour back is the window
// itself; the slot is a live window's alone, so the low 16 bits tell that
// the answer is right even when another thread reorders the windows meanwhile.
HWND FullHandleOf(HWND name) {
  if (!IsWindow(name)) return nullptr;
  if (!qvp::IsLow16BitName(name)) return name;  // a full handle names its own window only
  const auto isIt = [name](HWND found) {
    return found != nullptr && (qvp::NumberOf(found) & 0xFFFFu) == (qvp::NumberOf(name) & 0xFFFFu);
  };
  if (const HWND next = GetWindow(name, GW_HWNDNEXT)) {
    const HWND back = GetWindow(next, GW_HWNDPREV);
    if (isIt(back)) return back;
  }
  if (const HWND previous = GetWindow(name, GW_HWNDPREV)) {
    const HWND back = GetWindow(previous, GW_HWNDNEXT);
    if (isIt(back)) return back;
  }
  // No neighbour answered it: its siblings, one by one; no more than there are slots.
  HWND sibling = GetWindow(name, GW_HWNDFIRST);
  for (std::uint32_t step = 0; sibling != nullptr && step <= 0xFFFFu; ++step) {
    if (isIt(sibling)) return sibling;
    sibling = GetWindow(sibling, GW_HWNDNEXT);
  }
  return name;  // still that window now, by the name that found it
}

}  // namespace

HWND FullWindowHandle(HWND name) {
  if (!On()) return FullHandleOf(name);
  return TracedCall([=] { return FullHandleOf(name); },
                    [=](Moment begun, HWND result) {
                      trace::FullWindowHandleLine(begun, name, result);
                    });
}

BOOL SetWindowProperty(HWND window, const char* name, HANDLE value) {
  if (!On()) return SetPropA(window, name, value);
  return TracedCall([=] { return SetPropA(window, name, value); },
                    [=](Moment begun, BOOL result) {
                      trace::WindowPropertySetLine(begun, window, name, value, result);
                    });
}

HANDLE WindowProperty(HWND window, const char* name) {
  if (!On()) return GetPropA(window, name);
  return TracedCall([=] { return GetPropA(window, name); },
                    [=](Moment begun, HANDLE result) {
                      trace::WindowPropertyLine(begun, window, name, result);
                    });
}

HANDLE RemoveWindowProperty(HWND window, const char* name) {
  if (!On()) return RemovePropA(window, name);
  return TracedCall([=] { return RemovePropA(window, name); },
                    [=](Moment begun, HANDLE result) {
                      trace::WindowPropertyRemovedLine(begun, window, name, result);
                    });
}

DWORD CurrentThread() {
  if (!On()) return GetCurrentThreadId();
  return TracedCall([] { return GetCurrentThreadId(); },
                    [](Moment begun, DWORD result) { trace::CurrentThreadLine(begun, result); });
}

}  // namespace platform
