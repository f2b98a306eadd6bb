// The simulated windows and user32's calls on them: each window has a
// handle, a procedure, a client area and the thread that owns it; messages
// reach the procedure with the window's full handle, as Windows delivers
// them (its 32 bits sign-extended on 64 bits, as 64-bit Windows hands
// handles out). A window is named by its full handle or, as user32 allows,
// by its low 16 bits with the upper 16 bits 0 or 0xFFFF.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sim {

// A window's own procedure, the host's: records Api::HostWindowProc and
// answers HostResult(message).
LRESULT HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
constexpr LRESULT HostResult(UINT message) { return 0x7000 + static_cast<LRESULT>(message); }
HWND CreateWindow(int width, int height, WNDPROC procedure = HostWndProc);
// A new window under a given handle, as Windows hands out the handle of a
// destroyed window again. No live window may hold it.
HWND CreateWindowWithHandle(std::uint32_t handle, int width, int height,
                            WNDPROC procedure = HostWndProc);
// Delivers to the window's procedure with its full handle, as Windows does
// (also when `window` is the 16-bit number).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void ResizeWindow(HWND window, int width, int height);  // new client area, then WM_SIZE
void DestroyWindow(HWND window);  // WM_DESTROY, WM_NCDESTROY through its procedure, then gone
bool WindowExists(HWND window);
// The full handle of the window `window` names now (null: none), as a test
// asks it: no call of the module's.
HWND FullHandleOf(HWND window);
WNDPROC WindowProc(HWND window);
// The host sets the window's procedure itself (its own SetWindowLongPtr, not
// a call of the module's): returns the one it displaced, null for no window.
WNDPROC SubclassWindow(HWND window, WNDPROC procedure);
// The window now belongs to `thread`; a window belongs to the thread that
// was current (SetCurrentThread) when it was made.
void SetWindowThread(HWND window, DWORD thread);
// Messages that found no procedure to run: CallWindowProcedure with a null
// one, or SendMessage to a live window whose procedure was set to null.
int NullProcedureCalls();
// Messages that went round a loop of procedures: a CallWindowProcedure of
// a message to a window inside kLoopDepth calls of the same procedure with
// that message and window, none of which has returned. The call is not made
// (it answers 0), where Windows would recurse until the stack overflows.
constexpr int kLoopDepth = 8;
int MessageLoops();

// A window's properties, as user32 keeps them: by name, in any case, found
// by any name of the window; a window holds at most kMaxProperties. The
// module's own calls are SetWindowProperty and the others of the seam.
constexpr int kMaxProperties = 4;
int PropertyCount(HWND window);               // 0 for no window
HANDLE PropertyOf(HWND window, const char* name);  // null: none
// Properties a window still held when it was destroyed: user32 frees them,
// but whoever set one must remove it by the window's last message.
int PropertiesLeftAtDestroy();

// A full handle that a host used while no window had it. On Windows a
// window's handle carries a generation no earlier handle had, so a host
// cannot know a later window's handle: no window made later gets this one.
void ReserveHandle(std::uint32_t handle);
// As Wine does, a new window takes the slot of the window destroyed last:
// the same low 16 bits under new upper bits, so that a 16-bit name of the
// dead window names the new one. Off after Reset.
void SetWindowHandleReuse(bool reuse);
// What DefaultWindowProc answers; 0 after Reset.
void SetDefaultWindowProcResult(LRESULT result);

}  // namespace sim
