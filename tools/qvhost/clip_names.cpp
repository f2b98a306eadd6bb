/*
 * Tells clips from other files by the name's extension and words the reasons why a file is skipped
 * or a screen cannot name it. KindOf and SkipReason both take the extension from LowerExtension,
 * so they agree on it. Everything works on the text it is given: no file is opened and no state is
 * kept.
 */
#include "clip_names.h"

#include <algorithm>
#include <cctype>

namespace qvhost {
namespace {

// The result keeps its dot. A dot before the last slash belongs to a folder: "a.b\clip" has its
// dot at 1 and its slash at 3, so it has no extension.
std::string LowerExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot);
  // Through unsigned char, because std::tolower is undefined for the negative values a plain char
  // can have.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool OneOf(const std::string& extension, std::initializer_list<const char*> extensions) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const char* e) { return extension == e; });
}

}  // namespace

Kind KindOf(const std::string& name) {
  const std::string extension = LowerExtension(name);
  // A bare ".avi" is 4 characters long, all extension, and so no clip.
  if (extension == ".avi" && name.size() > 4) return Kind::kVideo;
  if (extension == ".wav" && name.size() > 4) return Kind::kWave;
  return Kind::kNone;
}

std::string SkipReason(const std::string& name) {
  const std::string extension = LowerExtension(name);
  if (OneOf(extension,
            {".mp4", ".mpg", ".mpeg", ".wmv", ".mov", ".mkv", ".webm", ".m4v", ".flv", ".asf"})) {
    return "a screen's video requests play AVI clips; re-encode to AVI";
  }
  if (OneOf(extension, {".mp3", ".wma", ".ogg", ".flac", ".m4a", ".aac", ".aif", ".aiff"})) {
    return "a screen's wave requests play WAV clips; re-encode to WAV";
  }
  if (extension == ".qvs") return "a qvhost script, not a clip";
  return "not a clip";
}

std::string NameProblem(bool representable, unsigned codePage, std::size_t nameLength,
                        std::size_t fullPathLength) {
  // The first problem found is the one reported. Both limits are inclusive: 256 characters still
  // fit the block, 257 do not.
  if (!representable) {
    return "this name has characters that the screen's code page (cp " + std::to_string(codePage) +
           ") cannot hold: rename it";
  }
  if (nameLength > kBlockTextSize) {
    return "the name has " + std::to_string(nameLength) + " characters; a block holds " +
           std::to_string(kBlockTextSize);
  }
  if (fullPathLength > kMciPathLimit) {
    return "the full path MCI is given has " + std::to_string(fullPathLength) +
           " characters, MCI opens at most " + std::to_string(kMciPathLimit) +
           ": shorten the folder or the name";
  }
  return "";
}

bool ByName(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  // Equal so far but for case: the shorter name goes first, and at equal length the bytes decide,
  // "A.avi" before "a.avi". Different names thus never compare as equal, which keeps a sorted list
  // the same on each run.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::size_t DisplayWidth(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
  }));
}

}  // namespace qvhost
