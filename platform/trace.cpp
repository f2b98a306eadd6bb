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
constexpr char kIndent[2 * kMaxIndent + 1] = "                                ";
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
    {mci::kUpdate, "UPDATE"}, {0, nullptr},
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
    {0, nullptr},
};

// The name of `number` in a table that ends with a null name; null: none.
const char* NameOf(const Name* names, UINT number) {
  for (; names->name != nullptr; ++names) {
    if (names->number == number) return names->name;
  }
  return nullptr;
}

template <typename Pointer>
std::uint64_t Address(Pointer pointer) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

unsigned U(std::uint64_t number) { return static_cast<unsigned>(number); }

// A line as it is made: the time it is written (ms since the first request),
// the indent of the depth, then what it says, each part from a format; cut,
// never overrun, at the limit. The sink adds the line end.
class Line {
 public:
  explicit Line(Moment now) {
    Ms(now - origin, true);
    Add(" %s", kIndent + 2 * (kMaxIndent - (depth < kMaxIndent ? depth : kMaxIndent)));
  }

  [[gnu::format(printf, 2, 3)]] Line& Add(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    length_ += sink::Format(text_ + length_, format, arguments);
    va_end(arguments);
    if (length_ > kLineLimit) length_ = kLineLimit;
    return *this;
  }

  // Numbers of up to 64 bits, from the formats' 32.
  Line& Decimal(std::uint64_t number, bool wide = false) {
    if (number >> 32 != 0) return Decimal(number / 1000000000).Add("%09u", U(number % 1000000000));
    return Add(wide ? "%6u" : "%u", U(number));
  }
  Line& Hex(std::uint64_t number) {
    if (number >> 32 != 0) return Add("0x%x%08x", U(number >> 32), U(number));
    return Add("0x%x", U(number));
  }

  // Milliseconds with three decimals; `wide`: the whole part at least 6 wide.
  Line& Ms(Moment microseconds, bool wide = false) {
    return Decimal(microseconds / 1000, wide).Add(".%03u", U(microseconds % 1000));
  }

  // The bytes up to the first NUL (at most `size`), printable: a byte
  // outside ASCII's printable range as \xNN; cut after `shown` characters.
  Line& Printable(const char* bytes, std::size_t size, std::size_t shown) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      const bool plain = c >= 0x20 && c < 0x7F;
      used += plain ? 1 : 4;
      if (used > shown) return Add("...");
      if (plain) {
        Put(static_cast<char>(c));
      } else {
        Add("\\x%02x", c);
      }
    }
    return *this;
  }
  // In double quotes, cut at a readable width.
  Line& Quoted(const char* bytes, std::size_t size) {
    return Put('"').Printable(bytes, size, kTextShown).Put('"');
  }
  // A block's text field: its trailing spaces left out.
  Line& TextField(const std::uint8_t* field) {
    const char* text = reinterpret_cast<const char*>(field);
    std::size_t size = QVP_TEXT_SIZE;
    while (size != 0 && text[size - 1] == ' ') --size;
    return Quoted(text, size);
  }
  // A block's code as it stands.
  Line& Code(const std::uint8_t* block) {
    return Printable(reinterpret_cast<const char*>(block) + QVP_CODE_OFFSET, QVP_CODE_SIZE,
                     4 * QVP_CODE_SIZE);
  }

  template <typename Procedure>
  Line& ProcedureName(Procedure procedure) {
    const std::uint64_t address = Address(procedure);
    return address != 0 && address == ownProcedure ? Add("%s", kWindowProcName) : Hex(address);
  }

  Line& Message(UINT message) {
    if (const char* name = NameOf(kMessages, message)) return Add("%s", name);
    if (message >= wm::kUser && message < 0x8000) return Add("WM_USER+0x%x", message - wm::kUser);
    return Hex(message);
  }

  // A message's parameters and a window procedure's answer, in hex.
  Line& Parameters(WPARAM wParam, LPARAM lParam) {
    return Hex(wParam).Put(' ').Hex(static_cast<std::uintptr_t>(lParam));
  }
  Line& Answer(LRESULT result) { return Add(" -> ").Hex(static_cast<std::uintptr_t>(result)); }

  Line& Rect(const RECT& rect) {
    return Add("(%d,%d)-(%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top),
               static_cast<int>(rect.right), static_cast<int>(rect.bottom));
  }

  // An MCI result: 0, or the error with MCI's text, which the trace fetches
  // itself so that no call of the module's shows it.
  Line& MciResult(MCIERROR result) {
    Add(" -> %u", U(result));
    if (result == 0) return *this;
    char text[256];
    if (!sink::MciErrorText(result, text, sizeof text)) return Add(", MCI has no text for it");
    return Put(' ').Quoted(text, sizeof text);
  }

  void Write() { sink::Write(text_, length_); }
  // With how long since `begun`, at the end of the line.
  void WriteTook(Moment begun) {
    const Moment now = Now();
    Add(" (").Ms(now > begun ? now - begun : 0).Add(" ms)").Write();
  }

 private:
  Line& Put(char c) {
    if (length_ < kLineLimit) text_[length_++] = c;
    return *this;
  }

  // Room for a format's whole output past the limit, and the line end.
  char text_[kLineLimit + sink::kFormatted + sink::kLineEndRoom];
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

