// The check's report page: a row for each verdict that says what the text
// line says, its frames or its wave's shape, every outside text escaped,
// and a page that needs nothing beside it.
#include "report_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "decoded_png.h"
#include "sample_facts.h"

namespace qvhost {
namespace {

using test::VideoFactsOfSize;
using test::WaveFacts;

// A capture whose picture is one pixel of `r, g, b`.
Capture OnePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, long frame) {
  Image image;
  image.width = image.height = 1;
  image.rgb = {r, g, b};
  Capture capture;
  capture.width = 160;
  capture.height = 120;
  capture.frame = frame;
  capture.pngBase64 = Base64(EncodePng(image));
  return capture;
}

PageRow VideoRow(const char* name) {
  PageRow row;
  row.entry = {name, Kind::kVideo, "", "", true};
  row.facts = VideoFactsOfSize(64, 48);  // shown at the window's 160x120
  row.checked = true;
  row.media.first = OnePixel(0, 0, 255, 0);
  row.media.last = OnePixel(255, 0, 0, 19);
  return row;
}

PageRow WaveRow(const char* name) {
  PageRow row;
  row.entry = {name, Kind::kWave, "", "", true};
  row.facts = WaveFacts();
  row.checked = true;
  Envelope envelope;
  envelope.peaks.assign(kEnvelopeColumns, 200);
  envelope.present = kEnvelopeColumns;
  row.media.envelope = envelope;
  return row;
}

// The text of the cell of `cls` in `row`, as it stands in the HTML.
std::string Cell(const std::string& row, const std::string& cls) {
  const std::string open = "<td class=\"" + cls + "\">";
  const std::size_t start = row.find(open);
  if (start == std::string::npos) return "(no cell " + cls + ")";
  const std::size_t from = start + open.size();
  return row.substr(from, row.find("</td>", from) - from);
}

// The pictures of a row: each data: URI's PNG, decoded.
std::vector<Image> Pictures(const std::string& html) {
  std::vector<Image> pictures;
  const std::regex uri("src=\"data:image/png;base64,([A-Za-z0-9+/=]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), uri); it != std::sregex_iterator();
       ++it) {
    pictures.push_back(test::DecodeWithLibpng(base64::Decode((*it)[1])));
  }
  return pictures;
}

struct RowCase {
  const char* name;
  PageRow (*row)();
  const char* trClass;
  const char* verdict;              // the verdict cell's text
  std::vector<std::string> pixels;  // of the pictures, in order
  std::vector<std::string> texts;   // what else the row must say
};

const RowCase kRows[] = {
    {"a video that plays",
     [] { return VideoRow("clips\\good.avi"); },
     "plays video",
     "plays<div class=\"status\">status 0</div>",
     {"0,0,255", "255,0,0"},
     {"first frame, 64x48 shown at 160x120", "frame 20 of 20: its last",
      "alt=\"the first frame of clips\\good.avi\""}},
    {"a video damaged in its middle: the frame where it stopped",
     [] {
       PageRow row = VideoRow("clips\\damaged.avi");
       row.facts.lastFrame = 3;
       row.facts.endPlayFrom = 0;
       row.facts.endPlayFrame = 3;
       row.media.last = OnePixel(0, 255, 0, 3);
       return row;
     },
     "fails video",
     "would not play<div class=\"status\">status 0</div>",
     {"0,0,255", "0,255,0"},
     {"frame 4 of 20: where the player stopped"}},
    {"a video whose first frame did not draw",
     [] {
       PageRow row = VideoRow("clips\\raw.avi");
       row.facts.firstFrame = Frame::kNotDrawn;
       row.media.first.reset();
       return row;
     },
     "fails video",
     "would not play<div class=\"status\">status 0</div>",
     {"255,0,0"},
     {"nothing drawn: the window kept its own background"}},
    {"a video the module did not open",
     [] {
       PageRow row = VideoRow("clips\\codec.avi");
       row.facts.status = 3;
       row.facts.mciText =
           "There is an undetectable problem in loading the specified device driver.";
       row.facts.firstFrame = Frame::kUnknown;
       row.facts.lastFrame.reset();
       row.media = ClipMedia{};
       return row;
     },
     "fails video",
     "would not play<div class=\"status\">status 3</div>",
     {},
     {"the module did not open it"}},
    {"a video with a sound track: its end is not played",
     [] {
       PageRow row = VideoRow("clips\\sound.avi");
       row.facts.avi.hasSound = true;
       row.facts.avi.sound = {1, 1, 22050, 44100, 2, 16, 0};
       row.facts.endPlayFrom.reset();
       row.facts.endPlayFrame.reset();
       row.facts.width = 160;  // the thumbnail's own size
       row.facts.height = 120;
       row.media.last.reset();
       return row;
     },
     "plays video",
     "plays<div class=\"status\">status 0</div>",
     {"0,0,255"},
     {"<figcaption>first frame, 160x120</figcaption>",
      "its last frames are not played, since its sound track would be heard; the player "
      "reaches frame 20 of 20"}},
    {"/quick",
     [] {
       PageRow row = VideoRow("clips\\quick.avi");
       row.quick = true;
       row.facts.lastFrame.reset();
       row.facts.endPlayFrom.reset();
       row.facts.endPlayFrame.reset();
       row.media.last.reset();
       return row;
     },
     "plays video",
     "plays<div class=\"status\">status 0</div>",
     {"0,0,255"},
     {"/quick: the clip is not played to its end"}},
    {"a wave that crashed the player",
     [] {
       PageRow row = WaveRow("clips\\no_channels.wav");
       row.facts.finished = false;
       row.facts.sounding = Sounding::kUnknown;
       row.facts.waveEndMs.reset();
       row.facts.crashCode = 0xC0000094u;
       row.facts.crashModule = "mciwave.dll";
       row.media = ClipMedia{};
       row.media.noEnvelope = "its header gives no channels";
       return row;
     },
     "crashed wave",
     "crashed<div class=\"status\">status 0</div>",
     {},
     {"crashed the player: exception c0000094 in mciwave.dll",
      "no shape drawn: its header gives no channels"}},
    {"a video the player hangs on",
     [] {
       PageRow row = VideoRow("clips\\hang.avi");
       row.facts.finished = false;
       row.facts.hungSeconds = 30;
       row.facts.lastFrame.reset();
       row.facts.endPlayFrom.reset();
       row.facts.endPlayFrame.reset();
       row.media.last.reset();
       return row;
     },
     "hung video",
     "hung<div class=\"status\">status 0</div>",
     {"0,0,255"},
     {"did not finish within the limit of 30 s; raise /limit",
      "the check ended before the clip&#39;s end"}},
    {"a file skipped",
     [] {
       PageRow row;
       row.entry = {"clips\\notes.txt", Kind::kNone, "", "not a clip", true};
       return row;
     },
     "skipped",
     "skipped",
     {},
     {"skipped: not a clip"}},
    {"a name the code page cannot hold",
     [] {
       PageRow row;
       row.entry = {"clips\\\xCE\xA9mega.avi", Kind::kVideo,
                    "this name has characters that the screen's code page (cp 1252) cannot hold: "
                    "rename it",
                    "", true};
       row.screenName = "clips\\?mega.avi";
       return row;
     },
     "fails video",
     "would not play",
     {},
     {"clips\\<wbr>\xCE\xA9mega.avi<div class=\"as\">in the screen's code page: "
      "clips\\<wbr>?mega.avi",
      "this name has characters that the screen&#39;s code page (cp 1252) cannot hold: rename "
      "it"}},
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class PageRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(PageRows, SayWhatTheTextLineSaysWithItsPictures) {
  const RowCase& c = GetParam();
  const PageRow row = c.row();
  const std::string html = RowHtml(row);
  SCOPED_TRACE(html);
  EXPECT_EQ(html.rfind(std::string("<tr class=\"") + c.trClass + "\">", 0), 0u);
  EXPECT_EQ(Cell(html, "verdict"), c.verdict);
  // The two halves of the text line, as it has them.
  const Line line{row.entry, row.facts, row.checked, row.quick};
  EXPECT_EQ(Cell(html, "needs"), HtmlEscape(Needs(line)));
  EXPECT_EQ(Cell(html, "reason"), HtmlEscape(Findings(line)));
  EXPECT_NE(Findings(line), "");

  std::vector<std::string> pixels;
  for (const Image& picture : Pictures(html)) {
    ASSERT_EQ(picture.width, 1);
    pixels.push_back(test::Rgb(picture, 0, 0));
  }
  EXPECT_EQ(pixels, c.pixels);
  for (const std::string& text : c.texts) EXPECT_NE(html.find(text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Verdicts, PageRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PageRowsOfWaves, TheShapeAndWhereACutFileEnds) {
  PageRow whole = WaveRow("clips\\tone.wav");
  const std::string html = RowHtml(whole);
  EXPECT_NE(html.find("<td class=\"shape\" colspan=\"2\"><figure><svg"), std::string::npos);
  EXPECT_NE(html.find("the peaks of its samples over its 1000 ms</figcaption>"), std::string::npos);
  EXPECT_EQ(html.find("class=\"end\""), std::string::npos) << "a whole file has no end marked";
  // Peaks of 200 reach 200/255 of the half height (28 px) from the middle line (30).
  EXPECT_NE(html.find("0,8.0 1,8.0 "), std::string::npos) << html;
  EXPECT_NE(html.find(" 1,52.0 0,52.0\""), std::string::npos) << html;

  // The file holds 30000 of its 44144 bytes: 679 of its 1000 ms.
  PageRow cut = WaveRow("clips\\cut.wav");
  cut.facts.fileBytes = 30000;
  cut.facts.waveEndMs = 980;
  cut.media.envelope->present = 217;
  const std::string cutHtml = RowHtml(cut);
  EXPECT_NE(cutHtml.find("<line class=\"end\" x1=\"217\" y1=\"0\" x2=\"217\""), std::string::npos)
      << cutHtml;
  EXPECT_NE(cutHtml.find("<rect class=\"missing\" x=\"217\" width=\"103\""), std::string::npos);
  EXPECT_NE(cutHtml.find("; the file ends at 679 ms (the red line): the rest is missing"),
            std::string::npos);
  EXPECT_EQ(cutHtml.find(" 218,"), std::string::npos) << "no peak drawn past the file's end";

  PageRow compressed = WaveRow("clips\\adpcm.wav");
  compressed.media.envelope.reset();
  compressed.media.noEnvelope =
      "qvhost reads the samples of PCM and IEEE float waves, not Microsoft ADPCM (tag 2)";
  EXPECT_NE(RowHtml(compressed)
                .find("<div class=\"none\">no shape drawn: qvhost reads the samples of PCM and "
                      "IEEE float waves, not Microsoft ADPCM (tag 2)</div>"),
            std::string::npos);
}

struct EscapeCase {
  const char* name;
  const char* text;
  const char* html;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, OutsideTextStaysText) { EXPECT_EQ(HtmlEscape(GetParam().text), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Escaping,
    ::testing::Values(EscapeCase{"quotes and ampersands", "Bob's clip, take 2 & \"final\".avi",
                                 "Bob&#39;s clip, take 2 &amp; &quot;final&quot;.avi"},
                      EscapeCase{"an element", "<script>alert(1)</script>",
                                 "&lt;script&gt;alert(1)&lt;/script&gt;"},
                      EscapeCase{"a reference", "&amp;", "&amp;amp;"},
                      EscapeCase{"characters beyond ASCII", "\xCE\xA9mega \xE6\x97\xA5",
                                 "\xCE\xA9mega \xE6\x97\xA5"},
                      EscapeCase{"control characters",
                                 "a\x01"
                                 "b\x7F",
                                 "a\xEF\xBF\xBD"
                                 "b\xEF\xBF\xBD"},
                      EscapeCase{"half a character", "cut \xC3", "cut \xEF\xBF\xBD"},
                      EscapeCase{"an overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      EscapeCase{"a surrogate", "\xED\xA0\x80",
                                 "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));

// Names, MCI's texts and the header's fields come from outside: none of
// them can open an element of its own.
TEST(Page, EveryOutsideTextEscapedAndNothingFetched) {
  PageHeader header;
  header.windows = "Windows 7 (6.1 build 7601)";
  header.date = "2026-01-02 13:40";
  header.qvhostVersion = "1.0.0";
  header.moduleVersion = "1.0.0";
  header.bits = 64;
  header.checked = "C:\\<b>clips";
  header.command = "/check /html r.html C:\\<b>clips";
  header.summary = "qvhost: 2 clips, 1 would not play; 0 MCI devices left open";

  PageRow bad = VideoRow("C:\\<b>clips\\<img src=x onerror=alert(1)>.avi");
  bad.facts.status = 3;
  bad.facts.mciText = "<i>MCI</i> & \"friends\"";
  bad.media = ClipMedia{};
  const std::vector<PageRow> rows = {WaveRow("C:\\<b>clips\\a.wav"), bad,
                                     VideoRow("C:\\<b>clips\\z.avi")};
  const std::string page = PageHtml(header, rows);

  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("&quot;&lt;i&gt;MCI&lt;/i&gt; &amp; &quot;friends&quot;&quot;"),
            std::string::npos);
  // Rows in the order given.
  const std::size_t a = page.find("clips\\<wbr>a.wav");
  const std::size_t img = page.find("clips\\<wbr>&lt;img");
  const std::size_t z = page.find("clips\\<wbr>z.avi");
  EXPECT_LT(a, img);
  EXPECT_LT(img, z);
  EXPECT_EQ(Pictures(page).size(), 2u);
  // The header, each field once.
  for (const char* field :
       {"<th>PC</th><td>Windows 7 (6.1 build 7601), as the module sees it</td>",
        "<th>Date</th><td>2026-01-02 13:40</td>", "<th>qvhost</th><td>1.0.0, 64-bit</td>",
        "<th>qvplayer.dll</th><td>1.0.0, 64-bit</td>",
        "<th>Checked</th><td>C:\\&lt;b&gt;clips</td>",
        "<th>Command</th><td>qvhost /check /html r.html C:\\&lt;b&gt;clips</td>",
        "<p class=\"summary\">qvhost: 2 clips, 1 would not play; 0 MCI devices left open</p>"}) {
    EXPECT_NE(page.find(field), std::string::npos) << field;
  }
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Self-contained: every source inline, nothing that a browser fetches.
  const std::regex source("(src|href)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), source);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ((*it)[2].str().rfind("data:image/png;base64,", 0), 0u) << (*it)[0];
  }
  for (const char* fetch : {"http:", "https:", "url(", "<link", "<script", "@import"}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  }
}

TEST(Page, TheSummaryMarkedGoodOnlyWhenEveryClipPlays) {
  PageHeader header;
  header.summary = "qvhost: 1 clip, 0 would not play; 0 MCI devices left open";
  header.allPlay = true;
  EXPECT_NE(PageHtml(header, {}).find("<p class=\"summary good\">"), std::string::npos);
  header.allPlay = false;
  EXPECT_NE(PageHtml(header, {}).find("<p class=\"summary\">"), std::string::npos);
}

struct WindowsCase {
  unsigned long platform, major, minor, build;
  const char* text;
};

void PrintTo(const WindowsCase& c, std::ostream* os) {
  *os << c.platform << "-" << c.major << "." << c.minor;
}

class WindowsNames : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsNames, TheVersionTheModuleIsTold) {
  const WindowsCase& c = GetParam();
  EXPECT_EQ(WindowsText(c.platform, c.major, c.minor, c.build), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, WindowsNames,
    ::testing::Values(WindowsCase{1, 4, 10, 0x040A08AE, "Windows 98 (4.10 build 2222)"},
                      WindowsCase{2, 5, 1, 2600, "Windows XP (5.1 build 2600)"},
                      WindowsCase{2, 6, 1, 7601, "Windows 7 (6.1 build 7601)"},
                      WindowsCase{2, 6, 2, 9200, "Windows 8 or later (6.2 build 9200)"},
                      WindowsCase{2, 10, 0, 19045, "Windows 10 or 11 (10.0 build 19045)"},
                      WindowsCase{2, 11, 3, 1, "Windows 11.3 build 1"},
                      WindowsCase{1, 4, 5, 7, "Windows 4.5 build 7 (95 family)"}));

TEST(ModuleVersion, FromTheVersionResourcesFixedPart) {
  // VS_VERSION_INFO: a header and its key before the fixed part, which
  // starts on a 4-byte boundary with its signature.
  std::vector<unsigned char> resource(40, 0x20);
  auto put32 = [&resource](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) resource.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put32(0xFEEF04BDu);
  put32(0x00010000u);
  put32(0x00010000u);  // 1.0
  put32(0x00000000u);  // .0.0
  EXPECT_EQ(FixedFileVersion(resource.data(), resource.size()), "1.0.0");
  resource[52] = 4;  // the fourth number
  resource[54] = 3;
  EXPECT_EQ(FixedFileVersion(resource.data(), resource.size()), "1.0.3.4");
  EXPECT_EQ(FixedFileVersion(resource.data(), 52), "") << "cut within the fixed part";
  resource[40] = 0;
  EXPECT_EQ(FixedFileVersion(resource.data(), resource.size()), "") << "no signature";
}

}  // namespace
}  // namespace qvhost
