#include "clip_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "client_area.h"
#include "message_pump.h"

namespace {

enum class Kind { kVideo, kWave, kNone };

// Wine shows Unix files whose names Windows would refuse.
constexpr char kInvalidName[] =
    "the name holds a character that Windows does not allow in file names";

// One line of the report: a clip, or a name given that holds none.
struct Entry {
  std::string name;
  Kind kind = Kind::kNone;
  std::string problem;  // why the module is not asked at all
  bool counts = true;   // a folder without clips is reported, not counted
};

enum class Frame { kUnknown, kDrawn, kNotDrawn };

// What the module and MCI made of a clip; a number is empty when MCI did
// not give it.
struct Outcome {
  bool asked = false;
  unsigned status = 0;
  bool plays = false;
  std::string mciText;  // MCI's text of the failure ("MCIE")
  std::string note;     // qvhost's own finding
  std::optional<long> lengthMs;
  std::optional<long> frames;
  std::optional<long> width;
  std::optional<long> height;
  Frame frame = Frame::kUnknown;
  std::optional<long> channels;
  std::optional<long> bits;
  std::optional<long> rate;
};

bool EndsWith(const std::string& name, const char* suffix) {
  const std::size_t length = std::char_traits<char>::length(suffix);
  return name.size() > length && _stricmp(name.c_str() + name.size() - length, suffix) == 0;
}

Kind KindOf(const std::string& name) {
  if (EndsWith(name, ".avi")) return Kind::kVideo;
  if (EndsWith(name, ".wav")) return Kind::kWave;
  return Kind::kNone;
}

std::string Join(const std::string& folder, const std::string& name) {
  const char last = folder.empty() ? '\\' : folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

bool ByName(const std::string& a, const std::string& b) {
  const int folded = _stricmp(a.c_str(), b.c_str());
  return folded != 0 ? folded < 0 : a < b;
}

Entry ClipEntry(const std::string& name) {
  Entry entry{name, KindOf(name), "", true};
  if (name.size() > QVP_TEXT_SIZE) {
    entry.problem = "the name has " + std::to_string(name.size()) + " characters; a block holds " +
                    std::to_string(QVP_TEXT_SIZE);
  }
  return entry;
}

// The clips of `folder` by name, then those of its subfolders when
// recursing. Returns how many it found.
int CollectFolder(const std::string& folder, bool recurse, std::vector<Entry>* entries) {
  std::vector<std::string> clips;
  std::vector<std::string> folders;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Join(folder, "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        folders.push_back(name);
      } else if (KindOf(name) != Kind::kNone) {
        clips.push_back(name);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(clips.begin(), clips.end(), ByName);
  std::sort(folders.begin(), folders.end(), ByName);
  int count = 0;
  for (const std::string& clip : clips) {
    entries->push_back(ClipEntry(Join(folder, clip)));
    ++count;
  }
  if (recurse) {
    for (const std::string& sub : folders) count += CollectFolder(Join(folder, sub), true, entries);
  }
  return count;
}

void Collect(const std::string& path, bool recurse, std::vector<Entry>* entries) {
  if (path.size() > QVP_TEXT_SIZE) {  // a screen cannot name it, whatever it is
    entries->push_back(ClipEntry(path));
    return;
  }
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    std::string problem = "Windows cannot reach it (error " + std::to_string(error) + ")";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_BAD_NETPATH) {
      problem = "no such file or folder";
    } else if (error == ERROR_INVALID_NAME) {
      problem = kInvalidName;
    }
    entries->push_back({path, KindOf(path), problem, true});
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (CollectFolder(path, recurse, entries) == 0) {
      entries->push_back({path, Kind::kNone,
                          recurse ? "a folder with no .avi or .wav clips, nor in its subfolders"
                                  : "a folder with no .avi or .wav clips",
                          false});
    }
    return;
  }
  if (KindOf(path) == Kind::kNone) {
    entries->push_back({path, Kind::kNone, "not a clip: qvhost checks .avi and .wav files", true});
    return;
  }
  entries->push_back(ClipEntry(path));
}

// A number MCI answered; none when the text is not one.
std::optional<long> NumberIn(const std::string& text) {
  const std::size_t digits = text.compare(0, 1, "-") == 0 ? 1 : 0;
  if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return std::nullopt;
  }
  return std::strtol(text.c_str(), nullptr, 10);
}

