#include "sim.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "callout/entry.h"
#include "host/host_services.h"

namespace sim {
namespace {

// MCI error numbers the simulation answers with (MCI's own numbers).
constexpr MCIERROR kInvalidDeviceId = 257;
constexpr MCIERROR kInvalidDeviceName = 263;
constexpr MCIERROR kUnsupportedFunction = 274;
constexpr MCIERROR kFileNotFound = 275;
constexpr MCIERROR kDuplicateAlias = 289;
constexpr MCIERROR kNoWindow = 346;
constexpr MCIERROR kNonapplicableFunction = 302;

constexpr UINT kOpen = 0x0803, kClose = 0x0804, kPlay = 0x0806, kStop = 0x0808, kPause = 0x0809,
               kStatus = 0x0814, kWindow = 0x0841, kPut = 0x0842, kUpdate = 0x0854;
constexpr DWORD kStatusItem = 0x00000100, kStatusHwnd = 0x00004001, kDgvOpenWs = 0x00010000;
constexpr DWORD_PTR kWaitFlag = 0x00000002;
constexpr DWORD kStatusMode = 0x00000004;
constexpr UINT kWmDestroy = 0x0002, kWmSize = 0x0005, kWmClose = 0x0010, kWmNcDestroy = 0x0082;

// Handles' upper bits: the tests' windows, and the pop-ups video devices make.
constexpr std::uint32_t kHostWindowBits = 0x00A50000u, kPopUpBits = 0x00D10000u;

constexpr std::size_t kLogCapacity = 4096;
constexpr std::size_t kMaxDevices = 256;
constexpr std::size_t kMaxWindows = 256 + kMaxDevices;  // a pop-up for each device
constexpr std::size_t kMaxFailures = 16;
constexpr std::size_t kMaxActions = 8;
constexpr std::size_t kMaxReservedHandles = 4096;
constexpr std::size_t kConsoleCapacity = 4096;

struct Window {
  std::uint32_t handle;
  bool live;
  bool destroying;
  WNDPROC procedure;
  RECT client;
};

struct Failure {
  Api api;
  UINT message;
  std::uintptr_t result;
  int times;
};

struct Action {
  Api api;
  UINT message;
  std::function<void()> run;
};

struct Machine {
  Call log[kLogCapacity];
  std::size_t logged;
  Window windows[kMaxWindows];
  std::size_t windowCount;
  Device devices[kMaxDevices];
  std::size_t deviceCount;
  bool reuseDeviceIds;
  Failure failures[kMaxFailures];
  Action actions[kMaxActions];
  StringHandler stringHandler;
  bool reuseWindowHandles;
  std::uint32_t freedHandle;  // the window destroyed last, while reuseWindowHandles
  std::uint32_t reservedHandles[kMaxReservedHandles];
  std::size_t reservedCount;
  int nullProcedureCalls;
  int unloadedDriverCalls;
  LRESULT defaultWindowProcResult;
  std::uint32_t osQueryResult;
  std::uint8_t osType;
  bool stringServiceFound;
  platform::HostModule stringService;
  char console[kConsoleCapacity];
  std::size_t consoleLength;
};

Machine machine;
bool machineReady = false;

void EnsureReady() {
  if (!machineReady) Reset();
}

// A call record; past the log's capacity the call is made but not kept.
Call& Record(Api api) {
  EnsureReady();
  static Call overflow;
  Call& call = machine.logged < kLogCapacity ? machine.log[machine.logged] : overflow;
  ++machine.logged;
  call = Call{};
  call.api = api;
  return call;
}

bool Matches(Api api, UINT message, Api wanted, UINT wantedMessage) {
  return api == wanted && (wantedMessage == kAnyMessage || message == wantedMessage);
}

bool TakeFailure(Api api, UINT message, std::uintptr_t* result) {
  for (Failure& failure : machine.failures) {
    if (failure.times > 0 && Matches(api, message, failure.api, failure.message)) {
      --failure.times;
      *result = failure.result;
      return true;
    }
  }
  return false;
}

void RunActions(Api api, UINT message) {
  for (Action& action : machine.actions) {
    if (action.run && Matches(api, message, action.api, action.message)) {
      std::function<void()> run;
      run.swap(action.run);  // once only, also when the action calls back in
      run();
    }
  }
}

// The kinds whose calls carry a message that FailNext and During may narrow.
bool CarriesMessage(Api api) {
  return api == Api::SendMciCommand || api == Api::CallWindowProcedure ||
         api == Api::DefaultWindowProc || api == Api::HostWindowProc;
}

void CheckScript(const char* what, Api api, UINT message) {
  if (message == kAnyMessage || CarriesMessage(api)) return;
  // It could never match: a script that silently did nothing.
  std::fprintf(stderr, "sim: %s for %s with message 0x%x, which its calls do not carry\n", what,
               ApiName(api), message);
  std::abort();
}

template <typename Result>
Result FromNumber(std::uintptr_t number) {
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<Result>(number);
  } else if constexpr (std::is_same_v<Result, bool>) {
    return number != 0;
  } else {
    return static_cast<Result>(number);
  }
}

template <typename Result>
std::uintptr_t ToNumber(Result result) {
  if constexpr (std::is_pointer_v<Result>) {
    return reinterpret_cast<std::uintptr_t>(result);
  } else {
    return static_cast<std::uintptr_t>(result);
  }
}

// Every binding's one way through: its call is recorded already (with its
// message, when it has one); a failure scripted for it answers in place of
// `work`, what it answered is kept, then the actions scripted for it run.
// The kind and message are read before the work, which may record calls of
// its own, even clear the log.
template <typename Result, typename Work>
Result Intercept(Call& call, Work&& work) {
  const Api api = call.api;
  const UINT message = CarriesMessage(api) ? call.message : kAnyMessage;
  std::uintptr_t scripted = 0;
  const bool fails = TakeFailure(api, message, &scripted);
  if constexpr (std::is_void_v<Result>) {
    if (!fails) work();
    RunActions(api, message);
  } else {
    const Result result = fails ? FromNumber<Result>(scripted) : work();
    call.result = ToNumber(result);
    RunActions(api, message);
    return result;
  }
}

// The console a host shows ConsoleLine's lines on: each line and a newline,
// cut when the console is full.
void WriteConsole(const char* text) {
  const std::size_t room = kConsoleCapacity - machine.consoleLength;  // with the NUL
  if (room < 2) return;
  const std::size_t length = strnlen(text, room - 2);
  std::memcpy(machine.console + machine.consoleLength, text, length);
  machine.consoleLength += length;
  machine.console[machine.consoleLength++] = '\n';
  machine.console[machine.consoleLength] = '\0';
}

void CopyText(char* to, std::size_t size, const char* from) {
  std::size_t length = from == nullptr ? 0 : strnlen(from, size - 1);
  if (length != 0) std::memcpy(to, from, length);
  to[length] = '\0';
}

std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// A window by its full handle or, as user32 allows, by its low 16 bits with
// the upper 16 bits 0 or 0xFFFF.
Window* Resolve(HWND handle) {
  EnsureReady();
  const std::uint32_t number = NumberOf(handle);
  if (number == 0) return nullptr;
  for (std::size_t i = 0; i < machine.windowCount; ++i) {
    Window& window = machine.windows[i];
    if (!window.live) continue;
    const std::uint32_t high = number >> 16;
    if (window.handle == number ||
        ((high == 0 || high == 0xFFFF) && (window.handle & 0xFFFF) == (number & 0xFFFF))) {
      return &window;
    }
  }
  return nullptr;
}

Device* OpenDevice(MCIDEVICEID id) {
  for (std::size_t i = 0; i < machine.deviceCount; ++i) {
    if (machine.devices[i].id == id && machine.devices[i].open) return &machine.devices[i];
  }
  return nullptr;
}

Device* OpenAlias(const char* alias) {
  for (std::size_t i = 0; i < machine.deviceCount; ++i) {
    Device& device = machine.devices[i];
    if (device.open && strcasecmp(device.alias, alias) == 0) return &device;
  }
  return nullptr;
}

bool IsVideo(const Device& device) { return strcasecmp(device.type, "AVIVideo") == 0; }

bool IsReserved(std::uint32_t handle) {
  for (std::size_t i = 0; i < machine.reservedCount; ++i) {
    if (machine.reservedHandles[i] == handle) return true;
  }
  return false;
}

// A new window handle with the given upper bits; the low 16 bits count the
// windows made, so that no two windows share them. With handle reuse the
// window destroyed last gives its low 16 bits instead.
std::uint32_t NewHandle(std::uint32_t upperBits) {
  const std::uint32_t freed = machine.freedHandle;
  machine.freedHandle = 0;
  std::uint32_t handle = freed != 0
                             ? ((freed & 0xFFFF0000u) + 0x10000u) | (freed & 0xFFFFu)
                             : upperBits | static_cast<std::uint32_t>(0x0100 + 4 * machine.windowCount);
  while (IsReserved(handle)) handle += 0x01000000u;  // a later generation, same low 16 bits
  return handle;
}

// A device's own window, by its full handle.
Device* DeviceOfPopUp(HWND window) {
  for (std::size_t i = 0; i < machine.deviceCount; ++i) {
    if (machine.devices[i].popUp == window) return &machine.devices[i];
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
  if (strcasecmp(type, "AVIVideo") != 0 && strcasecmp(type, "waveaudio") != 0) {
    return kInvalidDeviceName;
  }
  if (element[0] == '\0') return kFileNotFound;
  if (alias[0] != '\0' && OpenAlias(alias) != nullptr) return kDuplicateAlias;
  if (machine.deviceCount == kMaxDevices) return kInvalidDeviceName;
  Device& device = machine.devices[machine.deviceCount++];
  device = Device{};
  device.id = static_cast<MCIDEVICEID>(machine.deviceCount);
  if (machine.reuseDeviceIds) {
    device.id = 1;
    while (OpenDevice(device.id) != nullptr) ++device.id;
  }
  device.open = true;
  device.mode = kModeStop;
  std::memcpy(device.type, type, sizeof type);
  std::memcpy(device.element, element, sizeof element);
  std::memcpy(device.alias, alias, sizeof alias);
  if (IsVideo(device)) {
    device.popUp = CreateWindowWithHandle(NewHandle(kPopUpBits), 64, 48, DriverWndProc);
    device.popUpShown = (flags & kDgvOpenWs) != 0;
  }
  parms->wDeviceID = device.id;
  return 0;
}

MCIERROR Command(MCIDEVICEID id, UINT command, DWORD_PTR flags, void* parms) {
  if (command == kOpen) return Open(flags, static_cast<MCI_DGV_OPEN_PARMS*>(parms));
  Device* device = OpenDevice(id);
  if (device == nullptr) return kInvalidDeviceId;
  switch (command) {
    case kClose:
      Close(*device);
      return 0;
    case kPlay:
      if (device->lostPopUp) return kFileNotFound;
      ++device->plays;
      device->lastPlayFlags = flags;
      device->mode = (flags & kWaitFlag) != 0 ? kModeStop : kModePlay;  // waited: played to its end
      return 0;
    case kStop:
      device->mode = kModeStop;
      return 0;
    case kPause:
      if (device->mode != kModePlay && device->mode != kModePause) return kNonapplicableFunction;
      device->mode = kModePause;
      return 0;
    case kWindow: {
      if (!IsVideo(*device)) return kUnsupportedFunction;
      const HWND window = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->hWnd;
      if (window != nullptr && Resolve(window) == nullptr) return kNoWindow;
      device->window = window;
      return 0;
    }
    case kPut:
      if (!IsVideo(*device)) return kUnsupportedFunction;
      device->destination = static_cast<MCI_DGV_PUT_PARMS*>(parms)->rc;
      return 0;
    case kUpdate:
      if (!IsVideo(*device)) return kUnsupportedFunction;
      ++device->updates;
      return 0;
    case kStatus: {
      auto* status = static_cast<MCI_DGV_STATUS_PARMS*>(parms);
      if ((flags & kStatusItem) != 0 && status->dwItem == kStatusMode) {
        status->dwReturn = device->mode;
        return 0;
      }
      if ((flags & kStatusItem) == 0 || status->dwItem != kStatusHwnd || !IsVideo(*device)) {
        return kUnsupportedFunction;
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
    case kOpen: {
      const auto* open = static_cast<MCI_DGV_OPEN_PARMS*>(parms);
      if (open->lpstrElementName != nullptr) std::memcpy(call.text, open->lpstrElementName, kNameBytes);
      if (open->lpstrDeviceType != nullptr) std::memcpy(call.deviceType, open->lpstrDeviceType, 16);
      if (open->lpstrAlias != nullptr) std::memcpy(call.alias, open->lpstrAlias, 16);
      call.style = open->dwStyle;
      call.openedId = open->wDeviceID;
      call.parent = open->hWndParent;
      break;
    }
    case kPlay:
      call.from = static_cast<MCI_PLAY_PARMS*>(parms)->dwFrom;
      call.to = static_cast<MCI_PLAY_PARMS*>(parms)->dwTo;
      break;
    case kWindow:
      call.window = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->hWnd;
      call.cmdShow = static_cast<MCI_DGV_WINDOW_PARMS*>(parms)->nCmdShow;
      break;
    case kStatus:
      call.item = static_cast<MCI_DGV_STATUS_PARMS*>(parms)->dwItem;
      break;
    case kPut:
      call.rect = static_cast<MCI_DGV_PUT_PARMS*>(parms)->rc;
      break;
    case kUpdate:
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
    if (device == nullptr) return kInvalidDeviceName;
    Close(*device);
  }
  return 0;
}

}  // namespace

const char* ApiName(Api api) {
  switch (api) {
    case Api::SendMciCommand: return "SendMciCommand";
    case Api::SendMciString: return "SendMciString";
    case Api::GetMciErrorText: return "GetMciErrorText";
    case Api::SetWindowProc: return "SetWindowProc";
    case Api::CallWindowProcedure: return "CallWindowProcedure";
    case Api::DefaultWindowProc: return "DefaultWindowProc";
    case Api::BeginWindowPaint: return "BeginWindowPaint";
    case Api::EndWindowPaint: return "EndWindowPaint";
    case Api::ReadClientRect: return "ReadClientRect";
    case Api::ConsoleLine: return "ConsoleLine";
    case Api::UppercaseInPlace: return "UppercaseInPlace";
    case Api::QueryOperatingSystem: return "QueryOperatingSystem";
    case Api::FindModule: return "FindModule";
    case Api::CallModule: return "CallModule";
    case Api::ExportAddress: return "ExportAddress";
    case Api::FatalError: return "FatalError";
    case Api::HostWindowProc: return "HostWindowProc";
    case Api::GetMciDeviceId: return "GetMciDeviceId";
  }
  return "?";
}

std::size_t CallCount() {
  EnsureReady();
  return machine.logged < kLogCapacity ? machine.logged : kLogCapacity;
}

const Call& CallAt(std::size_t index) { return machine.log[index]; }

void ClearCalls() {
  EnsureReady();
  machine.logged = 0;
}

std::size_t Find(Api api, UINT message, std::size_t from) {
  const std::size_t count = CallCount();
  for (std::size_t i = from; i < count; ++i) {
    if (Matches(machine.log[i].api, machine.log[i].message, api, message)) return i;
  }
  return count;
}

std::size_t Count(Api api, UINT message) {
  std::size_t count = 0;
  for (std::size_t i = Find(api, message); i < CallCount(); i = Find(api, message, i + 1)) ++count;
  return count;
}

const Call* Last(Api api, UINT message) {
  for (std::size_t i = CallCount(); i-- > 0;) {
    if (Matches(machine.log[i].api, machine.log[i].message, api, message)) return &machine.log[i];
  }
  return nullptr;
}

void PrintCalls() {
  for (std::size_t i = 0; i < CallCount(); ++i) {
    const Call& call = machine.log[i];
    std::fprintf(stderr, "  %3zu %-20s device %u message 0x%04x flags 0x%08lx window 0x%08x result 0x%lx\n",
                 i, ApiName(call.api), call.device, call.message,
                 static_cast<unsigned long>(call.flags), NumberOf(call.window),
                 static_cast<unsigned long>(call.result));
  }
}

void Reset() {
  machineReady = true;
  machine.logged = 0;
  machine.windowCount = 0;
  machine.deviceCount = 0;
  machine.reuseDeviceIds = false;
  for (Failure& failure : machine.failures) failure = Failure{};
  for (Action& action : machine.actions) action = Action{};
  machine.stringHandler = DefaultStringHandler;
  machine.reuseWindowHandles = false;
  machine.freedHandle = 0;
  machine.reservedCount = 0;
  machine.nullProcedureCalls = 0;
  machine.unloadedDriverCalls = 0;
  machine.defaultWindowProcResult = 0;
  machine.osQueryResult = 0;
  machine.osType = qvp::host::kOsWindowsNtFamily;
  machine.stringServiceFound = true;
  machine.stringService = nullptr;
  machine.consoleLength = 0;
  machine.console[0] = '\0';
}

void FailNext(Api api, UINT message, std::uintptr_t result, int times) {
  EnsureReady();
  CheckScript("FailNext", api, message);
  for (Failure& failure : machine.failures) {
    if (failure.times == 0) {
      failure = Failure{api, message, result, times};
      return;
    }
  }
  std::fprintf(stderr, "sim: too many failures scripted\n");
  std::abort();
}

void During(Api api, UINT message, std::function<void()> action) {
  EnsureReady();
  CheckScript("During", api, message);
  for (Action& slot : machine.actions) {
    if (!slot.run) {
      slot.api = api;
      slot.message = message;
      slot.run = std::move(action);
      return;
    }
  }
  std::fprintf(stderr, "sim: too many actions scripted\n");
  std::abort();
}

LRESULT HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Call& call = Record(Api::HostWindowProc);
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  const Window* target = Resolve(window);
  call.procedure = target == nullptr ? nullptr : target->procedure;
  return Intercept<LRESULT>(call, [message] { return HostResult(message); });
}

HWND CreateWindowWithHandle(std::uint32_t handle, int width, int height, WNDPROC procedure) {
  EnsureReady();
  if (machine.windowCount == kMaxWindows || handle == 0) {
    std::fprintf(stderr, "sim: cannot create window 0x%08x\n", handle);
    std::abort();
  }
  for (std::size_t i = 0; i < machine.windowCount; ++i) {
    if (machine.windows[i].live && machine.windows[i].handle == handle) {
      std::fprintf(stderr, "sim: window 0x%08x is still alive\n", handle);
      std::abort();
    }
  }
  Window& window = machine.windows[machine.windowCount];
  window = Window{};
  window.handle = handle;
  window.live = true;
  window.procedure = procedure;
  window.client = RECT{0, 0, width, height};
  ++machine.windowCount;
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.handle));
}

