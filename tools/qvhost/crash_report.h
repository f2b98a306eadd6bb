// A clip may crash the player inside MCI: under Wine 8 a wave whose header
// gives no channels divides by zero in its wave driver, an MP3 wave in its
// decoder. The child that checks the clip then hands its parent the
// exception and the module it struck in, as two more fact lines, and ends
// at once, instead of showing an error box or waiting for a debugger.
#pragma once

// Sets the child's exception filter and error mode.
void ArmCrashReport();
