// What a child hands its parent for the report page: the probe window's
// pixels made a thumbnail in the clip's proportions, and the lines that
// carry it and a wave's shape, read back whole or refused whole.
#include "clip_media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clip_facts.h"
#include "decoded_png.h"

namespace qvhost {
namespace {

using test::DecodeWithLibpng;
using test::Rgb;

// The probe window's 160x120 client area as GDI reads it: the top half
// red, the bottom half blue, a green pixel at the top left.
std::vector<std::uint8_t> WindowPixels() {
  std::vector<std::uint8_t> dib;
  for (int row = 0; row < 120; ++row) {  // the bottom row first
    for (int x = 0; x < 160; ++x) {
      const bool top = row >= 60;
      const bool corner = row == 119 && x == 0;
      dib.insert(dib.end(), {static_cast<std::uint8_t>(top || corner ? 0 : 255),
                             static_cast<std::uint8_t>(corner ? 255 : 0),
                             static_cast<std::uint8_t>(top && !corner ? 255 : 0), 0});
    }
  }
  return dib;
}

TEST(MakeCapture, TheWindowAsAThumbnailInTheClipsProportions) {
  const std::vector<std::uint8_t> dib = WindowPixels();
  // A 4:3 clip keeps the window's very pixels.
  const Capture same = MakeCapture(dib.data(), 160, 120, 64, 48, 0);
  EXPECT_EQ(same.width, 160);
  EXPECT_EQ(same.height, 120);
  const Image four = DecodeWithLibpng(base64::Decode(same.pngBase64));
  ASSERT_EQ(four.width, 160);
  ASSERT_EQ(four.height, 120);
  EXPECT_EQ(Rgb(four, 0, 0), "0,255,0");
  EXPECT_EQ(Rgb(four, 1, 0), "255,0,0");
  EXPECT_EQ(Rgb(four, 159, 59), "255,0,0");
  EXPECT_EQ(Rgb(four, 0, 60), "0,0,255");
  EXPECT_EQ(Rgb(four, 159, 119), "0,0,255");

  // A 16:9 clip, stretched to the window, is drawn back to its shape.
  const Capture wide = MakeCapture(dib.data(), 160, 120, 640, -360, 19);
  EXPECT_EQ(wide.width, 160);
  EXPECT_EQ(wide.height, 90);
  EXPECT_EQ(wide.frame, 19);
  const Image sixteen = DecodeWithLibpng(base64::Decode(wide.pngBase64));
  ASSERT_EQ(sixteen.height, 90);
  EXPECT_EQ(Rgb(sixteen, 80, 10), "255,0,0");
  EXPECT_EQ(Rgb(sixteen, 80, 80), "0,0,255");
}

TEST(MediaLines, ReadBackAsWritten) {
  Capture capture;
  capture.width = 160;
  capture.height = 90;
  capture.frame = 3;
  capture.pngBase64 = "iVBORw0KGgo=";
  Envelope envelope;
  envelope.peaks = {0, 15, 16, 255};
  envelope.present = 3;

  ClipMedia media;
  for (const std::string& line :
       {CaptureLine("first", capture), CaptureLine("last", capture), EnvelopeLine(envelope),
        NoEnvelopeLine("qvhost reads the samples\nof PCM")}) {
    ASSERT_EQ(line.back(), '\n');
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    EXPECT_TRUE(IsMediaLine(line));
    EXPECT_TRUE(DecodeMediaLine(line.substr(0, line.size() - 1), &media)) << line;
  }
  ASSERT_TRUE(media.first && media.last && media.envelope);
  for (const Capture* read : {&*media.first, &*media.last}) {
    EXPECT_EQ(read->width, 160);
    EXPECT_EQ(read->height, 90);
    EXPECT_EQ(read->frame, 3);
    EXPECT_EQ(read->pngBase64, capture.pngBase64);
  }
  EXPECT_EQ(media.envelope->peaks, envelope.peaks);
  EXPECT_EQ(media.envelope->present, 3u);
  EXPECT_EQ(media.noEnvelope, "qvhost reads the samples of PCM");
}

// A line that is not whole changes nothing: a child cut off mid-line, or
// text that is not base64, never reaches the page.
TEST(MediaLines, ABrokenLineIsRefusedWhole) {
  for (const char* line : {
           "media.first=160x90@0:",               // no picture
           "media.first=160x90@0:iVBO\"><b",      // not base64
           "media.first=160x90@0:iVBORw0",        // cut short
           "media.first=0x90@0:iVBORw0KGgo=",     // no width
           "media.first=160x90:iVBORw0KGgo=",     // no frame
           "media.first=-160x90@0:iVBORw0KGgo=",  // negative
           "media.middle=160x90@0:iVBORw0KGgo=",  // no such key
           "media.envelope=5:00ff",               // more present than peaks
           "media.envelope=1:0f0",                // half a peak
           "media.envelope=1:0g",                 // not hex
           "media.no_envelope=",
           "first=160x90@0:iVBORw0KGgo=",  // not a media line
       }) {
    ClipMedia media;
    EXPECT_FALSE(DecodeMediaLine(line, &media)) << line;
    EXPECT_FALSE(media.first || media.last || media.envelope) << line;
    EXPECT_EQ(media.noEnvelope, "") << line;
  }
}

// The parent tells a child's two kinds of line apart by their key alone:
// no fact's key starts as a media line's does.
TEST(MediaLines, NoFactIsTakenForOne) {
  ClipFacts facts;
  facts.hasAvi = facts.hasWave = facts.hasRiff = true;
  facts.mciText = "media.first=1x1@0:AAAA";
  facts.lengthMs = 1;
  const std::string lines = EncodeFacts(facts);
  std::size_t start = 0;
  for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_FALSE(IsMediaLine(lines.substr(start, end - start))) << lines.substr(start, end - start);
  }
}

}  // namespace
}  // namespace qvhost
