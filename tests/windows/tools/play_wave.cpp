// play_wave CLIP: loads qvplayer.dll from its own folder as a host would and
// plays clips\CLIP with "SWAV", so that a recording of the sound sink can be
// checked from outside. Prints what the request took and answered.
// Exit codes: 0 played, 1 the request failed, 2 no sound sink, 3 usage or load.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qvplayer.h"

namespace {

std::string Folder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string full(path, length);
  return full.substr(0, full.find_last_of("\\/") + 1);
}

std::string Trimmed(const unsigned char* block) {
  std::string text(reinterpret_cast<const char*>(block + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: play_wave CLIP (a file in the clips folder)\n");
    return 3;
  }
  const HMODULE module = LoadLibraryA("qvplayer.dll");
  const auto entry = module == nullptr ? nullptr
                                       : reinterpret_cast<QVPLAYER_ENTRY>(
                                             reinterpret_cast<void*>(GetProcAddress(module, "QVPLAYER")));
  if (entry == nullptr) {
    std::fprintf(stderr, "play_wave: cannot load qvplayer.dll (error %lu)\n", GetLastError());
    return 3;
  }

  const std::string clip = Folder() + "clips\\" + argv[1];
  unsigned char block[QVP_BLOCK_SIZE];
  qvp_make_request(block, QVP_PLAY_WAVE_WAIT, 0, clip.c_str());
  const DWORD start = GetTickCount();
  entry(nullptr, block, nullptr);
  const DWORD taken = GetTickCount() - start;
  const unsigned status = qvp_status(block);

  qvp_make_request(block, QVP_MCI_ERROR_TEXT, 0, "");
  entry(nullptr, block, nullptr);
  const std::string error = Trimmed(block);
  std::printf("play_wave: SWAV %s: status %u after %lu ms%s%s\n", argv[1], status,
              static_cast<unsigned long>(taken), error.empty() ? "" : ", MCIE: ", error.c_str());
  if (status == 0) return 0;

  // Wine's wave device fails every play with 265 when it finds no sink.
  char noSink[256] = {};
  mciGetErrorStringA(265, noSink, sizeof noSink);
  return error == noSink ? 2 : 1;
}
