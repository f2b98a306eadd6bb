// Steps the video and wave handlers share on their MCI device.
#pragma once

#include "platform/platform.h"

namespace qvp {

// A 16-character field: the text, one NUL, spaces to the end.
using ShortText = char[17];
constexpr ShortText kAviVideoType = "AVIVideo\0       ";
constexpr ShortText kWaveAudioType = "waveaudio\0      ";
constexpr ShortText kVideoAlias = "QVanimation\0    ";
constexpr ShortText kWaveAlias = "QVwaveaudio\0    ";

// Clears openParms and points it at the device type, at `clipName` (which
// receives the 260 bytes of workName) and at the alias.
void PrepareOpen(const ShortText& deviceType, char* clipName, const ShortText& alias);

// MCI_OPEN of the prepared record; on success *device := the id of the
// device now open under `alias`. (A request made from a window procedure
// while MCI opens may reuse the open record; the alias still tells.)
MCIERROR OpenPreparedClip(DWORD flags, MCIDEVICEID* device, const ShortText& alias);

// Sends a command to the clip the module opened as `device` under `alias`.
// A command string may have closed that clip, and MCI hands a closed
// device's id to the next device opened: while the alias no longer names
// `device`, nothing is sent and the answer is MCI's own for a closed
// device, so no other device ever gets the clip's commands.
MCIERROR SendToClip(MCIDEVICEID device, const ShortText& alias, UINT command, DWORD_PTR flags,
                    void* parms);

// MCI_CLOSE with MCI_WAIT; returns MCI's result. *device is 0 before the
// close is sent, so a device opened while MCI closes is not forgotten.
MCIERROR CloseClip(MCIDEVICEID* device, const ShortText& alias);

// Closes `*device` after a later step failed: the result goes to returnCode,
// so lastMciError keeps the error being reported.
void CloseClipAfterFailure(MCIDEVICEID* device, const ShortText& alias);

// MCI_STATUS of one item of the clip, with MCI_WAIT; on success MCI's
// answer is in player.statusParms.dwReturn. The result is only returned.
MCIERROR AskClipStatus(MCIDEVICEID device, const ShortText& alias, DWORD item);

// Before a video that is open already plays again from position 0: a play
// sent to a paused video device leaves Wine's video driver with two player
// threads, and the process faults when the clip closes; stopped first, it
// does not. Only a paused clip is stopped (the mode is cheap to ask, a stop
// is not). Every result goes to returnCode: none is reported.
void StopIfPaused(MCIDEVICEID device, const ShortText& alias);

// Before a wave clip that is open already plays again from position 0, and
// before it is closed for another clip: a stop of a playing wave device
// (which a play from a position and a close go through) waits under Wine
// until its queued sound has drained, 0.4 s and more, unless a pause has
// cleared the queue first. A paused device is stopped as well, so that the
// play always starts on a stopped device. Every result goes to returnCode:
// none is reported.
void SilenceWave(MCIDEVICEID device, const ShortText& alias);

// Plays from position 0 to the end; waits for the end when `wait` is set.
MCIERROR PlayClipFromStart(MCIDEVICEID device, const ShortText& alias, bool wait);

}  // namespace qvp
