// Feeds the module sequences of steps decoded from the fuzz input: callout
// requests (named codes or any 266-byte block, with or without the window
// argument, each window named by its full handle, its low 16 bits or those
// with 0xFFFF above), failures scripted into the next MCI or user32 call,
// window messages to the simulated windows between requests and nested
// inside platform calls, requests made from a host's window procedure (its
// WM_DESTROY handler too), windows created (on a destroyed one's handle
// too), resized and destroyed, the host's own subclasses of them put on and
// taken off, devices closed behind the module's back, with MCI handing a
// closed device's id to the next device, and devices of the host's own
// opened under the video alias. After every step it checks what must always
// hold, and aborts with the call log when something does not: no message
// goes round a loop of procedures, each window's own procedure and each of
// the host's subclasses gets a message sent to it once, no device is left
// open for a window that has gone, none of the host's devices gets a
// command of the module's.
//
// The input is a byte stream read from the front; a step is an opcode byte
// and its operands, and a stream that runs out reads as zeros. make_corpus.sh
// writes the seed corpus in the same format.
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../common/block.h"
#include "../common/mci_numbers.h"
#include "../common/observed.h"
#include "../common/string_service.h"
#include "../common/window_names.h"
#include "callout/entry.h"
#include "state/player_state.h"
#include "bindings/sim/sim.h"
#include "qvplayer.h"

namespace {

using namespace numbers;
using observed::RunsModulesProcedure;
// The harness's own probe: whatever runs the window must pass it through to
// the window's own procedure.
constexpr UINT kProbeMessage = kWmUser + 0x77;

constexpr std::size_t kLogCapacity = 4096;  // the simulation keeps this many calls
// Bounds that keep one input inside the simulation's fixed tables.
constexpr int kMaxWindows = 24;
constexpr int kMaxFailures = 16;
constexpr int kMaxActions = 8;

// The opcodes. The stream's opcode byte is taken modulo kOpCount; requests
// have several values so that most steps are requests.
enum Op : std::uint8_t {
  kOpRequest0, kOpRequest1, kOpRequest2, kOpRequest3, kOpRequest4, kOpRequest5,
  kOpRequest6, kOpRequest7, kOpRequest8, kOpRequest9,
  kOpRawBlock,
  kOpFailNext,
  kOpFailNext2,
  kOpDuring,
  kOpCreateWindow,
  kOpDestroyWindow,
  kOpResizeWindow,
  kOpMessage,
  kOpMessage2,
  kOpWindowProcDirect,
  kOpCloseBehindBack,
  kOpStringReply,
  kOpQuoteClass,
  kOpEnvironment,
  kOpNoBlock,
  kOpHostSubclassOn,
  kOpHostSubclassOff,
  kOpHostDevice,
  kOpCount
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return position_ >= size_; }
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint32_t Pick(std::uint32_t choices) { return Byte() % choices; }
  std::uint16_t Word() {
    const std::uint16_t high = Byte();
    return static_cast<std::uint16_t>(high << 8 | Byte());
  }
  std::uint32_t Long() {
    const std::uint32_t high = Word();
    return high << 16 | Word();
  }
  // Copies up to `count` bytes; returns how many there were.
  std::size_t Take(std::uint8_t* to, std::size_t count) {
    const std::size_t available = size_ - position_ < count ? size_ - position_ : count;
    if (available != 0) std::memcpy(to, data_ + position_, available);
    position_ += available;
    return available;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

bool IsOwnProc(WNDPROC procedure) { return procedure == &QVP_wndProc; }

// The property by which the module keeps, with a window, the procedure
// QVP_wndProc displaced there: whether the module is in its chain.
constexpr char kModulesProperty[] = "QVP_wndProc.previous";

// ---- The module's own record: read only here.
//
// A fresh load gives the record its initial values; an input starts from
// one. The checks look at what a host and the platform see, but for two: the
// device id the module keeps for each clip (against the device open under
// its alias: a wrong one shows only later, if at all, when a command goes to
// whatever device MCI has since given the id), and an entry without a block,
// which must leave every byte of the record as it was.
void ForgetTheModule() { qvp::player = qvp::PlayerState{}; }
MCIDEVICEID RecordedDevice(bool video) {
  return video ? qvp::player.video.clip.deviceId : qvp::player.wave.deviceId;
}
struct RecordSnapshot {
  unsigned char bytes[sizeof(qvp::PlayerState)];
  RecordSnapshot() { std::memcpy(bytes, &qvp::player, sizeof bytes); }
  bool Unchanged() const { return std::memcmp(bytes, &qvp::player, sizeof bytes) == 0; }
};

// What the harness knows beyond the module and the simulation.
struct Harness {
  std::vector<HWND> windows;  // every window this input created, live or not
  int failuresScripted = 0;
  int actionsScripted = 0;
  std::uint8_t quoteClass = 1;  // what ClassifyCharAt answers for a double quote
  char replyText[256] = "";     // what a command string answers
  MCIERROR replyError = 0;
  // The module's device of each kind that a command string or the host
  // closed behind its back: the module keeps that id until its next request
  // of the kind finds the alias gone. 0: none.
  MCIDEVICEID staleVideo = 0;
  MCIDEVICEID staleWave = 0;
  bool videoClosedThisStep = false;
  bool waveClosedThisStep = false;
  // Closes behind the module's back in this step: the log index at the time
  // and the device id.
  std::vector<std::pair<std::size_t, MCIDEVICEID>> closedBehindThisStep;
  // Devices whose MCI_CLOSE a scripted failure refused: MCI still has them
  // open while the module has let go of them.
  std::set<MCIDEVICEID> refusedClose;
  // Windows whose restoring SetWindowLongA a scripted failure refused: they
  // keep QVP_wndProc although the module no longer serves them, and their
  // own procedure is lost (crashes/refused-restore: it must not recurse).
  std::set<std::uint32_t> refusedRestore;
  // Entry calls begun so far, nested ones included, and the ordinal of the
  // first begun of those that ran no set-up: by the time that call began the
  // set-up had completed. 0: none yet.
  std::size_t callsBegun = 0;
  std::size_t setUpCompleteBy = 0;
  std::size_t step = 0;
  // The host's own subclasses, in layers (HostLayer<K>): for each window
  // that has layer K, the procedure it displaced, and the probes it got.
  std::map<std::uint32_t, WNDPROC> displaced[3];
  std::map<std::uint32_t, int> layerProbes[3];
  // Windows a host layer was put on while QVP_wndProc was in their chain:
  // the module may stay chained below it without serving the window.
  std::set<std::uint32_t> mayStayChained;
  // Live windows the module's subclass refused (SetWindowLongA answered
  // null): the clip may show in one without QVP_wndProc seeing its end.
  std::set<std::uint32_t> refusedInstall;
  // Devices the host opened under the video alias itself; and those of them
  // the module may have taken for its clip, when a scripted failure left it
  // no answer to tell them by (see AttributeRefusals). Kept by record, not
  // by id: once one closes, MCI may give the module's next device its id.
  std::set<const sim::Device*> hostDevices;
  std::set<const sim::Device*> mistakenDevices;
  bool videoUntellable = false;
  bool videoOpenAnswerDue = false;
  // A video device whose close MCI refused and that the module keeps, to
  // close at its next request: it may show in a window that has gone.
  MCIDEVICEID videoKeptAfterRefusal = 0;
};

Harness* harness = nullptr;

// The "str-mgr" the module supplies itself, as the module finds it by name
// when the host has no other.
strsvc::ModuleEntry builtInStringService = nullptr;

// ---- The host's own subclasses: kHostLayers procedures, each passing a
// window's messages on to what it displaced there, as a host's do.
constexpr int kHostLayers = 3;

template <int K>
LRESULT CALLBACK HostLayer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (harness == nullptr) return 0;
  if (message == kProbeMessage) ++harness->layerProbes[K][Number(window)];
  const auto displaced = harness->displaced[K].find(Number(window));
  if (displaced == harness->displaced[K].end() || displaced->second == nullptr) return 0;
  return displaced->second(window, message, wParam, lParam);
}
constexpr WNDPROC kHostLayerProcs[kHostLayers] = {HostLayer<0>, HostLayer<1>, HostLayer<2>};

int LayerOf(WNDPROC procedure) {
  for (int k = 0; k < kHostLayers; ++k) {
    if (procedure == kHostLayerProcs[k]) return k;
  }
  return -1;
}

// A window made under a handle that an earlier window had: nothing of the
// earlier one's carries over (but a refused subclass of the earlier one,
// which a device may still show in).
void ForgetWindow(std::uint32_t handle) {
  for (int k = 0; k < kHostLayers; ++k) {
    harness->displaced[k].erase(handle);
    harness->layerProbes[k].erase(handle);
  }
  harness->mayStayChained.erase(handle);
  harness->refusedRestore.erase(handle);
}

// The live window of this input that runs QVP_wndProc as the module's
// subclass (not one whose restore was refused), or null.
HWND WindowRunningModulesProcedure() {
  for (const HWND window : harness->windows) {
    if (sim::WindowExists(window) && RunsModulesProcedure(window) &&
        harness->refusedRestore.count(Number(window)) == 0) {
      return window;
    }
  }
  return nullptr;
}

// QVP_FUZZ_TRACE=1 prints each step, for reading a reproducer; =2 also the
// calls of each step.
bool trace = false;
bool traceCalls = false;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "\ninvariant broken after step %zu: %s\n", harness->step, what);
  std::fprintf(stderr, "  open: video %u wave %u; window running QVP_wndProc 0x%08x\n",
               observed::VideoId(), observed::WaveId(), Number(WindowRunningModulesProcedure()));
  std::fprintf(stderr, "calls of that step:\n");
  sim::PrintCalls();
  std::abort();
}

