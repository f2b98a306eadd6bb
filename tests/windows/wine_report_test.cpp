// qvhost /check /html as a screen programmer runs it: the page of a
// folder holds a row per file that says what the text line says, the
// frames the probe window showed (read back here with Windows' own PNG
// decoder) in the clips' own colours, the frame where a damaged clip
// stopped, and a wave's shape with the end of a cut one marked; the text,
// the CSV and the exit status are those of the check without a page.
#include <gtest/gtest.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/unbase64.h"
#include "wine_support.h"

namespace {

const char kFolder[] = "clips\\check_report";

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// qvhost with `arguments`, from the tests' folder: its output, both streams.
ProgramRun Qvhost(const std::string& arguments) {
  return RunProgram("\"" + ProgramFolder() + "qvhost.exe\" " + arguments, 120000, 99);
}

// A page of this test program's own: the suites of both DLLs may run at once.
std::string PagePath(const char* name) {
  return ProgramFolder() + "report-" + std::to_string(GetCurrentProcessId()) + "-" + name + ".html";
}

// Every text between `open` and the next `close` after it. (No std::regex:
// its recursion overflows a Windows thread's stack on a picture's length.)
std::vector<std::string> Between(const std::string& text, const std::string& open,
                                 const std::string& close) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    const std::size_t end = text.find(close, from);
    if (end == std::string::npos) break;
    found.push_back(text.substr(from, end - from));
  }
  return found;
}

// The value of the attribute `name` in the element `element`.
std::string Attribute(const std::string& element, const std::string& name) {
  const std::vector<std::string> values = Between(element, " " + name + "=\"", "\"");
  return values.empty() ? "" : values[0];
}

// HTML text back to the text it escapes.
std::string Unescaped(std::string html) {
  const std::pair<const char*, const char*> kEntities[] = {{"<wbr>", ""},  {"&lt;", "<"},
                                                           {"&gt;", ">"},  {"&quot;", "\""},
                                                           {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, text] : kEntities) {
    for (std::size_t at; (at = html.find(entity)) != std::string::npos;) {
      html.replace(at, std::char_traits<char>::length(entity), text);
    }
  }
  return html;
}

std::string Cell(const std::string& row, const std::string& cls) {
  const std::string open = "<td class=\"" + cls + "\"";
  const std::size_t start = row.find(open);
  if (start == std::string::npos) return "(no cell " + cls + ")";
  const std::size_t from = row.find('>', start) + 1;
  return row.substr(from, row.find("</td>", from) - from);
}

struct Row {
  std::string html;
  std::string name;  // unescaped
};

std::vector<Row> Rows(const std::string& page) {
  std::vector<Row> rows;
  const std::size_t body = page.find("<tbody>");
  for (std::size_t at = page.find("<tr class=", body); at != std::string::npos;
       at = page.find("<tr class=", at + 1)) {
    Row row;
    row.html = page.substr(at, page.find("</tr>", at) - at);
    const std::string name = Cell(row.html, "name");
    row.name = Unescaped(name.substr(0, name.find("<div")));
    rows.push_back(row);
  }
  return rows;
}

// A picture of a data: URI, read with Windows' own decoder (WIC).
struct Picture {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> bgr;  // top row first, 3 bytes a pixel

  std::uint32_t At(UINT x, UINT y) const {  // 0xRRGGBB
    const BYTE* p = &bgr[(static_cast<std::size_t>(y) * width + x) * 3];
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
};

template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

// The picture of `png`; why not, when it cannot be read.
bool Decode(const std::string& png, Picture* picture, std::string* why) {
  Released<IWICImagingFactory> factory;
  Released<IWICStream> stream;
  Released<IWICBitmapDecoder> decoder;
  Released<IWICBitmapFrameDecode> frame;
  Released<IWICFormatConverter> converter;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p));
  if (SUCCEEDED(hr)) hr = factory.p->CreateStream(&stream.p);
  std::string bytes = png;
  if (SUCCEEDED(hr)) {
    hr = stream.p->InitializeFromMemory(reinterpret_cast<BYTE*>(&bytes[0]),
                                        static_cast<DWORD>(bytes.size()));
  }
  if (SUCCEEDED(hr)) {
    hr = factory.p->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                            &decoder.p);
  }
  if (SUCCEEDED(hr)) hr = decoder.p->GetFrame(0, &frame.p);
  if (SUCCEEDED(hr)) hr = factory.p->CreateFormatConverter(&converter.p);
  if (SUCCEEDED(hr)) {
    hr = converter.p->Initialize(frame.p, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                 nullptr, 0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(hr)) hr = converter.p->GetSize(&picture->width, &picture->height);
  if (SUCCEEDED(hr)) {
    picture->bgr.resize(static_cast<std::size_t>(picture->width) * picture->height * 3);
    hr = converter.p->CopyPixels(nullptr, picture->width * 3,
                                 static_cast<UINT>(picture->bgr.size()), picture->bgr.data());
  }
  if (FAILED(hr)) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(hr));
    *why = std::string("WIC cannot read the picture: ") + text;
    return false;
  }
  return true;
}

