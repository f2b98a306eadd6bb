// The names /check is given, made into the report's entries: the clips of
// each folder (and of its subfolders with /s), a line for every other file,
// and for each clip the name the module will be given, as Windows sees it
// (the wide-character API) and as a screen can hand it over (ANSI).
#pragma once

#include <string>
#include <vector>

#include "report_lines.h"

struct CheckItem {
  qvhost::Entry entry;
  std::string ansiName;  // what the block carries
};

struct Collected {
  std::vector<CheckItem> items;
  long inSubfolders = 0;  // clips in subfolders not checked (no /s)
};

// Why a screen cannot hand the module the clip `name` (its characters, the
// length of its full path), empty when it can; *ansiName: the name as the
// block would carry it.
std::string ScreenNameProblem(const std::wstring& name, std::string* ansiName);

// `paths` as given on the command line.
Collected Collect(const std::vector<std::wstring>& paths, bool recurse);
