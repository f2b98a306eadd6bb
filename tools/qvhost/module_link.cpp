/*
 * Finds, loads and calls the module, and gathers the facts that explain a failed load. Load must
 * succeed before Call, which jumps through entry_ without testing it. The DLL is not freed, so the
 * entry stays valid until the process ends.
 */
#include "module_link.h"

#include "load_hint.h"
#include "riff_headers.h"

// Windows keeps window handles within 32 bits even in 64-bit programs, so the cast loses nothing
// that identifies the window.
std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Why the DLL did not load, as far as its file tells: its machine, and
// where the package's qvhost of the other bitness is.
qvhost::LoadFailure DescribeFailure(const std::string& dll, DWORD error) {
  qvhost::LoadFailure failure;
  failure.dll = dll;
  failure.error = error;
  failure.host64 = sizeof(void*) == 8;
  failure.dllExists = Exists(dll);
  HANDLE file = CreateFileA(dll.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened or read leaves dllMachine unset; otherwise only the bytes read,
  // at most 4096, are examined.
  if (file != INVALID_HANDLE_VALUE) {
    unsigned char head[4096];
    DWORD read = 0;
    if (ReadFile(file, head, sizeof head, &read, nullptr)) {
      failure.dllMachine = qvhost::PeMachine(head, read);
    }
    CloseHandle(file);
  }
  // The package: the 32-bit qvhost.exe in its folder, the 64-bit one in x64\.
  const std::string folder = FolderOf(dll);
  // For a 64-bit host, "C:\Q\x64\" loses its last separator so that FolderOf steps up to "C:\Q\".
  // A 32-bit host in "C:\Q\" looks for "C:\Q\x64\qvhost.exe".
  const std::string other = failure.host64
                                ? FolderOf(folder.substr(0, folder.size() - 1)) + "qvhost.exe"
                                : folder + "x64\\qvhost.exe";
  if (Exists(other)) failure.otherHost = other;
  return failure;
}

}  // namespace

bool ModuleLink::Load(std::string* error) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string dll = FolderOf(std::string(program, length)) + "qvplayer.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  if (module == nullptr) {
    *error = LoadFailureText(DescribeFailure(dll, GetLastError()));
    return false;
  }
  entry_ =
      reinterpret_cast<QVPLAYER_ENTRY>(reinterpret_cast<void*>(GetProcAddress(module, "QVPLAYER")));
  if (entry_ == nullptr) {
    *error = dll + " has no entry QVPLAYER";
    return false;
  }
  return true;
}

Answer ModuleLink::Call(const std::string& code, std::uint32_t value, const std::string& text,
                        const unsigned char* window) const {
  unsigned char block[QVP_BLOCK_SIZE];
  qvp_make_request(block, code.c_str(), value, text.c_str());
  entry_(nullptr, block, window);

  Answer answer;
  // Code and text are fixed-width fields, so they are copied by length and not up to a null.
  answer.code.assign(reinterpret_cast<const char*>(block + QVP_CODE_OFFSET), QVP_CODE_SIZE);
  answer.status = qvp_status(block);
  answer.value = static_cast<std::uint32_t>(qvp_value(block));
  answer.text.assign(reinterpret_cast<const char*>(block + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
  // For a text of spaces alone the search gives npos, and npos + 1 is 0, so the whole text is
  // erased.
  answer.text.erase(answer.text.find_last_not_of(' ') + 1);
  return answer;
}
