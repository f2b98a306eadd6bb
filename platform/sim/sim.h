// The simulated platform of the native tests: records every call the module
// makes through the seam, keeps windows with procedures and client
// rectangles and MCI devices by id and alias, injects failures, and runs
// actions (a message to a window, say) from inside a call, as Windows does.
// It allocates nothing while the module runs: the log and tables are fixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace sim {

// The kinds of call the module makes through the seam. Each is recorded
// whether or not it fails; a failure scripted for it (FailNext) means that
// it does none of its work and answers the scripted result, as its return
// type holds it. What that is, kind by kind:
enum class Api : std::uint8_t {
  SendMciCommand,       // no command reaches a device: answers the result as MCI's error
  SendMciString,        // the string handler is not asked: answers the result as MCI's error
  GetMciErrorText,      // no text is written: answers the result (FALSE: 0)
  SetWindowProc,        // the window keeps its procedure: answers the result as the old one
  CallWindowProcedure,  // the procedure does not run: answers the result as its answer
  DefaultWindowProc,    // answers the result in place of SetDefaultWindowProcResult's
  BeginWindowPaint,     // no DC, the PAINTSTRUCT left empty: answers the result as the DC
  EndWindowPaint,       // answers the result (FALSE: 0)
  ReadClientRect,       // the RECT is not written: answers the result (FALSE: 0)
  ConsoleLine,          // the line does not reach ConsoleText
  UppercaseInPlace,     // the bytes stay as they are: answers the result as the count
  QueryOperatingSystem,  // the block is not filled: answers the result (low byte not 0: failed)
  FindModule,           // nothing is looked up: answers the result as the module (null)
  CallModule,           // the module does not run: answers the result as its answer
  ExportAddress,        // nothing is looked up: answers the result as the address (null)
  // Cannot return: writes no line to standard error, and the process ends
  // with the result as its exit status (its low 8 bits) in place of the
  // error number.
  FatalError,
  // A message reached sim::HostWndProc, a window's own procedure, which
  // answers the result in place of HostResult.
  HostWindowProc,
  GetMciDeviceId,  // nothing is looked up: answers the result as the id (0: none)
};
// The number of kinds: one more than the last.
constexpr std::size_t kApiCount = static_cast<std::size_t>(Api::GetMciDeviceId) + 1;
const char* ApiName(Api api);  // "?" for a number that names no kind

constexpr UINT kAnyMessage = 0xFFFFFFFFu;
constexpr std::size_t kNameBytes = 260;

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
  // MCI_OPEN: the 260 bytes of the element name field, the 16 of the device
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
  DWORD_PTR returned;  // MCI_STATUS: the dwReturn answered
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

// Back to a machine with no windows, no devices, no scripting.
void Reset();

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

// Windows.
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
WNDPROC WindowProc(HWND window);
// Messages that found no procedure to run: CallWindowProcedure with a null
// one, or SendMessage to a live window whose procedure was set to null.
int NullProcedureCalls();

// The procedure of the window a video device makes itself at its open (its
// pop-up), which lives in the video driver. On WM_CLOSE it destroys the
// window and the device stays open without one, as Windows' driver does.
LRESULT DriverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Messages that reached DriverWndProc after its device had closed: on
// Windows MCI has unloaded the driver by then, and the process crashes.
int UnloadedDriverCalls();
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

// MCI devices. Ids count up from 1 and are not reused, unless
// SetDeviceIdReuse(true): then, as MCI does, an open takes the lowest id that
// no open device holds, so a closed device's id goes to the next device.
// A video device makes its own window at the open, a pop-up with
// DriverWndProc, and shows the video there until MCI_WINDOW names another;
// MCI_STATUS with MCI_DGV_STATUS_HWND answers the window it shows in. A
// close destroys the pop-up. A device whose pop-up went while it was open
// fails every play (Windows' driver answers 275 then).
struct Device {
  MCIDEVICEID id;
  bool open;
  char type[17];
  char element[kNameBytes + 1];
  char alias[17];
  HWND popUp;        // video only
  bool popUpShown;   // opened with MCI_DGV_OPEN_WS: the video shows there, not hidden
  bool closing;
  bool lostPopUp;
  HWND window;  // as MCI_WINDOW gave it; null: the pop-up
  RECT destination;
  int plays;
  DWORD_PTR lastPlayFlags;
  int updates;
  // MCI_MODE_STOP after the open, a play that waited and a stop;
  // MCI_MODE_PLAY after a play that did not wait; MCI_MODE_PAUSE after a
  // pause. MCI_STATUS with MCI_STATUS_MODE answers it.
  DWORD mode;
};
constexpr DWORD kModeStop = 525, kModePlay = 526, kModePause = 529;
void SetDeviceIdReuse(bool reuse);
const Device* FindDevice(MCIDEVICEID id);  // the open one, else the last that had the id
const Device* FindAlias(const char* alias);  // open devices only
int OpenDeviceCount();
void CloseBehindBack(const char* alias);  // a close the module does not make
// The open device of `alias` is now in `mode`: its clip played to its end
// (kModeStop), or a host paused it (kModePause).
void SetDeviceMode(const char* alias, DWORD mode);

// Answers command strings; by default "close <alias>" closes that device
// and any other command is accepted with an empty return text.
using StringHandler =
    std::function<MCIERROR(const char* command, char* returnText, UINT size, HWND callback)>;
void SetStringHandler(StringHandler handler);

// The text GetMciErrorText gives for errors it knows (256 to 511).
void ErrorTextOf(MCIERROR error, char* text, std::size_t size);

// Host services.
void SetOperatingSystem(std::uint32_t queryResult, std::uint8_t type);
void SetStringServiceFound(bool found);
void SetStringService(platform::HostModule module);  // in place of the built-in one
// What ConsoleLine wrote since Reset: each line followed by a newline.
const char* ConsoleText();

}  // namespace sim
