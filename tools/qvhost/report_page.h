// The check's report page (/html): one HTML file that holds everything it
// shows (its style, its pictures as data: URIs, a wave's shape as SVG), so
// that it opens in any browser offline, from a mail attachment. A header
// says where the check ran; a row per name says what the text line says,
// with the frames the probe window showed or the wave's shape. Portable,
// tested natively.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "clip_media.h"
#include "report_lines.h"

namespace qvhost {

// `utf8` as HTML text or attribute value: & < > " ' as references, and the
// control characters a text may not hold as U+FFFD.
std::string HtmlEscape(const std::string& utf8);

// The Windows version GetVersionExA tells a program, named: "Windows 7
// (6.1 build 7601)". `platform` is its dwPlatformId (1 for 95, 98, Me).
std::string WindowsText(unsigned long platform, unsigned long major, unsigned long minor,
                        unsigned long build);

// "1.0.0" from a version resource's fixed part (VS_FIXEDFILEINFO's file
// version, its fourth number only when not 0); empty when there is none.
std::string FixedFileVersion(const unsigned char* resource, std::size_t size);

struct PageHeader {
  std::string windows;        // WindowsText
  std::string date;           // "2026-01-02 13:40"
  std::string qvhostVersion;  // qvhost's own
  std::string moduleVersion;  // qvplayer.dll's; empty when unknown
  int bits = 32;              // of qvhost and the module it loads
  std::string checked;        // the clips and folders named
  std::string command;        // "/check /html report.html clips"
  std::string summary;        // the check's last line
  bool allPlay = false;       // its exit status is 0
};

struct PageRow {
  Entry entry;
  ClipFacts facts;
  bool checked = false;
  bool quick = false;
  ClipMedia media;
  std::string screenName;  // the name as a screen's code page holds it, when not the same
};

// One row of the table (a <tr> element).
std::string RowHtml(const PageRow& row);

// The whole page.
std::string PageHtml(const PageHeader& header, const std::vector<PageRow>& rows);

}  // namespace qvhost
