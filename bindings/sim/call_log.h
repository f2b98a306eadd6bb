// The simulation's record of the calls the module makes through the seam,
// kind by kind, and the scripting of those calls: failures in place of
// their work (FailNext), actions from inside them (During).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace sim {

// The kinds of call the module makes through the seam. A call is recorded
// whether or not it fails. A failure scripted for it (FailNext) means that
// it does none of its work and answers the scripted result, converted to
// what it returns (FALSE, null or 0 as a rule); kind by kind, that is:
enum class Api : std::uint8_t {
  SendMciCommand,        // no device sees the command; the result is MCI's error
  SendMciString,         // the string handler is not asked; the result is MCI's error
  GetMciErrorText,       // no text is written
  SetWindowProc,         // the window keeps its procedure; the result is the previous one
  CallWindowProcedure,   // the procedure does not run; the result is its answer
  DefaultWindowProc,     // the result in place of SetDefaultWindowProcResult's
  BeginWindowPaint,      // no DC: the PAINTSTRUCT is left empty, whatever the result
  EndWindowPaint,        // the result in place of TRUE
  ReadClientRect,        // the RECT is not written
  ConsoleLine,           // the line does not reach ConsoleText; there is no answer
  UppercaseInPlace,      // the bytes are not changed; the result is the count
  QueryOperatingSystem,  // the block is not filled; a result whose low byte is not 0 says so
  FindModule,            // no module is looked up
  CallModule,            // the module does not run; the result is its answer
  ExportAddress,         // no export is looked up
  // Cannot return: no line goes to standard error, and the process ends
  // with the result (its low 8 bits) as its exit status in place of the
  // error's number.
  FatalError,
  // A message reached sim::HostWndProc, a window's own procedure: the
  // result in place of HostResult.
  HostWindowProc,
  GetMciDeviceId,    // no device is looked up; the result is the id
  WindowProcOf,      // no window is looked up; the result is the procedure
  WindowThread,      // no window is looked up; the result is the thread
  CurrentThread,     // the result is the thread
  KeepModuleLoaded,  // no reference is taken (ModuleReferences); true unless the result is 0
  FullWindowHandle,  // no window is looked up; the result is the handle
  WindowProperty,    // no property is looked up; the result is its value
  SetWindowProperty,     // the property is not set; the result is the answer
  RemoveWindowProperty,  // the property stays; the result is the answer
};

constexpr const char* ApiName(Api api) {  // "?" for a number that names no kind
  switch (api) {
    case Api::SendMciCommand: return "SendMciCommand";
    case Api::SendMciString: return "SendMciString";
    case Api::GetMciErrorText: return "GetMciErrorText";
    case Api::SetWindowProc: return "SetWindowProc";
    case Api::CallWindowProcedure: return "CallWindowProcedure";
    case Api::DefaultWindowProc: return "DefaultWindowProc";
    case Api::BeginWindowPaint: return "BeginWindowPaint";
    case Api::EndWindowPaint: return "EndWindowPaint";
    case Api::ReadClientRect: return "ReadClientRect";
    case Api::ConsoleLine: return "ConsoleLine";
    case Api::UppercaseInPlace: return "UppercaseInPlace";
    case Api::QueryOperatingSystem: return "QueryOperatingSystem";
    case Api::FindModule: return "FindModule";
    case Api::CallModule: return "CallModule";
    case Api::ExportAddress: return "ExportAddress";
    case Api::FatalError: return "FatalError";
    case Api::HostWindowProc: return "HostWindowProc";
    case Api::GetMciDeviceId: return "GetMciDeviceId";
    case Api::WindowProcOf: return "WindowProcOf";
    case Api::WindowThread: return "WindowThread";
    case Api::CurrentThread: return "CurrentThread";
    case Api::KeepModuleLoaded: return "KeepModuleLoaded";
    case Api::FullWindowHandle: return "FullWindowHandle";
    case Api::WindowProperty: return "WindowProperty";
    case Api::SetWindowProperty: return "SetWindowProperty";
    case Api::RemoveWindowProperty: return "RemoveWindowProperty";
  }
  return "?";
}