// MCI opens a clip denying others the right to write it, and answers "cannot
// find the file" when it may not; Windows says why.
std::string ReadabilityNote(const std::string& name) {
  HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return "";
  }
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    case ERROR_ACCESS_DENIED:
      return "access to the file is denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "the file is gone";
    case ERROR_INVALID_NAME:
      return kInvalidName;
    default:
      return "Windows cannot open the file either (error " + std::to_string(error) + ")";
  }
}

// Where each video is shown for a moment: a small pop-up at the top left of
// the screen, above other windows so that what is read back from it is its
// own, never activated. Its background is a colour of qvhost's choosing,
// which the module's repaint covers where the video draws.
class ProbeWindow {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  ProbeWindow() = default;
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  ~ProbeWindow() { Destroy(); }

  bool Create() {
    static const char* const className = [] {
      WNDCLASSA probeClass{};
      probeClass.lpfnWndProc = Procedure;
      probeClass.hInstance = GetModuleHandleA(nullptr);
      probeClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
      probeClass.lpszClassName = "qvhost-check";
      RegisterClassA(&probeClass);
      return probeClass.lpszClassName;
    }();
    window_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, className,
                              "qvhost /check", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    return window_ != nullptr;
  }

  void Destroy() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    Pump();
  }

  HWND handle() const { return window_; }

  void Show() {
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(window_);
    Pump();
  }

  void Hide() {
    ShowWindow(window_, SW_HIDE);
    Pump();
  }

  // Repaints the window, as Windows has a screen repainted, and reads it
  // back: drawn when a pixel is not the background. Two backgrounds in turn,
  // so that a frame all of one of them still counts.
  bool Repainted() {
    for (const COLORREF background : {RGB(255, 0, 255), RGB(0, 255, 255)}) {
      background_ = background;
      InvalidateRect(window_, nullptr, TRUE);
      UpdateWindow(window_);  // the module's window procedure draws the video
      if (AnyPixelDiffersFrom(background)) return true;
    }
    return false;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
      RECT client;
      GetClientRect(window, &client);
      HBRUSH brush = CreateSolidBrush(background_);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  bool AnyPixelDiffersFrom(COLORREF background) const {
    const std::vector<unsigned char> pixels = CopyClientArea(window_, kWidth, kHeight, 32);
    // A display of fewer colours rounds the background a little.
    auto within = [](int a, int b) { return std::abs(a - b) <= 8; };
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {  // blue, green, red, unused
      if (!within(pixels[i + 2], GetRValue(background)) ||
          !within(pixels[i + 1], GetGValue(background)) ||
          !within(pixels[i], GetBValue(background))) {
        return true;
      }
    }
    return false;
  }

  static COLORREF background_;
  HWND window_ = nullptr;
};

COLORREF ProbeWindow::background_ = RGB(255, 0, 255);

// A wave device that refuses a clip's format may fail only once it tries
// to play, after "AWAV" has given status 0; it then stops by itself with
// its position still at the start.
enum class Sounding { kSounded, kStoppedUnplayed, kNeverStarted };

class Checker {
 public:
  explicit Checker(const ModuleLink& module) : module_(module) {}

  bool Start() { return probe_.Create(); }

  Outcome Check(const Entry& entry) {
    return entry.kind == Kind::kVideo ? CheckVideo(entry.name) : CheckWave(entry.name);
  }

  // Closes the clips that are still open, as a screen would with command
  // strings, and gives the number of MCI devices open afterwards (none when
  // MCI does not say). The window goes last: the module closes a video with
  // its window, which would hide a close missed here.
  std::optional<long> Finish() {
    if (videoOpen_) Mci("close QVanimation");
    if (waveOpen_) Mci("close QVwaveaudio");
    const Reply open = Mci("sysinfo all quantity open");
    probe_.Destroy();
    return open.ok ? NumberIn(open.text) : std::nullopt;
  }

 private:
  struct Reply {
    bool ok;
    std::string text;  // the return text, or MCI's error text
  };