Moment Began() { return Inside() ? Now() : kOutside; }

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
    line.Add("> ").Code(block).Add(" value ").Hex(qvp_get_be32(block + QVP_VALUE_OFFSET));
    if (windowArgument != nullptr) line.Add(" argument ").Hex(qvp_get_be32(windowArgument));
    line.Add(" window ").Hex(Address(window)).Add(" ").TextField(block + QVP_TEXT_OFFSET);
  }
  line.Write();
  ++depth;
  return now;
}

void RequestEnds(Moment begun, const std::uint8_t* block) {
  --depth;
  Line line(Now());
  if (block == nullptr) return line.Add("< no parameter block").WriteTook(begun);
  line.Add("< ").Code(block).Add(" status %u value ", qvp_status(block)).Hex(qvp_value(block));
  // The texts handed back.
  if (HasCode(block, QVP_MCI_RETURN_TEXT) || HasCode(block, QVP_MCI_ERROR_TEXT)) {
    line.Add(" ").TextField(block + QVP_TEXT_OFFSET);
  }
  line.WriteTook(begun);
}

Moment MessageBegins(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Moment now = Now();
  Line line(now);
  line.Add("> ").Message(message).Add(" window ").Hex(Address(window)).Add(" wParam ").Hex(wParam);
  line.Add(" lParam ").Hex(static_cast<std::uintptr_t>(lParam)).Write();
  ++depth;
  return now;
}

void MessageEnds(Moment begun, UINT message, const char* did, LRESULT result) {
  --depth;
  Line(Now()).Add("< ").Message(message).Add(" %s", did).Answer(result).WriteTook(begun);
}