HWND CreateWindow(int width, int height, WNDPROC procedure) {
  EnsureReady();
  // Upper bits set, so that a window cut to 16 bits differs from its handle.
  return CreateWindowWithHandle(NewHandle(kHostWindowBits), width, height, procedure);
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Resolve(handle);
  if (window == nullptr) return 0;
  if (window->procedure == nullptr) {
    ++machine.nullProcedureCalls;
    return 0;
  }
  const HWND full = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window->handle));
  return window->procedure(full, message, wParam, lParam);
}

void ResizeWindow(HWND handle, int width, int height) {
  Window* window = Resolve(handle);
  if (window == nullptr) return;
  window->client = RECT{0, 0, width, height};
  SendMessage(handle, kWmSize, 0,
              static_cast<LPARAM>((static_cast<std::uint32_t>(height) << 16) |
                                  (static_cast<std::uint32_t>(width) & 0xFFFF)));
}

void DestroyWindow(HWND handle) {
  Window* window = Resolve(handle);
  if (window == nullptr) return;
  if (window->destroying) return;  // asked again while it is being destroyed
  window->destroying = true;
  // As user32 does: WM_DESTROY, then WM_NCDESTROY, the window's last message.
  SendMessage(handle, kWmDestroy);
  SendMessage(handle, kWmNcDestroy);
  window->live = false;
  window->destroying = false;
  if (machine.reuseWindowHandles) machine.freedHandle = window->handle;
}

