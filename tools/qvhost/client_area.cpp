/*
 * Copies a window's client area by blitting it into a DIB section whose layout ClientAreaHeader
 * fixes, then taking the bytes out before the bitmap is deleted.
 */
#include "client_area.h"

#include <cstring>

BITMAPINFOHEADER ClientAreaHeader(int width, int height, WORD bitsPerPixel) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = bitsPerPixel;
  header.biCompression = BI_RGB;
  // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which makes 4 units
  // or 16 bytes.
  const DWORD stride = ((static_cast<DWORD>(width) * bitsPerPixel + 31) / 32) * 4;
  header.biSizeImage = stride * static_cast<DWORD>(height);
  return header;
}

std::vector<unsigned char> CopyClientArea(HWND window, int width, int height, WORD bitsPerPixel) {
  BITMAPINFO info{};
  info.bmiHeader = ClientAreaHeader(width, height, bitsPerPixel);
  std::vector<unsigned char> pixels;

  HDC windowDc = GetDC(window);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP image = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (image != nullptr) {
    HGDIOBJ previous = SelectObject(memoryDc, image);
    if (BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY)) {
      // GDI may batch drawing calls, so the blit must be flushed before the bits are read
      // directly.
      GdiFlush();
      const auto* first = static_cast<const unsigned char*>(bits);
      pixels.assign(first, first + info.bmiHeader.biSizeImage);
    }
    // A bitmap must not be deleted while it is selected into a DC.
    SelectObject(memoryDc, previous);
    DeleteObject(image);
  }
  DeleteDC(memoryDc);
  ReleaseDC(window, windowDc);
  return pixels;
}
