#include "report_page.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace qvhost {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at `text[at]`, or 0 when it is not a
// whole, shortest-form one.
std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length;
  std::uint32_t point;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    point = point << 6 | (byte(at + i) & 0x3Fu);
  }
  const bool shortest =
      (length == 3 && point >= 0x800) || (length == 4 && point >= 0x10000) || length == 2;
  const bool scalar = point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF);
  return shortest && scalar ? length : 0;
}

std::string Number(long value) { return std::to_string(value); }

// The verdict's word on the page, and its class (its colour).
const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPlays:
      return "plays";
    case Verdict::kWouldNotPlay:
      return "would not play";
    case Verdict::kCrashed:
      return "crashed";
    case Verdict::kHung:
      return "hung";
  }
  return "";
}

const char* VerdictClass(const std::optional<Verdict>& verdict, bool skipped) {
  if (skipped) return "skipped";
  if (!verdict) return "none";
  switch (*verdict) {
    case Verdict::kPlays:
      return "plays";
    case Verdict::kWouldNotPlay:
      return "fails";
    case Verdict::kCrashed:
      return "crashed";
    case Verdict::kHung:
      return "hung";
  }
  return "none";
}

// A path that a narrow column may break after its backslashes.
std::string BreakablePath(const std::string& html) {
  std::string out;
  for (const char c : html) {
    out += c;
    if (c == '\\') out += "<wbr>";
  }
  return out;
}

std::string Placeholder(const std::string& text) {
  return "<div class=\"none\">" + HtmlEscape(text) + "</div>";
}

std::string Figure(const Capture& capture, const std::string& alt, const std::string& caption) {
  return "<figure><img class=\"frame\" width=\"" + Number(capture.width) + "\" height=\"" +
         Number(capture.height) + "\" alt=\"" + HtmlEscape(alt) +
         "\" src=\"data:image/png;base64," + capture.pngBase64 + "\"><figcaption>" +
         HtmlEscape(caption) + "</figcaption></figure>";
}

bool CheckEnded(const ClipFacts& f) { return f.crashCode || f.hungSeconds || !f.finished; }

// The cell of the first frame the probe window showed.
std::string FirstFrameCell(const PageRow& row) {
  const ClipFacts& f = row.facts;
  if (!row.checked) return "";
  if (!f.asked) return Placeholder("the check ended before the clip opened");
  if (f.status != 0) return Placeholder("the module did not open it");
  if (f.firstFrame == Frame::kNotDrawn) {
    return Placeholder("nothing drawn: the window kept its own background");
  }
  if (f.firstFrame == Frame::kUnknown) {
    return Placeholder("the check ended before the first frame drew");
  }
  if (!row.media.first) return Placeholder("drawn, but qvhost could not read the window back");
  std::string caption = "first frame";
  if (const std::optional<FrameSize> size = FrameSizeOf(f)) {
    caption += ", " + Number(size->width) + "x" + Number(size->height);
    const Capture& shown = *row.media.first;
    if (size->width != shown.width || size->height != shown.height) {
      caption += " shown at " + Number(shown.width) + "x" + Number(shown.height);
    }
  }
  return Figure(*row.media.first, "the first frame of " + row.entry.name, caption);
}

// The cell of the last frame the player reached, as its last frames drew.
std::string LastFrameCell(const PageRow& row) {
  const ClipFacts& f = row.facts;
  if (!row.checked || !f.asked || f.status != 0) return "";
  const std::string of = f.frames ? " of " + Number(*f.frames) : "";
  if (row.media.last) {
    const long shown = row.media.last->frame + 1;
    std::string caption = "frame " + Number(shown) + of;
    if (f.frames && shown < *f.frames) {
      caption += ": where the player stopped";
    } else if (f.frames) {
      caption += ": its last";
    }
    return Figure(*row.media.last, "the last frame the player reached in " + row.entry.name,
                  caption);
  }
  if (row.quick) return Placeholder("/quick: the clip is not played to its end");
  if (!f.lastFrame) {
    return Placeholder(CheckEnded(f) ? "the check ended before the clip's end"
                                     : "the player did not say where the clip ends");
  }
  const std::string reached = "the player reaches frame " + Number(*f.lastFrame + 1) + of;
  if (f.hasAvi && f.avi.hasSound) {
    return Placeholder("its last frames are not played, since its sound track would be heard; " +
                       reached);
  }
  if (f.endPlayFrom) return Placeholder("the check ended while its last frames played");
  return Placeholder("its last frames are not played; " + reached);
}