// The number of kinds: one more than the last. A kind added to Api must
// have a name (the switch above is checked for that), and this count must
// then grow with it.
constexpr std::size_t kApiCount = static_cast<std::size_t>(Api::RemoveWindowProperty) + 1;
static_assert(ApiName(static_cast<Api>(kApiCount - 1))[0] != '?' &&
                  ApiName(static_cast<Api>(kApiCount))[0] == '?',
              "kApiCount is one more than the last kind");

constexpr UINT kAnyMessage = 0xFFFFFFFFu;
constexpr std::size_t kNameBytes = platform::kPathSize;

// One call as the module made it. Only the fields of its kind are set.
struct Call {
  Api api;
  MCIDEVICEID device;  // MCI: the device id
  UINT message;        // MCI command, window message
  DWORD_PTR flags;     // MCI flags
  HWND window;         // user32: the window; MCI_WINDOW: hWnd; string: callback
  WNDPROC procedure;   // SetWindowProc: the new one; CallWindowProcedure: the one called;
                       // HostWindowProc: the window's procedure when the message arrived
  WPARAM wParam;
  LPARAM lParam;
  HDC dc;       // MCI_UPDATE: hDC
  RECT rect;    // MCI_PUT, MCI_UPDATE: rc; ReadClientRect: what it answered
  DWORD style;  // MCI_OPEN: dwStyle
  MCIERROR error;         // GetMciErrorText: the error number
  std::uintptr_t result;  // what the call returned (a pointer as a number)
  bool parmsNull;         // MCI: no record was passed
  DWORD_PTR callback;     // MCI: dwCallback of the record
  // MCI_OPEN: the kNameBytes of the element name field, the 16 of the device
  // type and alias fields, as they were. Strings, console lines: the text.
  char text[kNameBytes + 1];
  char deviceType[16];
  char alias[16];
  // MCI_OPEN: wDeviceID and hWndParent as handed in. MCI_PLAY: dwFrom, dwTo.
  // MCI_WINDOW: nCmdShow. MCI_STATUS: dwItem.
  MCIDEVICEID openedId;
  HWND parent;
  DWORD from;
  DWORD to;
  UINT cmdShow;
  DWORD item;
  DWORD_PTR returned;  // MCI_STATUS: the dwReturn answered; MCI_OPEN: the wDeviceID
  DWORD thread;        // every call: the simulated thread it came from (SetCurrentThread)
  // The window property calls: the property's name (in `text`) and the value set.
  HANDLE value;
  // SetWindowProc: a window had that name when the call came.
  bool windowLive;
};

std::size_t CallCount();
const Call& CallAt(std::size_t index);
void ClearCalls();
// Calls of a kind; `message` narrows MCI commands and window messages.
std::size_t Count(Api api, UINT message = kAnyMessage);
const Call* Last(Api api, UINT message = kAnyMessage);
// Index of the first call of a kind at or after `from`, or CallCount().
std::size_t Find(Api api, UINT message = kAnyMessage, std::size_t from = 0);
// One line per call, for failure messages.
void PrintCalls();

// The next `times` calls of a kind fail with `result` (see Api for what
// that means for each kind). `message` narrows SendMciCommand to a command
// and the window procedure kinds (CallWindowProcedure, DefaultWindowProc,
// HostWindowProc) to a message; the other kinds carry none and take only
// kAnyMessage (anything else aborts: it could never match).
void FailNext(Api api, UINT message, std::uintptr_t result, int times = 1);
// Runs `action` once, inside the next call of a kind, after its own work or
// its scripted failure; `message` as for FailNext. Api::HostWindowProc runs
// it when that message reaches a window's own procedure: a host that makes a
// request from there. Api::FatalError runs it before the process ends.
void During(Api api, UINT message, std::function<void()> action);

}  // namespace sim
