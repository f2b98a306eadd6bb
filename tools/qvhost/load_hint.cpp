/*
 * Chooses one sentence for a failed load from facts gathered beforehand, testing the most specific
 * cause first, so that the advice names the DLL this program needs.
 */
#include "load_hint.h"

namespace qvhost {
namespace {

constexpr std::uint16_t kMachineX86 = 0x014C;
constexpr std::uint16_t kMachineX64 = 0x8664;

const char* Bits(bool is64) { return is64 ? "64-bit" : "32-bit"; }

}  // namespace

std::string LoadFailureText(const LoadFailure& f) {
  std::string text = "cannot load " + f.dll + " (error " + std::to_string(f.error) + ")";
  const char* mine = Bits(f.host64);
  // Where the package keeps the DLL this qvhost needs.
  const std::string needed = f.host64 ? "the 64-bit qvplayer.dll, which the package keeps in x64\\"
                                      : "the 32-bit qvplayer.dll, which the package keeps in its "
                                        "own folder";
  const std::string other = f.otherHost.empty() ? "" : ", or run " + f.otherHost + " with it";
  // True only for the opposite one of the two known machines: a 64-bit host with a 0x014C file. An
  // unread machine or a third one falls through to the tests below.
  const bool wrongBitness =
      f.dllMachine && (*f.dllMachine == (f.host64 ? kMachineX86 : kMachineX64));
  if (wrongBitness) {
    return text + ": it is a " + Bits(!f.host64) + " DLL and this qvhost is " + mine + ": put " +
           needed + ", beside it" + other;
  }
  // Tested before error 126, which Windows gives both for a missing DLL and for a missing
  // dependency of one that is there.
  if (!f.dllExists) {
    return text + ": there is no qvplayer.dll beside qvhost.exe; this " + mine + " qvhost needs " +
           needed;
  }
  if (f.error == 193 || (f.dllExists && !f.dllMachine)) {
    return text + ": it is not a DLL Windows can load; copy " + needed + ", afresh";
  }
  if (f.error == 126) {
    return text +
           ": a DLL it needs is missing (qvplayer.dll needs only kernel32, user32, winmm "
           "and msvcrt)";
  }
  return text;
}

}  // namespace qvhost
