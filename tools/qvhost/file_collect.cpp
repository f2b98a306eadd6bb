#include "file_collect.h"

#include <windows.h>

#include <algorithm>

#include "clip_names.h"
#include "text_out.h"

namespace {

using qvhost::Entry;
using qvhost::Kind;

// Wine shows Unix files whose names Windows would refuse.
constexpr char kInvalidName[] =
    "the name holds a character that Windows does not allow in file names";

// An empty folder counts as ending in a separator, so the name comes back alone. After a colon
// nothing is added either: "C:" and "a.avi" give "C:a.avi", which is relative to that drive's
// current folder, while "C:\a.avi" would mean its root.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  const wchar_t last = folder.empty() ? L'\\' : folder.back();
  return last == L'\\' || last == L'/' || last == L':' ? folder + name : folder + L"\\" + name;
}

// A clip's entry: why a screen cannot name it, if it cannot.
CheckItem ClipItem(const std::wstring& name) {
  CheckItem item{Entry{Utf8Of(name), qvhost::KindOf(Utf8Of(name)), "", "", true}, ""};
  item.entry.problem = ScreenNameProblem(name, &item.ansiName);
  return item;
}

// The reason goes in the entry's skipped field, not in problem, and that is what makes the report
// count the file as skipped and give it no verdict.
CheckItem SkippedItem(const std::wstring& name) {
  const std::string utf8 = Utf8Of(name);
  return {Entry{utf8, Kind::kNone, "", qvhost::SkipReason(utf8), true}, AnsiOf(name)};
}

bool ByName(const std::wstring& a, const std::wstring& b) {
  return qvhost::ByName(Utf8Of(a), Utf8Of(b));
}

struct Listing {
  std::vector<std::wstring> files;
  std::vector<std::wstring> folders;
};

// A folder that cannot be searched gives an empty listing, the same as an empty folder. Both lists
// are sorted here because the order of FindNextFileW depends on the file system.
Listing List(const std::wstring& folder) {
  Listing listing;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Join(folder, L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        listing.folders.push_back(name);
      } else {
        listing.files.push_back(name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  std::sort(listing.files.begin(), listing.files.end(), ByName);
  std::sort(listing.folders.begin(), listing.folders.end(), ByName);
  return listing;
}

// Counts clips at every depth below the folder but makes no entries, so the report can say what /s
// would add.
long ClipsBelow(const std::wstring& folder) {
  const Listing listing = List(folder);
  long count = static_cast<long>(std::count_if(
      listing.files.begin(), listing.files.end(),
      [](const std::wstring& name) { return qvhost::KindOf(Utf8Of(name)) != Kind::kNone; }));
  for (const std::wstring& sub : listing.folders) count += ClipsBelow(Join(folder, sub));
  return count;
}

// The files of `folder` by name, then those of its subfolders when
// recursing. Returns how many clips it found.
long CollectFolder(const std::wstring& folder, bool recurse, Collected* collected) {
  const Listing listing = List(folder);
  long clips = 0;
  for (const std::wstring& file : listing.files) {
    const std::wstring name = Join(folder, file);
    if (qvhost::KindOf(Utf8Of(file)) == Kind::kNone) {
      collected->items.push_back(SkippedItem(name));
    } else {
      collected->items.push_back(ClipItem(name));
      ++clips;
    }
  }
  for (const std::wstring& sub : listing.folders) {
    if (recurse) {
      clips += CollectFolder(Join(folder, sub), true, collected);
    } else {
      collected->inSubfolders += ClipsBelow(Join(folder, sub));
    }
  }
  return clips;
}

void CollectPath(const std::wstring& path, bool recurse, Collected* collected) {
  const std::string shown = Utf8Of(path);
  auto problem = [&](Kind kind, const std::string& text, bool counts) {
    collected->items.push_back({Entry{shown, kind, text, "", counts}, AnsiOf(path)});
  };
  if (AnsiOf(path).size() > qvhost::kBlockTextSize) {  // a screen cannot name it, whatever it is
    collected->items.push_back(ClipItem(path));
    return;
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Read at once, before building the text can make a call that changes the thread's last error.
    const DWORD error = GetLastError();
    std::string text = "Windows cannot reach it (error " + std::to_string(error) + ")";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_BAD_NETPATH) {
      text = "no such file or folder";
    } else if (error == ERROR_INVALID_NAME) {
      text = kInvalidName;
    }
    return problem(qvhost::KindOf(shown), text, true);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // The position is kept as an index, since the items appended below may move the vector's
    // storage and leave an iterator dangling.
    const std::size_t at = collected->items.size();
    const long before = collected->inSubfolders;
    if (CollectFolder(path, recurse, collected) != 0) return;
    std::string text = recurse ? "a folder with no .avi or .wav clips, nor in its subfolders"
                               : "a folder with no .avi or .wav clips";
    // Only what this folder added counts, as inSubfolders runs over all paths: 3 before and 5
    // after gives "/s would find 2 in its subfolders".
    const long below = collected->inSubfolders - before;
    if (below != 0) {
      text += "; /s would find " + std::to_string(below) + " in its subfolders";
    }
    // The folder's line goes in front of the skipped files just listed from it. It is marked as
    // not counting, so it gets no verdict and does not change the exit status.
    collected->items.insert(collected->items.begin() + static_cast<std::ptrdiff_t>(at),
                            CheckItem{Entry{shown, Kind::kNone, text, "", false}, AnsiOf(path)});
    return;
  }
  if (qvhost::KindOf(shown) == Kind::kNone) {
    collected->items.push_back(SkippedItem(path));
    return;
  }
  collected->items.push_back(ClipItem(path));
}

}  // namespace

std::string ScreenNameProblem(const std::wstring& name, std::string* ansiName) {
  bool representable = true;
  *ansiName = AnsiOf(name, &representable);
  // MCI is given the name as the block carries it and makes it a full path
  // against the current folder: that is the length that counts.
  std::size_t fullLength = 0;
  const DWORD wideLength = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (wideLength != 0) {
    std::wstring full(wideLength, L'\0');
    full.resize(GetFullPathNameW(name.c_str(), wideLength, &full[0], nullptr));
    fullLength = AnsiOf(full).size();
  }
  return qvhost::NameProblem(representable, GetACP(), ansiName->size(), fullLength);
}

// Paths are not compared with each other: a clip named twice, or named along with its folder, is
// listed twice.
Collected Collect(const std::vector<std::wstring>& paths, bool recurse) {
  Collected collected;
  for (const std::wstring& path : paths) CollectPath(path, recurse, &collected);
  return collected;
}