// The pictures of a cell: its data: URIs decoded, and their width and
// height attributes, which must be the pictures' own.
std::vector<Picture> Pictures(const std::string& cell) {
  std::vector<Picture> pictures;
  for (const std::string& image : Between(cell, "<img class=\"frame\"", ">")) {
    const std::string source = Attribute(image, "src");
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(source.rfind(prefix, 0), 0u) << source.substr(0, 40);
    Picture picture;
    std::string why;
    EXPECT_TRUE(Decode(base64::Decode(source.substr(prefix.size())), &picture, &why)) << why;
    EXPECT_EQ(std::to_string(picture.width), Attribute(image, "width"));
    EXPECT_EQ(std::to_string(picture.height), Attribute(image, "height"));
    pictures.push_back(picture);
  }
  return pictures;
}

// Within 48 of each channel: msvideo1 keeps 5 bits of each.
bool Near(std::uint32_t colour, std::uint32_t expected) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > 48) {
      return false;
    }
  }
  return true;
}

constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kLime = 0x00FF00;
constexpr std::uint32_t kYellow = 0xFFFF00;

// The whole picture is `colour`: its corners, edges and middle.
void ExpectAll(const Picture& picture, std::uint32_t colour, const char* what) {
  SCOPED_TRACE(what);
  ASSERT_GT(picture.width, 0u);
  for (UINT y : {0u, picture.height / 2, picture.height - 1}) {
    for (UINT x : {0u, picture.width / 2, picture.width - 1}) {
      char at[32];
      std::snprintf(at, sizeof at, "%06lx at %u,%u", static_cast<unsigned long>(picture.At(x, y)),
                    x, y);
      EXPECT_TRUE(Near(picture.At(x, y), colour)) << at;
    }
  }
}

class ComInThisThread : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override { CoUninitialize(); }
};
const auto* const kCom = ::testing::AddGlobalTestEnvironment(new ComInThisThread);

// One check of the folder with a page, shared by the tests below.
struct Checked {
  ProgramRun run;
  std::vector<std::string> lines;  // its text report
  std::string page;
};

const Checked& CheckWithPage() {
  static const Checked checked = [] {
    Checked c;
    const std::string path = PagePath("folder");
    DeleteFileA(path.c_str());
    c.run = Qvhost("/check /html \"" + path + "\" " + kFolder);
    c.lines = Lines(WithoutCarriageReturns(c.run.output));
    c.page = ReadWhole(path);
    DeleteFileA(path.c_str());
    return c;
  }();
  return checked;
}

