// Steps on one clip and its MCI device, which the video and wave handlers
// and the window procedure share. Each takes the clip it works on and
// returns its outcome; the MCI records live where they are sent.
#pragma once

#include <cstdint>

#include "clip_name.h"
#include "platform/platform.h"
#include "request/request.h"
#include "state/player_state.h"

namespace qvp {

// The start of a clip request: both kept texts blanked, the block text made
// into `name` by the string service (its length in *length). kStatusOk when
// the request goes on; else the status it ends with: 5 when there is no
// name and no clip of the kind open, `failure` (with a text of the module's
// own) when the clip is open on another thread of the host.
Status StartClipRequest(const Request& request, const Clip& clip, StringService& strings,
                        Status failure, ClipName& name, std::uint16_t* length);

// MCI_OPEN of clip.name under the clip's device type and alias, with
// `flags` and the window style `style`; on success the clip's deviceId is
// the id of the device now open under the alias, and the module holds a
// reference on itself (the first time: see PlayerState::moduleKept). When a
// request made from a window procedure meanwhile opened a clip of its own
// under the alias, that clip stays the one recorded, and the answer is MCI's
// for a closed device.
MCIERROR OpenClip(Clip& clip, DWORD flags, DWORD style);

// Sends a command to the clip's device. A command string may have closed
// that clip, and MCI hands a closed device's id to the next device opened:
// while the alias no longer names the clip's device, nothing is sent and the
// answer is MCI's own for a closed device, so no other device ever gets the
// clip's commands.
MCIERROR SendToClip(const Clip& clip, UINT command, DWORD_PTR flags, void* parms);

// MCI_CLOSE with MCI_WAIT; returns MCI's result. deviceId is 0 before the
// close is sent, so a device opened while MCI closes is not forgotten. A
// device that MCI would not close and that still holds the alias stays the
// clip's, marked to be closed by the next request (CloseRefused).
MCIERROR CloseClip(Clip& clip);

// Whether the last close left the clip's device open.
bool CloseRefused(const Clip& clip);

// Whether the clip's device is still open under its alias (a command string
// may have closed it).
bool ClipIsOpen(const Clip& clip);

// MCI refused a step after the open, with `error`: the clip is closed and
// MCI's text of the step kept. The close's result, then the text call's,
// become the entry's value (so the error reported stays the step's), stored
// here as each returns. Returns `failure`, the status the request ends with.
Status EndAfterRefusal(Clip& clip, MCIERROR error, Status failure);

// MCI_STATUS of one item, with MCI_WAIT: MCI's answer, or 0 when MCI does
// not give one. Its result is kept nowhere.
DWORD_PTR AskClipStatus(const Clip& clip, DWORD item);

// Before a video that is open already plays again from position 0: a play
// sent to a paused video device leaves Wine's video driver with two player
// threads, and the process faults when the clip closes; stopped first, it
// does not. Only a paused clip is stopped (the mode is cheap to ask, a stop
// is not). Every result is kept nowhere: none is reported.
void StopIfPaused(const Clip& clip);

// Before a wave clip that is open already plays again from position 0, and
// before it is closed for another clip: a stop of a playing wave device
// (which a play from a position and a close go through) waits under Wine
// until its queued sound has drained, 0.4 s and more, unless a pause has
// cleared the queue first. A paused device is stopped as well, so that the
// play always starts on a stopped device. Every result is kept nowhere: none
// is reported.
void SilenceWave(const Clip& clip);

// The request's play from position 0 to the end, waiting for the end when
// the request asks to. kStatusOk when MCI plays it; on a refusal the request
// ends (EndAfterRefusal) with `failure`. While the play, and the end of a
// refused one, are under way, the clip is marked waitingPlay.
Status PlayFromStart(const Request& request, Clip& clip, Status failure);

}  // namespace qvp
