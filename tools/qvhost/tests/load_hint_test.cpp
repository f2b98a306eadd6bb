// What qvhost says when it cannot load the DLL beside it.
#include "load_hint.h"

#include <gtest/gtest.h>

namespace qvhost {
namespace {

// Checks the whole message for a DLL that failed to load, against one LoadFailure per cause. The
// error number alone does not decide the text: whether the file exists, which machine it was built
// for and the bitness of qvhost select the advice.
TEST(LoadHint, NamesTheBitnessNeededAndWhereTheOtherOneIs) {
  struct Case {
    const char* name;
    LoadFailure failure;
    const char* text;
  };
  // Error 193 leads to three texts: the DLL is 64-bit (0x8664), it is 32-bit (0x014C), or no
  // machine could be read from it. Error 126 leads to two, depending on whether the DLL itself
  // exists. Another error, such as 5, gets the number and no advice.
  const Case kCases[] = {
      {"a 64-bit DLL beside a 32-bit qvhost",
       {"C:\\q\\qvplayer.dll", 193, false, true, 0x8664, "C:\\q\\x64\\qvhost.exe"},
       "cannot load C:\\q\\qvplayer.dll (error 193): it is a 64-bit DLL and this qvhost is 32-bit: "
       "put the 32-bit qvplayer.dll, which the package keeps in its own folder, beside it, or run "
       "C:\\q\\x64\\qvhost.exe with it"},
      {"a 32-bit DLL beside a 64-bit qvhost, no other qvhost",
       {"C:\\q\\x64\\qvplayer.dll", 193, true, true, 0x014C, ""},
       "cannot load C:\\q\\x64\\qvplayer.dll (error 193): it is a 32-bit DLL and this qvhost is "
       "64-bit: put the 64-bit qvplayer.dll, which the package keeps in x64\\, beside it"},
      {"no DLL at all",
       {"C:\\q\\qvplayer.dll", 126, false, false, std::nullopt, ""},
       "cannot load C:\\q\\qvplayer.dll (error 126): there is no qvplayer.dll beside qvhost.exe; "
       "this 32-bit qvhost needs the 32-bit qvplayer.dll, which the package keeps in its own "
       "folder"},
      {"a file that is no image",
       {"C:\\q\\qvplayer.dll", 193, false, true, std::nullopt, ""},
       "cannot load C:\\q\\qvplayer.dll (error 193): it is not a DLL Windows can load; copy the "
       "32-bit qvplayer.dll, which the package keeps in its own folder, afresh"},
      {"a DLL of the right bitness that needs a DLL that is missing",
       {"C:\\q\\qvplayer.dll", 126, false, true, 0x014C, ""},
       "cannot load C:\\q\\qvplayer.dll (error 126): a DLL it needs is missing (qvplayer.dll needs "
       "only kernel32, user32, winmm and msvcrt)"},
      {"any other error",
       {"C:\\q\\qvplayer.dll", 5, false, true, 0x014C, ""},
       "cannot load C:\\q\\qvplayer.dll (error 5)"},
  };
  // The full text is compared, so a change of wording in the message needs the same change in its
  // row.
  for (const Case& c : kCases) EXPECT_EQ(LoadFailureText(c.failure), c.text) << c.name;
}

}  // namespace
}  // namespace qvhost