#define CHECK(condition, what) \
  do {                         \
    if (!(condition)) Fail(what); \
  } while (0)

// ---- The string service and the command strings the simulation answers.

std::uint32_t ClassifyQuote(std::uint8_t* request, const char*) {
  request[strsvc::kOutcome] = harness->quoteClass;
  return harness->quoteClass;
}

// "str-mgr" with a quote class the input chooses; the finds are the module's own.
std::uint32_t BindStringService(void* table) {
  const std::uint32_t result = builtInStringService(table);
  static_cast<strsvc::Operation*>(table)[strsvc::kClassifyCharAt] = ClassifyQuote;
  return result;
}

bool IsVideoAlias(const char* alias) { return strcasecmp(alias, "QVanimation") == 0; }

// Closes the device open under `alias` without the module knowing.
void CloseBehind(const char* alias) {
  const sim::Device* device = sim::FindAlias(alias);
  if (device == nullptr) return;
  const MCIDEVICEID id = device->id;
  // The module's own device (also one it has opened but not yet recorded),
  // unless it is one whose close was refused and that the module let go.
  if (harness->refusedClose.erase(id) == 0) {
    harness->mistakenDevices.erase(device);
    if (harness->hostDevices.erase(device) != 0) {
      // The host's own, closed by a command string or the host; the module's
      // clip too when a request, left no answer to tell the two apart, took
      // it for the clip's before this close (AttributeRefusals sees that
      // refusal only once the step has ended).
      if (RecordedDevice(true) == id) {
        harness->staleVideo = id;
        harness->videoClosedThisStep = true;
      }
    } else if (IsVideoAlias(device->alias)) {
      harness->staleVideo = id;
      harness->videoClosedThisStep = true;
    } else {
      harness->staleWave = id;
      harness->waveClosedThisStep = true;
    }
  }
  harness->closedBehindThisStep.emplace_back(sim::CallCount(), id);
  sim::CloseBehindBack(alias);
}

