#include "mci_devices.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "interception.h"
#include "platform/window_messages.h"
#include "sections.h"
#include "user32_windows.h"

namespace sim {
namespace {

using internal::CopyText;

// What Wine answers a thread for another thread's device, by id or by string.
constexpr MCIERROR kOtherThreadsDevice = mci::kErrInvalidDeviceName;

constexpr std::size_t kMaxDevices = 256;
constexpr DWORD_PTR kWavePcm = 1;  // WAVE_FORMAT_PCM

struct Devices {
  Device devices[kMaxDevices];
  std::size_t deviceCount;
  bool reuseDeviceIds;
  StringHandler stringHandler;
  int unloadedDriverCalls;
};

Devices state;

Device* OpenDevice(MCIDEVICEID id) {
  for (std::size_t i = 0; i < state.deviceCount; ++i) {
    if (state.devices[i].id == id && state.devices[i].open) return &state.devices[i];
  }
  return nullptr;
}

Device* OpenAlias(const char* alias) {
  for (std::size_t i = 0; i < state.deviceCount; ++i) {
    Device& device = state.devices[i];
    if (device.open && strcasecmp(device.alias, alias) == 0) return &device;
  }
  return nullptr;
}

bool IsOwnThreads(const Device& device) { return device.thread == internal::RunningThread(); }

bool IsVideo(const Device& device) { return strcasecmp(device.type, mci::kAviVideo) == 0; }

// A device's own window, by its full handle.
Device* DeviceOfPopUp(HWND window) {
  for (std::size_t i = 0; i < state.deviceCount; ++i) {
    if (state.devices[i].popUp == window) return &state.devices[i];
  }
  return nullptr;
}

// The close, however it is asked for: the device destroys its pop-up while
// the driver is still there, then MCI lets the driver go.
void Close(Device& device) {
  if (device.closing) {  // a close sent while the pop-up is destroyed
    device.open = false;
    return;
  }
  device.closing = true;
  if (device.popUp != nullptr) DestroyWindow(device.popUp);
  device.closing = false;
  device.open = false;
}

MCIERROR Open(DWORD_PTR flags, MCI_DGV_OPEN_PARMS* parms) {
  char type[17], element[kNameBytes + 1], alias[17];
  CopyText(type, sizeof type, parms->lpstrDeviceType);
  CopyText(element, sizeof element, parms->lpstrElementName);
  CopyText(alias, sizeof alias, parms->lpstrAlias);
  if (strcasecmp(type, mci::kAviVideo) != 0 && strcasecmp(type, mci::kWaveAudio) != 0) {
    return mci::kErrInvalidDeviceName;
  }
  if (element[0] == '\0') return mci::kErrFileNotFound;
  if (alias[0] != '\0' && OpenAlias(alias) != nullptr) return mci::kErrDuplicateAlias;
  if (state.deviceCount == kMaxDevices) return mci::kErrInvalidDeviceName;
  Device& device = state.devices[state.deviceCount++];
  device = Device{};
  device.id = static_cast<MCIDEVICEID>(state.deviceCount);
  if (state.reuseDeviceIds) {
    device.id = 1;
    while (OpenDevice(device.id) != nullptr) ++device.id;
  }
  device.open = true;
  device.mode = kModeStop;
  device.thread = internal::RunningThread();
  std::memcpy(device.type, type, sizeof type);
  std::memcpy(device.element, element, sizeof element);
  std::memcpy(device.alias, alias, sizeof alias);
  if (IsVideo(device)) {
    device.popUp = internal::CreatePopUp(64, 48, DriverWndProc);
    device.popUpShown = (flags & mci::kDgvOpenWs) != 0;
  }
  parms->wDeviceID = device.id;
  return 0;
}

MCIERROR Command(MCIDEVICEID id, UINT command, DWORD_PTR flags, void* parms) {
  if (command == mci::kOpen) return Open(flags, static_cast<MCI_DGV_OPEN_PARMS*>(parms));
  Device* device = OpenDevice(id);
  if (device == nullptr) return mci::kErrInvalidDeviceId;
  if (!IsOwnThreads(*device)) return kOtherThreadsDevice;
  switch (command) {
    case mci::kClose:
      Close(*device);
      return 0;
    case mci::kPlay:
      if (device->lostPopUp) return mci::kErrFileNotFound;
      ++device->plays;
      device->lastPlayFlags = flags;
      // A play that waited has played to its end.
      device->mode = (flags & mci::kWait) != 0 ? kModeStop : kModePlay;
      return 0;
    case mci::kStop:
      device->mode = kModeStop;
      return 0;
    case mci::kPause:
      if (device->mode != kModePlay && device->mode != kModePause) return mci::kErrNonapplicableFunction;
      device->mode = kModePause;
      return 0;
    case mci::kWindow: {
      if (!IsVideo(*device)) return mci::kErrUnsupportedFunction;
      const HWND window = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->hWnd;
      if (window != nullptr && !WindowExists(window)) return mci::kErrNoWindow;
      device->window = window;
      device->windowNamed = internal::FullHandle(window);
      return 0;
    }
    case mci::kPut:
      if (!IsVideo(*device)) return mci::kErrUnsupportedFunction;
      device->destination = static_cast<MCI_DGV_PUT_PARMS*>(parms)->rc;
      return 0;
    case mci::kUpdate:
      if (!IsVideo(*device)) return mci::kErrUnsupportedFunction;
      ++device->updates;
      return 0;
    case mci::kStatus: {
      auto* status = static_cast<MCI_DGV_STATUS_PARMS*>(parms);
      if ((flags & mci::kStatusItem) != 0 && status->dwItem == mci::kStatusMode) {
        status->dwReturn = device->mode;
        return 0;
      }
      // Wave devices share the item's number with MCI_WAVE_STATUS_FORMATTAG,
      // which they answer (measured under Wine): 1, PCM.
      if ((flags & mci::kStatusItem) != 0 && status->dwItem == mci::kDgvStatusHwnd &&
          !IsVideo(*device)) {
        status->dwReturn = kWavePcm;
        return 0;
      }
      if ((flags & mci::kStatusItem) == 0 || status->dwItem != mci::kDgvStatusHwnd) {
        return mci::kErrUnsupportedFunction;
      }
      const HWND shown = device->window != nullptr ? device->window : device->popUp;
      status->dwReturn = reinterpret_cast<DWORD_PTR>(shown);
      return 0;
    }
    default:
      return 0;
  }
}

// Keeps what the module handed MCI in the record, as it was at the call.
void KeepRecord(Call& call, UINT command, void* parms) {
  call.parmsNull = parms == nullptr;
  if (parms == nullptr) return;
  call.callback = *static_cast<DWORD_PTR*>(parms);  // every record starts with dwCallback
  switch (command) {
    case mci::kOpen: {
      const auto* open = static_cast<MCI_DGV_OPEN_PARMS*>(parms);
      if (open->lpstrElementName != nullptr) {
        std::memcpy(call.text, open->lpstrElementName, kNameBytes);
      }
      if (open->lpstrDeviceType != nullptr) {
        std::memcpy(call.deviceType, open->lpstrDeviceType, 16);
      }
      if (open->lpstrAlias != nullptr) std::memcpy(call.alias, open->lpstrAlias, 16);
      call.style = open->dwStyle;
      call.openedId = open->wDeviceID;
      call.parent = open->hWndParent;
      break;
    }
    case mci::kPlay:
      call.from = static_cast<MCI_PLAY_PARMS*>(parms)->dwFrom;
      call.to = static_cast<MCI_PLAY_PARMS*>(parms)->dwTo;
      break;
    case mci::kWindow:
      call.window = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->hWnd;
      call.cmdShow = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->nCmdShow;
      break;
    case mci::kStatus:
      call.item = static_cast<MCI_DGV_STATUS_PARMS*>(parms)->dwItem;
      break;
    case mci::kPut:
      call.rect = static_cast<MCI_DGV_PUT_PARMS*>(parms)->rc;
      break;
    case mci::kUpdate:
      call.rect = static_cast<MCI_DGV_UPDATE_PARMS*>(parms)->rc;
      call.dc = static_cast<MCI_DGV_UPDATE_PARMS*>(parms)->hDC;
      break;
    default:
      break;
  }
}

MCIERROR DefaultStringHandler(const char* command, char* returnText, UINT size, HWND) {
  if (size != 0) returnText[0] = '\0';
  if (strncasecmp(command, "close ", 6) == 0) {
    Device* device = OpenAlias(command + 6);
    if (device == nullptr) return mci::kErrInvalidDeviceName;
    if (!IsOwnThreads(*device)) return kOtherThreadsDevice;
    Close(*device);
  }
  return 0;
}

}  // namespace

namespace internal {

bool MciTextOf(MCIERROR error, char* text, std::size_t size) {
  if (error < 256 || error >= 512) return false;
  ErrorTextOf(error, text, size);
  return true;
}

void ResetDevices() {
  state.deviceCount = 0;
  state.reuseDeviceIds = false;
  state.stringHandler = DefaultStringHandler;
  state.unloadedDriverCalls = 0;
}

}  // namespace internal

void SetDeviceIdReuse(bool reuse) {
  internal::EnsureReady();
  state.reuseDeviceIds = reuse;
}

const Device* FindDevice(MCIDEVICEID id) {
  internal::EnsureReady();
  // The latest record with the id: the open device when one holds it.
  for (std::size_t i = state.deviceCount; i-- > 0;) {
    if (state.devices[i].id == id) return &state.devices[i];
  }
  return nullptr;
}

const Device* FindAlias(const char* alias) {
  internal::EnsureReady();
  return OpenAlias(alias);
}

int OpenDeviceCount() {
  internal::EnsureReady();
  int count = 0;
  for (std::size_t i = 0; i < state.deviceCount; ++i) count += state.devices[i].open ? 1 : 0;
  return count;
}

void CloseBehindBack(const char* alias) {
  internal::EnsureReady();
  if (Device* device = OpenAlias(alias)) Close(*device);
}

MCIDEVICEID OpenBehindBack(const char* type, const char* alias) {
  internal::EnsureReady();
  char typeField[17] = {}, element[kNameBytes + 1] = "host's own", aliasField[17] = {};
  CopyText(typeField, sizeof typeField, type);
  CopyText(aliasField, sizeof aliasField, alias);
  MCI_DGV_OPEN_PARMS open{};
  open.lpstrDeviceType = typeField;
  open.lpstrElementName = element;
  open.lpstrAlias = aliasField;
  return Open(mci::kOpenType | mci::kOpenElement | mci::kOpenAlias | mci::kDgvOpenWs, &open) == 0
             ? open.wDeviceID
             : 0;
}

void SetDeviceMode(const char* alias, DWORD mode) {
  internal::EnsureReady();
  if (Device* device = OpenAlias(alias)) device->mode = mode;
}

LRESULT DriverWndProc(HWND window, UINT message, WPARAM, LPARAM) {
  Device* device = DeviceOfPopUp(window);
  if (device == nullptr || !device->open) {
    ++state.unloadedDriverCalls;
    return 0;
  }
  if (message == wm::kClose) DestroyWindow(window);
  if (message == wm::kDestroy && !device->closing) device->lostPopUp = true;
  return 0;
}

int UnloadedDriverCalls() { return state.unloadedDriverCalls; }

void SetStringHandler(StringHandler handler) {
  internal::EnsureReady();
  state.stringHandler = handler ? std::move(handler) : StringHandler(DefaultStringHandler);
}

void ErrorTextOf(MCIERROR error, char* text, std::size_t size) {
  // As long as the longest of MCI's own texts, past the 96 characters at
  // which the trace cuts a block's text.
  std::snprintf(text, size,
                "Simulated MCI error %u: a text as long as the longest of MCI's own, which "
                "tell the user what to do next.",
                static_cast<unsigned>(error));
}

}  // namespace sim

