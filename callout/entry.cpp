#include "entry.h"

#include "callout_block.h"
#include "host/host_services.h"
#include "media/command_string.h"
#include "media/video.h"
#include "media/wave.h"
#include "player_state.h"

namespace qvp {
namespace {

constexpr char kNotCalledViaCallout[] =
    "This module is designed to be called via the Quorvane CALLOUT mechanism.";
constexpr char kStringServiceName[] = "str-mgr";
constexpr char kWindowProcName[] = "QVP_wndProc";

// The first-call set-up. Returns false when it ends the call: a status 4, or
// "CENV", which checks the environment and leaves the set-up to be repeated.
bool SetUp(CalloutBlock block) {
  player.osQueryResult = static_cast<std::uint8_t>(platform::QueryOperatingSystem(player.osInfo));
  if (player.osQueryResult != 0) player.osInfo[2] = 255;
  if (player.osInfo[2] != host::kOsWindows95Family && player.osInfo[2] != host::kOsWindowsNtFamily) {
    block.setStatus(kStatusSetUpFailed);
    return false;
  }

  const platform::HostModule stringService =
      platform::FindModule(kStringServiceName, sizeof kStringServiceName - 1);
  if (stringService == nullptr) {
    SetReturnCode(0);
    block.setStatus(kStatusSetUpFailed);
    return false;
  }
  SetReturnCode(platform::CallModule(stringService, player.stringService));

  if (block.hasCode(QVP_CHECK_ENVIRONMENT)) return false;

  player.ownWndProc = reinterpret_cast<WNDPROC>(
      platform::ExportAddress(kWindowProcName, sizeof kWindowProcName - 1));
  player.setUpFlag = '1';
  return true;
}

void Dispatch(CalloutBlock block) {
  if (block.hasCode(QVP_PLAY_VIDEO_WAIT) || block.hasCode(QVP_PLAY_VIDEO)) {
    PlayVideo(block);
  } else if (block.hasCode(QVP_RESIZE)) {
    // Nothing to do: the window procedure refits the video itself.
  } else if (block.hasCode(QVP_PLAY_WAVE_WAIT) || block.hasCode(QVP_PLAY_WAVE)) {
    PlayWave(block);
  } else if (block.hasCode(QVP_MCI_COMMAND)) {
    SendCommandString(block);
  } else if (block.hasCode(QVP_MCI_RETURN_TEXT)) {
    HandBackReturnText(block);
  } else if (block.hasCode(QVP_MCI_ERROR_TEXT)) {
    HandBackErrorText(block);
  } else if (block.hasCode(QVP_CHECK_ENVIRONMENT)) {
    // The set-up is complete: nothing to check.
  } else {
    block.setStatus(kStatusRejected);
  }
}

}  // namespace
}  // namespace qvp

using namespace qvp;

extern "C" int QVP_CDECL QVPLAYER(void*, unsigned char* bytes, const unsigned char* window) {
  EnsureInitialised();
  if (bytes == nullptr) {
    platform::ConsoleLine(kNotCalledViaCallout);
    return static_cast<int>(ReturnCode());
  }
  const CalloutBlock block(bytes);
  block.setStatus(kStatusOk);
  SetReturnCode(platform::UppercaseInPlace(block.code(), QVP_CODE_SIZE));

  if (player.setUpFlag == '0' && !SetUp(block)) return static_cast<int>(ReturnCode());

  player.targetWindow = WindowFromNumber(
      window != nullptr ? static_cast<std::uint32_t>(qvp_get_be32(window)) : block.value());
  Dispatch(block);
  return static_cast<int>(ReturnCode());
}

extern "C" int QvPrimaryEntry(void) {
  EnsureInitialised();
  return static_cast<int>(ReturnCode());
}
