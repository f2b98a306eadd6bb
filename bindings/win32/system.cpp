// The seam bound to the real winmm, user32 and kernel32, each call made
// through trace::Traced: with the trace off it costs one test of a flag,
// and nothing is made for its line.
#include "platform/platform.h"
#include "platform/trace.h"
#include "platform/window_number.h"

namespace platform {

using trace::Traced;

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  return Traced(
      [](MCIDEVICEID id, UINT message, DWORD_PTR bits, void* block) {
        return mciSendCommandA(id, message, bits, reinterpret_cast<DWORD_PTR>(block));
      },
      trace::MciCommandLine, device, command, flags, parms);
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  return Traced(mciSendStringA, trace::MciStringLine, command, returnText, returnSize, callback);
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  return Traced(mciGetErrorStringA, trace::MciErrorTextLine, error, text, size);
}

MCIDEVICEID GetMciDeviceId(const char* alias) {
  return Traced(mciGetDeviceIDA, trace::MciDeviceIdLine, alias);
}

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  return Traced(
      [](HWND target, WNDPROC replacement) {
        return reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)));
      },
      trace::WindowProcSetLine, window, procedure);
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  return Traced(CallWindowProcA, trace::WindowProcCallLine, procedure, window, message, wParam,
                lParam);
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Traced(DefWindowProcA, trace::DefaultProcLine, window, message, wParam, lParam);
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) {
  return Traced(BeginPaint, trace::PaintBeginLine, window, paint);
}

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) {
  return Traced(EndPaint, trace::PaintEndLine, window, paint);
}

BOOL ReadClientRect(HWND window, RECT* rect) {
  return Traced(GetClientRect, trace::ClientRectLine, window, rect);
}

WNDPROC WindowProcOf(HWND window) {
  return Traced(
      [](HWND target) {
        return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(target, GWLP_WNDPROC));
      },
      trace::WindowProcReadLine, window);
}

DWORD WindowThread(HWND window) {
  return Traced([](HWND target) { return GetWindowThreadProcessId(target, nullptr); },
                trace::WindowThreadLine, window);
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
  return Traced(FullHandleOf, trace::FullWindowHandleLine, name);
}

BOOL SetWindowProperty(HWND window, const char* name, HANDLE value) {
  return Traced(SetPropA, trace::WindowPropertySetLine, window, name, value);
}

HANDLE WindowProperty(HWND window, const char* name) {
  return Traced(GetPropA, trace::WindowPropertyLine, window, name);
}

HANDLE RemoveWindowProperty(HWND window, const char* name) {
  return Traced(RemovePropA, trace::WindowPropertyRemovedLine, window, name);
}

// Not traced: a request's or message's first line names its thread.
DWORD CurrentThread() { return GetCurrentThreadId(); }

}  // namespace platform
