// The module's exported entries.
#pragma once

#include "qvplayer.h"
#include "window/wnd_proc.h"

extern "C" {

// The callout entry, exported as "QVPLAYER" and "qvplayer".
int QVP_CDECL QVPLAYER(void* reserved, unsigned char* block, const unsigned char* window);

// The primary entry, exported by ordinal 1 only: returns returnCode, changes nothing.
int QvPrimaryEntry(void);
}
