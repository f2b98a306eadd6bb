// qvplayer.dll as qvhost reaches it: loaded from qvhost's own folder, and
// called one request at a time with a block built from the public header,
// the way a Quorvane screen calls it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "qvplayer.h"

// What a host finds in the block after a request.
struct Answer {
  std::string code;  // as the module left it: uppercased
  unsigned status;
  std::uint32_t value;
  std::string text;  // without its padding
};

std::uint32_t NumberOf(HWND window);

class ModuleLink {
 public:
  // Where qvhost loads the DLL from: qvplayer.dll in its own folder.
  static std::string Path();

  // Loads qvplayer.dll from the folder qvhost.exe is in, whatever the
  // current folder; on failure *error says why.
  bool Load(std::string* error);

  // One request. `window`, when not null, is passed as the third argument.
  Answer Call(const std::string& code, std::uint32_t value, const std::string& text,
              const unsigned char* window = nullptr) const;

 private:
  QVPLAYER_ENTRY entry_ = nullptr;
};

// The folder part of a path, with its trailing separator; empty for none.
std::string FolderOf(const std::string& path);

// A file's version as its version resource gives it ("1.1.0", a fourth
// number only when it is not 0); empty when it has none or is not there.
std::string FileVersionOf(const std::string& path);

// "32-bit" or "64-bit", as the PE image at `path` is built; empty when it
// is none.
std::string BitnessOf(const std::string& path);