bool WindowExists(HWND handle) { return Resolve(handle) != nullptr; }

WNDPROC WindowProc(HWND handle) {
  Window* window = Resolve(handle);
  return window == nullptr ? nullptr : window->procedure;
}

int NullProcedureCalls() { return machine.nullProcedureCalls; }

LRESULT DriverWndProc(HWND window, UINT message, WPARAM, LPARAM) {
  Device* device = DeviceOfPopUp(window);
  if (device == nullptr || !device->open) {
    ++machine.unloadedDriverCalls;
    return 0;
  }
  if (message == kWmClose) DestroyWindow(window);
  if (message == kWmDestroy && !device->closing) device->lostPopUp = true;
  return 0;
}

int UnloadedDriverCalls() { return machine.unloadedDriverCalls; }

void ReserveHandle(std::uint32_t handle) {
  EnsureReady();
  if (IsReserved(handle)) return;
  if (machine.reservedCount == kMaxReservedHandles) {
    std::fprintf(stderr, "sim: too many handles reserved\n");
    std::abort();
  }
  machine.reservedHandles[machine.reservedCount++] = handle;
}

void SetWindowHandleReuse(bool reuse) {
  EnsureReady();
  machine.reuseWindowHandles = reuse;
  machine.freedHandle = 0;
}

