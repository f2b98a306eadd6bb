#include "trace.h"

#include <cstring>

#include "mci_codes.h"
#include "qvplayer.h"
#include "window_messages.h"

namespace platform::trace {

Mode mode;  // zero, kUnread, from load: the DLL runs no constructors

namespace {

constexpr std::size_t kLineLimit = kLineSize - sink::kLineEndRoom;
constexpr std::size_t kTextShown = 96;  // of a text: the characters shown, escapes counted
constexpr int kMaxIndent = 16;
constexpr std::size_t kSettingSize = kPathSize + 4;  // a path and a little
constexpr char kDebugger[] = "debug";

Moment origin;  // the first request's moment
int depth;      // requests and messages under way
// The module's own window procedure, as the set-up looked its export up
// (kWindowProcName): written by its name wherever a procedure is.
std::uint64_t ownProcedure;

// MCI's modes as a line names them, from mci::kModeNotReady on.
constexpr const char* kModes[] = {"not ready", "stopped", "playing", "recording",
                                  "seeking",   "paused",  "open"};
static_assert(sizeof kModes / sizeof *kModes == mci::kModeOpen - mci::kModeNotReady + 1);

struct Name {
  UINT number;
  const char* name;
};

constexpr Name kCommands[] = {
    {mci::kOpen, "OPEN"},     {mci::kClose, "CLOSE"},   {mci::kPlay, "PLAY"},
    {mci::kSeek, "SEEK"},     {mci::kStop, "STOP"},     {mci::kPause, "PAUSE"},
    {mci::kStatus, "STATUS"}, {mci::kWindow, "WINDOW"}, {mci::kPut, "PUT"},
    {mci::kUpdate, "UPDATE"},
};

constexpr Name kMessages[] = {
    {wm::kCreate, "WM_CREATE"},
    {wm::kDestroy, "WM_DESTROY"},
    {wm::kMove, "WM_MOVE"},
    {wm::kSize, "WM_SIZE"},
    {wm::kActivate, "WM_ACTIVATE"},
    {wm::kPaint, "WM_PAINT"},
    {wm::kClose, "WM_CLOSE"},
    {wm::kEraseBackground, "WM_ERASEBKGND"},
    {wm::kShowWindow, "WM_SHOWWINDOW"},
    {wm::kWindowPosChanging, "WM_WINDOWPOSCHANGING"},
    {wm::kWindowPosChanged, "WM_WINDOWPOSCHANGED"},
    {wm::kNcDestroy, "WM_NCDESTROY"},
    {wm::kNcPaint, "WM_NCPAINT"},
    {wm::kMciNotify, "MM_MCINOTIFY"},
};

const char* NameOf(const Name* names, std::size_t count, UINT number) {
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i].number == number) return names[i].name;
  }
  return nullptr;
}

template <typename Pointer>
std::uint64_t Address(Pointer pointer) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// A line as it is made: the time it is written (ms since the first request),
// the indent of the depth, then what it says; cut, never overrun, at the
// limit. The sink adds the line end.
class Line {
 public:
  explicit Line(Moment now) {
    Time(now - origin);
    Add(' ');
    for (int level = 0; level < depth && level < kMaxIndent; ++level) Add("  ");
  }

  Line& Add(char c) {
    if (length_ < kLineLimit) text_[length_++] = c;
    return *this;
  }
  Line& Add(const char* text) {
    while (*text != '\0') Add(*text++);
    return *this;
  }

