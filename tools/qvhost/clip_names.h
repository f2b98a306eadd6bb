// The names the check meets: which files are clips, why the others are
// skipped, and whether a screen can name a clip at all. Portable, tested
// natively.
#pragma once

#include <cstddef>
#include <string>

#include "clip_facts.h"

namespace qvhost {

// The characters a block's text holds.
constexpr std::size_t kBlockTextSize = 256;
// The longest full path MCI opens a clip at, measured under Wine: 259
// characters open, 260 do not (MAX_PATH with its NUL).
constexpr std::size_t kMciPathLimit = 259;

// A video for ".avi", a wave for ".wav" (any case), none for the rest.
Kind KindOf(const std::string& name);

// Why a file that is no clip is skipped: what it is and what to do.
std::string SkipReason(const std::string& name);

// Why a screen cannot play a clip of this name, or empty when it can:
// `representable` whether the code page `codePage` holds every character
// of it, `nameLength` the characters of the name as the block would carry
// it, `fullPathLength` those of the full path MCI is given.
std::string NameProblem(bool representable, unsigned codePage, std::size_t nameLength,
                        std::size_t fullPathLength);

// The order of a folder's names: case-insensitively, then as they are.
bool ByName(const std::string& a, const std::string& b);

// The characters of a UTF-8 text, for lining up columns.
std::size_t DisplayWidth(const std::string& utf8);

}  // namespace qvhost