// As MCI: "close <alias>" and "close all" close, anything else answers the
// scripted text or error. The return text always ends inside the buffer.
MCIERROR AnswerCommandString(const char* command, char* returnText, UINT size, HWND) {
  if (size != 0) returnText[0] = '\0';
  if (strncasecmp(command, "close ", 6) == 0) {
    const char* alias = command + 6;
    if (strcasecmp(alias, "all") == 0) {
      CloseBehind("QVanimation");
      CloseBehind("QVwaveaudio");
      return 0;
    }
    if (sim::FindAlias(alias) == nullptr) return 263;
    CloseBehind(alias);
    return 0;
  }
  if (harness->replyError != 0) return harness->replyError;
  if (size != 0) {
    std::size_t length = strnlen(harness->replyText, sizeof harness->replyText - 1);
    if (length > size - 1) length = size - 1;
    std::memcpy(returnText, harness->replyText, length);
    returnText[length] = '\0';
  }
  return 0;
}

// ---- Choosing windows, texts and codes from the input.

// A window as a host might pass it: none, one this input made (live or
// destroyed), the subclassed one, one cut to its low 16 bits, or any number.
std::uint32_t ChooseWindowNumber(Input& in) {
  const std::uint8_t choice = in.Byte();
  const std::vector<HWND>& windows = harness->windows;
  const HWND made = windows.empty() ? nullptr : windows[(choice >> 3) % windows.size()];
  switch (choice % 8) {
    case 0: return 0;
    case 1: case 2: case 3: case 4: return Number(made);
    case 5: return Number(WindowRunningModulesProcedure());
    case 6: return NameOf(made, WindowName::kLow16);
    default:
      return (choice & 0x40) != 0 ? NameOf(made, WindowName::kLow16HighOnes) : in.Long();
  }
}

HWND ChooseWindow(Input& in) { return HandleOf<HWND>(ChooseWindowNumber(in)); }

const char* const kClipNames[] = {
    "red.avi", "blue.avi", "tone_a.wav", "tone_b.wav", "RED.AVI", "\"red.avi\"",
    "  C:\\Clips\\my clip.avi  ", "\"\"", "re\"d.avi",
};
const char* const kCommands[] = {
    "close QVanimation",         "close QVwaveaudio", "close all",
    "status QVanimation length", "status QVwaveaudio mode", "   close QVanimation",
    "sysinfo all quantity open", "play QVanimation notify", "",
};

// Fills the 256-character text of a block.
void ChooseText(Input& in, std::uint8_t* text) {
  std::memset(text, ' ', QVP_TEXT_SIZE);
  auto put = [text](const char* s) {
    const std::size_t length = std::strlen(s);
    std::memcpy(text, s, length < QVP_TEXT_SIZE ? length : QVP_TEXT_SIZE);
  };
  // The low three bits choose the kind of text, the others which one.
  const std::uint8_t choice = in.Byte();
  switch (choice & 7) {
    case 0:  // all spaces
      break;
    case 1: case 2: case 6:
      put(kClipNames[(choice >> 3) % (sizeof kClipNames / sizeof *kClipNames)]);
      break;
    case 3:
      put(kCommands[(choice >> 3) % (sizeof kCommands / sizeof *kCommands)]);
      break;
    case 4:  // 256 characters, none a space
      std::memset(text, 'x', QVP_TEXT_SIZE);
      std::memcpy(text + QVP_TEXT_SIZE - 4, ".avi", 4);
      if (choice & 0x80) text[QVP_TEXT_SIZE - 1] = '"';
      break;
    default: {  // bytes from the input, spaces after them
      const std::size_t length = in.Byte();
      in.Take(text, length < QVP_TEXT_SIZE ? length : QVP_TEXT_SIZE);
      break;
    }
  }
}

const char* const kCodes[] = {"SAVI", "AAVI", "SWAV", "AWAV", "MCI ",
                              "MCIR", "MCIE", "RESZ", "CENV"};

void ChooseCode(Input& in, std::uint8_t* code) {
  const std::uint8_t choice = in.Pick(sizeof kCodes / sizeof *kCodes + 1);
  if (choice == sizeof kCodes / sizeof *kCodes) {
    in.Take(code, QVP_CODE_SIZE);
    return;
  }
  std::memcpy(code, kCodes[choice], QVP_CODE_SIZE);
  const std::uint8_t lower = in.Byte();  // one bit a letter: lower case
  for (int i = 0; i < QVP_CODE_SIZE; ++i) {
    if ((lower >> i & 1) && code[i] >= 'A' && code[i] <= 'Z') {
      code[i] = static_cast<std::uint8_t>(code[i] + 32);
    }
  }
}

// ---- The checks.

enum class Kind { kVideo, kWave, kCommand, kHandBack, kNothing, kUnknown };

Kind KindOf(const std::uint8_t* code) {
  auto is = [code](const char* name) { return std::memcmp(code, name, QVP_CODE_SIZE) == 0; };
  if (is("SAVI") || is("AAVI")) return Kind::kVideo;
  if (is("SWAV") || is("AWAV")) return Kind::kWave;
  if (is("MCI ")) return Kind::kCommand;
  if (is("MCIR") || is("MCIE")) return Kind::kHandBack;
  if (is("RESZ") || is("CENV")) return Kind::kNothing;
  return Kind::kUnknown;
}

bool StatusFits(Kind kind, unsigned status) {
  if (status == QVP_STATUS_SETUP_FAILED) return true;  // any code, while the set-up fails
  switch (kind) {
    case Kind::kVideo: return status == 0 || status == 3 || status == 5;
    case Kind::kWave: return status == 0 || status == 2 || status == 5;
    case Kind::kCommand: case Kind::kHandBack: case Kind::kNothing: return status == 0;
    case Kind::kUnknown: return status == 5;
  }
  return false;
}

bool IsVideoDevice(const sim::Device& device) { return strcasecmp(device.type, "AVIVideo") == 0; }

