#include "user32_windows.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interception.h"
#include "platform/window_messages.h"
#include "sections.h"

namespace sim {
namespace {

using internal::Intercept;
using internal::NumberOf;

// Handles' upper bits: the tests' windows, and the pop-ups video devices make.
constexpr std::uint32_t kHostWindowBits = 0x00A50000u, kPopUpBits = 0x00D10000u;

constexpr std::size_t kMaxWindows = 256 + 256;  // the tests', and a pop-up for each MCI device
constexpr std::size_t kMaxReservedHandles = 4096;

struct Property {
  char name[32];  // empty: a free entry
  HANDLE value;
};

struct Window {
  std::uint32_t handle;
  bool live;
  bool destroying;
  WNDPROC procedure;
  RECT client;
  DWORD thread;  // the thread that owns it
  Property properties[kMaxProperties];
};

// A CallWindowProcedure under way.
struct PassingOn {
  WNDPROC procedure;
  std::uint32_t window;
  UINT message;
};
constexpr std::size_t kMaxPassingOn = 256;

struct Windows {
  Window windows[kMaxWindows];
  std::size_t windowCount;
  bool reuseWindowHandles;
  std::uint32_t freedHandle;  // the window destroyed last, while reuseWindowHandles
  std::uint32_t reservedHandles[kMaxReservedHandles];
  std::size_t reservedCount;
  int nullProcedureCalls;
  LRESULT defaultWindowProcResult;
  PassingOn passingOn[kMaxPassingOn];
  std::size_t passingOnDepth;
  int messageLoops;
  int propertiesLeftAtDestroy;
};

Windows state;

// A window by its full handle or, as user32 allows, by its low 16 bits with
// the upper 16 bits 0 or 0xFFFF.
Window* Resolve(HWND handle) {
  internal::EnsureReady();
  const std::uint32_t number = NumberOf(handle);
  if (number == 0) return nullptr;
  for (std::size_t i = 0; i < state.windowCount; ++i) {
    Window& window = state.windows[i];
    if (!window.live) continue;
    const std::uint32_t high = number >> 16;
    if (window.handle == number ||
        ((high == 0 || high == 0xFFFF) && (window.handle & 0xFFFF) == (number & 0xFFFF))) {
      return &window;
    }
  }
  return nullptr;
}

// A handle as Windows hands it out: its 32 significant bits, sign-extended on
// 64 bits (so that a host's number made a handle with LongToHandle equals it).
HWND HandleOf(std::uint32_t handle) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}
HWND HandleOf(const Window& window) { return HandleOf(window.handle); }

Property* FindProperty(Window* window, const char* name) {
  if (window == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  for (Property& property : window->properties) {
    if (property.name[0] != '\0' && strcasecmp(property.name, name) == 0) return &property;
  }
  return nullptr;
}

bool IsReserved(std::uint32_t handle) {
  for (std::size_t i = 0; i < state.reservedCount; ++i) {
    if (state.reservedHandles[i] == handle) return true;
  }
  return false;
}

// A new window handle with the given upper bits; the low 16 bits count the
// windows made, so that no two windows share them. With handle reuse the
// window destroyed last gives its low 16 bits instead.
std::uint32_t NewHandle(std::uint32_t upperBits) {
  const std::uint32_t freed = state.freedHandle;
  state.freedHandle = 0;
  std::uint32_t handle =
      freed != 0 ? ((freed & 0xFFFF0000u) + 0x10000u) | (freed & 0xFFFFu)
                 : upperBits | static_cast<std::uint32_t>(0x0100 + 4 * state.windowCount);
  while (IsReserved(handle)) handle += 0x01000000u;  // a later generation, same low 16 bits
  return handle;
}

}  // namespace

namespace internal {

HWND CreatePopUp(int width, int height, WNDPROC procedure) {
  return CreateWindowWithHandle(NewHandle(kPopUpBits), width, height, procedure);
}

HWND FullHandle(HWND name) {
  const Window* window = Resolve(name);
  return window == nullptr ? nullptr : HandleOf(*window);
}

void ResetWindows() {
  state.windowCount = 0;
  state.reuseWindowHandles = false;
  state.freedHandle = 0;
  state.reservedCount = 0;
  state.nullProcedureCalls = 0;
  state.defaultWindowProcResult = 0;
  state.passingOnDepth = 0;
  state.messageLoops = 0;
  state.propertiesLeftAtDestroy = 0;
}

}  // namespace internal

LRESULT HostWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Call& call = internal::Record(Api::HostWindowProc);
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  const Window* target = Resolve(window);
  call.procedure = target == nullptr ? nullptr : target->procedure;
  return Intercept<LRESULT>(call, [message] { return HostResult(message); });
}

