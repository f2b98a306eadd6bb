/*
 * Makes a crashing process write its exception code and the module it struck in to standard
 * output, then end with that code as its exit status. ArmCrashReport installs Report as the filter
 * for unhandled exceptions, so it has to run before the code that may crash. Report builds its
 * text in buffers on the stack and hands it to WriteFile in one piece.
 */
#include "crash_report.h"

#include <windows.h>

#include "host/bounded_text.h"

namespace {

using qvp::host::Append;

void Write(const char* text, std::size_t length) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

// Nothing here may wait for a lock the crashed code holds: no heap, no
// stdio; what was printed before is flushed already.
LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
  char text[MAX_PATH + 64];
  std::size_t used = 0;
  text[0] = '\0';
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  char digits[11];
  std::size_t count = 0;
  // Digits come out lowest first and are reversed below; 0xC0000094 gives 3221225620. Ten digits
  // and the NUL fill 11 characters. The test of count lets a zero print as "0".
  for (DWORD rest = code; count == 0 || rest != 0; rest /= 10) {
    digits[count++] = static_cast<char>('0' + rest % 10);
  }
  char number[11];
  for (std::size_t i = 0; i < count; ++i) number[i] = digits[count - 1 - i];
  number[count] = '\0';
  // The leading newline ends a line the crash may have cut short.
  Append(text, sizeof text, &used, "\ncrash_code=");
  Append(text, sizeof text, &used, number);
  Append(text, sizeof text, &used, "\n");
  HMODULE module = nullptr;
  char path[MAX_PATH];
  // An address outside every module leaves the code as the only fact.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCSTR>(exception->ExceptionRecord->ExceptionAddress), &module) &&
      GetModuleFileNameA(module, path, sizeof path) != 0) {
    path[sizeof path - 1] = '\0';
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
      if (*c == '\\' || *c == '/') name = c + 1;
    }
    Append(text, sizeof text, &used, "crash_module=");
    Append(text, sizeof text, &used, name);
    Append(text, sizeof text, &used, "\n");
  }
  Write(text, used);
  // Ends without running exit handlers, which could wait for a lock or crash again.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void ArmCrashReport() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(Report);
}
