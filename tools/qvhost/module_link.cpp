#include "module_link.h"

#include <optional>
#include <vector>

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

// The machine a PE image is built for, from its file's first bytes.
std::optional<std::uint16_t> MachineOf(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  unsigned char head[4096];
  DWORD read = 0;
  const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) != 0;
  CloseHandle(file);
  return ok ? qvhost::PeMachine(head, read) : std::nullopt;
}

// Why the DLL did not load, as far as its file tells: its machine, and
// where the package's qvhost of the other bitness is.
qvhost::LoadFailure DescribeFailure(const std::string& dll, DWORD error) {
  qvhost::LoadFailure failure;
  failure.dll = dll;
  failure.error = error;
  failure.host64 = sizeof(void*) == 8;
  failure.dllExists = Exists(dll);
  failure.dllMachine = MachineOf(dll);
  // The package: the 32-bit qvhost.exe in its folder, the 64-bit one in x64\.
  const std::string folder = FolderOf(dll);
  const std::string other = failure.host64
                                ? FolderOf(folder.substr(0, folder.size() - 1)) + "qvhost.exe"
                                : folder + "x64\\qvhost.exe";
  if (Exists(other)) failure.otherHost = other;
  return failure;
}

}  // namespace

std::string ModuleLink::Path() {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  return FolderOf(std::string(program, length)) + "qvplayer.dll";
}

std::string FileVersionOf(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<unsigned char> info(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data()) ||
      !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixed == nullptr || fixedSize < sizeof *fixed) {
    return "";
  }
  std::string text = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                     std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                     std::to_string(HIWORD(fixed->dwFileVersionLS));
  if (LOWORD(fixed->dwFileVersionLS) != 0) {
    text += "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
  }
  return text;
}

std::string BitnessOf(const std::string& path) {
  const std::optional<std::uint16_t> machine = MachineOf(path);
  if (machine == 0x014C) return "32-bit";
  if (machine == 0x8664) return "64-bit";
  return "";
}

bool ModuleLink::Load(std::string* error) {
  const std::string dll = Path();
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