  Line& Decimal(std::uint64_t number) {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count != 0) Add(digits[--count]);
    return *this;
  }
  Line& Signed(std::int64_t number) {
    if (number < 0) return Add('-').Decimal(0 - static_cast<std::uint64_t>(number));
    return Decimal(static_cast<std::uint64_t>(number));
  }

  Line& Hex(std::uint64_t number) {
    char digits[16];
    std::size_t count = 0;
    do {
      digits[count++] = "0123456789abcdef"[number & 0xF];
      number >>= 4;
    } while (number != 0);
    Add("0x");
    while (count != 0) Add(digits[--count]);
    return *this;
  }

  // Milliseconds with three decimals, the whole part at least 6 wide.
  Line& Time(Moment microseconds) {
    const std::uint64_t whole = microseconds / 1000;
    for (std::uint64_t width = 100000; width > 1 && whole < width; width /= 10) Add(' ');
    Decimal(whole).Add('.');
    const unsigned fraction = static_cast<unsigned>(microseconds % 1000);
    return Add(static_cast<char>('0' + fraction / 100))
        .Add(static_cast<char>('0' + fraction / 10 % 10))
        .Add(static_cast<char>('0' + fraction % 10));
  }

  // How long since `begun`, at the end of a line.
  Line& Took(Moment begun) {
    Moment now = Now();
    Add(" (");
    const Moment took = now > begun ? now - begun : 0;
    Decimal(took / 1000).Add('.');
    const unsigned fraction = static_cast<unsigned>(took % 1000);
    Add(static_cast<char>('0' + fraction / 100))
        .Add(static_cast<char>('0' + fraction / 10 % 10))
        .Add(static_cast<char>('0' + fraction % 10));
    return Add(" ms)");
  }

  // The bytes up to the first NUL (at most `size`), printable: a byte
  // outside ASCII's printable range as \xNN.
  Line& Printable(const char* bytes, std::size_t size, std::size_t shown) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      const std::size_t width = c >= 0x20 && c < 0x7F ? 1 : 4;
      if (used + width > shown) {
        Add("...");
        break;
      }
      used += width;
      if (width == 1) {
        Add(static_cast<char>(c));
      } else {
        Add("\\x").Add("0123456789abcdef"[c >> 4]).Add("0123456789abcdef"[c & 0xF]);
      }
    }
    return *this;
  }
  // In double quotes, cut at a readable width.
  Line& Quoted(const char* bytes, std::size_t size) {
    return Add('"').Printable(bytes, size, kTextShown).Add('"');
  }
  // A block's text field: its trailing spaces left out.
  Line& TextField(const std::uint8_t* field) {
    const char* text = reinterpret_cast<const char*>(field);
    std::size_t size = QVP_TEXT_SIZE;
    while (size != 0 && text[size - 1] == ' ') --size;
    return Quoted(text, size);
  }

  template <typename Procedure>
  Line& ProcedureName(Procedure procedure) {
    const std::uint64_t address = Address(procedure);
    return address != 0 && address == ownProcedure ? Add(kWindowProcName) : Hex(address);
  }

  Line& Message(UINT message) {
    if (const char* name = NameOf(kMessages, sizeof kMessages / sizeof *kMessages, message)) {
      return Add(name);
    }
    if (message >= wm::kUser && message < 0x8000) return Add("WM_USER+").Hex(message - wm::kUser);
    return Hex(message);
  }

  Line& Rect(const RECT& rect) {
    Add('(').Signed(rect.left).Add(',').Signed(rect.top).Add(")-(");
    return Signed(rect.right).Add(',').Signed(rect.bottom).Add(')');
  }

  // An MCI result: 0, or the error with MCI's text, which the trace fetches
  // itself so that no call of the module's shows it.
  Line& MciResult(MCIERROR result) {
    Add(" -> ").Decimal(result);
    if (result == 0) return *this;
    char text[256];
    if (!sink::MciErrorText(result, text, sizeof text)) return Add(", MCI has no text for it");
    return Add(' ').Quoted(text, sizeof text);
  }

  void Write() { sink::Write(text_, length_); }
  void WriteTook(Moment begun) { Took(begun).Write(); }

 private:
  char text_[kLineSize];
  std::size_t length_ = 0;
};

bool IsDebugger(const char* setting) {
  for (std::size_t i = 0; i < sizeof kDebugger; ++i) {
    char c = setting[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kDebugger[i]) return false;
  }
  return true;
}

bool HasCode(const std::uint8_t* block, const char* code) {
  return std::memcmp(block + QVP_CODE_OFFSET, code, QVP_CODE_SIZE) == 0;
}

}  // namespace

Moment Now() { return sink::Microseconds(); }

bool Inside() { return depth > 0; }

void Start() {
  if (mode != Mode::kUnread) return;
  mode = Mode::kOff;
  char setting[kSettingSize];
  if (sink::ReadSetting(setting, sizeof setting) == 0) return;
  if (IsDebugger(setting)) {
    sink::UseDebugger();
  } else if (!sink::Open(setting)) {
    return;
  }
  origin = Now();
  depth = 0;
  mode = Mode::kOn;
}

void Restart() {
  mode = Mode::kUnread;
  depth = 0;
  ownProcedure = 0;
}