// The module's record of one kind of device against what MCI has open.
void CheckDevice(bool video, bool requestOfThisKind) {
  const MCIDEVICEID recorded = RecordedDevice(video);
  const char* alias = video ? "QVanimation" : "QVwaveaudio";
  int open = 0;
  for (MCIDEVICEID id = 1; const sim::Device* device = sim::FindDevice(id); ++id) {
    if (device->open && IsVideoDevice(*device) == video &&
        harness->hostDevices.count(device) == 0 && harness->mistakenDevices.count(device) == 0) {
      ++open;
    }
  }
  CHECK(open <= 1, video ? "more than one video device open" : "more than one wave device open");

  const sim::Device* live = sim::FindAlias(alias);
  const bool hosts = live != nullptr && harness->hostDevices.count(live) != 0;
  const bool mistaken = live != nullptr && harness->mistakenDevices.count(live) != 0;
  CHECK(live == nullptr || hosts || mistaken || IsVideoDevice(*live) == video,
        "a device of the other kind under the alias");
  if (live != nullptr && live->id != recorded) {
    CHECK(hosts || mistaken || harness->refusedClose.count(live->id) != 0,
          video ? "an open video device the module does not record"
                : "an open wave device the module does not record");
  }
  // The host's device under the alias has the closed clip's id, which the
  // module keeps until its next request of the kind tells the two apart.
  CHECK(!hosts || !requestOfThisKind || recorded != live->id,
        "a request took the host's own device under the alias for its clip");
  if (hosts || mistaken) return;
  MCIDEVICEID& stale = video ? harness->staleVideo : harness->staleWave;
  if (recorded != 0 && (live == nullptr || live->id != recorded)) {
    // A device closed by a command string leaves the module with its id, but
    // only until the module's next request of that kind finds the alias gone.
    CHECK(recorded == stale, "the module records a device that is not open under its alias");
    const bool closedThisStep =
        video ? harness->videoClosedThisStep : harness->waveClosedThisStep;
    CHECK(!requestOfThisKind || closedThisStep,
          "a request kept the id of a device closed behind the module's back");
  }
  if (recorded != stale) stale = 0;  // the module has let go of it
}

void CheckWindows() {
  CHECK(sim::NullProcedureCalls() == 0, "a message was passed to a null procedure");
  CHECK(sim::UnloadedDriverCalls() == 0,
        "a message reached the driver of a closed video device (on Windows, a crash)");
  CHECK(sim::MessageLoops() == 0,
        "a message went round a loop of window procedures (on Windows, a stack overflow)");
  CHECK(sim::PropertiesLeftAtDestroy() == 0, "a window went with the module's property on it");
  // The window a video device made itself belongs to its driver.
  for (MCIDEVICEID id = 1; const sim::Device* device = sim::FindDevice(id); ++id) {
    if (!device->open || !sim::WindowExists(device->popUp)) continue;
    CHECK(!IsOwnProc(sim::WindowProc(device->popUp)) &&
              sim::PropertyOf(device->popUp, kModulesProperty) == nullptr,
          "a video device's own window was subclassed");
  }
  // The window the module serves as its subclass, as QVP_wndProc called for
  // each window there has been shows it: at most one, alive, passing
  // messages on to a procedure. (One that passed them to QVP_wndProc itself
  // would recurse until the stack overflows: a crash.) A window where the
  // module may stay chained passes its messages on without being served.
  std::set<std::uint32_t> probed;
  std::uint32_t served = 0;
  const auto probe = [&probed, &served](HWND window) {
    if (window == nullptr || !probed.insert(Number(window)).second) return;
    if (harness->refusedRestore.count(Number(window)) != 0 ||
        harness->mayStayChained.count(Number(window)) != 0) {
      return;
    }
    WNDPROC passedTo = nullptr;
    if (!observed::Serves(window, &passedTo)) return;
    CHECK(served == 0, "more than one window is served as the subclassed one");
    served = Number(window);
    CHECK(sim::WindowExists(window), "the subclassed window no longer exists");
    CHECK(IsOwnProc(sim::WindowProc(window)), "the subclassed window does not run QVP_wndProc");
    CHECK(passedTo != nullptr, "the subclassed window has no procedure to pass to");
  };
  for (const HWND window : harness->windows) probe(window);
  for (MCIDEVICEID id = 1; const sim::Device* device = sim::FindDevice(id); ++id) {
    probe(device->popUp);
  }
  // A probe sent to each live window reaches its own procedure once, and
  // each of the host's subclasses on it once: no procedure is cut off, none
  // sees a message twice, whatever the module's procedure is in the chain.
  for (const HWND window : harness->windows) {
    if (!sim::WindowExists(window)) continue;
    const std::uint32_t number = Number(window);
    if (harness->refusedRestore.count(number) != 0) continue;
    int layersBefore[kHostLayers];
    for (int k = 0; k < kHostLayers; ++k) layersBefore[k] = harness->layerProbes[k][number];
    const std::size_t before = sim::CallCount();
    sim::SendMessage(window, kProbeMessage, 0x1234, 0x5678);
    int reached = 0;
    for (std::size_t i = before; i < sim::CallCount(); ++i) {
      const sim::Call& call = sim::CallAt(i);
      if (call.api == sim::Api::HostWindowProc && call.message == kProbeMessage &&
          Number(call.window) == number && call.wParam == 0x1234 && call.lParam == 0x5678) {
        ++reached;
      }
    }
    CHECK(reached == 1, "a window's own procedure got a message sent to it not once");
    for (int k = 0; k < kHostLayers; ++k) {
      const bool on = harness->displaced[k].count(number) != 0;
      CHECK(harness->layerProbes[k][number] - layersBefore[k] == (on ? 1 : 0),
            "a subclass of the host's got a message sent to its window not once");
    }
  }
  CHECK(sim::NullProcedureCalls() == 0, "a message was passed to a null procedure");
  CHECK(sim::MessageLoops() == 0, "a message went round a loop of window procedures");

  // No device of the module's stays open showing in a window that has gone:
  // the clip closes with its window. Exempt: a device MCI would not close,
  // which the module keeps for its next request, and a window whose
  // subclass SetWindowLongA refused, whose end the module cannot see.
  const sim::Device* video = sim::FindAlias("QVanimation");
  if (video != nullptr && harness->hostDevices.count(video) == 0 &&
      harness->mistakenDevices.count(video) == 0 &&
      video->id != harness->videoKeptAfterRefusal && video->windowNamed != nullptr &&
      !sim::WindowExists(video->windowNamed) &&
      harness->refusedInstall.count(Number(video->windowNamed)) == 0) {
    Fail("a video device is left open for a window that has gone");
  }
  // Nothing of the module's reaches a device the host opened itself.
  for (const sim::Device* device : harness->hostDevices) {
    CHECK(device->open, "the module closed a device of the host's");
    CHECK(device->plays == 0 && device->updates == 0 && device->window == nullptr &&
              device->destination.right == 0 && device->destination.bottom == 0,
          "a command of the module's reached a device of the host's");
  }
}

