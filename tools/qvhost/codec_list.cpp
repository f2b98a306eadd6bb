#include "codec_list.h"

#include <windows.h>
// after windows.h, which it needs
#include <vfw.h>

#include <vector>

#include "codec_names.h"
#include "text_out.h"

std::string InstalledVideoCodecs() {
  std::string list;
  ICINFO info{};
  info.dwSize = sizeof info;
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
    std::string name = qvhost::VideoCodecName(info.fccHandler);
    if (name.empty()) {
      // The driver's own description, when qvhost does not know the code.
      if (HIC codec = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY)) {
        ICINFO described{};
        described.dwSize = sizeof described;
        if (ICGetInfo(codec, &described, sizeof described) != 0) {
          name = Utf8Of(described.szDescription);
        }
        ICClose(codec);
      }
    }
    if (!list.empty()) list += ", ";
    list += qvhost::FourCcText(info.fccHandler);
    if (!name.empty()) list += " (" + name + ")";
    info = ICINFO{};
    info.dwSize = sizeof info;
  }
  return list;
}

bool CodecInstalled(const qvhost::AviHeader& video) {
  if (video.compression <= 3) return true;  // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = video.width;
  format.biHeight = video.height;
  format.biPlanes = 1;
  format.biBitCount = video.bitCount;
  format.biCompression = video.compression;
  // As the AVI driver looks for one: by the stream's handler, then by the
  // frames' compression.
  for (const DWORD handler : {video.handler, video.compression}) {
    if (HIC codec = ICLocate(ICTYPE_VIDEO, handler, &format, nullptr, ICMODE_DECOMPRESS)) {
      ICClose(codec);
      return true;
    }
  }
  return false;
}
