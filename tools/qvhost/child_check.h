// The parent's side of a clip's check: qvhost starts itself for the clip
// (the internal option /check-clip), reads the facts the child writes, and
// ends it when it outlives the time limit. A crash or a hang is then that
// clip's alone; the parent never opens a device.
#pragma once

#include <string>

#include "clip_facts.h"
#include "clip_media.h"

// Checks `ansiName` in a child; its facts, with what became of the child.
// With `media`, the child also captures what the report page shows of it.
qvhost::ClipFacts CheckInChild(qvhost::Kind kind, const std::string& ansiName, bool quick,
                               double limitSeconds, qvhost::ClipMedia* media = nullptr);

// The child's arguments, after /check-clip: the kind, /quick or not,
// /media or not, the name in hex (a name may hold quotes and spaces). False
// when they are not such arguments.
bool ParseChildArguments(int argc, char** argv, qvhost::Kind* kind, bool* quick, bool* media,
                         std::string* ansiName);
