// The check of one clip, in a child process of its own: its headers read
// from the file, then the module asked as a screen asks it ("AAVI" or
// "AWAV" with a window, "MCI " command strings under the clip's alias,
// "MCIR", "MCIE"). Each fact goes to standard output as soon as it is
// known, for the parent to read.
#pragma once

#include <string>

#include "clip_facts.h"
#include "module_link.h"

// Checks `name` (as the block carries it); the exit status of the child.
// With `media`, it also hands over what the report page shows: the frames
// the window showed, a wave's shape.
int ProbeClip(const ModuleLink& module, qvhost::Kind kind, const std::string& name, bool quick,
              bool media);