// The wave's peaks as a filled shape about a middle line, the part the
// file does not hold greyed, the point where it ends marked red.
std::string EnvelopeSvg(const Envelope& envelope) {
  const std::size_t columns = envelope.peaks.size();
  const int height = 60;
  const int middle = height / 2;
  const double scale = (middle - 2) / 255.0;
  const std::string width = std::to_string(columns);
  std::string svg = "<svg class=\"shape\" width=\"" + width + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + width + " " +
                    std::to_string(height) + "\">";
  svg +=
      "<rect width=\"" + width + "\" height=\"" + std::to_string(height) + "\" fill=\"#f3f5f7\"/>";
  if (envelope.present < columns) {
    svg += "<rect class=\"missing\" x=\"" + std::to_string(envelope.present) + "\" width=\"" +
           std::to_string(columns - envelope.present) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"#dcdfe3\"/>";
  }
  svg += "<line x1=\"0\" y1=\"" + std::to_string(middle) + "\" x2=\"" + width + "\" y2=\"" +
         std::to_string(middle) + "\" stroke=\"#b8bec5\"/>";
  if (envelope.present > 0) {
    std::string top;
    std::string bottom;
    char point[48];
    for (std::size_t i = 0; i < envelope.present; ++i) {
      const double reach = envelope.peaks[i] * scale;
      const auto x = static_cast<unsigned>(i);
      std::snprintf(point, sizeof point, "%u,%.1f %u,%.1f ", x, middle - reach, x + 1,
                    middle - reach);
      top += point;
      std::snprintf(point, sizeof point, "%u,%.1f %u,%.1f ", x + 1, middle + reach, x,
                    middle + reach);
      bottom.insert(0, point);
    }
    bottom.pop_back();
    svg += "<polygon points=\"" + top + bottom + "\" fill=\"#2f6db5\"/>";
  }
  if (envelope.present < columns) {
    const std::string x = std::to_string(envelope.present);
    svg += "<line class=\"end\" x1=\"" + x + "\" y1=\"0\" x2=\"" + x + "\" y2=\"" +
           std::to_string(height) + "\" stroke=\"#c62828\" stroke-width=\"2\"/>";
  }
  return svg + "</svg>";
}

// The cell of a wave's shape, across both frame columns.
std::string ShapeCell(const PageRow& row) {
  const ClipFacts& f = row.facts;
  if (row.media.envelope) {
    const Envelope& envelope = *row.media.envelope;
    std::string caption = "the peaks of its samples";
    const std::optional<std::uint64_t> whole =
        f.hasWave && f.wave.hasData ? WaveLengthMs(f.wave, f.wave.dataDeclared) : std::nullopt;
    if (whole) caption += " over its " + std::to_string(*whole) + " ms";
    if (envelope.present < envelope.peaks.size()) {
      const std::optional<std::uint64_t> held = WaveLengthMs(f.wave, WaveDataPresent(f));
      caption += "; the file ends";
      if (held) caption += " at " + std::to_string(*held) + " ms";
      caption += " (the red line): the rest is missing";
    }
    return "<figure>" + EnvelopeSvg(envelope) + "<figcaption>" + HtmlEscape(caption) +
           "</figcaption></figure>";
  }
  if (!row.media.noEnvelope.empty()) return Placeholder("no shape drawn: " + row.media.noEnvelope);
  return "";
}

}  // namespace

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const char c = utf8[at];
    const std::size_t length = SequenceLength(utf8, at);
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    if (length > 1) {
      out.append(utf8, at, length);
      at += length;
      continue;
    }
    ++at;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
        out += c;
        break;
      default:
        if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string WindowsText(unsigned long platform, unsigned long major, unsigned long minor,
                        unsigned long build) {
  struct Known {
    unsigned long platform, major, minor;
    const char* name;
  };
  static const Known kKnown[] = {
      {1, 4, 0, "Windows 95"},
      {1, 4, 10, "Windows 98"},
      {1, 4, 90, "Windows Me"},
      {2, 4, 0, "Windows NT 4.0"},
      {2, 5, 0, "Windows 2000"},
      {2, 5, 1, "Windows XP"},
      {2, 5, 2, "Windows XP x64 or Server 2003"},
      {2, 6, 0, "Windows Vista"},
      {2, 6, 1, "Windows 7"},
      // What Windows 8 and every later one tell a program without a manifest.
      {2, 6, 2, "Windows 8 or later"},
      {2, 6, 3, "Windows 8.1"},
      {2, 10, 0, "Windows 10 or 11"},
  };
  // Windows 95, 98 and Me keep other things in the build's high word.
  const unsigned long number = platform == 1 ? (build & 0xFFFFu) : build;
  const std::string version = Number(static_cast<long>(major)) + "." +
                              Number(static_cast<long>(minor)) + " build " +
                              Number(static_cast<long>(number));
  for (const Known& known : kKnown) {
    if (known.platform == platform && known.major == major && known.minor == minor) {
      return std::string(known.name) + " (" + version + ")";
    }
  }
  return "Windows " + version + (platform == 1 ? " (95 family)" : "");
}