void SetDefaultWindowProcResult(LRESULT result) {
  EnsureReady();
  machine.defaultWindowProcResult = result;
}

void SetDeviceIdReuse(bool reuse) {
  EnsureReady();
  machine.reuseDeviceIds = reuse;
}

const Device* FindDevice(MCIDEVICEID id) {
  EnsureReady();
  // The latest record with the id: the open device when one holds it.
  for (std::size_t i = machine.deviceCount; i-- > 0;) {
    if (machine.devices[i].id == id) return &machine.devices[i];
  }
  return nullptr;
}

const Device* FindAlias(const char* alias) {
  EnsureReady();
  return OpenAlias(alias);
}

int OpenDeviceCount() {
  EnsureReady();
  int count = 0;
  for (std::size_t i = 0; i < machine.deviceCount; ++i) count += machine.devices[i].open ? 1 : 0;
  return count;
}

void CloseBehindBack(const char* alias) {
  EnsureReady();
  if (Device* device = OpenAlias(alias)) Close(*device);
}

void SetDeviceMode(const char* alias, DWORD mode) {
  EnsureReady();
  if (Device* device = OpenAlias(alias)) device->mode = mode;
}

void SetStringHandler(StringHandler handler) {
  EnsureReady();
  machine.stringHandler = handler ? std::move(handler) : StringHandler(DefaultStringHandler);
}