// ---- One step, bracketed by what the checks need.

void BeginStep() {
  sim::ClearCalls();
  harness->videoClosedThisStep = false;
  harness->waveClosedThisStep = false;
  harness->closedBehindThisStep.clear();
}

// What scripted failures refused in the step, from its calls.
void AttributeRefusals() {
  CHECK(sim::CallCount() < kLogCapacity, "a step made more calls than the simulation logs");
  // A device whose last close in the step was an MCI_CLOSE answered with an
  // error is still open: refused. (MCI gives a closed device's id to the next
  // device, so only the last close of an id tells.)
  std::vector<std::pair<MCIDEVICEID, bool>> lastClose;  // id, refused
  auto note = [&lastClose](MCIDEVICEID id, bool refused) {
    for (auto& entry : lastClose) {
      if (entry.first == id) {
        entry.second = refused;
        return;
      }
    }
    lastClose.emplace_back(id, refused);
  };
  std::size_t behind = 0;
  const auto& closedBehind = harness->closedBehindThisStep;
  for (std::size_t i = 0; i <= sim::CallCount(); ++i) {
    for (; behind < closedBehind.size() && closedBehind[behind].first <= i; ++behind) {
      note(closedBehind[behind].second, false);
    }
    if (i == sim::CallCount()) break;
    const sim::Call& call = sim::CallAt(i);
    if (call.api == sim::Api::SendMciCommand && call.message == kMciClose) {
      note(call.device, call.result != 0);
    }
  }
  // A device whose close MCI refused stays open under its alias; the module
  // keeps it, for its next request of that kind to close, unless a device
  // opened meanwhile took its place.
  for (const auto& [id, refused] : lastClose) {
    const sim::Device* device = sim::FindDevice(id);
    const bool kept = id == RecordedDevice(true) || id == RecordedDevice(false);
    if (refused && device != nullptr && device->open && !kept) {
      harness->refusedClose.insert(id);
    } else {
      harness->refusedClose.erase(id);
    }
    if (refused && device != nullptr && device->open && id == RecordedDevice(true)) {
      harness->videoKeptAfterRefusal = id;
    }
  }
  if (harness->videoKeptAfterRefusal != RecordedDevice(true)) harness->videoKeptAfterRefusal = 0;

  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    // The module asks the device under the alias the window it shows in,
    // to tell its own from the host's. A device of the module's answers it
    // always; one that gives no answer (a scripted failure here) is taken
    // for the clip's, the host's device included: from then on it is the
    // module's as far as the checks go.
    // A video clip opened without that answer cannot tell them apart until
    // it is opened again and answers.
    if (call.api == sim::Api::SendMciCommand && call.message == kMciOpen && call.result == 0 &&
        strcasecmp(call.deviceType, "AVIVideo") == 0) {
      harness->videoOpenAnswerDue = true;
    }
    if (call.api == sim::Api::SendMciCommand && call.message == kMciStatus &&
        call.item == kStatusWindow) {
      if (call.result != 0) {
        harness->mistakenDevices.insert(harness->hostDevices.begin(), harness->hostDevices.end());
        harness->hostDevices.clear();
      }
      // The first answer after an open is the one the module keeps.
      if (harness->videoOpenAnswerDue) harness->videoUntellable = call.result != 0;
      harness->videoOpenAnswerDue = false;
    }
  }

  for (std::size_t i = 0; i < sim::CallCount(); ++i) {
    const sim::Call& call = sim::CallAt(i);
    // A restoring SetWindowLongA on a live window answered with null: the
    // refusal (the module never hands a window a null procedure; checked
    // here too).
    if (call.api != sim::Api::SetWindowProc) continue;
    CHECK(call.procedure != nullptr || !sim::WindowExists(call.window),
          "a window was given a null procedure");
    if (IsOwnProc(call.procedure) && call.result == 0 && call.windowLive) {
      harness->refusedInstall.insert(Number(call.window));
    }
    if (IsOwnProc(call.procedure) || call.result != 0 || !sim::WindowExists(call.window)) continue;
    for (const HWND window : harness->windows) {
      if (NameOf(window, WindowName::kLow16) == NameOf(call.window, WindowName::kLow16)) {
        harness->refusedRestore.insert(Number(window));
      }
    }
  }
}

void CheckAfter(Kind request) {
  AttributeRefusals();
  if (trace) {
    std::fprintf(stderr, "  after: video %u wave %u subclassed 0x%08x; refused closes %zu\n",
                 RecordedDevice(true), RecordedDevice(false),
                 Number(WindowRunningModulesProcedure()), harness->refusedClose.size());
    if (traceCalls) sim::PrintCalls();
  }
  CheckDevice(true, request == Kind::kVideo);
  CheckDevice(false, request == Kind::kWave);
  CheckWindows();
}

// ---- The steps.

// Runs one request through the entry and checks what it handed back; a top
// level request also what must hold afterwards. A nested one comes from a
// host's window procedure while the module is at work.

// A host knows its own windows and the pop-up MCI shows a clip in (MCI names
// it), not the window MCI makes hidden for a clip opened into the host's
// window: only a guess names that one.
bool NamesHiddenDeviceWindow(std::uint32_t number) {
  for (MCIDEVICEID id = 1; const sim::Device* device = sim::FindDevice(id); ++id) {
    if (device->open && !device->popUpShown && sim::WindowExists(device->popUp) &&
        NamesWindow(number, device->popUp)) {
      return true;
    }
  }
  return false;
}

// A host names the windows it has, or numbers that name none; it cannot
// name a window that a later call makes, by its full handle.
void ReserveUnusedHandle(std::uint32_t number) {
  if (!IsLow16BitName(number) && number != 0 && !sim::WindowExists(HandleOf<HWND>(number))) {
    sim::ReserveHandle(number);
  }
}

