// A callout request as the handlers get it: the caller's block, the window
// the entry settled for it, and whether its code asks to wait.
#pragma once

#include "callout_block.h"
#include "platform/platform.h"

namespace qvp {

struct Request {
  CalloutBlock block;
  HWND window;  // the third argument's window, else the block's value; null: none
  bool wait;    // "SAVI", "SWAV": return when the clip has played
};

}  // namespace qvp
