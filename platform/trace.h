// The trace: an opt-in record, one line each, of every request, every call
// the module makes through the seam and every message the window procedure
// acts on, for seeing what the module does on a PC in the field.
//
// The environment variable QVPLAYER_TRACE names the file the lines go to,
// or is "debug" for the debugger's output; it is read once, when the first
// request comes in. Off, a call through the seam costs one test of a flag
// more, and nothing is written.
//
// The lines are made here, alike for both bindings: each seam call of a
// binding goes through Traced, which hands its arguments and result to its
// line's writer below, and the entries write the lines of requests and
// messages. Each binding supplies the sink: the setting, the file or the
// debugger, the facts of the process, a clock, the formatting and MCI's
// error texts, none of it a call of the seam.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform.h"
#include "trace_setting.h"

namespace platform::trace {

// Whether the setting has been read and whether lines are written.
enum class Mode : std::uint8_t { kUnread, kOff, kOn };
extern Mode mode;
inline bool On() { return mode == Mode::kOn; }
inline bool Off() { return mode == Mode::kOff; }

// Reads the setting and opens what it names, the first time only, and
// writes the process's first line; a file that cannot be opened leaves the
// trace off. The first request's moment is the trace's time 0.
void Start();
// As in a new process: the setting unread, the trace off (the simulation's Reset).
inline void Restart() { mode = Mode::kUnread; }

// The binding's clock, in microseconds; kOutside: no request or message
// is under way, and a call's line is not written (the messages the window
// procedure merely passes on, the mouse's say, would fill the file).
using Moment = std::uint64_t;
constexpr Moment kOutside = ~Moment{0};
Moment Began();

// A seam call, `call(arguments...)`, the one path for the trace on or off:
// off, it costs one test of a flag, and nothing of its line is made; on,
// `line(begun, arguments..., result)` writes its line once it has returned.
template <typename Call, typename Line, typename... Arguments>
inline auto Traced(const Call& call, const Line& line, Arguments... arguments)
    -> decltype(call(arguments...)) {
  if (__builtin_expect(!On(), 1)) return call(arguments...);
  const Moment begun = Began();
  if constexpr (std::is_void_v<decltype(call(arguments...))>) {
    call(arguments...);
    if (begun != kOutside) line(begun, arguments...);
  } else {
    const auto result = call(arguments...);
    if (begun != kOutside) line(begun, arguments..., result);
    return result;
  }
}

// A request: a line as it enters (the block as the host gave it, its window
// argument when there is one, the window the request is served for) and
// one as it ends; the lines between are written one level deeper. A null
// block is written as such. A message the window procedure acts on,
// likewise; `did` says what it did.
Moment RequestBegins(const std::uint8_t* block, const std::uint8_t* windowArgument, HWND window);
void RequestEnds(Moment begun, const std::uint8_t* block);
Moment MessageBegins(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void MessageEnds(Moment begun, UINT message, const char* did, LRESULT result);

// The lines of the seam's calls, written when the call returns. A lookup
// that answers what the lines have already told (a device id, the thread a
// window belongs to, a window's full handle that is its name) writes none. Two calls have no line: the code's
// uppercasing, which a request's two lines show, and the current thread,
// which a request's or message's first line names when it is another.
void MciCommandLine(Moment begun, MCIDEVICEID device, UINT command, DWORD_PTR flags,
                    const void* parms, MCIERROR result);
void MciStringLine(Moment begun, const char* command, const char* returnText, UINT returnSize,
                   HWND callback, MCIERROR result);
void MciErrorTextLine(Moment begun, MCIERROR error, const char* text, UINT size, BOOL result);
void MciDeviceIdLine(Moment begun, const char* alias, MCIDEVICEID result);
void WindowProcSetLine(Moment begun, HWND window, WNDPROC procedure, WNDPROC result);
void WindowProcCallLine(Moment begun, WNDPROC procedure, HWND window, UINT message,
                        WPARAM wParam, LPARAM lParam, LRESULT result);
void DefaultProcLine(Moment begun, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT result);
void PaintBeginLine(Moment begun, HWND window, const PAINTSTRUCT* paint, HDC result);
void PaintEndLine(Moment begun, HWND window, const PAINTSTRUCT* paint, BOOL result);
void ClientRectLine(Moment begun, HWND window, const RECT* rect, BOOL result);
void WindowProcReadLine(Moment begun, HWND window, WNDPROC result);
void WindowThreadLine(Moment begun, HWND window, DWORD result);
void FullWindowHandleLine(Moment begun, HWND name, HWND result);
// A property's value is written as a procedure is: the module keeps one there.
void WindowPropertySetLine(Moment begun, HWND window, const char* name, HANDLE value,
                           BOOL result);
void WindowPropertyLine(Moment begun, HWND window, const char* name, HANDLE result);
void WindowPropertyRemovedLine(Moment begun, HWND window, const char* name, HANDLE result);
void ModuleKeptLine(Moment begun, bool result);
void HostConsoleLine(Moment begun, const char* text);
void HostSystemLine(Moment begun, const std::uint8_t* info, std::uint32_t result);
void HostFindModuleLine(Moment begun, const char* name, std::uint32_t length, HostModule result);
void HostCallModuleLine(Moment begun, HostModule module, const void* argument,
                        std::uint32_t result);
void HostExportLine(Moment begun, const char* name, std::uint32_t length, EntryAddress result);
// Written before the process ends, when the trace is on.
void FatalErrorLine(std::uint32_t number, const char* location);

// What each binding supplies. None of it goes through the seam, so none of
// it shows among the module's calls.
namespace sink {

// QVPLAYER_TRACE into `value` with its NUL; its length, 0 when it is not
// set or does not fit.
std::size_t ReadSetting(char* value, std::size_t size);
// Opens the file for appending, readable by others while it is open.
// False: it cannot be opened, and the trace stays off.
bool Open(const char* name);
void UseDebugger();
// Writes the line and a line end, all at once; the buffer has room for
// kLineEndRoom bytes after `length`.
constexpr std::size_t kLineEndRoom = 3;
void Write(char* line, std::size_t length);
// The clock, in microseconds.
Moment Microseconds();
// MCI's own text for `error`, NUL-terminated; false when MCI has none.
bool MciErrorText(MCIERROR error, char* text, UINT size);
// `format` made into `out` as wvsprintfA makes it, with at most
// kFormatted - 1 characters and a NUL; the number of characters. The
// lines' formats keep to what wvsprintfA and the C library's printf make
// alike: %u, %d, %x and %s, a width and the 0 flag, 32-bit numbers.
constexpr std::size_t kFormatted = 1024;
std::size_t Format(char* out, const char* format, va_list arguments);

// The process as its first line tells it, each text NUL-terminated (empty
// when it cannot be read), the local date and time as Windows keeps it.
struct Process {
  DWORD id;
  char program[kPathSize];
  std::uint16_t date[7];  // year, month, day, hour, minute, second, millisecond
};
void ReadProcess(Process* process);
DWORD Thread();
// The current folder, NUL-terminated (empty when it cannot be read).
void CurrentFolder(char* folder, std::size_t size);

}  // namespace sink

}  // namespace platform::trace