void ErrorTextOf(MCIERROR error, char* text, std::size_t size) {
  std::snprintf(text, size, "Simulated MCI error %u.", static_cast<unsigned>(error));
}

void SetOperatingSystem(std::uint32_t queryResult, std::uint8_t type) {
  EnsureReady();
  machine.osQueryResult = queryResult;
  machine.osType = type;
}

void SetStringServiceFound(bool found) {
  EnsureReady();
  machine.stringServiceFound = found;
}

void SetStringService(platform::HostModule module) {
  EnsureReady();
  machine.stringService = module;
}

const char* ConsoleText() {
  EnsureReady();
  return machine.console;
}

}  // namespace sim

namespace platform {

using sim::Api;
using sim::Intercept;
using sim::machine;

MCIERROR SendMciCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, void* parms) {
  sim::Call& call = sim::Record(Api::SendMciCommand);
  call.device = device;
  call.message = command;
  call.flags = flags;
  sim::KeepRecord(call, command, parms);
  return Intercept<MCIERROR>(call, [&] {
    const MCIERROR result = sim::Command(device, command, flags, parms);
    if (command == sim::kStatus && parms != nullptr) {
      call.returned = static_cast<MCI_DGV_STATUS_PARMS*>(parms)->dwReturn;
    }
    return result;
  });
}

