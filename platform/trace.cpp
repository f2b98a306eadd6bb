#include "trace.h"

#include <cstring>
#include <initializer_list>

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

Moment Now() { return sink::Microseconds(); }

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

// The names a line gives numbers: each table's numbers, and its names one
// after another, each ended by a NUL.
struct Names {
  const UINT* numbers;
  std::size_t count;
  const char* names;
};

// The name of `number` in `table`; null: none.
const char* NameOf(const Names& table, UINT number) {
  const char* name = table.names;
  for (std::size_t i = 0; i < table.count; ++i, name += std::strlen(name) + 1) {
    if (table.numbers[i] == number) return name;
  }
  return nullptr;
}

constexpr UINT kCommandNumbers[] = {mci::kOpen, mci::kClose, mci::kPlay,   mci::kSeek,
                                    mci::kStop, mci::kPause, mci::kStatus, mci::kWindow,
                                    mci::kPut,  mci::kUpdate};
constexpr Names kCommands = {kCommandNumbers, sizeof kCommandNumbers / sizeof *kCommandNumbers,
                             "OPEN\0CLOSE\0PLAY\0SEEK\0STOP\0PAUSE\0STATUS\0WINDOW\0PUT\0UPDATE"};
constexpr UINT kStatusItemNumbers[] = {mci::kStatusLength, mci::kStatusPosition, mci::kStatusMode,
                                       mci::kDgvStatusHwnd};
constexpr Names kStatusItems = {kStatusItemNumbers, 4, " length\0 position\0 mode\0 window"};
// MCI's modes, from mci::kModeNotReady on.
constexpr UINT kModeNumbers[] = {mci::kModeNotReady, mci::kModeNotReady + 1, mci::kModeNotReady + 2,
                                 mci::kModeNotReady + 3, mci::kModeNotReady + 4,
                                 mci::kModeNotReady + 5, mci::kModeOpen};
static_assert(mci::kModeOpen == mci::kModeNotReady + 6);
constexpr Names kModes = {kModeNumbers, 7,
                          "not ready\0stopped\0playing\0recording\0seeking\0paused\0open"};
constexpr UINT kMessageNumbers[] = {
    wm::kCreate,          wm::kDestroy,           wm::kMove,      wm::kSize,
    wm::kActivate,        wm::kPaint,             wm::kClose,     wm::kEraseBackground,
    wm::kShowWindow,      wm::kWindowPosChanging, wm::kWindowPosChanged,
    wm::kNcDestroy,       wm::kNcPaint,           wm::kMciNotify};
constexpr Names kMessages = {
    kMessageNumbers, sizeof kMessageNumbers / sizeof *kMessageNumbers,
    "WM_CREATE\0WM_DESTROY\0WM_MOVE\0WM_SIZE\0WM_ACTIVATE\0WM_PAINT\0WM_CLOSE\0WM_ERASEBKGND\0"
    "WM_SHOWWINDOW\0WM_WINDOWPOSCHANGING\0WM_WINDOWPOSCHANGED\0WM_NCDESTROY\0WM_NCPAINT\0"
    "MM_MCINOTIFY"};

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

// What a line's shape takes for its fields: a number (a handle, a
// procedure, a result) or a text, by its address.
struct Field {
  template <typename Value>
  Field(Value value) : number(static_cast<std::uintptr_t>(Number(value))) {}  // NOLINT: converts
  const char* text() const { return reinterpret_cast<const char*>(number); }
  std::uintptr_t number;
};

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
  Line& Field16(const char* text) { return Printable(text, 16, 16); }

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

  // The shape's characters, each % and a letter standing for the next of
  // `fields`: %h a number in hex, %u in decimal (32 bits), %d signed, %p a
  // procedure (the module's own by its name), %m a message by its name, %s a
  // text, %q a text quoted (96 characters shown), %Q a text quoted whole.
  Line& Shape(const char* shape, std::initializer_list<Field> fields);

  [[gnu::always_inline]] void Write() { sink::Write(text_, length_); }
  // With how long since `begun`, at the end of the line.
  void Took(Moment begun) {
    const Moment now = Now();
    Add(" (").Ms(now > begun ? now - begun : 0).Add(" ms)").Write();
  }

  Line& Put(char c) {
    if (length_ < kLineLimit) text_[length_++] = c;
    return *this;
  }

 private:
  // Room for a format's whole output past the limit, and the line end.
  char text_[kLineLimit + sink::kFormatted + sink::kLineEndRoom];
  std::size_t length_ = 0;
};

