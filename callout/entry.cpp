#include "entry.h"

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

// A request's handler returns the status the request ends with.
struct Route {
  char code[QVP_CODE_SIZE + 1];
  Status (*handle)(const Request& request);
  bool wait;  // the code asks to return when the clip has played
};

// Tested in this order; the first whose code matches all four bytes runs.
constexpr Route kRoutes[] = {
    {QVP_PLAY_VIDEO_WAIT, PlayVideo, true},
    {QVP_PLAY_VIDEO, PlayVideo, false},
    {QVP_RESIZE, Nothing, false},
    {QVP_PLAY_WAVE_WAIT, PlayWave, true},
    {QVP_PLAY_WAVE, PlayWave, false},
    {QVP_MCI_COMMAND, SendCommandString, false},
    {QVP_MCI_RETURN_TEXT, HandBackReturnText, false},
    {QVP_MCI_ERROR_TEXT, HandBackErrorText, false},
    {QVP_CHECK_ENVIRONMENT, Nothing, false},
};

Status Dispatch(CalloutBlock block, HWND window) {
  for (const Route& route : kRoutes) {
    if (block.hasCode(route.code)) return route.handle(Request{block, window, route.wait});
  }
  return kStatusRejected;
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
