#include "probe_window.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "client_area.h"
#include "message_pump.h"

COLORREF ProbeWindow::background_ = RGB(255, 0, 255);

bool ProbeWindow::Create() {
  // The static initialiser runs once, so the class is registered once and later windows reuse its
  // name.
  static const char* const className = [] {
    WNDCLASSA probeClass{};
    probeClass.lpfnWndProc = Procedure;
    probeClass.hInstance = GetModuleHandleA(nullptr);
    probeClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    probeClass.lpszClassName = "qvhost-check";
    RegisterClassA(&probeClass);
    return probeClass.lpszClassName;
  }();
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, className,
                            "qvhost /check", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  return window_ != nullptr;
}

void ProbeWindow::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
  Pump();
}

void ProbeWindow::Show() {
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(window_);
  Pump();
}

void ProbeWindow::Hide() {
  ShowWindow(window_, SW_HIDE);
  Pump();
}

bool ProbeWindow::Repainted() {
  // The two colours differ by 255 in red and in green, so no pixel can be within the tolerance of
  // both.
  for (const COLORREF background : {RGB(255, 0, 255), RGB(0, 255, 255)}) {
    background_ = background;
    InvalidateRect(window_, nullptr, TRUE);
    UpdateWindow(window_);  // the module's window procedure draws the video
    if (AnyPixelDiffersFrom(background)) return true;
  }
  return false;
}

LRESULT CALLBACK ProbeWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(background_);
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    DeleteObject(brush);
    // A nonzero result tells Windows the background is erased.
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<unsigned char> ProbeWindow::Pixels() const {
  return CopyClientArea(window_, kWidth, kHeight, 32);
}

bool ProbeWindow::AnyPixelDiffersFrom(COLORREF background) const {
  const std::vector<unsigned char> pixels = Pixels();
  // A display of fewer colours rounds the background a little.
  auto within = [](int a, int b) { return std::abs(a - b) <= 8; };
  for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {  // blue, green, red, unused
    if (!within(pixels[i + 2], GetRValue(background)) ||
        !within(pixels[i + 1], GetGValue(background)) ||
        !within(pixels[i], GetBValue(background))) {
      return true;
    }
  }
  return false;
}
