#include "entry.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/host_services.h"
#include "media/command_string.h"
#include "media/video.h"
#include "media/wave.h"
#include "platform/trace.h"
#include "platform/window_number.h"
#include "request/callout_block.h"
#include "state/player_state.h"

namespace qvp {
namespace {

constexpr char kNotCalledViaCallout[] =
    "This module is designed to be called via the Quorvane CALLOUT mechanism.";

// The first-call set-up. Returns the status that ends the call there: 4, or
// 0 for "CENV", which checks the environment and leaves the set-up to be
// repeated; none when the request goes on to its handler.
std::optional<Status> SetUp(CalloutBlock block) {
  const auto queryResult = static_cast<std::uint8_t>(platform::QueryOperatingSystem(player.osInfo));
  if (queryResult != 0) player.osInfo[2] = 255;
  if (player.osInfo[2] != host::kOsWindows95Family && player.osInfo[2] != host::kOsWindowsNtFamily) {
    return kStatusSetUpFailed;
  }

  const platform::HostModule stringService =
      platform::FindModule(platform::kStringServiceName, sizeof platform::kStringServiceName - 1);
  if (stringService == nullptr) {
    SetReturnCode(0);
    return kStatusSetUpFailed;
  }
  SetReturnCode(platform::CallModule(stringService, player.strings.table));

  if (block.hasCode(QVP_CHECK_ENVIRONMENT)) return kStatusOk;

  player.ownWndProc = reinterpret_cast<WNDPROC>(
      platform::ExportAddress(platform::kWindowProcName, sizeof platform::kWindowProcName - 1));
  player.setUpFlag = '1';
  return std::nullopt;
}

// "RESZ": the window procedure refits the video itself. "CENV" once the
// set-up is complete: nothing left to check.
Status Nothing(const Request&) { return kStatusOk; }

// A code's four bytes as one number, the first byte highest.
constexpr std::uint32_t CodeNumber(const char* code) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// A request's handler returns the status the request ends with.
struct Route {
  std::uint32_t code;  // CodeNumber
  Status (*handle)(const Request& request);
  bool wait;  // the code asks to return when the clip has played
};

constexpr Route kRoutes[] = {
    {CodeNumber(QVP_PLAY_VIDEO_WAIT), PlayVideo, true},
    {CodeNumber(QVP_PLAY_VIDEO), PlayVideo, false},
    {CodeNumber(QVP_RESIZE), Nothing, false},
    {CodeNumber(QVP_PLAY_WAVE_WAIT), PlayWave, true},
    {CodeNumber(QVP_PLAY_WAVE), PlayWave, false},
    {CodeNumber(QVP_MCI_COMMAND), SendCommandString, false},
    {CodeNumber(QVP_MCI_RETURN_TEXT), HandBackReturnText, false},
    {CodeNumber(QVP_MCI_ERROR_TEXT), HandBackErrorText, false},
    {CodeNumber(QVP_CHECK_ENVIRONMENT), Nothing, false},
};

// A code is found in one step, with one compare and no loop, whose branches
// would mispredict after MCI's own long run of code: a code's slot is the
// top four bits of its number times kSpread, a multiplier found by trying
// that gives each code a slot of its own (checked below).
constexpr std::uint32_t kSpread = 0x18072E8Du;
constexpr std::size_t kSlotBits = 4;
constexpr std::size_t SlotOf(std::uint32_t code) {
  return static_cast<std::uint32_t>(code * kSpread) >> (32 - kSlotBits);
}

struct Slots {
  Route slot[std::size_t{1} << kSlotBits];
};

// Each route in its code's slot; a slot no code falls in holds the first
// route, whose code falls in another slot, so that no code matches there.
constexpr Slots MakeSlots() {
  Slots slots{};
  for (Route& slot : slots.slot) slot = kRoutes[0];
  for (const Route& route : kRoutes) slots.slot[SlotOf(route.code)] = route;
  return slots;
}
constexpr Slots kSlots = MakeSlots();

constexpr bool EachCodeInASlotOfItsOwn() {
  for (const Route& route : kRoutes) {
    if (kSlots.slot[SlotOf(route.code)].code != route.code) return false;
  }
  return true;
}
static_assert(EachCodeInASlotOfItsOwn(), "two codes share a slot: find another kSpread");

Status Dispatch(CalloutBlock block, HWND window) {
  const std::uint32_t code = CodeNumber(block.code());
  const Route& route = kSlots.slot[SlotOf(code)];
  if (route.code != code) return kStatusRejected;
  return route.handle(Request{block, window, route.wait});
}

// The request's window: the third argument's, else the block's value.
HWND RequestWindow(CalloutBlock block, const unsigned char* window) {
  return WindowFromNumber(window != nullptr ? static_cast<std::uint32_t>(qvp_get_be32(window))
                                            : block.value());
}

// The status the request ends with: the set-up's, when it ends the call,
// else the handler's.
Status Outcome(CalloutBlock block, const unsigned char* window) {
  if (player.setUpFlag == '0') {
    if (const std::optional<Status> ended = SetUp(block)) return *ended;
  }
  return Dispatch(block, RequestWindow(block, window));
}

int Serve(unsigned char* bytes, const unsigned char* window) {
  if (bytes == nullptr) {
    platform::ConsoleLine(kNotCalledViaCallout);
    return static_cast<int>(ReturnCode());
  }
  const CalloutBlock block(bytes);
  // 0 while the request runs, whatever the caller left there: a host that
  // reads its block from a window procedure during the request, or after a
  // run-time error that ends it, finds no stale outcome.
  block.setStatus(kStatusOk);
  SetReturnCode(platform::UppercaseInPlace(block.code(), QVP_CODE_SIZE));
  block.setStatus(Outcome(block, window));  // the one place an outcome is written
  return static_cast<int>(ReturnCode());
}

// The first request reads the trace's setting; with the trace on, each
// request is written as the host gave it and as it left it.
int ServeTraced(unsigned char* bytes, const unsigned char* window) {
  platform::trace::Start();
  if (!platform::trace::On()) return Serve(bytes, window);
  const platform::trace::Moment begun = platform::trace::RequestBegins(
      bytes, window, bytes != nullptr ? RequestWindow(CalloutBlock(bytes), window) : nullptr);
  const int result = Serve(bytes, window);
  platform::trace::RequestEnds(begun, bytes);
  return result;
}

}  // namespace
}  // namespace qvp

using namespace qvp;

extern "C" int QVP_CDECL QVPLAYER(void*, unsigned char* bytes, const unsigned char* window) {
  EnsureInitialised();
  if (platform::trace::Off()) return Serve(bytes, window);
  return ServeTraced(bytes, window);
}

extern "C" int QvPrimaryEntry(void) {
  EnsureInitialised();
  return static_cast<int>(ReturnCode());
}