  // An "MCI " command string, then what MCI answered ("MCIR", "MCIE").
  Reply Mci(const std::string& command) {
    module_.Call("MCI ", NumberOf(probe_.handle()), command);
    const Answer error = module_.Call("MCIE", 0, "");
    if (!error.text.empty()) return {false, error.text};
    return {true, module_.Call("MCIR", 0, "").text};
  }

  std::optional<long> Number(const std::string& command) {
    const Reply reply = Mci(command);
    return reply.ok ? NumberIn(reply.text) : std::nullopt;
  }

  void Failed(const std::string& name, Outcome* outcome) {
    outcome->mciText = module_.Call("MCIE", 0, "").text;
    outcome->note = ReadabilityNote(name);
  }

  Outcome CheckVideo(const std::string& name) {
    Outcome outcome;
    outcome.asked = true;
    probe_.Show();
    const Answer played = module_.Call("AAVI", NumberOf(probe_.handle()), name);
    outcome.status = played.status;
    videoOpen_ = played.status == 0;
    if (played.status != 0) {
      probe_.Hide();
      Failed(name, &outcome);
      return outcome;
    }
    // Quiet at once (a clip may have sound), and back to the first frame.
    Mci("stop QVanimation wait");
    Mci("seek QVanimation to start wait");
    outcome.frame = probe_.Repainted() ? Frame::kDrawn : Frame::kNotDrawn;
    probe_.Hide();

    Mci("set QVanimation time format frames");
    outcome.frames = Number("status QVanimation length");
    Mci("set QVanimation time format ms");
    outcome.lengthMs = Number("status QVanimation length");
    // "left top width height"; a top-down video has a negative height.
    const Reply source = Mci("where QVanimation source");
    long left, top, width, height;
    if (source.ok &&
        std::sscanf(source.text.c_str(), "%ld %ld %ld %ld", &left, &top, &width, &height) == 4) {
      outcome.width = width;
      outcome.height = height;
    }
    outcome.plays = outcome.frame == Frame::kDrawn;
    return outcome;
  }

  Outcome CheckWave(const std::string& name) {
    Outcome outcome;
    outcome.asked = true;
    const Answer played = module_.Call("AWAV", NumberOf(probe_.handle()), name);
    outcome.status = played.status;
    waveOpen_ = played.status == 0;
    if (played.status != 0) {
      Failed(name, &outcome);
      return outcome;
    }
    const Sounding start = AwaitSound();
    // A pause empties the device's queue at once; a stop alone would play
    // what is queued to the end first.
    Mci("pause QVwaveaudio");
    Mci("stop QVwaveaudio wait");

    Mci("set QVwaveaudio time format ms");
    outcome.lengthMs = Number("status QVwaveaudio length");
    outcome.channels = Number("status QVwaveaudio channels");
    outcome.bits = Number("status QVwaveaudio bitspersample");
    outcome.rate = Number("status QVwaveaudio samplespersec");
    outcome.plays = start == Sounding::kSounded;
    if (start == Sounding::kStoppedUnplayed) {
      outcome.note = "the wave device stopped without playing it";
    }
    if (start == Sounding::kNeverStarted) {
      outcome.note = "the wave device did not start playing it within 10 s";
    }
    return outcome;
  }

  // Waits until the wave has begun to sound (its position has moved), or
  // the device has stopped by itself without playing it. A clip that has
  // already played to its end stands at its end, not at the start.
  Sounding AwaitSound() {
    const DWORD since = GetTickCount();
    for (;;) {
      const Reply mode = Mci("status QVwaveaudio mode");
      const std::optional<long> position = Number("status QVwaveaudio position");
      if (position.value_or(0) > 0) return Sounding::kSounded;
      if (!mode.ok || mode.text != "playing") return Sounding::kStoppedUnplayed;
      // Generous: only a device that never gets going waits this long.
      if (GetTickCount() - since > 10000) return Sounding::kNeverStarted;
      Sleep(1);
    }
  }

  const ModuleLink& module_;
  ProbeWindow probe_;
  bool videoOpen_ = false;
  bool waveOpen_ = false;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kVideo:
      return "video";
    case Kind::kWave:
      return "wave";
    case Kind::kNone:
      break;
  }
  return "-";
}