Line& Line::Shape(const char* shape, std::initializer_list<Field> fields) {
  const Field* field = fields.begin();
  for (const char* c = shape; *c != '\0'; ++c) {
    if (*c != '%') {
      Put(*c);
      continue;
    }
    const Field& f = *field++;
    switch (*++c) {
      case 'h': Hex64(f.number); break;
      case 'u': Add("%u", U(f.number)); break;
      case 'd': Add("%d", static_cast<int>(f.number)); break;
      case 'p': ProcedureName(f.number); break;
      case 'm': Message(static_cast<UINT>(f.number)); break;
      case 's': Printable(f.text(), kLineSize, kWhole); break;
      case 'q': Quoted(f.text(), kLineSize); break;
      case 'Q': Quoted(f.text(), kLineSize, kWhole); break;
      default: break;
    }
  }
  return *this;
}

// Compares QVP_CODE_SIZE bytes with no regard to a NUL, so `code` must have at least that many.
bool HasCode(const std::uint8_t* block, const char* code) {
  return std::memcmp(block + QVP_CODE_OFFSET, code, QVP_CODE_SIZE) == 0;
}

// A call's line from its shape (Line::Shape), with the time it took since `begun`.
void Said(Moment begun, const char* shape, std::initializer_list<Field> fields) {
  Line().Shape(shape, fields).Took(begun);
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

Moment RequestBegins(const std::uint8_t* block, const std::uint8_t* windowArgument, HWND window) {
  const Moment now = Now();
  Line line(now);
  if (block == nullptr) {
    line.Shape("> no parameter block", {});
  } else {
    line.Shape("> ", {}).Code(block).Shape(" value %h", {qvp_get_be32(block + QVP_VALUE_OFFSET)});
    if (windowArgument != nullptr) line.Shape(" argument %h", {qvp_get_be32(windowArgument)});
    line.Shape(" window %h", {window}).TextField(block);
  }
  line.Thread().Write();
  ++told.depth;
  return now;
}

void RequestEnds(Moment begun, const std::uint8_t* block) {
  --told.depth;
  Line line;
  if (block == nullptr) return line.Shape("< no parameter block", {}).Took(begun);
  line.Shape("< ", {}).Code(block).Shape(" status %u value %h", {qvp_status(block), qvp_value(block)});
  // The texts handed back, whole.
  if (HasCode(block, QVP_MCI_RETURN_TEXT) || HasCode(block, QVP_MCI_ERROR_TEXT)) {
    line.TextField(block, kWhole);
  }
  line.Took(begun);
}

Moment MessageBegins(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const Moment now = Now();
  Line line(now);
  line.Shape("> %m window %h wParam %h lParam %h", {message, window, wParam, lParam}).Thread().Write();
  ++told.depth;
  return now;
}

void MessageEnds(Moment begun, UINT message, const char* did, LRESULT result) {
  --told.depth;
  Said(begun, "< %m %s -> %h", {message, did, result});
}

void MciCommandLine(Moment begun, MCIDEVICEID device, UINT command, DWORD_PTR flags,
                    const void* parms, MCIERROR result) {
  Line line;
  const char* name = NameOf(kCommands, command);
  if (command == mci::kOpen) {
    line.Shape("mciSendCommand OPEN", {});
  } else if (name != nullptr) {
    line.Shape("mciSendCommand %u %s", {device, name});
  } else {
    line.Shape("mciSendCommand %u %h", {device, command});
  }
  // What the parameters say ahead of the result, then what MCI answered in them.
  const auto* open = static_cast<const MCI_DGV_OPEN_PARMS*>(parms);
  const auto* status = static_cast<const MCI_DGV_STATUS_PARMS*>(parms);
  DWORD item = 0;
  switch (parms == nullptr ? 0 : command) {
    case mci::kOpen:
      if (open->lpstrDeviceType != nullptr) line.Put(' ').Field16(open->lpstrDeviceType);
      if (open->lpstrElementName != nullptr) line.Shape(" %Q", {open->lpstrElementName});
      if (open->lpstrAlias != nullptr) line.Shape(" alias ", {}).Field16(open->lpstrAlias);
      if (open->dwStyle != 0) line.Shape(" style %h", {open->dwStyle});
      break;
    case mci::kPlay: {
      const auto* play = static_cast<const MCI_PLAY_PARMS*>(parms);
      if ((flags & mci::kFrom) != 0) line.Shape(" from %u", {play->dwFrom});
      if ((flags & mci::kTo) != 0) line.Shape(" to %u", {play->dwTo});
      break;
    }
    case mci::kWindow:
      line.Shape(" hwnd %h", {static_cast<const MCI_DGV_WINDOW_PARMS*>(parms)->hWnd});
      break;
    case mci::kPut: {
      const RECT& rect = static_cast<const MCI_DGV_PUT_PARMS*>(parms)->rc;
      line.Shape(" destination (%d,%d)-(%d,%d)", {rect.left, rect.top, rect.right, rect.bottom});
      break;
    }
    case mci::kUpdate:
      line.Shape(" hdc %h", {static_cast<const MCI_DGV_UPDATE_PARMS*>(parms)->hDC});
      break;
    case mci::kStatus: {
      item = (flags & mci::kStatusItem) != 0 ? status->dwItem : 0;
      const char* name = NameOf(kStatusItems, item);
      line.Shape(name != nullptr ? name : " item %h", {item});
      break;
    }
    default:
      break;
  }
  line.Shape(" flags %h", {flags}).MciResult(result, command == mci::kOpen);
  if (result == 0 && parms != nullptr && command == mci::kOpen) {
    line.Shape(", device %u", {open->wDeviceID});
    if (open->lpstrAlias != nullptr) *DeviceOf(open->lpstrAlias, true) = open->wDeviceID;
  } else if (result == 0 && parms != nullptr && command == mci::kStatus) {
    const DWORD_PTR answer = status->dwReturn;
    if (item == mci::kDgvStatusHwnd) {
      line.Shape(", %h", {answer});
    } else {
      line.Put(',').Put(' ').Decimal(answer);
      const char* mode = item == mci::kStatusMode ? NameOf(kModes, static_cast<UINT>(answer)) : nullptr;
      if (mode != nullptr) line.Shape(" %s", {mode});
    }
  }
  line.Took(begun);
}

void MciStringLine(Moment begun, const char* command, const char* returnText, UINT returnSize,
                   HWND callback, MCIERROR result) {
  Line line;
  line.Shape("mciSendString %Q callback %h", {command, callback});
  line.MciResult(result, SameLetters(command, "open ", 5));
  if (result == 0 && returnSize != 0) line.Put(' ').Quoted(returnText, returnSize);
  line.Took(begun);
}

void MciErrorTextLine(Moment begun, MCIERROR error, const char* text, UINT size, BOOL result) {
  if (result == 0 || size == 0) return Said(begun, "mciGetErrorString %u -> %u", {error, result});
  Said(begun, "mciGetErrorString %u -> %u %Q", {error, result, text});
}

// Written only when the alias names another device than it was last seen
// to: closed behind the module's back, say.
void MciDeviceIdLine(Moment begun, const char* alias, MCIDEVICEID result) {
  MCIDEVICEID* known = DeviceOf(alias, false);
  if (known != nullptr && *known == result) return;
  *DeviceOf(alias, true) = result;
  Said(begun, "mciGetDeviceID %s -> %u", {alias, result});
}

void WindowProcSetLine(Moment begun, HWND window, WNDPROC procedure, WNDPROC result) {
  Said(begun, "SetWindowLongPtr %h GWLP_WNDPROC %p -> %p", {window, procedure, result});
}

void WindowProcCallLine(Moment begun, WNDPROC procedure, HWND window, UINT message,
                        WPARAM wParam, LPARAM lParam, LRESULT result) {
  Said(begun, "CallWindowProc %p %h %m %h %h -> %h",
       {procedure, window, message, wParam, lParam, result});
}

void DefaultProcLine(Moment begun, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT result) {
  Said(begun, "DefWindowProc %h %m %h %h -> %h", {window, message, wParam, lParam, result});
}

void PaintBeginLine(Moment begun, HWND window, const PAINTSTRUCT*, HDC result) {
  Said(begun, "BeginPaint %h -> hdc %h", {window, result});
}

void PaintEndLine(Moment begun, HWND window, const PAINTSTRUCT*, BOOL result) {
  Said(begun, "EndPaint %h -> %u", {window, result});
}

void ClientRectLine(Moment begun, HWND window, const RECT* rect, BOOL result) {
  if (result == 0) return Said(begun, "GetClientRect %h -> %u", {window, result});
  Said(begun, "GetClientRect %h -> %u (%d,%d)-(%d,%d)",
       {window, result, rect->left, rect->top, rect->right, rect->bottom});
}

void WindowProcReadLine(Moment begun, HWND window, WNDPROC result) {
  Said(begun, "GetWindowLongPtr %h GWLP_WNDPROC -> %p", {window, result});
}

// Written only when the window is not the thread's the request came in on.
void WindowThreadLine(Moment begun, HWND window, DWORD result) {
  if (result != told.thread) Said(begun, "GetWindowThreadProcessId %h -> %u", {window, result});
}

// Written only when the window's full handle is not the name it was asked
// by: a 16-bit name, or a window that has gone.
void FullWindowHandleLine(Moment begun, HWND name, HWND result) {
  if (result != name) Said(begun, "GetWindow %h, its full handle -> %h", {name, result});
}

void WindowPropertySetLine(Moment begun, HWND window, const char* name, HANDLE value,
                           BOOL result) {
  Said(begun, "SetProp %h %q %p -> %u", {window, name, value, result});
}

void WindowPropertyLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Said(begun, "GetProp %h %q -> %p", {window, name, result});
}