void MciCommandLine(Moment begun, MCIDEVICEID device, UINT command, DWORD_PTR flags,
                    const void* parms, MCIERROR result) {
  Line line(Now());
  line.Add("mciSendCommand ");
  if (command != mci::kOpen) line.Add("%u ", device);
  if (const char* name = NameOf(kCommands, command)) {
    line.Add("%s", name);
  } else {
    line.Hex(command);
  }
  // What the parameters say ahead of the result, then what MCI answered in them.
  const auto* open = static_cast<const MCI_DGV_OPEN_PARMS*>(parms);
  const auto* status = static_cast<const MCI_DGV_STATUS_PARMS*>(parms);
  DWORD item = 0;
  switch (parms == nullptr ? 0 : command) {
    case mci::kOpen:
      if (open->lpstrDeviceType != nullptr) line.Add(" ").Printable(open->lpstrDeviceType, 16, 16);
      if (open->lpstrElementName != nullptr) line.Add(" ").Quoted(open->lpstrElementName, kPathSize);
      if (open->lpstrAlias != nullptr) line.Add(" alias ").Printable(open->lpstrAlias, 16, 16);
      if (open->dwStyle != 0) line.Add(" style 0x%x", U(open->dwStyle));
      break;
    case mci::kPlay: {
      const auto* play = static_cast<const MCI_PLAY_PARMS*>(parms);
      if ((flags & mci::kFrom) != 0) line.Add(" from %u", U(play->dwFrom));
      if ((flags & mci::kTo) != 0) line.Add(" to %u", U(play->dwTo));
      break;
    }
    case mci::kWindow:
      line.Add(" hwnd ").Hex(Address(static_cast<const MCI_DGV_WINDOW_PARMS*>(parms)->hWnd));
      break;
    case mci::kPut:
      line.Add(" destination ").Rect(static_cast<const MCI_DGV_PUT_PARMS*>(parms)->rc);
      break;
    case mci::kUpdate:
      line.Add(" hdc ").Hex(Address(static_cast<const MCI_DGV_UPDATE_PARMS*>(parms)->hDC));
      break;
    case mci::kStatus:
      item = (flags & mci::kStatusItem) != 0 ? status->dwItem : 0;
      switch (item) {
        case mci::kStatusLength: line.Add(" length"); break;
        case mci::kStatusPosition: line.Add(" position"); break;
        case mci::kStatusMode: line.Add(" mode"); break;
        case mci::kDgvStatusHwnd: line.Add(" window"); break;
        default: line.Add(" item 0x%x", U(item)); break;
      }
      break;
    default:
      break;
  }
  line.Add(" flags ").Hex(flags).MciResult(result);
  if (result == 0 && parms != nullptr && command == mci::kOpen) {
    line.Add(", device %u", open->wDeviceID);
  } else if (result == 0 && parms != nullptr && command == mci::kStatus) {
    const DWORD_PTR answer = status->dwReturn;
    line.Add(", ");
    if (item == mci::kDgvStatusHwnd) {
      line.Hex(answer);
    } else {
      line.Decimal(answer);
      if (item == mci::kStatusMode && answer >= mci::kModeNotReady &&
          answer < mci::kModeNotReady + sizeof kModes / sizeof *kModes) {
        line.Add(" %s", kModes[answer - mci::kModeNotReady]);
      }
    }
  }
  line.WriteTook(begun);
}

void MciStringLine(Moment begun, const char* command, const char* returnText, UINT returnSize,
                   HWND callback, MCIERROR result) {
  Line line(Now());
  line.Add("mciSendString ").Quoted(command, QVP_TEXT_SIZE);
  line.Add(" callback ").Hex(Address(callback)).MciResult(result);
  if (result == 0 && returnSize != 0) line.Add(" ").Quoted(returnText, returnSize);
  line.WriteTook(begun);
}

void MciErrorTextLine(Moment begun, MCIERROR error, const char* text, UINT size, BOOL result) {
  Line line(Now());
  line.Add("mciGetErrorString %u -> %u", U(error), U(result));
  if (result != 0 && size != 0) line.Add(" ").Quoted(text, size);
  line.WriteTook(begun);
}

void MciDeviceIdLine(Moment begun, const char* alias, MCIDEVICEID result) {
  Line(Now()).Add("mciGetDeviceID ").Printable(alias, 16, 16).Add(" -> %u", result).WriteTook(begun);
}