Moment RequestBegins(const std::uint8_t* block, const std::uint8_t* windowArgument, HWND window) {
  const Moment now = Now();
  Line line(now);
  if (block == nullptr) {
    line.Add("> no parameter block");
  } else {
    line.Add("> ").Printable(reinterpret_cast<const char*>(block) + QVP_CODE_OFFSET,
                             QVP_CODE_SIZE, 4 * QVP_CODE_SIZE);
    line.Add(" value ").Hex(qvp_get_be32(block + QVP_VALUE_OFFSET));
    if (windowArgument != nullptr) line.Add(" argument ").Hex(qvp_get_be32(windowArgument));
    line.Add(" window ").Hex(Address(window)).Add(' ').TextField(block + QVP_TEXT_OFFSET);
  }
  line.Write();
  ++depth;
  return now;
}

void RequestEnds(Moment begun, const std::uint8_t* block) {
  --depth;
  Line line(Now());
  if (block == nullptr) return line.Add("< no parameter block").WriteTook(begun);
  line.Add("< ").Printable(reinterpret_cast<const char*>(block) + QVP_CODE_OFFSET, QVP_CODE_SIZE,
                           4 * QVP_CODE_SIZE);
  line.Add(" status ").Decimal(qvp_status(block)).Add(" value ").Hex(qvp_value(block));
  // The texts handed back.
  if (HasCode(block, QVP_MCI_RETURN_TEXT) || HasCode(block, QVP_MCI_ERROR_TEXT)) {
    line.Add(' ').TextField(block + QVP_TEXT_OFFSET);
  }
  line.WriteTook(begun);
}

Moment MessageBegins(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Moment now = Now();
  Line line(now);
  line.Add("> ").Message(message).Add(" window ").Hex(Address(window));
  line.Add(" wParam ").Hex(wParam).Add(" lParam ").Hex(static_cast<std::uintptr_t>(lParam));
  line.Write();
  ++depth;
  return now;
}

void MessageEnds(Moment begun, UINT message, const char* did, LRESULT result) {
  --depth;
  Line line(Now());
  line.Add("< ").Message(message).Add(' ').Add(did).Add(" -> ");
  line.Hex(static_cast<std::uintptr_t>(result)).WriteTook(begun);
}

void MciCommandLine(Moment begun, MCIDEVICEID device, UINT command, DWORD_PTR flags,
                    const void* parms, MCIERROR result) {
  Line line(Now());
  line.Add("mciSendCommand ");
  if (command != mci::kOpen) line.Decimal(device).Add(' ');
  if (const char* name = NameOf(kCommands, sizeof kCommands / sizeof *kCommands, command)) {
    line.Add(name);
  } else {
    line.Hex(command);
  }
  if (parms == nullptr) {
    line.Add(" flags ").Hex(flags).MciResult(result).WriteTook(begun);
    return;
  }
  switch (command) {
    case mci::kOpen: {
      const auto* open = static_cast<const MCI_DGV_OPEN_PARMS*>(parms);
      if (open->lpstrDeviceType != nullptr) line.Add(' ').Printable(open->lpstrDeviceType, 16, 16);
      if (open->lpstrElementName != nullptr) line.Add(' ').Quoted(open->lpstrElementName, kPathSize);
      if (open->lpstrAlias != nullptr) line.Add(" alias ").Printable(open->lpstrAlias, 16, 16);
      if (open->dwStyle != 0) line.Add(" style ").Hex(open->dwStyle);
      line.Add(" flags ").Hex(flags).MciResult(result);
      if (result == 0) line.Add(", device ").Decimal(open->wDeviceID);
      break;
    }
    case mci::kPlay: {
      const auto* play = static_cast<const MCI_PLAY_PARMS*>(parms);
      if ((flags & mci::kFrom) != 0) line.Add(" from ").Decimal(play->dwFrom);
      if ((flags & mci::kTo) != 0) line.Add(" to ").Decimal(play->dwTo);
      line.Add(" flags ").Hex(flags).MciResult(result);
      break;
    }
    case mci::kWindow:
      line.Add(" hwnd ").Hex(Address(static_cast<const MCI_DGV_WINDOW_PARMS*>(parms)->hWnd));
      line.Add(" flags ").Hex(flags).MciResult(result);
      break;
    case mci::kPut:
      line.Add(" destination ").Rect(static_cast<const MCI_DGV_PUT_PARMS*>(parms)->rc);
      line.Add(" flags ").Hex(flags).MciResult(result);
      break;
    case mci::kUpdate:
      line.Add(" hdc ").Hex(Address(static_cast<const MCI_DGV_UPDATE_PARMS*>(parms)->hDC));
      line.Add(" flags ").Hex(flags).MciResult(result);
      break;
    case mci::kStatus: {
      const auto* status = static_cast<const MCI_DGV_STATUS_PARMS*>(parms);
      const DWORD item = (flags & mci::kStatusItem) != 0 ? status->dwItem : 0;
      switch (item) {
        case mci::kStatusLength: line.Add(" length"); break;
        case mci::kStatusPosition: line.Add(" position"); break;
        case mci::kStatusMode: line.Add(" mode"); break;
        case mci::kDgvStatusHwnd: line.Add(" window"); break;
        default: line.Add(" item ").Hex(item); break;
      }
      line.Add(" flags ").Hex(flags).MciResult(result);
      if (result != 0) break;
      line.Add(", ");
      if (item == mci::kDgvStatusHwnd) {
        line.Hex(status->dwReturn);
      } else {
        line.Decimal(status->dwReturn);
        if (item == mci::kStatusMode && status->dwReturn >= mci::kModeNotReady &&
            status->dwReturn < mci::kModeNotReady + sizeof kModes / sizeof *kModes) {
          line.Add(' ').Add(kModes[status->dwReturn - mci::kModeNotReady]);
        }
      }
      break;
    }
    default:
      line.Add(" flags ").Hex(flags).MciResult(result);
      break;
  }
  line.WriteTook(begun);
}