HWND CreateWindowWithHandle(std::uint32_t handle, int width, int height, WNDPROC procedure) {
  internal::EnsureReady();
  if (state.windowCount == kMaxWindows || handle == 0) {
    std::fprintf(stderr, "sim: cannot create window 0x%08x\n", handle);
    std::abort();
  }
  for (std::size_t i = 0; i < state.windowCount; ++i) {
    if (state.windows[i].live && state.windows[i].handle == handle) {
      std::fprintf(stderr, "sim: window 0x%08x is still alive\n", handle);
      std::abort();
    }
  }
  Window& window = state.windows[state.windowCount];
  window = Window{};
  window.handle = handle;
  window.live = true;
  window.procedure = procedure;
  window.client = RECT{0, 0, width, height};
  window.thread = internal::RunningThread();
  ++state.windowCount;
  return HandleOf(window);
}

HWND CreateWindow(int width, int height, WNDPROC procedure) {
  internal::EnsureReady();
  // Upper bits set, so that a window cut to 16 bits differs from its handle.
  return CreateWindowWithHandle(NewHandle(kHostWindowBits), width, height, procedure);
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* window = Resolve(handle);
  if (window == nullptr) return 0;
  if (window->procedure == nullptr) {
    ++state.nullProcedureCalls;
    return 0;
  }
  return window->procedure(HandleOf(*window), message, wParam, lParam);
}

void ResizeWindow(HWND handle, int width, int height) {
  Window* window = Resolve(handle);
  if (window == nullptr) return;
  window->client = RECT{0, 0, width, height};
  SendMessage(handle, wm::kSize, 0,
              static_cast<LPARAM>((static_cast<std::uint32_t>(height) << 16) |
                                  (static_cast<std::uint32_t>(width) & 0xFFFF)));
}

void DestroyWindow(HWND handle) {
  Window* window = Resolve(handle);
  if (window == nullptr) return;
  if (window->destroying) return;  // asked again while it is being destroyed
  window->destroying = true;
  // As user32 does: WM_DESTROY, then WM_NCDESTROY, the window's last message.
  SendMessage(handle, wm::kDestroy);
  SendMessage(handle, wm::kNcDestroy);
  window->live = false;
  window->destroying = false;
  // user32 frees what is left of the window's property list.
  for (Property& property : window->properties) {
    if (property.name[0] != '\0') ++state.propertiesLeftAtDestroy;
    property = Property{};
  }
  if (state.reuseWindowHandles) state.freedHandle = window->handle;
}

bool WindowExists(HWND handle) { return Resolve(handle) != nullptr; }

HWND FullHandleOf(HWND handle) { return internal::FullHandle(handle); }

WNDPROC WindowProc(HWND handle) {
  Window* window = Resolve(handle);
  return window == nullptr ? nullptr : window->procedure;
}

int NullProcedureCalls() { return state.nullProcedureCalls; }

int MessageLoops() { return state.messageLoops; }

int PropertyCount(HWND handle) {
  Window* window = Resolve(handle);
  int count = 0;
  if (window != nullptr) {
    for (const Property& property : window->properties) count += property.name[0] != '\0' ? 1 : 0;
  }
  return count;
}

HANDLE PropertyOf(HWND handle, const char* name) {
  const Property* property = FindProperty(Resolve(handle), name);
  return property == nullptr ? nullptr : property->value;
}