std::string FixedFileVersion(const unsigned char* resource, std::size_t size) {
  const auto word32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(resource[at]) |
           static_cast<std::uint32_t>(resource[at + 1]) << 8 |
           static_cast<std::uint32_t>(resource[at + 2]) << 16 |
           static_cast<std::uint32_t>(resource[at + 3]) << 24;
  };
  // VS_FIXEDFILEINFO: its signature, its own version, then the file's.
  for (std::size_t at = 0; at + 16 <= size; at += 4) {
    if (word32(at) != 0xFEEF04BDu) continue;
    const std::uint32_t high = word32(at + 8);
    const std::uint32_t low = word32(at + 12);
    std::string text = Number(high >> 16) + "." + Number(high & 0xFFFFu) + "." + Number(low >> 16);
    if ((low & 0xFFFFu) != 0) text += "." + Number(low & 0xFFFFu);
    return text;
  }
  return "";
}

std::string RowHtml(const PageRow& row) {
  const Line line{row.entry, row.facts, row.checked, row.quick};
  const std::optional<Verdict> verdict = VerdictOf(line);
  const bool skipped = !row.entry.skipped.empty();
  const char* kind = row.entry.kind == Kind::kVideo  ? "video"
                     : row.entry.kind == Kind::kWave ? "wave"
                                                     : "";
  std::string html = "<tr class=\"" + std::string(VerdictClass(verdict, skipped)) +
                     (kind[0] != '\0' ? std::string(" ") + kind : std::string()) + "\">";
  html += "<td class=\"name\">" + BreakablePath(HtmlEscape(row.entry.name));
  if (!row.screenName.empty() && row.screenName != row.entry.name) {
    html += "<div class=\"as\">in the screen's code page: " +
            BreakablePath(HtmlEscape(row.screenName)) + "</div>";
  }
  html += "</td><td class=\"kind\">" + std::string(kind[0] != '\0' ? kind : "-") + "</td>";
  html += "<td class=\"verdict\">";
  if (skipped) {
    html += "skipped";
  } else if (verdict) {
    html += VerdictWord(*verdict);
  } else {
    html += "-";
  }
  if (row.checked && row.facts.asked) {
    html += "<div class=\"status\">status " + Number(row.facts.status) + "</div>";
  }
  html += "</td><td class=\"needs\">" + HtmlEscape(Needs(line)) + "</td>";
  html += "<td class=\"reason\">" + HtmlEscape(Findings(line)) + "</td>";
  if (row.entry.kind == Kind::kWave && row.checked) {
    html += "<td class=\"shape\" colspan=\"2\">" + ShapeCell(row) + "</td>";
  } else if (row.entry.kind == Kind::kVideo) {
    html += "<td class=\"first\">" + FirstFrameCell(row) + "</td>";
    html += "<td class=\"last\">" + LastFrameCell(row) + "</td>";
  } else {
    html += "<td colspan=\"2\"></td>";
  }
  return html + "</tr>\n";
}

