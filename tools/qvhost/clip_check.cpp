#include "clip_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "child_check.h"
#include "clip_names.h"
#include "clip_probe.h"
#include "crash_report.h"
#include "file_collect.h"
#include "report_file.h"
#include "report_lines.h"
#include "text_out.h"

namespace {

// What the parent's own process has open: nothing, since the clips play in
// the children; none when MCI does not say.
std::optional<long> DevicesOpenHere(const ModuleLink& module) {
  module.Call("MCI ", 0, "sysinfo all quantity open");
  // Any error text from the query before it means the count cannot be relied on, so it is asked
  // for ahead of the answer.
  if (!module.Call("MCIE", 0, "").text.empty()) return std::nullopt;
  const std::string text = module.Call("MCIR", 0, "").text;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

int CheckClips(const ModuleLink& module, const CheckOptions& options, const std::string& title) {
  ReportFile page;
  std::string pageError;
  if (!options.htmlPath.empty() && !page.Open(options.htmlPath, &pageError)) {
    WriteText(stderr, pageError + "\n");
    return 2;
  }
  const Collected collected = Collect(options.paths, options.recurse);

  std::size_t nameWidth = 0;
  for (const CheckItem& item : collected.items) {
    nameWidth = std::max(nameWidth, qvhost::DisplayWidth(item.entry.name));
  }
  nameWidth = std::min<std::size_t>(nameWidth, 40);

  WriteText(stdout, options.csv ? qvhost::CsvHeader() : "qvhost " QVP_VERSION ": " + title + "\n");

  qvhost::Counts counts;
  counts.inSubfolders = collected.inSubfolders;
  for (const CheckItem& item : collected.items) {
    const qvhost::Entry& entry = item.entry;
    const bool check =
        entry.problem.empty() && entry.skipped.empty() && entry.kind != qvhost::Kind::kNone;
    qvhost::ClipFacts facts;
    qvhost::ClipMedia media;
    if (check) {
      facts = CheckInChild(entry.kind, item.ansiName, options.quick, options.limitSeconds,
                           page.IsOpen() ? &media : nullptr);
    }
    const qvhost::Line line{entry, facts, check, options.quick};
    qvhost::Count(line, &counts);
    WriteText(stdout, options.csv ? qvhost::CsvRow(line) : qvhost::TextLine(line, nameWidth));
    if (page.IsOpen()) {
      page.Add({entry, facts, check, options.quick, std::move(media), Utf8OfAnsi(item.ansiName)});
    }
  }

  if (const std::optional<long> here = DevicesOpenHere(module)) {
    counts.leftOpen = counts.leftOpen.value_or(0) + *here;
  } else {
    counts.leftOpen.reset();
  }
  // The CSV stays one table; its summary goes beside it.
  const std::string summary = qvhost::Summary(counts);
  WriteText(options.csv ? stderr : stdout, summary);
  if (page.IsOpen()) {
    std::string checked;
    for (const std::wstring& path : options.paths)
      checked += (checked.empty() ? "" : " ") + Utf8Of(path);
    if (!page.Write(checked, title, summary.substr(0, summary.find('\n')),
                    qvhost::ExitStatus(counts) == 0, &pageError)) {
      WriteText(stderr, pageError + "\n");
      return 2;
    }
  }
  return qvhost::ExitStatus(counts);
}

int CheckClipInChild(int argc, char** argv) {
  qvhost::Kind kind;
  bool quick = false;
  bool media = false;
  std::string name;
  if (!ParseChildArguments(argc, argv, &kind, &quick, &media, &name)) {
    std::fputs("qvhost: /check-clip is qvhost's own: use /check (qvhost /? for help)\n", stderr);
    return 2;
  }
  ArmCrashReport();
  ModuleLink module;
  std::string error;
  if (!module.Load(&error)) {
    std::fprintf(stderr, "qvhost: %s\n", error.c_str());
    return 2;
  }
  return ProbeClip(module, kind, name, quick, media);
}