// A row per file in the order of the text report, each saying what its
// line says after the status: what the clip needs, then how far it played.
TEST(QvhostReport, ARowPerFileSayingWhatItsLineSays) {
  const Checked& c = CheckWithPage();
  ASSERT_TRUE(c.run.finished);
  EXPECT_EQ(c.run.exitCode, 1u) << c.run.output;
  ASSERT_EQ(c.lines.size(), 7u) << c.run.output;
  const std::vector<Row> rows = Rows(c.page);
  ASSERT_EQ(rows.size(), 5u) << c.page;
  const char* const kClasses[] = {"fails wave", "fails video", "plays video", "skipped",
                                  "plays wave"};
  const char* const kVerdicts[] = {"would not play", "would not play", "plays", "skipped", "plays"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::string& line = c.lines[i + 1];
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind(row.name, 0), 0u) << row.name;
    EXPECT_EQ(row.html.rfind(std::string("<tr class=\"") + kClasses[i] + "\">", 0), 0u);
    const std::string verdict = Cell(row.html, "verdict");
    EXPECT_EQ(verdict.substr(0, verdict.find('<')), kVerdicts[i]);
    const std::string needs = Unescaped(Cell(row.html, "needs"));
    const std::string reason = Unescaped(Cell(row.html, "reason"));
    const std::string details = needs.empty() ? reason : needs + "; " + reason;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), details.size())), details);
  }
  // The header: this PC as the module is told, both versions and the bitness.
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  ASSERT_TRUE(GetVersionExA(&version));
  const std::string bits = sizeof(void*) == 8 ? "64-bit" : "32-bit";
  for (const std::string& field :
       {"(" + std::to_string(version.dwMajorVersion) + "." +
            std::to_string(version.dwMinorVersion) + " build " +
            std::to_string(version.dwBuildNumber) + "), as the module sees it</td>",
        "<th>qvhost</th><td>" QVP_VERSION ", " + bits + "</td>",
        "<th>qvplayer.dll</th><td>" QVP_VERSION ", " + bits + "</td>",
        std::string("<th>Checked</th><td>") + kFolder + "</td>",
        "<p class=\"summary\">" + c.lines.back() + "</p>"}) {
    EXPECT_NE(c.page.find(field), std::string::npos) << field;
  }
}

// The frames as the probe window showed them: the good clip's first is
// blue and its last red, as the clip has them; the damaged clip starts in
// lime and its last is the blue frame where the player stopped, not the
// yellow of the clip's own end.
TEST(QvhostReport, TheFramesInTheClipsOwnColours) {
  const std::vector<Row> rows = Rows(CheckWithPage().page);
  ASSERT_EQ(rows.size(), 5u);
  const Row& damaged = rows[1];
  const Row& good = rows[2];
  ASSERT_EQ(good.name, std::string(kFolder) + "\\good.avi");
  ASSERT_EQ(damaged.name, std::string(kFolder) + "\\damaged.avi");

  const std::vector<Picture> goodFirst = Pictures(Cell(good.html, "first"));
  const std::vector<Picture> goodLast = Pictures(Cell(good.html, "last"));
  ASSERT_EQ(goodFirst.size(), 1u) << good.html;
  ASSERT_EQ(goodLast.size(), 1u) << good.html;
  // A 64x48 clip: the thumbnail's shape is the clip's.
  EXPECT_EQ(goodFirst[0].width, 160u);
  EXPECT_EQ(goodFirst[0].height, 120u);
  ExpectAll(goodFirst[0], kBlue, "good.avi's first frame");
  ExpectAll(goodLast[0], kRed, "good.avi's last frame");
  EXPECT_NE(Cell(good.html, "first").find("first frame, 64x48 shown at 160x120"),
            std::string::npos);
  EXPECT_NE(Cell(good.html, "last").find("frame 20 of 20: its last"), std::string::npos);

  const std::vector<Picture> damagedFirst = Pictures(Cell(damaged.html, "first"));
  const std::vector<Picture> damagedLast = Pictures(Cell(damaged.html, "last"));
  ASSERT_EQ(damagedFirst.size(), 1u) << damaged.html;
  ASSERT_EQ(damagedLast.size(), 1u) << damaged.html;
  ExpectAll(damagedFirst[0], kLime, "damaged.avi's first frame");
  ExpectAll(damagedLast[0], kBlue, "damaged.avi's last frame reached");
  EXPECT_FALSE(Near(damagedLast[0].At(80, 60), kYellow));
  // The frame its line says it stops after.
  EXPECT_NE(CheckWithPage().lines[2].find("stops after frame 13 of 20"), std::string::npos);
  EXPECT_NE(Cell(damaged.html, "last").find("frame 13 of 20: where the player stopped"),
            std::string::npos);
}

