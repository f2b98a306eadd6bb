// Where the check shows each video for a moment: a small pop-up at the top
// left of the screen, above other windows so that what is read back from
// it is its own, never activated. Its background is a colour of qvhost's
// choosing, which the module's repaint covers where the video draws.
#pragma once

#include <windows.h>

#include <vector>

class ProbeWindow {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  ProbeWindow() = default;
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  ~ProbeWindow() { Destroy(); }

  bool Create();
  void Destroy();
  HWND handle() const { return window_; }
  void Show();
  void Hide();

  // Repaints the window, as Windows has a screen repainted, and reads it
  // back: drawn when a pixel is not the background. Two backgrounds in turn,
  // so that a frame all of one of them still counts.
  bool Repainted();

  // What the window shows now, as CopyClientArea gives it at 32 bits a
  // pixel; empty when it cannot be read.
  std::vector<unsigned char> Pixels() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool AnyPixelDiffersFrom(COLORREF background) const;

  static COLORREF background_;
  HWND window_ = nullptr;
};
