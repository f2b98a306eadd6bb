#include "clip_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "child_check.h"
#include "clip_names.h"
#include "clip_probe.h"
#include "crash_report.h"
#include "file_collect.h"
#include "report_lines.h"
#include "text_out.h"

namespace {

// What the parent's own process has open: nothing, since the clips play in
// the children; none when MCI does not say.
std::optional<long> DevicesOpenHere(const ModuleLink& module) {
  module.Call("MCI ", 0, "sysinfo all quantity open");
  if (!module.Call("MCIE", 0, "").text.empty()) return std::nullopt;
  const std::string text = module.Call("MCIR", 0, "").text;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

int CheckClips(const ModuleLink& module, const CheckOptions& options, const std::string& title) {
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
    if (check) facts = CheckInChild(entry.kind, item.ansiName, options.quick, options.limitSeconds);
    const qvhost::Line line{entry, facts, check, options.quick};
    qvhost::Count(line, &counts);
    WriteText(stdout, options.csv ? qvhost::CsvRow(line) : qvhost::TextLine(line, nameWidth));
  }

  if (const std::optional<long> here = DevicesOpenHere(module)) {
    counts.leftOpen = counts.leftOpen.value_or(0) + *here;
  } else {
    counts.leftOpen.reset();
  }
  // The CSV stays one table; its summary goes beside it.
  WriteText(options.csv ? stderr : stdout, qvhost::Summary(counts));
  return qvhost::ExitStatus(counts);
}

int CheckClipInChild(int argc, char** argv) {
  qvhost::Kind kind;
  bool quick = false;
  std::string name;
  if (!ParseChildArguments(argc, argv, &kind, &quick, &name)) {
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
  return ProbeClip(module, kind, name, quick);
}
