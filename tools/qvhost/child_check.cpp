#include "child_check.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "text_out.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

bool Unhex(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const char pair[3] = {hex[i], hex[i + 1], '\0'};
    char* end = nullptr;
    const unsigned long byte = std::strtoul(pair, &end, 16);
    // strtoul stops at the first character that is no hex digit: for "4g" the end pointer rests on
    // the g, not on the terminator.
    if (*end != '\0') return false;
    *bytes += static_cast<char>(byte);
  }
  return true;
}

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, length);
}

// The whole lines of `received`, without their line breaks; with `all`
// the last one too, whole or not.
std::vector<std::string> TakeLines(std::string* received, bool all) {
  std::vector<std::string> lines;
  std::size_t end;
  while ((end = received->find('\n')) != std::string::npos) {
    std::string line = received->substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    received->erase(0, end + 1);
  }
  if (all && !received->empty()) lines.push_back(*received);
  if (all) received->clear();
  return lines;
}

// The child's facts, and whatever else it printed (a decoder may write to
// either stream), which the report shows under the clip's line.
struct ChildOutput {
  std::string facts;  // standard output
  std::string other;  // standard error
  std::string said;   // lines that are no fact, in the ANSI code page

  // The media lines (frames, a wave's shape) go to `media` when the page
  // asked for them.
  void Take(qvhost::ClipFacts* into, qvhost::ClipMedia* media, bool all) {
    for (const std::string& line : TakeLines(&facts, false)) {
      if (qvhost::IsMediaLine(line)) {
        if (media != nullptr) qvhost::DecodeMediaLine(line, media);
      } else if (!qvhost::DecodeFactLine(line, into) && !line.empty()) {
        Say(line);
      }
    }
    for (const std::string& line : TakeLines(&other, all)) {
      if (!line.empty()) Say(line);
    }
  }

  void Say(const std::string& line) {
    if (!said.empty()) said += '\n';
    said += line;
  }
};

// Peeks first, because ReadFile on an empty pipe would block while the child holds it open, and
// the time limit could not be kept.
void Drain(HANDLE pipe, std::string* received) {
  DWORD available = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    std::string chunk(available, '\0');
    DWORD read = 0;
    if (!ReadFile(pipe, &chunk[0], available, &read, nullptr) || read == 0) return;
    received->append(chunk, 0, read);
  }
}

}  // namespace

qvhost::ClipFacts CheckInChild(qvhost::Kind kind, const std::string& ansiName, bool quick,
                               double limitSeconds, qvhost::ClipMedia* media) {
  qvhost::ClipFacts facts;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  HANDLE errorReadEnd = nullptr;
  HANDLE errorWriteEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 64 * 1024)) {
    facts.note =
        "qvhost cannot make a pipe to its check (error " + std::to_string(GetLastError()) + ")";
    return facts;
  }
  if (!CreatePipe(&errorReadEnd, &errorWriteEnd, &inherit, 64 * 1024)) {
    facts.note =
        "qvhost cannot make a pipe to its check (error " + std::to_string(GetLastError()) + ")";
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return facts;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errorReadEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = errorWriteEnd;
  const std::wstring program = ProgramPath();
  const std::string arguments = std::string(kind == qvhost::Kind::kVideo ? " video" : " wave") +
                                (quick ? " /quick" : "") + (media != nullptr ? " /media " : " ") +
                                Hex(ansiName);
  std::wstring commandLine =
      L"\"" + program + L"\" /check-clip" + std::wstring(arguments.begin(), arguments.end());
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  CloseHandle(errorWriteEnd);
  if (!started) {
    CloseHandle(readEnd);
    CloseHandle(errorReadEnd);
    facts.note = "qvhost cannot start its check (error " + std::to_string(startError) + ")";
    return facts;
  }

  ChildOutput output;
  const DWORD limit = static_cast<DWORD>(limitSeconds * 1000);
  const DWORD since = GetTickCount();
  bool ended = false;
  while (!ended) {
    ended = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    if (!ended && GetTickCount() - since >= limit) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      facts.hungSeconds = limitSeconds;
      ended = true;
    }
    Drain(readEnd, &output.facts);
    Drain(errorReadEnd, &output.other);
    output.Take(&facts, media, ended);
  }
  facts.said = Utf8OfAnsi(output.said);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  facts.exitCode = code;
  // An exception that passed the child's filter: its code is the exit code.
  if (!facts.crashCode && !facts.hungSeconds && code >= 0xC0000000u) facts.crashCode = code;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  CloseHandle(errorReadEnd);
  return facts;
}

bool ParseChildArguments(int argc, char** argv, qvhost::Kind* kind, bool* quick, bool* media,
                         std::string* ansiName) {
  if (argc < 4 || argc > 6) return false;
  const std::string which = argv[2];
  if (which != "video" && which != "wave") return false;
  *kind = which == "video" ? qvhost::Kind::kVideo : qvhost::Kind::kWave;
  *quick = false;
  *media = false;
  for (int i = 3; i < argc - 1; ++i) {
    if (std::strcmp(argv[i], "/quick") == 0) {
      *quick = true;
    } else if (std::strcmp(argv[i], "/media") == 0) {
      *media = true;
    } else {
      return false;
    }
  }
  return Unhex(argv[argc - 1], ansiName);
}
