// qvhost /check: whether each clip of a screen plays on this PC, found out
// by asking the module the way a screen asks it, with nothing heard and
// nothing shown for more than a moment.
#pragma once

#include <string>
#include <vector>

#include "module_link.h"

struct CheckOptions {
  std::vector<std::string> paths;  // clips and folders of clips
  bool recurse = false;            // the folders' subfolders too
  bool csv = false;                // rows of CSV instead of lines of text
};

// Prints one line per clip, or per name that is none, and a summary; gives
// the exit status: 0 when every clip plays, 1 when one does not, 2 when the
// check cannot start.
int CheckClips(const ModuleLink& module, const CheckOptions& options, const std::string& title);