void MciStringLine(Moment begun, const char* command, const char* returnText, UINT returnSize,
                   HWND callback, MCIERROR result) {
  Line line(Now());
  line.Add("mciSendString ").Quoted(command, QVP_TEXT_SIZE);
  line.Add(" callback ").Hex(Address(callback)).MciResult(result);
  if (result == 0 && returnSize != 0) line.Add(' ').Quoted(returnText, returnSize);
  line.WriteTook(begun);
}

void MciErrorTextLine(Moment begun, MCIERROR error, const char* text, UINT size, BOOL result) {
  Line line(Now());
  line.Add("mciGetErrorString ").Decimal(error).Add(" -> ").Decimal(static_cast<unsigned>(result));
  if (result != 0 && size != 0) line.Add(' ').Quoted(text, size);
  line.WriteTook(begun);
}

void MciDeviceIdLine(Moment begun, const char* alias, MCIDEVICEID result) {
  Line line(Now());
  line.Add("mciGetDeviceID ").Printable(alias, 16, 16).Add(" -> ").Decimal(result);
  line.WriteTook(begun);
}

void WindowProcSetLine(Moment begun, HWND window, WNDPROC procedure, WNDPROC result) {
  Line line(Now());
  line.Add("SetWindowLongPtr ").Hex(Address(window)).Add(" GWLP_WNDPROC ");
  line.ProcedureName(procedure).Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void WindowProcCallLine(Moment begun, WNDPROC procedure, HWND window, UINT message,
                         WPARAM wParam, LPARAM lParam, LRESULT result) {
  Line line(Now());
  line.Add("CallWindowProc ").ProcedureName(procedure).Add(' ').Hex(Address(window)).Add(' ');
  line.Message(message).Add(' ').Hex(wParam).Add(' ').Hex(static_cast<std::uintptr_t>(lParam));
  line.Add(" -> ").Hex(static_cast<std::uintptr_t>(result)).WriteTook(begun);
}

void DefaultProcLine(Moment begun, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT result) {
  Line line(Now());
  line.Add("DefWindowProc ").Hex(Address(window)).Add(' ').Message(message).Add(' ');
  line.Hex(wParam).Add(' ').Hex(static_cast<std::uintptr_t>(lParam));
  line.Add(" -> ").Hex(static_cast<std::uintptr_t>(result)).WriteTook(begun);
}

void PaintBeginLine(Moment begun, HWND window, HDC result) {
  Line line(Now());
  line.Add("BeginPaint ").Hex(Address(window)).Add(" -> hdc ").Hex(Address(result));
  line.WriteTook(begun);
}

void PaintEndLine(Moment begun, HWND window, BOOL result) {
  Line line(Now());
  line.Add("EndPaint ").Hex(Address(window)).Add(" -> ").Decimal(static_cast<unsigned>(result));
  line.WriteTook(begun);
}

void ClientRectLine(Moment begun, HWND window, const RECT* rect, BOOL result) {
  Line line(Now());
  line.Add("GetClientRect ").Hex(Address(window)).Add(" -> ").Decimal(static_cast<unsigned>(result));
  if (result != 0) line.Add(' ').Rect(*rect);
  line.WriteTook(begun);
}

void WindowProcReadLine(Moment begun, HWND window, WNDPROC result) {
  Line line(Now());
  line.Add("GetWindowLongPtr ").Hex(Address(window)).Add(" GWLP_WNDPROC -> ");
  line.ProcedureName(result).WriteTook(begun);
}

void WindowThreadLine(Moment begun, HWND window, DWORD result) {
  Line line(Now());
  line.Add("GetWindowThreadProcessId ").Hex(Address(window)).Add(" -> ").Decimal(result);
  line.WriteTook(begun);
}

void FullWindowHandleLine(Moment begun, HWND name, HWND result) {
  Line line(Now());
  line.Add("GetWindow ").Hex(Address(name)).Add(", its full handle -> ").Hex(Address(result));
  line.WriteTook(begun);
}

void WindowPropertySetLine(Moment begun, HWND window, const char* name, HANDLE value,
                           BOOL result) {
  Line line(Now());
  line.Add("SetProp ").Hex(Address(window)).Add(' ').Quoted(name, std::strlen(name)).Add(' ');
  line.ProcedureName(value).Add(" -> ").Decimal(static_cast<unsigned>(result)).WriteTook(begun);
}

void WindowPropertyLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line(Now());
  line.Add("GetProp ").Hex(Address(window)).Add(' ').Quoted(name, std::strlen(name));
  line.Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void WindowPropertyRemovedLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line(Now());
  line.Add("RemoveProp ").Hex(Address(window)).Add(' ').Quoted(name, std::strlen(name));
  line.Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void CurrentThreadLine(Moment begun, DWORD result) {
  Line(Now()).Add("GetCurrentThreadId -> ").Decimal(result).WriteTook(begun);
}

void ModuleKeptLine(Moment begun, bool result) {
  Line(Now())
      .Add("LoadLibrary of the module's own file -> ")
      .Add(result ? "a reference more" : "failed")
      .WriteTook(begun);
}

void HostConsoleLine(Moment begun, const char* text) {
  Line(Now()).Add("host: console line ").Quoted(text, kLineSize).WriteTook(begun);
}

void HostUppercaseLine(Moment begun, std::uint32_t length, std::uint32_t result) {
  Line line(Now());
  line.Add("host: uppercase ").Decimal(length).Add(" bytes -> ").Decimal(result);
  line.WriteTook(begun);
}

void HostSystemLine(Moment begun, const std::uint8_t* info, std::uint32_t result) {
  Line line(Now());
  line.Add("host: operating system -> ").Decimal(result);
  if ((result & 0xFF) == 0) {
    line.Add(", type ").Decimal(info[2]).Add(", version ").Decimal(info[3]).Add('.');
    line.Decimal(info[4]).Add(" build ").Decimal(qvp_get_be16(info + 5));
  }
  line.WriteTook(begun);
}

void HostFindModuleLine(Moment begun, const char* name, std::uint32_t length, HostModule result) {
  Line line(Now());
  line.Add("host: find module ").Quoted(name, length).Add(" -> ").Hex(Address(result));
  line.WriteTook(begun);
}

void HostCallModuleLine(Moment begun, HostModule module, std::uint32_t result) {
  Line line(Now());
  line.Add("host: call module ").Hex(Address(module)).Add(" -> ").Decimal(result);
  line.WriteTook(begun);
}

void HostExportLine(Moment begun, const char* name, std::uint32_t length, EntryAddress result) {
  if (length == sizeof kWindowProcName - 1 && std::memcmp(name, kWindowProcName, length) == 0) {
    ownProcedure = Address(result);
  }
  Line line(Now());
  line.Add("host: export ").Quoted(name, length).Add(" -> ").Hex(Address(result));
  line.WriteTook(begun);
}

void FatalErrorLine(std::uint32_t number, const char* location) {
  Line line(Now());
  line.Add("host: fatal error ").Decimal(number).Add(" at ").Quoted(location, kLineSize);
  line.Add(": the process ends").Write();
}

}  // namespace platform::trace