int PropertiesLeftAtDestroy() {
  internal::EnsureReady();
  return state.propertiesLeftAtDestroy;
}

WNDPROC SubclassWindow(HWND handle, WNDPROC procedure) {
  Window* window = Resolve(handle);
  if (window == nullptr) return nullptr;
  const WNDPROC previous = window->procedure;
  window->procedure = procedure;
  return previous;
}

void SetWindowThread(HWND handle, DWORD thread) {
  if (Window* window = Resolve(handle)) window->thread = thread;
}

void ReserveHandle(std::uint32_t handle) {
  internal::EnsureReady();
  if (IsReserved(handle)) return;
  if (state.reservedCount == kMaxReservedHandles) {
    std::fprintf(stderr, "sim: too many handles reserved\n");
    std::abort();
  }
  state.reservedHandles[state.reservedCount++] = handle;
}

void SetWindowHandleReuse(bool reuse) {
  internal::EnsureReady();
  state.reuseWindowHandles = reuse;
  state.freedHandle = 0;
}

void SetDefaultWindowProcResult(LRESULT result) {
  internal::EnsureReady();
  state.defaultWindowProcResult = result;
}

}  // namespace sim

namespace platform {

using sim::Api;
using sim::internal::Intercept;
using sim::internal::Record;
using trace::Moment;

WNDPROC SetWindowProc(HWND window, WNDPROC procedure) {
  sim::Call& call = Record(Api::SetWindowProc);
  call.window = window;
  call.procedure = procedure;
  call.windowLive = sim::Resolve(window) != nullptr;
  return Intercept<WNDPROC>(call, [&]() -> WNDPROC {
    sim::Window* target = sim::Resolve(window);
    if (target == nullptr) return nullptr;
    const WNDPROC previous = target->procedure;
    target->procedure = procedure;
    return previous;
  }, [&](Moment begun, WNDPROC result) { trace::WindowProcSetLine(begun, window, procedure, result); });
}

LRESULT CallWindowProcedure(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
  sim::Call& call = Record(Api::CallWindowProcedure);
  call.procedure = procedure;
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  return Intercept<LRESULT>(call, [&]() -> LRESULT {
    if (procedure == nullptr) {
      ++sim::state.nullProcedureCalls;
      return 0;
    }
    const sim::PassingOn passing{procedure, sim::internal::NumberOf(window), message};
    int same = 0;
    for (std::size_t i = 0; i < sim::state.passingOnDepth; ++i) {
      const sim::PassingOn& under = sim::state.passingOn[i];
      same += under.procedure == passing.procedure && under.window == passing.window &&
              under.message == passing.message;
    }
    if (same >= sim::kLoopDepth || sim::state.passingOnDepth == sim::kMaxPassingOn) {
      ++sim::state.messageLoops;
      return 0;
    }
    sim::state.passingOn[sim::state.passingOnDepth++] = passing;
    const LRESULT result = procedure(window, message, wParam, lParam);
    --sim::state.passingOnDepth;
    return result;
  }, [&](Moment begun, LRESULT result) {
    trace::WindowProcCallLine(begun, procedure, window, message, wParam, lParam, result);
  });
}

LRESULT DefaultWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  sim::Call& call = Record(Api::DefaultWindowProc);
  call.window = window;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  return Intercept<LRESULT>(
      call, [] { return sim::state.defaultWindowProcResult; },
      [&](Moment begun, LRESULT result) {
        trace::DefaultProcLine(begun, window, message, wParam, lParam, result);
      });
}

HDC BeginWindowPaint(HWND window, PAINTSTRUCT* paint) {
  sim::Call& call = Record(Api::BeginWindowPaint);
  call.window = window;
  *paint = PAINTSTRUCT{};
  return Intercept<HDC>(call, [&]() -> HDC {
    if (sim::Resolve(window) == nullptr) return nullptr;
    const std::uint32_t dc = 0x0DC00000u | (sim::internal::NumberOf(window) & 0xFFFF);
    paint->hdc = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(dc));
    call.dc = paint->hdc;
    return paint->hdc;
  }, [&](Moment begun, HDC result) { trace::PaintBeginLine(begun, window, paint, result); });
}