void WindowProcSetLine(Moment begun, HWND window, WNDPROC procedure, WNDPROC result) {
  Line line(Now());
  line.Add("SetWindowLongPtr ").Hex(Address(window)).Add(" GWLP_WNDPROC ");
  line.ProcedureName(procedure).Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void WindowProcCallLine(Moment begun, WNDPROC procedure, HWND window, UINT message,
                        WPARAM wParam, LPARAM lParam, LRESULT result) {
  Line line(Now());
  line.Add("CallWindowProc ").ProcedureName(procedure).Add(" ").Hex(Address(window)).Add(" ");
  line.Message(message).Add(" ").Parameters(wParam, lParam).Answer(result).WriteTook(begun);
}

void DefaultProcLine(Moment begun, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT result) {
  Line line(Now());
  line.Add("DefWindowProc ").Hex(Address(window)).Add(" ").Message(message).Add(" ");
  line.Parameters(wParam, lParam).Answer(result).WriteTook(begun);
}

void PaintBeginLine(Moment begun, HWND window, const PAINTSTRUCT*, HDC result) {
  Line(Now()).Add("BeginPaint ").Hex(Address(window)).Add(" -> hdc ").Hex(Address(result)).WriteTook(begun);
}

void PaintEndLine(Moment begun, HWND window, const PAINTSTRUCT*, BOOL result) {
  Line(Now()).Add("EndPaint ").Hex(Address(window)).Add(" -> %u", U(result)).WriteTook(begun);
}

void ClientRectLine(Moment begun, HWND window, const RECT* rect, BOOL result) {
  Line line(Now());
  line.Add("GetClientRect ").Hex(Address(window)).Add(" -> %u", U(result));
  if (result != 0) line.Add(" ").Rect(*rect);
  line.WriteTook(begun);
}

void WindowProcReadLine(Moment begun, HWND window, WNDPROC result) {
  Line line(Now());
  line.Add("GetWindowLongPtr ").Hex(Address(window)).Add(" GWLP_WNDPROC -> ");
  line.ProcedureName(result).WriteTook(begun);
}

void WindowThreadLine(Moment begun, HWND window, DWORD result) {
  Line line(Now());
  line.Add("GetWindowThreadProcessId ").Hex(Address(window)).Add(" -> %u", U(result));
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
  line.Add("SetProp ").Hex(Address(window)).Add(" ").Quoted(name, std::strlen(name)).Add(" ");
  line.ProcedureName(value).Add(" -> %u", U(result)).WriteTook(begun);
}

void WindowPropertyLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line(Now());
  line.Add("GetProp ").Hex(Address(window)).Add(" ").Quoted(name, std::strlen(name));
  line.Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void WindowPropertyRemovedLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line(Now());
  line.Add("RemoveProp ").Hex(Address(window)).Add(" ").Quoted(name, std::strlen(name));
  line.Add(" -> ").ProcedureName(result).WriteTook(begun);
}

void CurrentThreadLine(Moment begun, DWORD result) {
  Line(Now()).Add("GetCurrentThreadId -> %u", U(result)).WriteTook(begun);
}

void ModuleKeptLine(Moment begun, bool result) {
  Line(Now())
      .Add("LoadLibrary of the module's own file -> %s", result ? "a reference more" : "failed")
      .WriteTook(begun);
}

void HostConsoleLine(Moment begun, const char* text) {
  Line(Now()).Add("host: console line ").Quoted(text, kLineSize).WriteTook(begun);
}

void HostUppercaseLine(Moment begun, const char*, std::uint32_t length, std::uint32_t result) {
  Line(Now()).Add("host: uppercase %u bytes -> %u", length, result).WriteTook(begun);
}

void HostSystemLine(Moment begun, const std::uint8_t* info, std::uint32_t result) {
  Line line(Now());
  line.Add("host: operating system -> %u", result);
  if ((result & 0xFF) == 0) {
    line.Add(", type %u, version %u.%u build %u", info[2], info[3], info[4],
             qvp_get_be16(info + 5));
  }
  line.WriteTook(begun);
}

void HostFindModuleLine(Moment begun, const char* name, std::uint32_t length, HostModule result) {
  Line line(Now());
  line.Add("host: find module ").Quoted(name, length).Add(" -> ").Hex(Address(result));
  line.WriteTook(begun);
}

void HostCallModuleLine(Moment begun, HostModule module, const void*, std::uint32_t result) {
  Line(Now()).Add("host: call module ").Hex(Address(module)).Add(" -> %u", result).WriteTook(begun);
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
  line.Add("host: fatal error %u at ", number).Quoted(location, kLineSize);
  line.Add(": the process ends").Write();
}

}  // namespace platform::trace
