// The seam between the module and everything outside it: winmm, user32 and
// the services a callout host supplies. bindings/win32 binds these to the
// real system, bindings/sim to the in-process simulation of the native tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform_types.h"

namespace platform {

// winmm
// A file name field as the module hands it to MCI_OPEN: MAX_PATH bytes.
constexpr std::size_t kPathSize = 260;
MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms);
MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback);
BOOL GetMciErrorText(MCIERROR error, char* text, UINT size);
MCIDEVICEID GetMciDeviceId(const char* alias);  // 0: no open device has that alias

// user32
WNDPROC SetWindowProc(HWND window, WNDPROC procedure);  // SetWindowLongPtrA, GWLP_WNDPROC
LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam);
LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint);
BOOL ReadClientRect(HWND window, RECT* rect);
WNDPROC WindowProcOf(HWND window);  // GetWindowLongPtrA, GWLP_WNDPROC; null: no such window
DWORD WindowThread(HWND window);    // GetWindowThreadProcessId; 0: no such window
// The handle user32 hands out for the window `name` names now (the one it
// passes the window's procedure), whether the name is that handle or its low
// 16 bits with the upper 16 bits 0 or 0xFFFF; null when no window has that
// name. A full handle names only its own window: not one made later.
HWND FullWindowHandle(HWND name);
// The window's property list (SetPropA, GetPropA, RemovePropA), which user32
// finds by any name of the window and empties when the window goes.
BOOL SetWindowProperty(HWND window, const char* name, HANDLE value);  // FALSE: not set
HANDLE WindowProperty(HWND window, const char* name);                 // null: none
HANDLE RemoveWindowProperty(HWND window, const char* name);           // what it held

// kernel32
DWORD CurrentThread();  // GetCurrentThreadId
// One more reference on this module, so that the host's FreeLibrary cannot
// unmap code a window still calls; false when it could not be taken.
bool KeepModuleLoaded();

// Callout host services
using HostModule = std::uint32_t (*)(void* argument);
using EntryAddress = void (*)(void);

// The string service the set-up finds by name, and the export it asks for
// its own window procedure.
constexpr char kStringServiceName[] = "str-mgr";
constexpr char kWindowProcName[] = "QVP_wndProc";
// The size of the operating-system information block.
constexpr std::size_t kOsInfoSize = 14;
// A console line the module writes, its line end included, cut to fit.
constexpr std::size_t kLineSize = 512;

void ConsoleLine(const char* text);
std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length);
// Fills the kOsInfoSize-byte information block; the low byte of the result
// is 0 on success.
std::uint32_t QueryOperatingSystem(std::uint8_t* info);
HostModule FindModule(const char* name, std::uint32_t length);  // null: not found
std::uint32_t CallModule(HostModule module, void* argument);
EntryAddress ExportAddress(const char* name, std::uint32_t length);
[[noreturn]] void FatalError(std::uint32_t number, std::uint32_t detail, const char* location);

}  // namespace platform
