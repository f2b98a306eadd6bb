// The seam between the module and everything outside it: winmm, user32 and
// the services a callout host supplies. win32/ binds these to the real
// system, sim/ to the in-process simulation of the native tests.
#pragma once

#include <cstdint>

#include "platform_types.h"

namespace platform {

// winmm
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

// kernel32
DWORD CurrentThread();  // GetCurrentThreadId
// One more reference on this module, so that the host's FreeLibrary cannot
// unmap code a window still calls; false when it could not be taken.
bool KeepModuleLoaded();

// Callout host services
using HostModule = std::uint32_t (*)(void* argument);
using EntryAddress = void (*)(void);

void ConsoleLine(const char* text);
std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length);
// Fills the 14-byte information block; the low byte of the result is 0 on success.
std::uint32_t QueryOperatingSystem(std::uint8_t* info);
HostModule FindModule(const char* name, std::uint32_t length);  // null: not found
std::uint32_t CallModule(HostModule module, void* argument);
EntryAddress ExportAddress(const char* name, std::uint32_t length);
[[noreturn]] void FatalError(std::uint32_t number, std::uint32_t detail, const char* location);

}  // namespace platform
