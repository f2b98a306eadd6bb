#include "report_file.h"

#include <cstdio>
#include <utility>

#include "text_out.h"

namespace {

std::string WindowsVersion() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) == 0) return "Windows (GetVersionExA failed)";
  return qvhost::WindowsText(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion,
                             version.dwBuildNumber);
}

std::string Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute);
  return text;
}

// The file version of the qvplayer.dll this process loaded.
std::string ModuleVersion() {
  HMODULE module = GetModuleHandleA("qvplayer.dll");
  if (module == nullptr) return "";
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO),
                              MAKEINTRESOURCEA(16) /* RT_VERSION */);
  if (found == nullptr) return "";
  HGLOBAL loaded = LoadResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return "";
  return qvhost::FixedFileVersion(static_cast<const unsigned char*>(bytes),
                                  SizeofResource(module, found));
}

std::string Failure(const std::string& doing, const std::string& name, DWORD error) {
  return "qvhost: cannot " + doing + " the report page " + name + " (error " +
         std::to_string(error) + "): name a file in a folder that exists and may be written to";
}

}  // namespace

ReportFile::~ReportFile() {
  if (IsOpen()) CloseHandle(file_);
}

bool ReportFile::Open(const std::wstring& path, std::string* error) {
  name_ = Utf8Of(path);
  file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (IsOpen()) return true;
  *error = Failure("create", name_, GetLastError());
  return false;
}

bool ReportFile::Write(const std::string& checked, const std::string& command,
                       const std::string& summary, bool allPlay, std::string* error) {
  qvhost::PageHeader header;
  header.windows = WindowsVersion();
  header.date = Now();
  header.qvhostVersion = QVP_VERSION;
  header.moduleVersion = ModuleVersion();
  header.bits = static_cast<int>(sizeof(void*) * 8);
  header.checked = checked;
  header.command = command;
  header.summary = summary;
  header.allPlay = allPlay;
  const std::string page = qvhost::PageHtml(header, rows_);
  DWORD written = 0;
  const bool ok =
      WriteFile(file_, page.data(), static_cast<DWORD>(page.size()), &written, nullptr) != 0 &&
      written == page.size();
  const DWORD writeError = GetLastError();
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  if (ok) return true;
  *error = Failure("write", name_, writeError);
  return false;
}