void RunRequest(std::uint8_t* bytes, std::uint8_t* windowArgument, bool topLevel = true) {
  const std::uint8_t* window =
      windowArgument != nullptr ? windowArgument : bytes + QVP_VALUE_OFFSET;
  if (NamesHiddenDeviceWindow(static_cast<std::uint32_t>(qvp_get_be32(window)))) return;
  std::uint8_t input[QVP_BLOCK_SIZE];
  std::memcpy(input, bytes, QVP_BLOCK_SIZE);
  ReserveUnusedHandle(static_cast<std::uint32_t>(qvp_get_be32(bytes + QVP_VALUE_OFFSET)));
  if (windowArgument != nullptr) {
    ReserveUnusedHandle(static_cast<std::uint32_t>(qvp_get_be32(windowArgument)));
  }

  if (topLevel) BeginStep();
  const std::size_t firstCall = sim::CallCount();
  const std::size_t ordinal = ++harness->callsBegun;
  const int result = QVPLAYER(nullptr, bytes, windowArgument);

  CHECK(result == QvPrimaryEntry(), "the entries return different values");
  // The set-up runs until one completes, then never again: once a call has
  // made none, no call begun after it makes one. Begun after, not ended
  // after: a request made from a window procedure inside a request finds
  // the set-up that the outer request ran at its start complete, and ends
  // first.
  const bool setUpRan =
      sim::Find(sim::Api::QueryOperatingSystem, sim::kAnyMessage, firstCall) != sim::CallCount();
  const std::size_t completeBy = harness->setUpCompleteBy;
  CHECK(!setUpRan || completeBy == 0 || ordinal < completeBy,
        "the set-up ran again after it had completed");
  if (!setUpRan && (completeBy == 0 || ordinal < completeBy)) harness->setUpCompleteBy = ordinal;
  for (int i = 0; i < QVP_CODE_SIZE; ++i) {
    const std::uint8_t c = input[i];
    const std::uint8_t upper = c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
    CHECK(bytes[i] == upper, "the request code was not uppercased in place, and only that");
  }
  const Kind kind = KindOf(bytes);
  const unsigned status = qvp_status(bytes);
  if (trace) {
    std::fprintf(stderr, "step %zu%s: \"%.4s\" window 0x%08lx%s text \"%.48s\" -> status %u\n",
                 harness->step, topLevel ? "" : " (nested)", reinterpret_cast<const char*>(bytes),
                 qvp_get_be32(window),
                 windowArgument != nullptr ? " (argument)" : "",
                 reinterpret_cast<const char*>(input + QVP_TEXT_OFFSET), status);
  }
  CHECK(StatusFits(kind, status), "a status the request cannot give");
  CHECK(status != QVP_STATUS_SETUP_FAILED || setUpRan, "status 4 from a call that ran no set-up");

  const bool handBack = kind == Kind::kHandBack && status == 0;
  if (handBack) {
    CHECK(std::memchr(bytes + QVP_TEXT_OFFSET, '\0', QVP_TEXT_SIZE) == nullptr,
          "a text handed back holds a NUL");
  } else {
    CHECK(std::memcmp(bytes + QVP_TEXT_OFFSET, input + QVP_TEXT_OFFSET, QVP_TEXT_SIZE) == 0,
          "a request that hands back nothing changed the block text");
  }
  const bool returnText = handBack && bytes[3] == 'R';
  if (!returnText) {
    CHECK(std::memcmp(bytes + QVP_VALUE_OFFSET, input + QVP_VALUE_OFFSET, 4) == 0,
          "a request other than MCIR changed the block value");
  }
  if (topLevel) CheckAfter(status == QVP_STATUS_SETUP_FAILED ? Kind::kUnknown : kind);
}

struct Request {
  std::unique_ptr<std::uint8_t[]> block{new std::uint8_t[QVP_BLOCK_SIZE]};
  std::unique_ptr<std::uint8_t[]> window{new std::uint8_t[4]};
  bool withWindow = false;
};

// A named code, a chosen window and text, the window argument or not.
void ChooseRequest(Input& in, Request* request) {
  std::uint8_t* bytes = request->block.get();
  ChooseCode(in, bytes);
  qvp_put_be16(bytes + QVP_STATUS_OFFSET, in.Word());
  qvp_put_be32(bytes + QVP_VALUE_OFFSET, ChooseWindowNumber(in));
  ChooseText(in, bytes + QVP_TEXT_OFFSET);
  const std::uint8_t argument = in.Pick(3);
  request->withWindow = argument != 0;
  // The argument names the same window as the block, or another one.
  qvp_put_be32(request->window.get(),
               argument == 1 ? qvp_get_be32(bytes + QVP_VALUE_OFFSET) : ChooseWindowNumber(in));
}

void StepRequest(Input& in) {
  Request request;
  ChooseRequest(in, &request);
  RunRequest(request.block.get(), request.withWindow ? request.window.get() : nullptr);
}

// Any 266 bytes at all, and any 4-byte window argument or none.
void StepRawBlock(Input& in) {
  Request request;
  std::memset(request.block.get(), 0, QVP_BLOCK_SIZE);
  in.Take(request.block.get(), QVP_BLOCK_SIZE);
  request.withWindow = in.Byte() & 1;
  const std::uint32_t window = in.Long();
  qvp_put_be32(request.window.get(), window);
  RunRequest(request.block.get(), request.withWindow ? request.window.get() : nullptr);
}

struct Target {
  sim::Api api;
  UINT message;
};

const Target kFailTargets[] = {
    {sim::Api::SendMciCommand, kMciOpen},   {sim::Api::SendMciCommand, kMciClose},
    {sim::Api::SendMciCommand, kMciPlay},   {sim::Api::SendMciCommand, kMciWindow},
    {sim::Api::SendMciCommand, kMciPut},    {sim::Api::SendMciCommand, kMciUpdate},
    {sim::Api::SendMciCommand, sim::kAnyMessage},
    {sim::Api::SendMciString, sim::kAnyMessage},
    {sim::Api::GetMciErrorText, sim::kAnyMessage},
    {sim::Api::SetWindowProc, sim::kAnyMessage},
    {sim::Api::BeginWindowPaint, sim::kAnyMessage},
    {sim::Api::EndWindowPaint, sim::kAnyMessage},
    {sim::Api::ReadClientRect, sim::kAnyMessage},
};