MCIERROR SendMciString(const char* command, char* returnText, UINT returnSize, HWND callback) {
  sim::Call& call = sim::Record(Api::SendMciString);
  sim::CopyText(call.text, sizeof call.text, command);
  call.window = callback;
  return Intercept<MCIERROR>(
      call, [&] { return machine.stringHandler(command, returnText, returnSize, callback); });
}

BOOL GetMciErrorText(MCIERROR error, char* text, UINT size) {
  sim::Call& call = sim::Record(Api::GetMciErrorText);
  call.error = error;
  return Intercept<BOOL>(call, [&] {
    if (error < 256 || error >= 512) return 0;
    sim::ErrorTextOf(error, text, size);
    return 1;
  });
}

MCIDEVICEID GetMciDeviceId(const char* alias) {
  sim::Call& call = sim::Record(Api::GetMciDeviceId);
  sim::CopyText(call.text, sizeof call.text, alias);
  return Intercept<MCIDEVICEID>(call, [&] {
    const sim::Device* device = sim::OpenAlias(alias);
    call.device = device == nullptr ? 0 : device->id;
    return call.device;
  });
}

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  sim::Call& call = sim::Record(Api::SetWindowProc);
  call.window = window;
  call.procedure = procedure;
  return Intercept<WNDPROC>(call, [&]() -> WNDPROC {
    sim::Window* target = sim::Resolve(window);
    if (target == nullptr) return nullptr;
    const WNDPROC previous = target->procedure;
    target->procedure = procedure;
    return previous;
  });
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  sim::Call& call = sim::Record(Api::CallWindowProcedure);
  call.procedure = procedure;
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  return Intercept<LRESULT>(call, [&]() -> LRESULT {
    if (procedure != nullptr) return procedure(window, message, wParam, lParam);
    ++machine.nullProcedureCalls;
    return 0;
  });
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  sim::Call& call = sim::Record(Api::DefaultWindowProc);
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  return Intercept<LRESULT>(call, [] { return machine.defaultWindowProcResult; });
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) {
  sim::Call& call = sim::Record(Api::BeginWindowPaint);
  call.window = window;
  *paint = PAINTSTRUCT{};
  return Intercept<HDC>(call, [&]() -> HDC {
    if (sim::Resolve(window) == nullptr) return nullptr;
    const HDC dc = reinterpret_cast<HDC>(
        static_cast<std::uintptr_t>(0x0DC00000u | (sim::NumberOf(window) & 0xFFFF)));
    paint->hdc = dc;
    call.dc = dc;
    return dc;
  });
}

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) {
  sim::Call& call = sim::Record(Api::EndWindowPaint);
  call.window = window;
  call.dc = paint->hdc;
  return Intercept<BOOL>(call, [] { return 1; });
}

