// The facts the check gathers of the two clips most tests start from, each
// test changing what its case is about.
#pragma once

#include <cstdint>

#include "clip_facts.h"

namespace qvhost::test {

// The 2 s test clip of Microsoft Video 1 at 10 fps, played to its end, its
// frames `width` by `height`.
inline ClipFacts VideoFactsOfSize(long width, long height) {
  ClipFacts f;
  f.fileBytes = 23740;
  f.hasRiff = true;
  f.riff = {FourCc("AVI "), 23740, 23740};
  f.hasAvi = true;
  f.avi.hasVideo = true;
  f.avi.handler = f.avi.compression = FourCc("MSVC");
  f.avi.width = static_cast<std::int32_t>(width);
  f.avi.height = static_cast<std::int32_t>(height);
  f.avi.rate = 10;
  f.avi.scale = 1;
  f.avi.length = f.avi.totalFrames = 20;
  f.asked = true;
  f.finished = true;
  f.lengthMs = 2000;
  f.frames = 20;
  f.width = width;
  f.height = height;
  f.firstFrame = Frame::kDrawn;
  f.lastFrame = 19;
  f.endPlayFrom = 15;
  f.endPlayFrame = 19;
  f.leftOpen = 0;
  return f;
}

// The same at 160x120, the size of the window it is shown in.
inline ClipFacts VideoFacts() { return VideoFactsOfSize(160, 120); }

// 1 s of mono 16-bit PCM at 22050 Hz, played to its end.
inline ClipFacts WaveFacts() {
  ClipFacts f;
  f.fileBytes = 44 + 44100;
  f.hasWave = true;
  f.wave.hasFormat = true;
  f.wave.format = {1, 1, 22050, 44100, 2, 16, 0};
  f.wave.hasData = true;
  f.wave.dataOffset = 44;
  f.wave.dataDeclared = 44100;
  f.asked = true;
  f.finished = true;
  f.lengthMs = 1000;
  f.channels = 1;
  f.bits = 16;
  f.rate = 22050;
  f.sounding = Sounding::kSounded;
  f.waveEndFrom = 980;
  f.waveEndMs = 1000;
  f.leftOpen = 0;
  return f;
}

}  // namespace qvhost::test
