#include "wine_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Under Wine a program whose stack overflows ends with exit code 0, so a
// suite that died that way (an endless chain of window procedures, say)
// would pass. Every suite ends with the exception's code instead, before
// anything else runs on the little stack that is left.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) {
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}
const PVOID kStackOverflowEnds = AddVectoredExceptionHandler(1, EndOnStackOverflow);

}  // namespace

// The static's initializer runs once per process and the DLL is never freed. A failed load aborts
// the whole run, but a missing export only leaves a null pointer, so callers may test for it.
const Module& LoadModule() {
  static Module module = [] {
    Module loaded{};
    loaded.handle = LoadLibraryA("qvplayer.dll");
    if (loaded.handle == nullptr) {
      std::fprintf(stderr, "cannot load qvplayer.dll: error %lu\n", GetLastError());
      std::abort();
    }
    loaded.entry =
        reinterpret_cast<QVPLAYER_ENTRY>(reinterpret_cast<void*>(GetProcAddress(loaded.handle, "QVPLAYER")));
    loaded.windowProc =
        reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(GetProcAddress(loaded.handle, "QVP_wndProc")));
    return loaded;
  }();
  return module;
}

Block Request(const char* code, const std::string& text, HWND window) {
  Block block(code, text, Number(window));
  LoadModule().entry(nullptr, block.bytes, nullptr);
  return block;
}

// Here the window travels as four big-endian bytes in the third argument, leaving the block's
// number free for a different value.
Block RequestWithWindow(const char* code, const std::string& text, std::uint32_t blockValue,
                        HWND window) {
  Block block(code, text, blockValue);
  unsigned char argument[4];
  qvp_put_be32(argument, Number(window));
  LoadModule().entry(nullptr, block.bytes, argument);
  return block;
}

// The reply text needs a second request, "MCIR"; the status of the command itself is dropped.
std::string Ask(const std::string& command) {
  Request("MCI ", command);
  return Request("MCIR").trimmedText();
}

namespace {

// One count per message number, shared by all test windows; a test that wants its own figures
// resets it first.
int ownProcCounts[0x10000];

}  // namespace

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message < 0x10000) ++ownProcCounts[message];
  if (message == kProbeMessage) return kOwnProcResult;
  return DefWindowProcA(window, message, wParam, lParam);
}

int OwnProcMessages(UINT message) { return message < 0x10000 ? ownProcCounts[message] : 0; }

void ResetOwnProcMessages() {
  for (int& count : ownProcCounts) count = 0;
}

const char* RegisterWindowClass(const char* name, WNDPROC procedure) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = name;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&windowClass);
  return name;
}

HWND CreateTestWindow(int width, int height, const char* title) {
  static const char* const className = RegisterWindowClass("qvplayer-test-window", TestWindowProc);
  RECT frame{0, 0, width, height};
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowA(className, title, style, 40, 40, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  PumpMessages(50);
  return window;
}

// Runs at least one pass, so 0 still empties the queue. The signed difference survives the tick
// counter's wrap: with end at 0x10 and now at 0xFFFFFFF0 it is -32, so the loop goes on.
void PumpMessages(int milliseconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (static_cast<LONG>(GetTickCount() - end) < 0);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string Clip(const std::string& name) { return ProgramFolder() + "clips\\" + name; }

// Output goes to a temporary file, not a pipe, so a talkative child cannot block on a full buffer
// while the parent waits.
ProgramRun RunProgram(const std::string& commandLine, DWORD milliseconds, UINT cutOffCode) {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, "qvp", 0, path);
  // The handle must be inheritable, or the child could not write to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes a non-const buffer, so it gets a copy.
  std::string line = commandLine;
  ProgramRun run;
  const std::string here = ProgramFolder();
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, here.c_str(),
                      &startup, &process)) {
    CloseHandle(output);
    run.output = "cannot start " + commandLine + ": error " + std::to_string(GetLastError());
    return run;
  }
  run.started = true;
  run.finished = WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0;
  if (!run.finished) {
    // Termination is asynchronous: the second wait lets the process end, so that the exit code
    // read below is cutOffCode and not STILL_ACTIVE.
    TerminateProcess(process.hProcess, cutOffCode);
    WaitForSingleObject(process.hProcess, 10000);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output);

  HANDLE input = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read != 0) {
    run.output.append(buffer, read);
  }
  CloseHandle(input);
  DeleteFileA(path);
  return run;
}
