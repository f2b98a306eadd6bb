#include "trace.h"

#include <cstring>

#include "mci_codes.h"
#include "qvplayer.h"
#include "window_messages.h"

namespace platform::trace {

Mode mode;  // zero, kUnread, from load: the DLL runs no constructors

namespace {

// A line's room, its line end aside: a failed open's file, folder and MCI's
// text fit whole.
constexpr std::size_t kLineLimit = 2048 - sink::kLineEndRoom;
constexpr std::size_t kTextShown = 96;  // of a request's text or a command: escapes counted
constexpr std::size_t kWhole = ~std::size_t{0};
constexpr int kMaxIndent = 16;
constexpr char kIndent[2 * kMaxIndent + 1] = "                                ";
constexpr char kDebugger[] = "debug";
constexpr std::size_t kAliases = 4;

// What the lines have told so far, so that a lookup that finds the same
// is not written again.
struct Told {
  Moment origin;  // the first request's moment
  int depth;      // requests and messages under way
  DWORD process;  // every line starts with it
  DWORD thread;   // the thread the last request or message came in on
  // The module's own window procedure, as the set-up looked its export up
  // (kWindowProcName): written by its name wherever a procedure is.
  std::uint64_t ownProcedure;
  struct {
    char alias[16];
    MCIDEVICEID id;
  } devices[kAliases];  // the device each alias was last seen to name
  std::size_t nextDevice;
};
Told told;

// MCI's modes as a line names them, from mci::kModeNotReady on.
constexpr const char* kModes[] = {"not ready", "stopped", "playing", "recording",
                                  "seeking",   "paused",  "open"};
static_assert(sizeof kModes / sizeof *kModes == mci::kModeOpen - mci::kModeNotReady + 1);

struct Name {
  UINT number;
  const char* name;
};
constexpr Name kCommands[] = {
    {mci::kOpen, "OPEN"},   {mci::kClose, "CLOSE"},   {mci::kPlay, "PLAY"},     {mci::kSeek, "SEEK"},
    {mci::kStop, "STOP"},   {mci::kPause, "PAUSE"},   {mci::kStatus, "STATUS"}, {mci::kWindow, "WINDOW"},
    {mci::kPut, "PUT"},     {mci::kUpdate, "UPDATE"}, {0, nullptr},
};
constexpr Name kMessages[] = {
    {wm::kCreate, "WM_CREATE"},   {wm::kDestroy, "WM_DESTROY"},
    {wm::kMove, "WM_MOVE"},       {wm::kSize, "WM_SIZE"},
    {wm::kActivate, "WM_ACTIVATE"}, {wm::kPaint, "WM_PAINT"},
    {wm::kClose, "WM_CLOSE"},     {wm::kEraseBackground, "WM_ERASEBKGND"},
    {wm::kShowWindow, "WM_SHOWWINDOW"}, {wm::kWindowPosChanging, "WM_WINDOWPOSCHANGING"},
    {wm::kWindowPosChanged, "WM_WINDOWPOSCHANGED"}, {wm::kNcDestroy, "WM_NCDESTROY"},
    {wm::kNcPaint, "WM_NCPAINT"}, {wm::kMciNotify, "MM_MCINOTIFY"},
    {0, nullptr},
};

// The name of `number` in a table that ends with a null name; null: none.
const char* NameOf(const Name* names, UINT number) {
  for (; names->name != nullptr; ++names) {
    if (names->number == number) return names->name;
  }
  return nullptr;
}

unsigned U(std::uint64_t number) { return static_cast<unsigned>(number); }

template <typename Value>
std::uint64_t Number(Value value) {
  if constexpr (std::is_pointer_v<Value>) {
    return reinterpret_cast<std::uintptr_t>(value);
  } else {
    return static_cast<std::uintptr_t>(value);  // signed ones sign-extended, as handles are
  }
}

// Whether the first `count` bytes of `text` are those of `lower`, ASCII
// letters in either case.
bool SameLetters(const char* text, const char* lower, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The device `alias` (a 16-byte field) was last seen to name; null: an
// alias not yet seen, unless `add`.
MCIDEVICEID* DeviceOf(const char* alias, bool add) {
  std::size_t length = 0;
  while (length < 15 && alias[length] != '\0') ++length;
  for (auto& device : told.devices) {
    if (std::memcmp(device.alias, alias, length) == 0 && device.alias[length] == '\0') {
      return &device.id;
    }
  }
  if (!add) return nullptr;
  auto& device = told.devices[told.nextDevice++ % kAliases];
  std::memset(device.alias, 0, sizeof device.alias);
  std::memcpy(device.alias, alias, length);
  return &device.id;
}

// A line as it is made: the process, the time it is written (ms since the
// first request), the indent of the depth, then what it says, each part
// from a format; cut, never overrun, at the limit. The sink adds the line
// end.
class Line {
 public:
  explicit Line(Moment now = Now()) {
    const int indent = told.depth < kMaxIndent ? told.depth : kMaxIndent;
    Add("%5u ", U(told.process)).Ms(now - told.origin, true);
    Add(" %s", kIndent + 2 * (kMaxIndent - indent));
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
  Line& Hex64(std::uint64_t number) {
    if (number >> 32 != 0) return Add("0x%x%08x", U(number >> 32), U(number));
    return Add("0x%x", U(number));
  }
  template <typename Value>
  [[gnu::always_inline]] Line& Hex(Value value) {
    return Hex64(Number(value));
  }
  // Milliseconds with three decimals; `wide`: the whole part at least 6 wide.
  Line& Ms(Moment microseconds, bool wide = false) {
    return Decimal(microseconds / 1000, wide).Add(".%03u", U(microseconds % 1000));
  }

  // The bytes up to the first NUL (at most `size`), printable: a byte
  // outside ASCII's printable range as \xNN; cut after `shown` characters,
  // escapes counted.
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
  Line& Quoted(const char* bytes, std::size_t size, std::size_t shown = kTextShown) {
    return Put('"').Printable(bytes, size, shown).Put('"');
  }
  // A block's text field, its trailing spaces left out.
  Line& TextField(const std::uint8_t* block, std::size_t shown = kTextShown) {
    const char* text = reinterpret_cast<const char*>(block) + QVP_TEXT_OFFSET;
    std::size_t size = QVP_TEXT_SIZE;
    while (size != 0 && text[size - 1] == ' ') --size;
    return Put(' ').Quoted(text, size, shown);
  }
  // A block's code as it stands.
  Line& Code(const std::uint8_t* block) {
    return Printable(reinterpret_cast<const char*>(block) + QVP_CODE_OFFSET, QVP_CODE_SIZE, kWhole);
  }
  // A device type or an alias, a 16-byte field.
  Line& Field(const char* text) { return Printable(text, 16, 16); }

  // A procedure, or a property that holds one: by its number.
  Line& ProcedureName(std::uint64_t address) {
    return address != 0 && address == told.ownProcedure ? Add("%s", kWindowProcName) : Hex64(address);
  }
  template <typename Procedure>
  [[gnu::always_inline]] Line& ProcedureName(Procedure procedure) {
    return ProcedureName(Number(procedure));
  }
  Line& Message(UINT message) {
    if (const char* name = NameOf(kMessages, message)) return Add("%s", name);
    if (message >= wm::kUser && message < 0x8000) return Add("WM_USER+0x%x", message - wm::kUser);
    return Hex(message);
  }
  Line& Rect(const RECT& rect) {
    return Add("(%d,%d)-(%d,%d)", static_cast<int>(rect.left), static_cast<int>(rect.top),
               static_cast<int>(rect.right), static_cast<int>(rect.bottom));
  }
  // The thread a request or message came in on, when it is not the one
  // the lines last named.
  Line& Thread() {
    const DWORD thread = sink::Thread();
    if (thread != told.thread) Add(" thread %u", U(thread));
    told.thread = thread;
    return *this;
  }

  // An MCI result: 0, or the error with MCI's text whole, which the trace
  // fetches itself so that no call of the module's shows it; with the
  // current folder, when the call opened a file.
  Line& MciResult(MCIERROR result, bool opens = false) {
    Add(" -> %u", U(result));
    if (result == 0) return *this;
    char text[256];
    if (!sink::MciErrorText(result, text, sizeof text)) {
      Add(", MCI has no text for it");
    } else {
      Put(' ').Quoted(text, sizeof text, kWhole);
    }
    if (!opens) return *this;
    char folder[kPathSize];
    sink::CurrentFolder(folder, sizeof folder);
    return Add(", current folder ").Quoted(folder, sizeof folder, kWhole);
  }

  void Write() { sink::Write(text_, length_); }
  // With how long since `begun`, at the end of the line.
  void Took(Moment begun) {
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

bool HasCode(const std::uint8_t* block, const char* code) {
  return std::memcmp(block + QVP_CODE_OFFSET, code, QVP_CODE_SIZE) == 0;
}

// The first line of the process's lines: what a reader needs to tell this
// process's lines from another's in the same file, and where it ran.
void ProcessLine() {
  sink::Process process{};
  sink::ReadProcess(&process);
  char folder[kPathSize];
  sink::CurrentFolder(folder, sizeof folder);
  told.process = process.id;
  told.thread = sink::Thread();
  const std::uint16_t* d = process.date;
  Line line(told.origin);
  line.Add("qvplayer %s %u-bit, trace begun %04u-%02u-%02u %02u:%02u:%02u.%03u, process %u thread %u",
           QVP_VERSION, U(8 * sizeof(void*)), d[0], d[1], d[2], d[3], d[4], d[5], d[6],
           U(process.id), U(told.thread));
  line.Add(", program ").Quoted(process.program, sizeof process.program, kWhole);
  line.Add(", current folder ").Quoted(folder, sizeof folder, kWhole).Write();
}

}  // namespace

Moment Now() { return sink::Microseconds(); }

Moment Began() { return told.depth > 0 ? Now() : kOutside; }

void Start() {
  if (mode != Mode::kUnread) return;
  mode = Mode::kOff;
  char setting[kPathSize + 4];  // a path and a little
  if (sink::ReadSetting(setting, sizeof setting) == 0) return;
  if (SameLetters(setting, kDebugger, sizeof kDebugger)) {
    sink::UseDebugger();
  } else if (!sink::Open(setting)) {
    return;
  }
  told = Told{};
  told.origin = Now();
  mode = Mode::kOn;
  ProcessLine();
}

void Restart() { mode = Mode::kUnread; }

Moment RequestBegins(const std::uint8_t* block, const std::uint8_t* windowArgument, HWND window) {
  const Moment now = Now();
  Line line(now);
  if (block == nullptr) {
    line.Add("> no parameter block");
  } else {
    line.Add("> ").Code(block).Add(" value ").Hex(qvp_get_be32(block + QVP_VALUE_OFFSET));
    if (windowArgument != nullptr) line.Add(" argument ").Hex(qvp_get_be32(windowArgument));
    line.Add(" window ").Hex(window).TextField(block);
  }
  line.Thread().Write();
  ++told.depth;
  return now;
}

void RequestEnds(Moment begun, const std::uint8_t* block) {
  --told.depth;
  Line line;
  if (block == nullptr) return line.Add("< no parameter block").Took(begun);
  line.Add("< ").Code(block).Add(" status %u value ", qvp_status(block)).Hex(qvp_value(block));
  // The texts handed back, whole.
  if (HasCode(block, QVP_MCI_RETURN_TEXT) || HasCode(block, QVP_MCI_ERROR_TEXT)) {
    line.TextField(block, kWhole);
  }
  line.Took(begun);
}

Moment MessageBegins(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Moment now = Now();
  Line line(now);
  line.Add("> ").Message(message).Add(" window ").Hex(window).Add(" wParam ").Hex(wParam);
  line.Add(" lParam ").Hex(lParam).Thread().Write();
  ++told.depth;
  return now;
}

void MessageEnds(Moment begun, UINT message, const char* did, LRESULT result) {
  --told.depth;
  Line().Add("< ").Message(message).Add(" %s -> ", did).Hex(result).Took(begun);
}

void MciCommandLine(Moment begun, MCIDEVICEID device, UINT command, DWORD_PTR flags,
                    const void* parms, MCIERROR result) {
  Line line;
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
      if (open->lpstrDeviceType != nullptr) line.Add(" ").Field(open->lpstrDeviceType);
      if (open->lpstrElementName != nullptr) {
        line.Add(" ").Quoted(open->lpstrElementName, kPathSize, kWhole);
      }
      if (open->lpstrAlias != nullptr) line.Add(" alias ").Field(open->lpstrAlias);
      if (open->dwStyle != 0) line.Add(" style 0x%x", U(open->dwStyle));
      break;
    case mci::kPlay: {
      const auto* play = static_cast<const MCI_PLAY_PARMS*>(parms);
      if ((flags & mci::kFrom) != 0) line.Add(" from %u", U(play->dwFrom));
      if ((flags & mci::kTo) != 0) line.Add(" to %u", U(play->dwTo));
      break;
    }
    case mci::kWindow:
      line.Add(" hwnd ").Hex(static_cast<const MCI_DGV_WINDOW_PARMS*>(parms)->hWnd);
      break;
    case mci::kPut:
      line.Add(" destination ").Rect(static_cast<const MCI_DGV_PUT_PARMS*>(parms)->rc);
      break;
    case mci::kUpdate:
      line.Add(" hdc ").Hex(static_cast<const MCI_DGV_UPDATE_PARMS*>(parms)->hDC);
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
  line.Add(" flags ").Hex(flags).MciResult(result, command == mci::kOpen);
  if (result == 0 && parms != nullptr && command == mci::kOpen) {
    line.Add(", device %u", open->wDeviceID);
    if (open->lpstrAlias != nullptr) *DeviceOf(open->lpstrAlias, true) = open->wDeviceID;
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
  line.Took(begun);
}

void MciStringLine(Moment begun, const char* command, const char* returnText, UINT returnSize,
                   HWND callback, MCIERROR result) {
  Line line;
  line.Add("mciSendString ").Quoted(command, QVP_TEXT_SIZE, kWhole).Add(" callback ").Hex(callback);
  line.MciResult(result, SameLetters(command, "open ", 5));
  if (result == 0 && returnSize != 0) line.Add(" ").Quoted(returnText, returnSize);
  line.Took(begun);
}

void MciErrorTextLine(Moment begun, MCIERROR error, const char* text, UINT size, BOOL result) {
  Line line;
  line.Add("mciGetErrorString %u -> %u", U(error), U(result));
  if (result != 0 && size != 0) line.Add(" ").Quoted(text, size, kWhole);
  line.Took(begun);
}

// Written only when the alias names another device than it was last seen
// to: closed behind the module's back, say.
void MciDeviceIdLine(Moment begun, const char* alias, MCIDEVICEID result) {
  MCIDEVICEID* known = DeviceOf(alias, false);
  if (known != nullptr && *known == result) return;
  *DeviceOf(alias, true) = result;
  Line().Add("mciGetDeviceID ").Field(alias).Add(" -> %u", result).Took(begun);
}

void WindowProcSetLine(Moment begun, HWND window, WNDPROC procedure, WNDPROC result) {
  Line line;
  line.Add("SetWindowLongPtr ").Hex(window).Add(" GWLP_WNDPROC ").ProcedureName(procedure);
  line.Add(" -> ").ProcedureName(result).Took(begun);
}

void WindowProcCallLine(Moment begun, WNDPROC procedure, HWND window, UINT message,
                        WPARAM wParam, LPARAM lParam, LRESULT result) {
  Line line;
  line.Add("CallWindowProc ").ProcedureName(procedure).Add(" ").Hex(window).Add(" ");
  line.Message(message).Add(" ").Hex(wParam).Add(" ").Hex(lParam).Add(" -> ").Hex(result);
  line.Took(begun);
}

void DefaultProcLine(Moment begun, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT result) {
  Line line;
  line.Add("DefWindowProc ").Hex(window).Add(" ").Message(message).Add(" ").Hex(wParam);
  line.Add(" ").Hex(lParam).Add(" -> ").Hex(result).Took(begun);
}

void PaintBeginLine(Moment begun, HWND window, const PAINTSTRUCT*, HDC result) {
  Line().Add("BeginPaint ").Hex(window).Add(" -> hdc ").Hex(result).Took(begun);
}

void PaintEndLine(Moment begun, HWND window, const PAINTSTRUCT*, BOOL result) {
  Line().Add("EndPaint ").Hex(window).Add(" -> %u", U(result)).Took(begun);
}

void ClientRectLine(Moment begun, HWND window, const RECT* rect, BOOL result) {
  Line line;
  line.Add("GetClientRect ").Hex(window).Add(" -> %u", U(result));
  if (result != 0) line.Add(" ").Rect(*rect);
  line.Took(begun);
}

void WindowProcReadLine(Moment begun, HWND window, WNDPROC result) {
  Line().Add("GetWindowLongPtr ").Hex(window).Add(" GWLP_WNDPROC -> ").ProcedureName(result).Took(begun);
}

// Written only when the window is not the thread's the request came in on.
void WindowThreadLine(Moment begun, HWND window, DWORD result) {
  if (result == told.thread) return;
  Line().Add("GetWindowThreadProcessId ").Hex(window).Add(" -> %u", U(result)).Took(begun);
}

// Written only when the window's full handle is not the name it was asked
// by: a 16-bit name, or a window that has gone.
void FullWindowHandleLine(Moment begun, HWND name, HWND result) {
  if (result == name) return;
  Line().Add("GetWindow ").Hex(name).Add(", its full handle -> ").Hex(result).Took(begun);
}

void WindowPropertySetLine(Moment begun, HWND window, const char* name, HANDLE value,
                           BOOL result) {
  Line line;
  line.Add("SetProp ").Hex(window).Add(" ").Quoted(name, kTextShown).Add(" ");
  line.ProcedureName(value).Add(" -> %u", U(result)).Took(begun);
}

void WindowPropertyLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line;
  line.Add("GetProp ").Hex(window).Add(" ").Quoted(name, kTextShown);
  line.Add(" -> ").ProcedureName(result).Took(begun);
}

void WindowPropertyRemovedLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Line line;
  line.Add("RemoveProp ").Hex(window).Add(" ").Quoted(name, kTextShown);
  line.Add(" -> ").ProcedureName(result).Took(begun);
}

void ModuleKeptLine(Moment begun, bool result) {
  Line().Add("LoadLibrary of the module's own file -> %s", result ? "a reference more" : "failed").Took(begun);
}

void HostConsoleLine(Moment begun, const char* text) {
  Line().Add("host: console line ").Quoted(text, kLineSize).Took(begun);
}

void HostSystemLine(Moment begun, const std::uint8_t* info, std::uint32_t result) {
  Line line;
  line.Add("host: operating system -> %u", result);
  if ((result & 0xFF) == 0) {
    line.Add(", type %u, version %u.%u build %u", info[2], info[3], info[4], qvp_get_be16(info + 5));
  }
  line.Took(begun);
}

void HostFindModuleLine(Moment begun, const char* name, std::uint32_t length, HostModule result) {
  Line().Add("host: find module ").Quoted(name, length).Add(" -> ").Hex(result).Took(begun);
}

void HostCallModuleLine(Moment begun, HostModule module, const void*, std::uint32_t result) {
  Line().Add("host: call module ").Hex(module).Add(" -> %u", result).Took(begun);
}

void HostExportLine(Moment begun, const char* name, std::uint32_t length, EntryAddress result) {
  if (length == sizeof kWindowProcName - 1 && std::memcmp(name, kWindowProcName, length) == 0) {
    told.ownProcedure = Number(result);
  }
  Line().Add("host: export ").Quoted(name, length).Add(" -> ").Hex(result).Took(begun);
}

void FatalErrorLine(std::uint32_t number, const char* location) {
  Line line;
  line.Add("host: fatal error %u at ", number).Quoted(location, kLineSize);
  line.Add(": the process ends").Write();
}

}  // namespace platform::trace