namespace {

constexpr char kStyle[] =
    "body{font:14px/1.4 system-ui,\"Segoe UI\",Arial,sans-serif;color:#1d2329;margin:24px}"
    "h1{font-size:20px;margin:0 0 12px}"
    "table{border-collapse:collapse}"
    ".head th{text-align:left;padding:2px 16px 2px 0;color:#56606b;font-weight:normal}"
    ".head td{padding:2px 0}"
    ".summary{display:table;margin:14px 0 18px;padding:8px 12px;border-left:5px solid #c62828;"
    "background:#fbeaea;font-family:Consolas,monospace}"
    ".summary.good{border-color:#1e7b34;background:#e7f4ea}"
    ".clips th{background:#e9edf1;text-align:left;padding:6px 8px;border:1px solid #cfd5db}"
    ".clips td{padding:6px 8px;border:1px solid #cfd5db;vertical-align:top}"
    ".name{font-family:Consolas,monospace;overflow-wrap:anywhere;max-width:240px}"
    ".as{color:#8a1c1c;margin-top:4px}"
    ".needs,.reason{max-width:260px}"
    ".verdict{font-weight:bold;white-space:nowrap}"
    ".status{font-weight:normal;color:#56606b}"
    "tr.plays .verdict{background:#e7f4ea;color:#1e7b34}"
    "tr.fails .verdict{background:#fbeaea;color:#b71c1c}"
    "tr.crashed .verdict{background:#f3e5f5;color:#6a1b9a}"
    "tr.hung .verdict{background:#fff3e0;color:#b45309}"
    "tr.skipped .verdict{background:#f1f3f5;color:#6b7580}"
    "figure{margin:0}"
    "figcaption{font-size:12px;color:#56606b;max-width:160px}"
    ".shape+figcaption,td.shape figcaption{max-width:320px}"
    "img.frame{display:block;border:1px solid #9aa3ad;image-rendering:pixelated}"
    ".none{font-size:12px;color:#6b7580;max-width:160px;font-style:italic}"
    "td.shape .none{max-width:320px}";

}  // namespace

std::string PageHtml(const PageHeader& header, const std::vector<PageRow>& rows) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>qvhost "
      "check: " +
      HtmlEscape(header.checked) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  html += "<h1>Will these clips play on this PC? " + HtmlEscape(header.checked) + "</h1>\n";
  const std::string bits = std::to_string(header.bits) + "-bit";
  const std::string module =
      header.moduleVersion.empty() ? "version unknown" : HtmlEscape(header.moduleVersion);
  html += "<table class=\"head\">\n";
  html +=
      "<tr><th>PC</th><td>" + HtmlEscape(header.windows) + ", as the module sees it</td></tr>\n";
  html += "<tr><th>Date</th><td>" + HtmlEscape(header.date) + "</td></tr>\n";
  html +=
      "<tr><th>qvhost</th><td>" + HtmlEscape(header.qvhostVersion) + ", " + bits + "</td></tr>\n";
  html += "<tr><th>qvplayer.dll</th><td>" + module + ", " + bits + "</td></tr>\n";
  html += "<tr><th>Checked</th><td>" + HtmlEscape(header.checked) + "</td></tr>\n";
  html += "<tr><th>Command</th><td>qvhost " + HtmlEscape(header.command) + "</td></tr>\n";
  html += "</table>\n";
  html += std::string("<p class=\"summary") + (header.allPlay ? " good" : "") + "\">" +
          HtmlEscape(header.summary) + "</p>\n";
  html +=
      "<table class=\"clips\">\n<thead><tr><th>clip</th><th>kind</th><th>verdict</th><th>what it "
      "needs</th><th>how far it played, and what to do</th><th>first frame</th><th>last frame "
      "reached</th></tr></thead>\n<tbody>\n";
  for (const PageRow& row : rows) html += RowHtml(row);
  html += "</tbody>\n</table>\n</body>\n</html>\n";
  return html;
}

}  // namespace qvhost
