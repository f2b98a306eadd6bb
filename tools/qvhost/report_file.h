// The check's report page as a file (/html FILE): opened before the check
// starts, so that a page that cannot be written is known at once, its rows
// gathered as the clips are checked, written when the check is done, with a
// header that says where it ran: the Windows version the module is told,
// the date, qvhost's and the module's versions and bitness.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "report_page.h"

class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  // Creates `path` (UTF-16, as given); false with a line that says why.
  bool Open(const std::wstring& path, std::string* error);
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

  void Add(qvhost::PageRow row) { rows_.push_back(std::move(row)); }

  // Writes the page: `checked` the names given, `command` the check's
  // title, `summary` its last line; false with a line that says why.
  bool Write(const std::string& checked, const std::string& command, const std::string& summary,
             bool allPlay, std::string* error);

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string name_;  // UTF-8, for messages
  std::vector<qvhost::PageRow> rows_;
};
