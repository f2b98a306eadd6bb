// The simulated kernel32: the thread the module's calls come from, which
// owns the windows and MCI devices made on it, and the references the
// module takes on itself.
#pragma once

#include "platform/platform.h"

namespace sim {

// Makes `thread` the one the module's calls come from; 1 after Reset. A
// window or MCI device belongs to the thread that was current when it was
// made (see SetWindowThread, and Device::thread).
void SetCurrentThread(DWORD thread);
// The KeepModuleLoaded calls that took a reference since Reset: the
// FreeLibrary calls the module would then outlive.
int ModuleReferences();

}  // namespace sim