// MCI's own numbers, one it has no text for, and any other.
std::uintptr_t ChooseMciError(Input& in) {
  static const MCIERROR kErrors[] = {257, 263, 265, 274, 275, 289, 296, 346};
  const std::uint8_t choice = in.Byte();
  if (choice % 10 < 8) return kErrors[choice % 10];
  if (choice % 10 == 8) return 0x10000u | choice;
  const std::uint32_t any = in.Long();
  return any == 0 ? 1 : any;  // a failure is never MCI's 0
}

void StepFailNext(Input& in) {
  const Target target = kFailTargets[in.Pick(sizeof kFailTargets / sizeof *kFailTargets)];
  const bool mci = target.api == sim::Api::SendMciCommand || target.api == sim::Api::SendMciString;
  const std::uintptr_t result = mci ? ChooseMciError(in) : 0;
  if (harness->failuresScripted == kMaxFailures) return;
  ++harness->failuresScripted;
  sim::FailNext(target.api, target.message, result);
}

// WM_NCDESTROY is a window's last message, which Windows alone sends as it
// destroys the window: the module, taking it for that, lets go of the
// window's chain. A live window chosen for it is destroyed instead.
bool EndsAsWindowsDoes(HWND window, UINT message) {
  if (message != kWmNcDestroy || !sim::WindowExists(window)) return false;
  sim::DestroyWindow(window);
  return true;
}

void SendChosenMessage(Input& in, HWND window) {
  static const UINT kMessages[] = {kWmSize, kWmPaint, kWmDestroy, kWmMove, kWmClose,
                                   kWmEraseBackground, kWmNcDestroy, kWmUser + 1};
  const std::uint8_t choice = in.Byte();
  const UINT message = choice % 9 < 8 ? kMessages[choice % 9] : in.Word();
  const WPARAM wParam = in.Long();
  const LPARAM lParam = static_cast<std::int32_t>(in.Long());
  if (EndsAsWindowsDoes(window, message)) return;
  sim::SendMessage(window, message, wParam, lParam);
}

// A new window; as Windows does, it may get the handle of a destroyed one.
void CreateChosenWindow(Input& in) {
  const std::uint16_t width = in.Word(), height = in.Word();
  if (static_cast<int>(harness->windows.size()) == kMaxWindows) return;
  const std::vector<HWND>& windows = harness->windows;
  const bool reuse = width & 0x8000;
  const HWND old = windows.empty() ? nullptr : windows[height % windows.size()];
  const HWND made = reuse && old != nullptr && !sim::WindowExists(old)
                        ? sim::CreateWindowWithHandle(Number(old), width % 2048, height % 2048)
                        : sim::CreateWindow(width % 2048, height % 2048);
  ForgetWindow(Number(made));
  harness->windows.push_back(made);
}

// A window step: also what a nested action does.
void WindowStep(Op op, Input& in) {
  switch (op) {
    case kOpCreateWindow:
      CreateChosenWindow(in);
      break;
    case kOpDestroyWindow:
      sim::DestroyWindow(ChooseWindow(in));
      break;
    case kOpResizeWindow: {
      const HWND window = ChooseWindow(in);
      const int width = in.Word() % 4096, height = in.Word() % 4096;
      sim::ResizeWindow(window, width, height);
      break;
    }
    case kOpWindowProcDirect: {  // as Windows calls a window procedure, any window at all
      const HWND window = ChooseWindow(in);
      const UINT message = in.Pick(3) == 0 ? in.Word() : (in.Byte() & 1 ? kWmPaint : kWmSize);
      const WPARAM wParam = in.Long();
      const LPARAM lParam = static_cast<std::int32_t>(in.Long());
      if (EndsAsWindowsDoes(window, message)) break;
      QVP_wndProc(window, message, wParam, lParam);
      break;
    }
    case kOpCloseBehindBack:
      CloseBehind(in.Byte() & 1 ? "QVwaveaudio" : "QVanimation");
      break;
    case kOpHostSubclassOn: {  // a layer of the host's own on top of the window's chain
      const HWND window = ChooseWindow(in);
      const int k = static_cast<int>(in.Pick(kHostLayers));
      const std::uint32_t number = Number(sim::FullHandleOf(window));
      if (number == 0 || harness->displaced[k].count(number) != 0) break;
      if (IsOwnProc(sim::WindowProc(window)) ||
          sim::PropertyOf(window, kModulesProperty) != nullptr) {
        harness->mayStayChained.insert(number);
      }
      harness->displaced[k][number] = sim::SubclassWindow(window, kHostLayerProcs[k]);
      break;
    }
    case kOpHostSubclassOff: {  // as a host does: its own layer, when it is on top
      const HWND window = ChooseWindow(in);
      const std::uint32_t number = Number(sim::FullHandleOf(window));
      const int k = LayerOf(sim::WindowProc(window));
      if (number == 0 || k < 0) break;
      sim::SubclassWindow(window, harness->displaced[k][number]);
      harness->displaced[k].erase(number);
      break;
    }
    case kOpHostDevice: {  // the host closes the clip and opens its own device under the alias
      const bool wave = in.Byte() & 1;
      CloseBehind("QVanimation");
      const MCIDEVICEID id = sim::OpenBehindBack(wave ? "waveaudio" : "AVIVideo", "QVanimation");
      if (id != 0) {
        (harness->videoUntellable ? harness->mistakenDevices : harness->hostDevices)
            .insert(sim::FindDevice(id));
      }
      break;
    }
    default:
      SendChosenMessage(in, ChooseWindow(in));
      break;
  }
}

