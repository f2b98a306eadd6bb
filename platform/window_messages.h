// Window messages by user32's numbers (and winmm's notification), as the
// window procedure acts on them, the trace names them and the simulation
// sends them.
#pragma once

#include "platform_types.h"

namespace wm {

constexpr UINT kCreate = 0x0001;
constexpr UINT kDestroy = 0x0002;
constexpr UINT kMove = 0x0003;
constexpr UINT kSize = 0x0005;
constexpr UINT kActivate = 0x0006;
constexpr UINT kPaint = 0x000F;
constexpr UINT kClose = 0x0010;
constexpr UINT kEraseBackground = 0x0014;
constexpr UINT kShowWindow = 0x0018;
constexpr UINT kWindowPosChanging = 0x0046;
constexpr UINT kWindowPosChanged = 0x0047;
constexpr UINT kNcDestroy = 0x0082;
constexpr UINT kNcPaint = 0x0085;
constexpr UINT kMciNotify = 0x03B9;  // MM_MCINOTIFY
constexpr UINT kUser = 0x0400;       // the first of an application's own

}  // namespace wm
