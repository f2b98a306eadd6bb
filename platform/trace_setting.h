// The environment variable the trace reads its setting from, which qvhost
// sets for the module it runs. Free of the seam's types, for qvhost.
#pragma once

namespace platform::trace {

constexpr char kSettingName[] = "QVPLAYER_TRACE";

}  // namespace platform::trace