BOOL EndWindowPaint(HWND window, const PAINTSTRUCT* paint) {
  sim::Call& call = Record(Api::EndWindowPaint);
  call.window = window;
  call.dc = paint->hdc;
  return Intercept<BOOL>(
      call, [] { return 1; },
      [&](Moment begun, BOOL result) { trace::PaintEndLine(begun, window, paint, result); });
}

BOOL ReadClientRect(HWND window, RECT* rect) {
  sim::Call& call = Record(Api::ReadClientRect);
  call.window = window;
  return Intercept<BOOL>(call, [&] {
    const sim::Window* target = sim::Resolve(window);
    if (target == nullptr) return 0;
    *rect = target->client;
    call.rect = target->client;
    return 1;
  }, [&](Moment begun, BOOL result) { trace::ClientRectLine(begun, window, rect, result); });
}

WNDPROC WindowProcOf(HWND window) {
  sim::Call& call = Record(Api::WindowProcOf);
  call.window = window;
  return Intercept<WNDPROC>(
      call, [window] { return sim::WindowProc(window); },
      [&](Moment begun, WNDPROC result) { trace::WindowProcReadLine(begun, window, result); });
}

HWND FullWindowHandle(HWND name) {
  sim::Call& call = Record(Api::FullWindowHandle);
  call.window = name;
  return Intercept<HWND>(
      call, [name] { return sim::internal::FullHandle(name); },
      [&](Moment begun, HWND result) { trace::FullWindowHandleLine(begun, name, result); });
}

BOOL SetWindowProperty(HWND window, const char* name, HANDLE value) {
  sim::Call& call = Record(Api::SetWindowProperty);
  call.window = window;
  sim::internal::CopyText(call.text, sizeof call.text, name);
  call.value = value;
  return Intercept<BOOL>(call, [&]() -> BOOL {
    sim::Window* target = sim::Resolve(window);
    if (target == nullptr || name == nullptr || name[0] == '\0' ||
        std::strlen(name) >= sizeof sim::Property{}.name) {
      return 0;
    }
    sim::Property* property = sim::FindProperty(target, name);
    for (sim::Property& free : target->properties) {
      if (property == nullptr && free.name[0] == '\0') property = &free;
    }
    if (property == nullptr) return 0;  // its list is full
    std::strcpy(property->name, name);
    property->value = value;
    return 1;
  }, [&](Moment begun, BOOL result) {
    trace::WindowPropertySetLine(begun, window, name, value, result);
  });
}

HANDLE WindowProperty(HWND window, const char* name) {
  sim::Call& call = Record(Api::WindowProperty);
  call.window = window;
  sim::internal::CopyText(call.text, sizeof call.text, name);
  return Intercept<HANDLE>(
      call, [&] { return sim::PropertyOf(window, name); },
      [&](Moment begun, HANDLE result) { trace::WindowPropertyLine(begun, window, name, result); });
}

HANDLE RemoveWindowProperty(HWND window, const char* name) {
  sim::Call& call = Record(Api::RemoveWindowProperty);
  call.window = window;
  sim::internal::CopyText(call.text, sizeof call.text, name);
  return Intercept<HANDLE>(call, [&]() -> HANDLE {
    sim::Property* property = sim::FindProperty(sim::Resolve(window), name);
    if (property == nullptr) return nullptr;
    const HANDLE value = property->value;
    *property = sim::Property{};
    return value;
  }, [&](Moment begun, HANDLE result) {
    trace::WindowPropertyRemovedLine(begun, window, name, result);
  });
}

DWORD WindowThread(HWND window) {
  sim::Call& call = Record(Api::WindowThread);
  call.window = window;
  return Intercept<DWORD>(call, [window]() -> DWORD {
    const sim::Window* target = sim::Resolve(window);
    return target == nullptr ? 0 : target->thread;
  }, [&](Moment begun, DWORD result) { trace::WindowThreadLine(begun, window, result); });
}

}  // namespace platform
