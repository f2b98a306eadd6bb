// qvhost /check: whether each clip of a screen plays on this PC, found out
// by asking the module the way a screen asks it, each clip in a child
// process of its own, with nothing heard but an instant and nothing shown
// for more than a moment.
#pragma once

#include <string>
#include <vector>

#include "module_link.h"

struct CheckOptions {
  std::vector<std::wstring> paths;  // clips and folders of clips
  bool recurse = false;             // the folders' subfolders too
  bool csv = false;                 // rows of CSV instead of lines of text
  bool quick = false;               // the first frame, the first sound only
  double limitSeconds = 30;         // for each clip's check
  std::wstring htmlPath;            // the report page to write, when not empty
};

// Prints one line per name (UTF-8 `title` first) and a summary; gives the
// exit status: 0 when every clip plays, 1 when one would not play, crashed
// or hung.
int CheckClips(const ModuleLink& module, const CheckOptions& options, const std::string& title);

// The child's side: qvhost /check-clip KIND [/quick] HEXNAME. Its exit status.
int CheckClipInChild(int argc, char** argv);