std::string Known(const std::optional<long>& number, const char* unit) {
  return (number ? std::to_string(*number) : std::string("?")) + unit;
}

std::string Plural(const std::optional<long>& count, const char* one, const char* many) {
  return Known(count, " ") + (count == 1 ? one : many);
}

// What the text line says after the status.
std::string Details(const Entry& entry, const Outcome& outcome) {
  if (!outcome.asked) return entry.problem;
  if (outcome.status != 0) {
    std::string details =
        outcome.mciText.empty() ? "(no MCI error text)" : "\"" + outcome.mciText + "\"";
    if (!outcome.note.empty()) details += " (" + outcome.note + ")";
    return details;
  }
  std::string details = Known(outcome.lengthMs, " ms");
  if (entry.kind == Kind::kVideo) {
    details += ", " + Plural(outcome.frames, "frame", "frames");
    details += ", " + Known(outcome.width, "x") + Known(outcome.height, "");
    details += outcome.frame == Frame::kDrawn ? ", first frame drawn" : ", first frame not drawn";
  } else {
    details += ", " + Plural(outcome.channels, "channel", "channels");
    details += ", " + Known(outcome.bits, " bits") + ", " + Known(outcome.rate, " Hz");
  }
  if (!outcome.note.empty()) details += ", " + outcome.note;
  return details;
}

// A CSV field: quoted, its quotes doubled, when it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvNumber(const std::optional<long>& number) {
  return number ? std::to_string(*number) : std::string();
}

constexpr char kCsvHeader[] =
    "clip,kind,status,plays,length_ms,frames,width,height,first_frame,channels,bits_per_sample,"
    "samples_per_sec,reason\n";

std::string CsvRow(const Entry& entry, const Outcome& outcome) {
  std::string reason = entry.problem;
  if (outcome.asked) {
    reason = outcome.mciText;
    if (!outcome.note.empty()) reason += reason.empty() ? outcome.note : " (" + outcome.note + ")";
  }
  const bool video = entry.kind == Kind::kVideo;
  const bool played = outcome.asked && outcome.status == 0;
  std::string row = CsvField(entry.name);
  row += ",";
  row += entry.kind == Kind::kNone ? "" : KindName(entry.kind);
  row += "," + (outcome.asked ? std::to_string(outcome.status) : std::string());
  row += ",";
  row += entry.counts ? (outcome.plays ? "yes" : "no") : "";
  row += "," + CsvNumber(outcome.lengthMs) + "," + CsvNumber(outcome.frames) + "," +
         CsvNumber(outcome.width) + "," + CsvNumber(outcome.height) + ",";
  if (video && played) row += outcome.frame == Frame::kDrawn ? "drawn" : "not drawn";
  row += "," + CsvNumber(outcome.channels) + "," + CsvNumber(outcome.bits) + "," +
         CsvNumber(outcome.rate);
  row += "," + CsvField(reason) + "\n";
  return row;
}

std::string TextLine(const Entry& entry, const Outcome& outcome, std::size_t nameWidth) {
  const std::string status = outcome.asked ? std::to_string(outcome.status) : "-";
  char head[16];
  std::snprintf(head, sizeof head, "  %-5s %c%2s  ", KindName(entry.kind),
                entry.counts && !outcome.plays ? '!' : ' ', status.c_str());
  std::string line = entry.name;
  if (line.size() < nameWidth) line.append(nameWidth - line.size(), ' ');
  return line + head + Details(entry, outcome) + "\n";
}

// A clip may crash the player inside MCI: this Wine's wave driver divides
// by a clip's channel count, on the caller's thread. The check then ends
// with that clip's line and a last line, instead of an error box or a
// debugger that keeps the run from ending.
class CrashReport {
 public:
  static void Arm(bool csv) {
    csv_ = csv;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(Report);
  }

