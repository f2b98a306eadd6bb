// The simulated MCI devices, by id and alias, and the command strings:
// what winmm's calls open, play, show and close.
#pragma once

#include <cstddef>
#include <functional>

#include "call_log.h"
#include "platform/mci_codes.h"
#include "platform/platform.h"

namespace sim {

// MCI devices. Ids count up from 1 and are not reused, unless
// SetDeviceIdReuse(true): then, as MCI does, an open takes the lowest id that
// no open device holds, so a closed device's id goes to the next device.
// A video device makes its own window at the open, a pop-up with
// DriverWndProc, and shows the video there until MCI_WINDOW names another;
// MCI_STATUS with MCI_DGV_STATUS_HWND answers the window it shows in, as it
// was handed (a 16-bit number stays one). A wave device answers that item's
// number with its format tag, 1, as Wine's does (MCI_WAVE_STATUS_FORMATTAG). A
// close destroys the pop-up. A device whose pop-up went while it was open
// fails every play (Windows' driver answers 275 then).
//
// As Wine 8.0 does (measured), a device answers only the thread that opened
// it: a command from another thread, by id or by string ("close <alias>" of
// the default string handler), fails with 263, the number MCI gives for a
// device it does not know, and changes nothing; its alias stays taken (an
// open under it fails with 289, from any thread) until the owner closes it.
// GetMciDeviceId finds the device from any thread, as mciGetDeviceID does.
struct Device {
  MCIDEVICEID id;
  bool open;
  char type[17];
  char element[kNameBytes + 1];
  char alias[17];
  HWND popUp;        // video only
  bool popUpShown;   // opened with MCI_DGV_OPEN_WS: the video shows there, not hidden
  bool closing;
  bool lostPopUp;
  HWND window;  // as MCI_WINDOW gave it; null: the pop-up
  // The window that number named when MCI_WINDOW came, by its full handle:
  // what a test asks about the window the video was put in.
  HWND windowNamed;
  RECT destination;
  int plays;
  DWORD_PTR lastPlayFlags;
  int updates;
  // MCI_MODE_STOP after the open, a play that waited and a stop;
  // MCI_MODE_PLAY after a play that did not wait; MCI_MODE_PAUSE after a
  // pause. MCI_STATUS with MCI_STATUS_MODE answers it.
  DWORD mode;
  DWORD thread;  // the thread that opened it, the only one it answers
};
using mci::kModePause;
using mci::kModePlay;
using mci::kModeStop;
void SetDeviceIdReuse(bool reuse);
const Device* FindDevice(MCIDEVICEID id);  // the open one, else the last that had the id
const Device* FindAlias(const char* alias);  // open devices only
int OpenDeviceCount();
void CloseBehindBack(const char* alias);  // a close the module does not make
// An open the module does not make: a device of `type` ("AVIVideo",
// "waveaudio") for the element "host's own" under `alias`, on the current
// thread, as a host opens one by a command string. Its id, 0 when MCI
// refuses it (the alias is taken).
MCIDEVICEID OpenBehindBack(const char* type, const char* alias);
// The open device of `alias` is now in `mode`: its clip played to its end
// (kModeStop), or a host paused it (kModePause).
void SetDeviceMode(const char* alias, DWORD mode);

// The procedure of the window a video device makes itself at its open (its
// pop-up), which lives in the video driver. On WM_CLOSE it destroys the
// window and the device stays open without one, as Windows' driver does.
LRESULT DriverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Messages that reached DriverWndProc after its device had closed: on
// Windows MCI has unloaded the driver by then, and the process crashes.
int UnloadedDriverCalls();

// Answers command strings; by default "close <alias>" closes that device
// (263 when no device of this thread has the alias) and any other command
// is accepted with an empty return text.
using StringHandler =
    std::function<MCIERROR(const char* command, char* returnText, UINT size, HWND callback)>;
void SetStringHandler(StringHandler handler);

// The text GetMciErrorText gives for errors it knows (256 to 511).
void ErrorTextOf(MCIERROR error, char* text, std::size_t size);

}  // namespace sim