void WindowPropertyRemovedLine(Moment begun, HWND window, const char* name, HANDLE result) {
  Said(begun, "RemoveProp %h %q -> %p", {window, name, result});
}

void ModuleKeptLine(Moment begun, bool result) {
  Said(begun, "LoadLibrary of the module's own file -> %s", {result ? "a reference more" : "failed"});
}

void HostConsoleLine(Moment begun, const char* text) {
  Said(begun, "host: console line %q", {text});
}

void HostSystemLine(Moment begun, const std::uint8_t* info, std::uint32_t result) {
  if ((result & 0xFF) != 0) return Said(begun, "host: operating system -> %u", {result});
  Said(begun, "host: operating system -> %u, type %u, version %u.%u build %u",
       {result, info[2], info[3], info[4], qvp_get_be16(info + 5)});
}

void HostFindModuleLine(Moment begun, const char* name, std::uint32_t length, HostModule result) {
  Line().Shape("host: find module ", {}).Quoted(name, length).Shape(" -> %h", {result}).Took(begun);
}

void HostCallModuleLine(Moment begun, HostModule module, const void*, std::uint32_t result) {
  Said(begun, "host: call module %h -> %u", {module, result});
}

void HostExportLine(Moment begun, const char* name, std::uint32_t length, EntryAddress result) {
  if (length == sizeof kWindowProcName - 1 && std::memcmp(name, kWindowProcName, length) == 0) {
    told.ownProcedure = Number(result);
  }
  Line().Shape("host: export ", {}).Quoted(name, length).Shape(" -> %h", {result}).Took(begun);
}

void FatalErrorLine(std::uint32_t number, const char* location) {
  Line().Shape("host: fatal error %u at %q: the process ends", {number, location}).Write();
}

}  // namespace platform::trace
