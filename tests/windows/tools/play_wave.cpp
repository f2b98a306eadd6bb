// play_wave CLIP [again MS | pause MS]: loads qvplayer.dll from its own
// folder as a host would and plays clips\CLIP with "SWAV", so that a
// recording of the sound sink can be checked from outside. With "again" it
// starts the clip with "AWAV", asks for it again MS milliseconds later and
// waits until that has played; with "pause" it pauses the clip by command
// string MS milliseconds in, and asks for it again 300 ms after that.
// Prints what the requests took and answered.
// Exit codes: 0 played, 1 a request failed, 2 no sound sink, 3 usage or load.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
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
  const std::string again = argc == 4 ? argv[2] : "";
  if (argc != 2 && !(argc == 4 && (again == "again" || again == "pause"))) {
    std::fprintf(stderr, "usage: play_wave CLIP [again MS | pause MS] (CLIP: a file in the clips folder)\n");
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
  unsigned status = 0;
  DWORD taken = 0;
  const auto request = [&](const char* code, const char* text) {
    qvp_make_request(block, code, 0, text);
    const DWORD start = GetTickCount();
    entry(nullptr, block, nullptr);
    taken = GetTickCount() - start;
    status = qvp_status(block);
  };
  if (again.empty()) {
    request(QVP_PLAY_WAVE_WAIT, clip.c_str());
  } else {
    request(QVP_PLAY_WAVE, clip.c_str());
    Sleep(static_cast<DWORD>(std::atoi(argv[3])));
    if (status == 0 && again == "pause") {
      request(QVP_MCI_COMMAND, "pause QVwaveaudio");
      request(QVP_MCI_ERROR_TEXT, "");
      if (!Trimmed(block).empty()) {
        std::printf("play_wave: the pause was refused: %s\n", Trimmed(block).c_str());
        return 1;
      }
      Sleep(300);
    }
    if (status == 0) request(QVP_PLAY_WAVE, clip.c_str());
    // Until the clip has played (or 20 s).
    char mode[64] = "playing";
    for (int i = 0; i < 2000 && status == 0 && std::strcmp(mode, "playing") == 0; ++i) {
      Sleep(10);
      mciSendStringA("status QVwaveaudio mode", mode, sizeof mode, nullptr);
    }
  }

  qvp_make_request(block, QVP_MCI_ERROR_TEXT, 0, "");
  entry(nullptr, block, nullptr);
  const std::string error = Trimmed(block);
  std::printf("play_wave: %s %s: status %u after %lu ms%s%s\n", again.empty() ? "SWAV" : "AWAV", argv[1], status,
              static_cast<unsigned long>(taken), error.empty() ? "" : ", MCIE: ", error.c_str());
  if (status == 0) return 0;

  // Wine's wave device fails every play with 265 when it finds no sink.
  char noSink[256] = {};
  mciGetErrorStringA(265, noSink, sizeof noSink);
  return error == noSink ? 2 : 1;
}