namespace platform {

using sim::Api;
using sim::internal::Intercept;
using sim::internal::Record;
using trace::Moment;

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  sim::Call& call = Record(Api::SendMciCommand);
  call.device = device;
  call.message = command;
  call.flags = flags;
  sim::KeepRecord(call, command, parms);
  return Intercept<MCIERROR>(call, [&] {
    const MCIERROR result = sim::Command(device, command, flags, parms);
    if (command == mci::kStatus && parms != nullptr) {
      call.returned = static_cast<MCI_DGV_STATUS_PARMS*>(parms)->dwReturn;
    } else if (command == mci::kOpen && parms != nullptr && result == 0) {
      call.returned = static_cast<MCI_DGV_OPEN_PARMS*>(parms)->wDeviceID;
    }
    return result;
  }, [&](Moment begun, MCIERROR result) {
    trace::MciCommandLine(begun, device, command, flags, parms, result);
  });
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  sim::Call& call = Record(Api::SendMciString);
  sim::internal::CopyText(call.text, sizeof call.text, command);
  call.window = callback;
  return Intercept<MCIERROR>(
      call, [&] { return sim::state.stringHandler(command, returnText, returnSize, callback); },
      [&](Moment begun, MCIERROR result) {
        trace::MciStringLine(begun, command, returnText, returnSize, callback, result);
      });
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  sim::Call& call = Record(Api::GetMciErrorText);
  call.error = error;
  return Intercept<BOOL>(
      call, [&] { return sim::internal::MciTextOf(error, text, size) ? 1 : 0; },
      [&](Moment begun, BOOL result) { trace::MciErrorTextLine(begun, error, text, size, result); });
}

MCIDEVICEID GetMciDeviceId(const char* alias) {
  sim::Call& call = Record(Api::GetMciDeviceId);
  sim::internal::CopyText(call.text, sizeof call.text, alias);
  return Intercept<MCIDEVICEID>(call, [&] {
    const sim::Device* device = sim::OpenAlias(alias);
    call.device = device == nullptr ? 0 : device->id;
    return call.device;
  }, [&](Moment begun, MCIDEVICEID result) { trace::MciDeviceIdLine(begun, alias, result); });
}

}  // namespace platform