  // What to print should the clip about to be checked crash the player:
  // its line up to the exception, and the last line.
  static void Prepare(std::string line, const std::string& summary) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    Copy(line, line_, sizeof line_);
    Copy(summary, summary_, sizeof summary_);
  }

 private:
  static void Copy(const std::string& text, char* to, std::size_t size) {
    const std::size_t length = std::min(text.size(), size - 1);
    text.copy(to, length);
    to[length] = '\0';
  }

  static void Append(char* text, std::size_t size, const char* more) {
    std::size_t at = std::char_traits<char>::length(text);
    while (*more != '\0' && at + 1 < size) text[at++] = *more++;
    text[at] = '\0';
  }

  static void Write(DWORD which, const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), text, static_cast<DWORD>(std::char_traits<char>::length(text)),
              &written, nullptr);
  }

  // Nothing here may wait for a lock the crashed code holds: no heap, no
  // stdio; what was printed before is flushed already.
  static LONG WINAPI Report(EXCEPTION_POINTERS* exception) {
    char text[sizeof line_ + 160];
    Copy(line_, text, sizeof text);
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    char number[9];
    for (int i = 0; i < 8; ++i) number[i] = "0123456789abcdef"[(code >> (28 - 4 * i)) & 0xF];
    number[8] = '\0';
    Append(text, sizeof text, " exception ");
    Append(text, sizeof text, number);
    HMODULE module = nullptr;
    char path[MAX_PATH];
    if (GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(exception->ExceptionRecord->ExceptionAddress), &module) &&
        GetModuleFileNameA(module, path, sizeof path) != 0) {
      path[sizeof path - 1] = '\0';
      const char* name = path;
      for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') name = c + 1;
      }
      Append(text, sizeof text, " in ");
      Append(text, sizeof text, name);
    }
    Append(text, sizeof text, "\r\n");
    Write(STD_OUTPUT_HANDLE, text);
    Write(csv_ ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, summary_);
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
  }

  static bool csv_;
  static char line_[1024];
  static char summary_[256];
};

bool CrashReport::csv_ = false;
char CrashReport::line_[1024] = "";
char CrashReport::summary_[256] = "";

}  // namespace

int CheckClips(const ModuleLink& module, const CheckOptions& options, const std::string& title) {
  std::vector<Entry> entries;
  for (const std::string& path : options.paths) Collect(path, options.recurse, &entries);

  std::size_t nameWidth = 0;
  for (const Entry& entry : entries) nameWidth = std::max(nameWidth, entry.name.size());
  nameWidth = std::min<std::size_t>(nameWidth, 40);

  Checker checker(module);
  if (!checker.Start()) {
    std::fprintf(stderr, "qvhost: cannot create the window to check videos in (error %lu)\n",
                 GetLastError());
    return 2;
  }
  if (options.csv) {
    std::fputs(kCsvHeader, stdout);
  } else {
    std::printf("qvhost %s: %s\n", QVP_VERSION, title.c_str());
  }
  std::fflush(stdout);

  CrashReport::Arm(options.csv);
  long clips = 0;
  long failing = 0;
  for (const Entry& entry : entries) {
    Outcome outcome;
    if (entry.problem.empty() && entry.kind != Kind::kNone) {
      Entry crashed = entry;
      crashed.problem = "crashed the player:";
      CrashReport::Prepare(
          options.csv ? CsvRow(crashed, outcome) : TextLine(crashed, outcome, nameWidth),
          "qvhost: the check stopped at a clip that crashed the player: " +
              Plural(clips + 1, "clip", "clips") + ", " + std::to_string(failing + 1) +
              " would not play\r\n");
      outcome = checker.Check(entry);
    }
    if (entry.counts) {
      ++clips;
      if (!outcome.plays) ++failing;
    }
    const std::string line =
        options.csv ? CsvRow(entry, outcome) : TextLine(entry, outcome, nameWidth);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    Pump();
  }

  const std::optional<long> left = checker.Finish();
  const std::string summary = "qvhost: " + Plural(clips, "clip", "clips") + ", " +
                              std::to_string(failing) + " would not play; " +
                              Plural(left, "MCI device", "MCI devices") + " left open\n";
  // The CSV stays one table; its summary goes beside it.
  std::fputs(summary.c_str(), options.csv ? stderr : stdout);
  std::fflush(options.csv ? stderr : stdout);
  return failing == 0 ? 0 : 1;
}
