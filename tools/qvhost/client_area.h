// Reading back what a window shows, for snapshots and for the check's
// probe of a video's first frame.
#pragma once

#include <windows.h>

#include <vector>

// The pixels of `window`'s client area from its top left, width x height, as
// a DIB of `bitsPerPixel` bits per pixel with rows padded to 4 bytes, the
// bottom row first (as BMP files store them); empty when they cannot be
// copied (GetLastError tells why).
std::vector<unsigned char> CopyClientArea(HWND window, int width, int height, WORD bitsPerPixel);

// The BITMAPINFOHEADER of such a copy.
BITMAPINFOHEADER ClientAreaHeader(int width, int height, WORD bitsPerPixel);
