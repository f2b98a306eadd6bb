// Where the trace's lines go on Windows: a file, or the debugger's output.
// Only calls that Windows 98 has too, in kernel32, user32 and winmm.
#include <cstring>

#include "platform/trace.h"

namespace platform::trace::sink {
namespace {

// A file that reaches the cap is renamed FILE.1, in place of the one
// renamed before, and a new FILE begun: a screen left running for weeks
// keeps at most twice this much.
constexpr DWORD kCap = 4u << 20;
constexpr char kOlderSuffix[] = ".1";

char path[MAX_PATH];
char olderPath[MAX_PATH + sizeof kOlderSuffix];
HANDLE file;  // null: no file
HANDLE guard;  // OpenGuard's
bool debugger;
LARGE_INTEGER frequency;  // 0: no performance counter, GetTickCount instead

// For appending, shared with readers and writers (a viewer, another
// process of the screen). Windows 95 and 98 know no FILE_SHARE_DELETE.
HANDLE OpenShared(DWORD disposition) {
  HANDLE opened = CreateFileA(path, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER) {
    opened = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return opened == INVALID_HANDLE_VALUE ? nullptr : opened;
}

// A mutex named for the file, which every process that traces to it takes
// while it finds the file's end and writes its line there, so that lines
// of processes writing at once never land on one another. The name is
// made of a hash of the full path, lower-cased: a path may be longer than
// a name may be. Null: none, and lines are written unguarded.
HANDLE OpenGuard() {
  std::uint32_t hash = 2166136261u;
  for (const char* c = path; *c != '\0'; ++c) {
    const char lower = *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
    hash = (hash ^ static_cast<unsigned char>(lower)) * 16777619u;
  }
  char name[] = "qvplayer trace 00000000";
  for (std::size_t digit = sizeof name - 2; hash != 0; --digit, hash >>= 4) {
    name[digit] = "0123456789abcdef"[hash & 0xF];
  }
  return CreateMutexA(nullptr, FALSE, name);
}

// The file's end, where the next line goes: other processes may have
// written since. ~0: not known.
DWORD End() { return SetFilePointer(file, 0, nullptr, FILE_END); }

// FILE becomes FILE.1 and a new FILE is begun. When the rename fails (a
// program holds the file without sharing its deletion), the file starts
// afresh instead, so that the cap holds all the same; when that fails too,
// the trace ends.
void Rotate() {
  CloseHandle(file);
  DeleteFileA(olderPath);
  file = MoveFileA(path, olderPath) ? OpenShared(OPEN_ALWAYS) : OpenShared(CREATE_ALWAYS);
  if (file == nullptr) mode = Mode::kOff;
}

}  // namespace

std::size_t ReadSetting(char* value, std::size_t size) {
  const DWORD length = GetEnvironmentVariableA(kSettingName, value, static_cast<DWORD>(size));
  return length < size ? length : 0;
}

bool Open(const char* name) {
  const DWORD error = GetLastError();
  // The full path, so that the file and its older one stay where they were
  // when the host later changes its current folder.
  const DWORD length = GetFullPathNameA(name, sizeof path, path, nullptr);
  if (length != 0 && length < sizeof path) {
    std::memcpy(olderPath, path, length);
    std::memcpy(olderPath + length, kOlderSuffix, sizeof kOlderSuffix);
    file = OpenShared(OPEN_ALWAYS);
    if (file != nullptr) guard = OpenGuard();
    QueryPerformanceFrequency(&frequency);
  }
  SetLastError(error);
  return file != nullptr;
}

void UseDebugger() {
  debugger = true;
  QueryPerformanceFrequency(&frequency);
}

void Write(char* line, std::size_t length) {
  // The host's last error is its own: the trace leaves it as it was.
  const DWORD error = GetLastError();
  if (debugger) {
    line[length] = '\n';
    line[length + 1] = '\0';
    OutputDebugStringA(line);
  } else {
    line[length] = '\r';
    line[length + 1] = '\n';
    const DWORD size = static_cast<DWORD>(length + 2);
    // A process that holds the guard longer than a second has hung or
    // stopped: the line is written without it.
    const DWORD waited = guard != nullptr ? WaitForSingleObject(guard, 1000) : WAIT_FAILED;
    DWORD end = End();
    if (end != INVALID_SET_FILE_POINTER && end + size > kCap) {
      Rotate();
      end = file != nullptr ? End() : INVALID_SET_FILE_POINTER;
    }
    // One write a line, so that a line is never split, nor lost once written.
    DWORD written = 0;
    if (end != INVALID_SET_FILE_POINTER) WriteFile(file, line, size, &written, nullptr);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(guard);
  }
  SetLastError(error);
}

Moment Microseconds() {
  LARGE_INTEGER count;
  if (frequency.QuadPart == 0 || !QueryPerformanceCounter(&count)) {
    return static_cast<Moment>(GetTickCount()) * 1000;
  }
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

bool MciErrorText(MCIERROR error, char* text, UINT size) {
  return mciGetErrorStringA(error, text, size) != 0;
}

void ReadProcess(Process* process) {
  const DWORD error = GetLastError();
  process->id = GetCurrentProcessId();
  const DWORD length = GetModuleFileNameA(nullptr, process->program, sizeof process->program);
  if (length >= sizeof process->program) process->program[0] = '\0';
  SYSTEMTIME now;
  GetLocalTime(&now);
  const WORD date[] = {now.wYear, now.wMonth,  now.wDay,         now.wHour,
                       now.wMinute, now.wSecond, now.wMilliseconds};
  std::memcpy(process->date, date, sizeof date);
  SetLastError(error);
}

DWORD Thread() { return GetCurrentThreadId(); }

void CurrentFolder(char* folder, std::size_t size) {
  // The host's last error is its own: the trace leaves it as it was.
  const DWORD error = GetLastError();
  const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), folder);
  if (length == 0 || length >= size) folder[0] = '\0';
  SetLastError(error);
}

std::size_t Format(char* out, const char* format, va_list arguments) {
  const int length = wvsprintfA(out, format, arguments);
  if (length < 0) return 0;
  return static_cast<std::size_t>(length) < kFormatted ? static_cast<std::size_t>(length) : kFormatted - 1;
}

}  // namespace platform::trace::sink