void ScheduleNested(Input& in) {
  // What may run inside a platform call: MCI's waiting calls dispatch the
  // window messages that arrive meanwhile, BeginPaint sends the window its
  // erase messages, and a host's own procedure (which QVP_wndProc passes
  // messages on to) may make a request. The first four only requests make,
  // QVP_wndProc makes the last four too.
  static const Target kDuringTargets[] = {
      {sim::Api::SendMciCommand, kMciOpen},   {sim::Api::SendMciCommand, kMciPlay},
      {sim::Api::SendMciCommand, kMciWindow}, {sim::Api::SendMciString, sim::kAnyMessage},
      {sim::Api::HostWindowProc, sim::kAnyMessage},
      {sim::Api::SendMciCommand, kMciClose},  {sim::Api::SendMciCommand, kMciPut},
      {sim::Api::SendMciCommand, kMciUpdate}, {sim::Api::BeginWindowPaint, sim::kAnyMessage},
  };
  Target target = kDuringTargets[in.Pick(sizeof kDuringTargets / sizeof *kDuringTargets)];
  // The action's operands are decoded now, from bytes of its own.
  std::vector<std::uint8_t> operands(24);
  const std::uint8_t kind = in.Byte();
  operands.resize(in.Take(operands.data(), operands.size()));
  if (harness->actionsScripted == kMaxActions) return;
  ++harness->actionsScripted;
  if (target.api == sim::Api::HostWindowProc) {
    // A host that makes a request when its procedure gets one of these (never
    // any message: the checks' probe must not set it off).
    static const UINT kMessages[] = {kWmPaint, kWmSize, kWmDestroy, kWmMove, kWmUser + 1};
    target.message = kMessages[kind % (sizeof kMessages / sizeof *kMessages)];
    sim::During(target.api, target.message, [operands] {
      Input nested(operands.data(), operands.size());
      Request request;
      ChooseRequest(nested, &request);
      RunRequest(request.block.get(), request.withWindow ? request.window.get() : nullptr, false);
    });
    return;
  }
  if (target.api == sim::Api::BeginWindowPaint) {
    sim::During(target.api, target.message, [operands] {
      Input nested(operands.data(), operands.size());
      const HWND window = ChooseWindow(nested);
      sim::SendMessage(window, nested.Byte() & 1 ? kWmNcPaint : kWmEraseBackground,
                       nested.Long(), 0);
    });
    return;
  }
  static const Op kNestedOps[] = {kOpMessage,         kOpResizeWindow,   kOpDestroyWindow,
                                  kOpCloseBehindBack, kOpCreateWindow,   kOpHostSubclassOn,
                                  kOpHostSubclassOff};
  const Op op = kNestedOps[kind % (sizeof kNestedOps / sizeof *kNestedOps)];
  sim::During(target.api, target.message, [op, operands] {
    Input nested(operands.data(), operands.size());
    WindowStep(op, nested);
  });
}

void StepStringReply(Input& in) {
  std::memset(harness->replyText, 0, sizeof harness->replyText);
  // Up to 255 characters, so that the text and its NUL fill MCI's buffer.
  in.Take(reinterpret_cast<std::uint8_t*>(harness->replyText), in.Byte());
  harness->replyError = in.Byte() % 4 == 0 ? static_cast<MCIERROR>(ChooseMciError(in)) : 0;
}

void StepEnvironment(Input& in) {
  const std::uint8_t choice = in.Byte();
  static const std::uint8_t kTypes[] = {131, 5, 7, 0};
  sim::SetOperatingSystem(choice & 0x10 ? 1 : 0, kTypes[choice % 4]);
  sim::SetStringServiceFound((choice & 0x20) == 0);
  sim::SetDeviceIdReuse((choice & 0x40) == 0);
}

// The entry without a block, and the primary entry: neither changes anything.
void StepNoBlock(Input& in) {
  std::uint8_t window[4];
  qvp_put_be32(window, in.Long());
  const int before = QvPrimaryEntry();
  const RecordSnapshot state;
  const int result = in.Byte() & 1 ? QVPLAYER(nullptr, nullptr, window) : QvPrimaryEntry();
  CHECK(result == before, "an entry without a block returned another value");
  CHECK(state.Unchanged(), "an entry without a block changed the module's state");
}

void Step(Input& in) {
  const Op op = static_cast<Op>(in.Pick(kOpCount));
  if (op <= kOpRequest9) {
    StepRequest(in);
    return;
  }
  if (op == kOpRawBlock) {
    StepRawBlock(in);
    return;
  }
  if (trace) std::fprintf(stderr, "step %zu: op %d\n", harness->step, op);
  BeginStep();
  switch (op) {
    case kOpFailNext: case kOpFailNext2: StepFailNext(in); break;
    case kOpDuring: ScheduleNested(in); break;
    case kOpStringReply: StepStringReply(in); break;
    case kOpQuoteClass: harness->quoteClass = in.Byte(); break;
    case kOpEnvironment: StepEnvironment(in); break;
    case kOpNoBlock: StepNoBlock(in); break;
    default: WindowStep(op, in); break;
  }
  CheckAfter(Kind::kNothing);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tracing = std::getenv("QVP_FUZZ_TRACE");
  trace = tracing != nullptr && (std::strcmp(tracing, "1") == 0 || std::strcmp(tracing, "2") == 0);
  traceCalls = tracing != nullptr && std::strcmp(tracing, "2") == 0;

  // The built-in str-mgr, as the module finds it on a machine with no other.
  sim::Reset();
  ForgetTheModule();
  std::uint8_t block[QVP_BLOCK_SIZE];
  qvp_make_request(block, QVP_CHECK_ENVIRONMENT, 0, "");
  QVPLAYER(nullptr, block, nullptr);
  const sim::Call* find = sim::Last(sim::Api::FindModule);
  if (find != nullptr) builtInStringService = reinterpret_cast<strsvc::ModuleEntry>(find->result);
  if (builtInStringService == nullptr) {
    std::fprintf(stderr, "the set-up found no str-mgr\n");
    std::abort();
  }
  sim::Reset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::Reset();
  ForgetTheModule();
  Harness state;
  harness = &state;
  sim::SetStringService(BindStringService);
  sim::SetStringHandler(AnswerCommandString);
  sim::SetDeviceIdReuse(true);  // as MCI does: a closed device's id goes to the next one

  Input in(data, size);
  while (!in.done()) {
    ++state.step;
    Step(in);
  }
  sim::Reset();  // drops scripted actions before `state` goes
  harness = nullptr;
  return 0;
}
