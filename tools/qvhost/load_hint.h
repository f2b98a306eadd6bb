// What qvhost says when it cannot load qvplayer.dll: the error, and when
// the DLL is of the other bitness or missing, which one this qvhost needs
// and where the package keeps the other. Portable, tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qvhost {

struct LoadFailure {
  std::string dll;  // the path qvhost tried
  unsigned long error = 0;
  bool host64 = false;                      // this qvhost is a 64-bit program
  bool dllExists = false;                   // the file is there
  std::optional<std::uint16_t> dllMachine;  // its PE machine, when it reads as one
  std::string otherHost;  // the package's qvhost of the other bitness, when it is there
};

// One line, without "qvhost: " before it.
std::string LoadFailureText(const LoadFailure& failure);

}  // namespace qvhost