// A wave's shape: the whole one drawn to its end, the cut one up to where
// its file ends (678 of its 1000 ms, of a 320 pixels wide plot), marked.
TEST(QvhostReport, TheWavesShapesAndWhereTheCutOneEnds) {
  const std::vector<Row> rows = Rows(CheckWithPage().page);
  ASSERT_EQ(rows.size(), 5u);
  const Row& cut = rows[0];
  const Row& tone = rows[4];
  ASSERT_EQ(cut.name, std::string(kFolder) + "\\cut.wav");
  ASSERT_EQ(tone.name, std::string(kFolder) + "\\tone.wav");

  for (const Row* row : {&tone, &cut}) {
    SCOPED_TRACE(row->name);
    const std::string shape = Cell(row->html, "shape");
    const std::vector<std::string> polygons = Between(shape, "<polygon points=\"", "\"");
    ASSERT_EQ(polygons.size(), 1u) << shape;
    // The rightmost point the shape reaches, and how far it reaches up.
    long right = 0;
    double top = 60;
    std::istringstream points(polygons[0]);
    for (std::string point; points >> point;) {
      const std::size_t comma = point.find(',');
      ASSERT_NE(comma, std::string::npos) << point;
      right = std::max(right, std::strtol(point.c_str(), nullptr, 10));
      top = std::min(top, std::strtod(point.c_str() + comma + 1, nullptr));
    }
    // The tone's samples peak at half of full scale (ffmpeg's sine is an
    // eighth, made four times louder): half way from the middle line (30)
    // to the plot's reach (28 above it).
    EXPECT_NEAR(top, 30 - 0.5 * 28, 1.0);
    if (row == &tone) {
      EXPECT_EQ(right, 320);
      EXPECT_EQ(shape.find("class=\"end\""), std::string::npos);
    } else {
      EXPECT_NEAR(right, 678 * 320 / 1000, 2);
      EXPECT_NE(shape.find("<line class=\"end\" x1=\"" + std::to_string(right) + "\""),
                std::string::npos)
          << shape;
      EXPECT_NE(shape.find("the file ends at 678 ms (the red line)"), std::string::npos);
    }
  }
  EXPECT_EQ(Cell(rows[3].html, "first"), "(no cell first)") << "a file skipped has no frames";
}

// The page is one more output of the same check: the text, the CSV and
// the exit status are those of a check without one.
TEST(QvhostReport, TheTextTheCsvAndTheExitStatusAsWithoutAPage) {
  const Checked& withPage = CheckWithPage();
  const ProgramRun text = Qvhost(std::string("/check ") + kFolder);
  std::vector<std::string> lines = Lines(WithoutCarriageReturns(text.output));
  ASSERT_EQ(lines.size(), withPage.lines.size()) << text.output;
  EXPECT_EQ(text.exitCode, withPage.run.exitCode);
  // All but the title line, which names the options.
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], withPage.lines[i]);

  const std::string path = PagePath("csv");
  const ProgramRun csv = Qvhost(std::string("/check /csv ") + kFolder);
  const ProgramRun csvWithPage =
      Qvhost(std::string("/check /csv ") + kFolder + " /html \"" + path + "\"");
  EXPECT_EQ(csvWithPage.output, csv.output);
  EXPECT_EQ(csvWithPage.exitCode, csv.exitCode);
  EXPECT_EQ(Rows(ReadWhole(path)).size(), 5u);
  DeleteFileA(path.c_str());
}

// A page that cannot be written is known before any clip is checked: one
// line that says so, exit status 2.
TEST(QvhostReport, APageThatCannotBeWrittenStopsTheCheckAtOnce) {
  const ProgramRun run = Qvhost(std::string("/check /html no-such-folder\\report.html ") + kFolder);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 2u);
  const std::vector<std::string> lines = Lines(WithoutCarriageReturns(run.output));
  ASSERT_EQ(lines.size(), 1u) << run.output;
  EXPECT_EQ(
      lines[0].rfind("qvhost: cannot create the report page no-such-folder\\report.html (error "
                     "3): name a file in a folder that exists and may be written to",
                     0),
      0u)
      << lines[0];

  // A clip named where the page was meant stays as it is.
  const std::string clip = std::string(kFolder) + "\\good.avi";
  const std::string before = ReadWhole(ProgramFolder() + clip);
  const ProgramRun clipNamed = Qvhost("/check /html " + clip + " " + kFolder);
  EXPECT_EQ(clipNamed.exitCode, 2u);
  EXPECT_EQ(WithoutCarriageReturns(clipNamed.output),
            "qvhost: /html writes the page to a file named .html or .htm, not " + clip +
                " (qvhost /? for help)\n");
  EXPECT_EQ(ReadWhole(ProgramFolder() + clip), before);
  EXPECT_FALSE(before.empty());

  const ProgramRun missing = Qvhost(std::string("/check ") + kFolder + " /html");
  EXPECT_EQ(missing.exitCode, 2u);
  EXPECT_EQ(WithoutCarriageReturns(missing.output),
            "qvhost: /html takes the file to write the report page to (qvhost /? for help)\n");
}

}  // namespace
