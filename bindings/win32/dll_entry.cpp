// The DLL's entry point. The module links no C runtime start-up: loading and
// unloading run this and nothing else, so they open, allocate and close
// nothing. The player state is given its values on the first callout.
#include "platform/platform.h"

extern "C" BOOL WINAPI QvDllEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }
