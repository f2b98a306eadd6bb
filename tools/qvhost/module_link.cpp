#include "module_link.h"

std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ModuleLink::Load(std::string* error) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string dll = FolderOf(std::string(program, length)) + "qvplayer.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  if (module == nullptr) {
    *error = "cannot load " + dll + " (error " + std::to_string(GetLastError()) + ")";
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
  answer.code.assign(reinterpret_cast<const char*>(block + QVP_CODE_OFFSET), QVP_CODE_SIZE);
  answer.status = qvp_status(block);
  answer.value = static_cast<std::uint32_t>(qvp_value(block));
  answer.text.assign(reinterpret_cast<const char*>(block + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
  answer.text.erase(answer.text.find_last_not_of(' ') + 1);
  return answer;
}