BOOL ReadClientRect(HWND window, RECT* rect) {
  sim::Call& call = sim::Record(Api::ReadClientRect);
  call.window = window;
  return Intercept<BOOL>(call, [&] {
    const sim::Window* target = sim::Resolve(window);
    if (target == nullptr) return 0;
    *rect = target->client;
    call.rect = target->client;
    return 1;
  });
}

void ConsoleLine(const char* text) {
  sim::Call& call = sim::Record(Api::ConsoleLine);
  sim::CopyText(call.text, sizeof call.text, text);
  Intercept<void>(call, [&] { sim::WriteConsole(text); });
}

std::uint32_t UppercaseInPlace(char* bytes, std::uint32_t length) {
  sim::Call& call = sim::Record(Api::UppercaseInPlace);
  call.flags = length;
  return Intercept<std::uint32_t>(call, [&] { return qvp::host::AsciiUppercase(bytes, length); });
}

std::uint32_t QueryOperatingSystem(std::uint8_t* info) {
  sim::Call& call = sim::Record(Api::QueryOperatingSystem);
  call.flags = qvp_get_be16(info);  // the size field the module preset
  return Intercept<std::uint32_t>(call, [&] {
    if (machine.osQueryResult == 0) qvp::host::FillOsInfo(info, machine.osType, 6, 1, 7601);
    return machine.osQueryResult;
  });
}

HostModule FindModule(const char* name, std::uint32_t length) {
  sim::Call& call = sim::Record(Api::FindModule);
  std::memcpy(call.text, name, length < sim::kNameBytes ? length : sim::kNameBytes);
  return Intercept<HostModule>(call, [&]() -> HostModule {
    if (!machine.stringServiceFound) return nullptr;
    const HostModule module = qvp::host::FindBuiltinModule(name, length);
    return module != nullptr && machine.stringService != nullptr ? machine.stringService : module;
  });
}

std::uint32_t CallModule(HostModule module, void* argument) {
  sim::Call& call = sim::Record(Api::CallModule);
  return Intercept<std::uint32_t>(call, [&] { return module(argument); });
}

EntryAddress ExportAddress(const char* name, std::uint32_t length) {
  sim::Call& call = sim::Record(Api::ExportAddress);
  std::memcpy(call.text, name, length < sim::kNameBytes ? length : sim::kNameBytes);
  return Intercept<EntryAddress>(call, [&]() -> EntryAddress {
    if (length != 11 || std::memcmp(name, "QVP_wndProc", 11) != 0) return nullptr;
    return reinterpret_cast<EntryAddress>(QVP_wndProc);
  });
}

void FatalError(std::uint32_t number, std::uint32_t detail, const char* location) {
  sim::Call& call = sim::Record(Api::FatalError);
  call.error = number;
  call.flags = detail;
  char line[512];
  qvp::host::FormatFatalError(line, sizeof line, number, location);
  sim::CopyText(call.text, sizeof call.text, line);
  // The work is the line on standard error; the process ends either way.
  const std::uintptr_t status = Intercept<std::uintptr_t>(call, [&] {
    std::fprintf(stderr, "%s\n", line);
    return number;
  });
  std::fflush(stderr);
  _exit(static_cast<int>(status & 0xFF));
}

}  // namespace platform
