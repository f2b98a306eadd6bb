// The callout entry as a host sees it under Wine: the DLL's exports,
// imports and size, the console line, the codes, the set-up check and the request's
// window.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "wine_mci_direct.h"
#include "wine_support.h"

namespace {

// Examines the DLL from two sides: PeImage reads the headers and tables of the mapped image, and
// the request tests call its entry with blocks, then look at the block, standard output, the
// debugger's exceptions and the notified windows. Most tests share the one instance that
// LoadModule gives, and with it the texts and the last result it keeps between calls. A test that
// relies on that state therefore first makes a request that sets it, usually a rejected "MCI "
// command whose error text "MCIE" then reads. ModuleCopy serves the tests that need an instance
// never entered before or one they can unload.
constexpr char kConsoleLine[] =
    "This module is designed to be called via the Quorvane CALLOUT mechanism.";

using PrimaryEntry = int (*)();

// ---- The loaded image, read as the loader reads it ----

class PeImage {
 public:
  explicit PeImage(HMODULE module) : base_(reinterpret_cast<const unsigned char*>(module)) {}

  // The headers of this program's own width: a host loads only a DLL of its own width.
  const IMAGE_NT_HEADERS& headers() const {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
    // e_lfanew is the offset of the NT headers from the start of the image. IMAGE_NT_HEADERS is
    // the 32-bit or the 64-bit layout depending on how this program is built, so the cast fits
    // only a module of the same width.
    return *reinterpret_cast<const IMAGE_NT_HEADERS*>(base_ + dos->e_lfanew);
  }
  const IMAGE_DATA_DIRECTORY& directory(int index) const {
    return headers().OptionalHeader.DataDirectory[index];
  }
  template <typename T>
  const T* at(DWORD rva) const {
    // The loader has already placed the sections, so a relative virtual address is a plain offset
    // from the module's base; a file read from disk would need a translation through the section
    // table.
    return reinterpret_cast<const T*>(base_ + rva);
  }
  const void* address(DWORD rva) const { return base_ + rva; }

  const IMAGE_EXPORT_DIRECTORY& exports() const {
    return *at<IMAGE_EXPORT_DIRECTORY>(directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  }
  // Name -> index into the export address table.
  std::vector<std::pair<std::string, WORD>> exportNames() const {
    const IMAGE_EXPORT_DIRECTORY& table = exports();
    const DWORD* names = at<DWORD>(table.AddressOfNames);
    // Entry i of this table belongs to name i. It holds an index into the address table, not the
    // ordinal itself: the ordinal is the index plus Base, so with Base 1, index 0 is ordinal 1.
    const WORD* indices = at<WORD>(table.AddressOfNameOrdinals);
    std::vector<std::pair<std::string, WORD>> result;
    for (DWORD i = 0; i < table.NumberOfNames; ++i) result.emplace_back(at<char>(names[i]), indices[i]);
    return result;
  }
  DWORD exportRva(WORD index) const { return at<DWORD>(exports().AddressOfFunctions)[index]; }

  std::vector<std::string> importedDlls() const {
    std::vector<std::string> result;
    const IMAGE_DATA_DIRECTORY& imports = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    // A zero address means the image has no import directory; going on would read the DOS header
    // as import descriptors.
    if (imports.VirtualAddress == 0) return result;
    // The descriptor array carries no count: an entry whose Name is zero ends it.
    for (const auto* entry = at<IMAGE_IMPORT_DESCRIPTOR>(imports.VirtualAddress); entry->Name != 0;
         ++entry) {
      std::string name = at<char>(entry->Name);
      // DLL names are matched without regard to case, so "KERNEL32.dll" becomes "kernel32.dll"
      // here and callers can compare with lower-case names. The unsigned char parameter keeps
      // bytes above 127 from reaching tolower as negative numbers.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      result.push_back(name);
    }
    return result;
  }

 private:
  // Not owned: the module must stay loaded while this object, or a pointer or reference obtained
  // from it, is in use.
  const unsigned char* base_;
};

// ---- A module instance of its own: a copy of the DLL, alone in a folder ----

class ModuleCopy {
 public:
  explicit ModuleCopy(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The tag keeps the copies of one process apart and the process id keeps test programs running
    // side by side apart. The path matters because loading a path that is already loaded only adds
    // a reference to the same module instead of making a new one.
    folder_ = std::string(temp) + "qvp-" + tag + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
    path_ = folder_ + "\\qvplayer_" + tag + ".dll";
    // FALSE lets the copy replace a file left by an earlier run. The result of CreateDirectoryA
    // needs no check of its own: an existing folder will do, and a missing one makes this copy
    // fail, which copied() reports.
    copied_ = CopyFileA((ProgramFolder() + "qvplayer.dll").c_str(), path_.c_str(), FALSE) != 0;
  }
  ~ModuleCopy() {
    // The order counts: the file of a loaded DLL cannot be deleted, and a folder can be removed
    // only once it is empty.
    Unload();
    DeleteFileA(path_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  ModuleCopy(const ModuleCopy&) = delete;
  ModuleCopy& operator=(const ModuleCopy&) = delete;

  bool copied() const { return copied_; }
  const std::string& path() const { return path_; }
  HMODULE Load() {
    handle_ = LoadLibraryA(path_.c_str());
    return handle_;
  }
  void Unload() {
    if (handle_ != nullptr) FreeLibrary(handle_);
    // Cleared so that the destructor, which calls Unload again, does not release a reference that
    // a test has already given back.
    handle_ = nullptr;
  }
  // Looks the name up in this copy, not in the shared module, so it has to be called between Load
  // and Unload.
  QVPLAYER_ENTRY entry() const {
    return reinterpret_cast<QVPLAYER_ENTRY>(
        reinterpret_cast<void*>(GetProcAddress(handle_, "QVPLAYER")));
  }

 private:
  std::string folder_;
  std::string path_;
  bool copied_ = false;
  HMODULE handle_ = nullptr;
};

// ---- What the process owns ----

struct WindowCount {
  DWORD process;
  int windows;
};

BOOL CALLBACK CountIfMine(HWND window, LPARAM data) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  auto* count = reinterpret_cast<WindowCount*>(data);
  if (process == count->process) ++count->windows;
  // TRUE keeps EnumWindows going; FALSE would end the count at the first window.
  return TRUE;
}

// Top-level and message-only windows.
int WindowsOfThisProcess() {
  WindowCount count{GetCurrentProcessId(), 0};
  EnumWindows(CountIfMine, reinterpret_cast<LPARAM>(&count));
  // EnumWindows does not report message-only windows, so they are walked one by one, each call
  // starting after the window found last.
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) {
    CountIfMine(window, reinterpret_cast<LPARAM>(&count));
  }
  return count.windows;
}

// A thread snapshot covers the whole system whatever process id is passed, hence the filter on the
// owner. A failed snapshot gives -1, which no real count can be.
int ThreadsOfThisProcess() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 thread{};
  // Thread32First fails unless the size is set beforehand.
  thread.dwSize = sizeof thread;
  int threads = 0;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    if (thread.th32OwnerProcessID == GetCurrentProcessId()) ++threads;
  }
  CloseHandle(snapshot);
  return threads;
}

// ---- The debugger's view: OutputDebugStringA raises this exception ----

constexpr DWORD kDebugPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C
// Global because a vectored handler is given no context pointer of its own. Each new
// DebugOutputWatch empties it, so two watches must not overlap.
std::vector<std::string> debugLines;

LONG CALLBACK SeeDebugOutput(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  if (record.ExceptionCode == kDebugPrintException && record.NumberParameters >= 2) {
    // The first parameter is the length and the second the address of the text, which belongs to
    // the caller of OutputDebugStringA; it is copied here while that call is still in progress.
    debugLines.emplace_back(reinterpret_cast<const char*>(record.ExceptionInformation[1]));
  }
  // The handler only listens. The search goes on so that the exception is dealt with as it would
  // be without the watch.
  return EXCEPTION_CONTINUE_SEARCH;
}

// Collects debugger lines from construction to destruction. lines() refers to the shared list, so
// what it shows is lost when the next watch starts.
class DebugOutputWatch {
 public:
  DebugOutputWatch() : handler_(AddVectoredExceptionHandler(1, SeeDebugOutput)) { debugLines.clear(); }
  ~DebugOutputWatch() { RemoveVectoredExceptionHandler(handler_); }
  const std::vector<std::string>& lines() const { return debugLines; }

 private:
  void* handler_;
};

// The text without one trailing line end, or "" when it has none.
std::string OneLine(const std::string& text) {
  // The longer ending has to be tried first: with "\n" first, "text\r\n" would come back as
  // "text\r". Only one ending is removed, so "text\n\n" gives "text\n" and fails a comparison with
  // a single line.
  for (const char* end : {"\r\n", "\n"}) {
    const std::size_t length = std::strlen(end);
    if (text.size() >= length && text.compare(text.size() - length, length, end) == 0) {
      return text.substr(0, text.size() - length);
    }
  }
  return "";
}

int CallWithoutBlock() { return LoadModule().entry(nullptr, nullptr, nullptr); }

// The same, with the console line sent to the NUL device.
int QuietCallWithoutBlock() {
  const HANDLE sink = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, sink);
  const int result = CallWithoutBlock();
  // The old handle goes back before the sink is closed; otherwise standard output would for a
  // moment name a closed handle.
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(sink);
  return result;
}

int CallBlock(Block& block) { return LoadModule().entry(nullptr, block.bytes, nullptr); }

Block WithCode(const char code[4], const std::string& text = "", std::uint32_t value = 0) {
  Block block("XXXX", text, value);
  // Copied as four raw bytes so that codes holding NULs, such as "MCI\0", arrive whole. The code
  // must therefore point to at least four readable bytes.
  std::memcpy(block.bytes, code, 4);
  return block;
}

}  // namespace

// ---- Exports and imports ----

// i686: PE32 for the I386 machine; x86-64: PE32+ for AMD64.
TEST(Dll, IsADllForTheHostsOwnMachine) {
  const bool wide = sizeof(void*) == 8;
  const PeImage image(LoadModule().handle);
  EXPECT_EQ(image.headers().FileHeader.Machine,
            wide ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);
  EXPECT_EQ(image.headers().OptionalHeader.Magic,
            wide ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
  EXPECT_NE(image.headers().FileHeader.Characteristics & IMAGE_FILE_DLL, 0);
}

TEST(Dll, NamedExportsAreTheEntryTwiceAndTheWindowProcedure) {
  const Module& module = LoadModule();
  const PeImage image(module.handle);
  std::set<std::string> names;
  for (const auto& name : image.exportNames()) names.insert(name.first);
  // Comparing whole sets fails on an export too many as well as on a missing one.
  EXPECT_EQ(names, (std::set<std::string>{"QVPLAYER", "QVP_wndProc", "qvplayer"}))
      << "the window procedure must carry its plain name, not a decorated one";

  const FARPROC upper = GetProcAddress(module.handle, "QVPLAYER");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper, GetProcAddress(module.handle, "qvplayer"));
  EXPECT_NE(GetProcAddress(module.handle, "QVP_wndProc"), nullptr);
  EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(module.handle, "QVP_wndProc")),
            reinterpret_cast<void*>(upper));
}

TEST(Dll, PrimaryEntryIsOrdinalOneWithNoName) {
  const Module& module = LoadModule();
  const PeImage image(module.handle);
  const IMAGE_EXPORT_DIRECTORY& exports = image.exports();
  // These two checks keep ordinal 1 inside the table, from Base up to Base + NumberOfFunctions -
  // 1. A Base above 1 would make the subtraction below wrap round.
  ASSERT_LE(exports.Base, 1u);
  ASSERT_LT(1u, exports.Base + exports.NumberOfFunctions);
  const WORD index = static_cast<WORD>(1 - exports.Base);
  const DWORD rva = image.exportRva(index);
  ASSERT_NE(rva, 0u) << "ordinal 1 exports nothing";

  for (const auto& name : image.exportNames()) {
    EXPECT_NE(name.second, index) << "\"" << name.first << "\" names ordinal 1";
  }
  const FARPROC primary = GetProcAddress(module.handle, MAKEINTRESOURCEA(1));
  // The loader's own answer for ordinal 1 must be the address computed from the table, which ties
  // the checks on the table to what a host really gets.
  EXPECT_EQ(reinterpret_cast<const void*>(primary), image.address(rva));
  for (const char* name : {"QVPLAYER", "QVP_wndProc"}) {
    EXPECT_NE(primary, GetProcAddress(module.handle, name)) << name;
  }
}

TEST(Dll, ImportsOnlySystemDlls) {
  const PeImage image(LoadModule().handle);
  const std::set<std::string> system{"kernel32.dll", "user32.dll", "winmm.dll", "msvcrt.dll"};
  const std::vector<std::string> imported = image.importedDlls();
  // Without this an unread or empty import table would pass, since the loop would have nothing to
  // check.
  EXPECT_FALSE(imported.empty());
  for (const std::string& name : imported) {
    EXPECT_EQ(system.count(name), 1u) << "a host would need " << name << " beside the module";
  }
}

// A host drops in one small file: each flavour within 32 KB.
TEST(Dll, FileIsAtMost32Kilobytes) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_NE(GetFileAttributesExA((ProgramFolder() + "qvplayer.dll").c_str(), GetFileExInfoStandard,
                                 &data),
            0);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_LE(data.nFileSizeLow, 32u * 1024) << "bytes";
}

TEST(Dll, LoadsAloneFromAFolderAndLoadingAndUnloadingOpensNothing) {
  ModuleCopy copy("alone");
  ASSERT_TRUE(copy.copied());
  // The counts are taken after the copy is made but before it is loaded, so a difference later can
  // come only from loading or unloading.
  const std::string openBefore = OpenDeviceCount();
  const int windowsBefore = WindowsOfThisProcess();
  const int threadsBefore = ThreadsOfThisProcess();

  ASSERT_NE(copy.Load(), nullptr) << "error " << GetLastError();
  EXPECT_EQ(OpenDeviceCount(), openBefore);
  EXPECT_EQ(WindowsOfThisProcess(), windowsBefore);
  EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);

  copy.Unload();
  // GetModuleHandleA adds no reference, so null here means that the single FreeLibrary was enough
  // and nothing else holds the copy.
  EXPECT_EQ(GetModuleHandleA(copy.path().c_str()), nullptr) << "the copy stayed loaded";
  EXPECT_EQ(OpenDeviceCount(), openBefore);
  EXPECT_EQ(WindowsOfThisProcess(), windowsBefore);
  EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
}

// ---- The primary entry and the value the entries return ----

TEST(Entry, PrimaryEntryAndBlocklessCallReturnTheLastResultAndChangeNothing) {
  const Module& module = LoadModule();
  const auto primary =
      reinterpret_cast<PrimaryEntry>(reinterpret_cast<void*>(GetProcAddress(module.handle, MAKEINTRESOURCEA(1))));
  ASSERT_NE(primary, nullptr);

  std::set<int> seen;
  for (const char* code : {"resz", "RESZ", "Resz"}) {
    Block block(code);
    const int result = CallBlock(block);
    seen.insert(result);
    // Reading the value twice shows that reading does not reset it; the call without a block must
    // return the same value, and the last read shows that this call did not replace it either.
    EXPECT_EQ(primary(), result) << code;
    EXPECT_EQ(primary(), result) << code << ": a second call";
    EXPECT_EQ(QuietCallWithoutBlock(), result) << code;
    EXPECT_EQ(primary(), result) << code << ": after the call without a block";
  }
  // At least two different results are needed, or an entry that returns a constant would pass.
  ASSERT_GE(seen.size(), 2u) << "the requests gave one result only, so the check cannot fail";
}

// ---- The console line ----

TEST(ConsoleLine, WithoutBlockOneLineGoesToStandardOutputAndNowhereElse) {
  // Leaves an error text in the module, so that the comparison at the end can notice if the call
  // without a block changes it.
  Request("MCI ", "no such command");
  const std::string errorBefore = Request("MCIE").text();

  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // Nobody reads the pipe while the entry writes to it on this same thread, so the buffer is made
  // far larger than the line; a full pipe would block the call for good.
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16));
  std::fflush(stdout);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  {
    DebugOutputWatch debug;
    SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    CallWithoutBlock();
    SetStdHandle(STD_OUTPUT_HANDLE, saved);
    // The message part is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(debug.lines().empty()) << "also sent to the debugger: " << debug.lines().front();
  }
  // ReadFile reports the end of the pipe only after the last write handle is closed; with this one
  // open the loop below would wait for ever.
  CloseHandle(writeEnd);
  std::string written;
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) written.append(chunk, got);
  CloseHandle(readEnd);

  // OneLine gives "" for text without a line end, so the line end is required here, while the
  // debugger test accepts the line with or without one.
  EXPECT_EQ(OneLine(written), kConsoleLine) << "written: [" << written << "]";
  EXPECT_EQ(Request("MCIE").text(), errorBefore) << "the call without a block changed the kept text";
}

TEST(ConsoleLine, WithoutStandardOutputTheLineGoesToTheDebugger) {
  std::fflush(stdout);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  DebugOutputWatch debug;
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  CallWithoutBlock();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  // Each OutputDebugStringA call raises one exception, so the line must be sent whole in a single
  // call.
  ASSERT_EQ(debug.lines().size(), 1u);
  const std::string& line = debug.lines().front();
  EXPECT_TRUE(OneLine(line) == kConsoleLine || line == kConsoleLine) << "[" << line << "]";
}

// ---- Codes ----

TEST(Codes, UppercasedInTheBlockBeforeUse) {
  struct Case {
    const char* code;
    const char* after;
    unsigned status;
  };
  // Unknown codes are uppercased too: "xyzw" comes back as "XYZW" with status 5. The bytes 0xE4
  // and 0xFC are lower-case letters in Windows-1252, which an uppercasing that follows the code
  // page would change.
  const Case cases[] = {
      {"resz", "RESZ", 0},  {"cEnV", "CENV", 0}, {"mcie", "MCIE", 0},
      {"Mcir", "MCIR", 0},  {"mci ", "MCI ", 0}, {"xyzw", "XYZW", 5},
      // only a to z change: the neighbours of the range and bytes above 127 stay
      {"`az{", "`AZ{", 5}, {"\xe4q\xfcw", "\xe4Q\xfcW", 5},
  };
  for (const Case& c : cases) {
    Block block = WithCode(c.code);
    CallBlock(block);
    EXPECT_EQ(block.code(), c.after) << c.code;
    EXPECT_EQ(block.status(), c.status) << c.code;
  }
}

TEST(Codes, OnlyMcirAndMcieWriteTextOrValue) {
  // As an "MCI " command this text names a device that is not open, yet the block must come back
  // untouched: the error is for "MCIE" to hand over.
  const std::string text = "status nosuchdevice mode";
  const std::uint32_t value = 0x12345678;
  for (const char* code : {"RESZ", "CENV", "MCI ", "QQQQ"}) {
    Block block = WithCode(code, text, value);
    CallBlock(block);
    EXPECT_EQ(block.trimmedText(), text) << code;
    EXPECT_EQ(block.value(), value) << code;
  }
}

TEST(Codes, NotInTheTableGiveStatus5AndDoNothing) {
  Request("MCI ", "no such command");
  const std::string kept = Request("MCIE").text();
  ASSERT_NE(kept, AllSpaces());

  // Had any of these been taken for "MCI ", the command would have been
  // sent and the kept error text blanked.
  const char* const codes[] = {"MCIX", "MCI_", "MCI\t", "MCI\0", "MCI.", " MCI", "SWA ", "    ",
                               "\0\0\0\0"};
  for (const char* code : codes) {
    Block block = WithCode(code, "sysinfo all quantity open");
    CallBlock(block);
    // Built with an explicit length because some codes contain NULs; these are then shown as the
    // digit 0 so that they do not cut the message short.
    std::string shown(code, 4);
    std::replace(shown.begin(), shown.end(), '\0', '0');
    EXPECT_EQ(block.status(), 5u) << "[" << shown << "]";
  }
  EXPECT_EQ(Request("MCIE").text(), kept);
}

TEST(Codes, EnvironmentCheckBeforeAndAfterTheSetUp) {
  // A copy of the DLL is a module of its own that has never been entered.
  ModuleCopy copy("setup");
  ASSERT_TRUE(copy.copied());
  ASSERT_NE(copy.Load(), nullptr);
  const QVPLAYER_ENTRY entry = copy.entry();
  ASSERT_NE(entry, nullptr);
  // "CENV" is asked as the very first request, again in lower case, and once more after "RESZ",
  // and must answer 0 each time; the unknown code at the end must still give 5.
  const char* const sequence[] = {"CENV", "cenv", "RESZ", "CENV", "QQQQ"};
  const unsigned statuses[] = {0, 0, 0, 0, 5};
  for (std::size_t i = 0; i < std::size(sequence); ++i) {
    Block block(sequence[i]);
    entry(nullptr, block.bytes, nullptr);
    EXPECT_EQ(block.status(), statuses[i]) << "request " << i + 1 << ": " << sequence[i];
    EXPECT_EQ(block.code(), i == 1 ? "CENV" : sequence[i]);
  }
}

// ---- The request's window: where an MCI notification lands ----

class RequestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened straight through MCI, so that the only commands passing through the module are the
    // ones whose window is being tested.
    const MciAnswer opened =
        AskMciDirectly("open \"" + Clip("tone_a.wav") + "\" type waveaudio alias argwin");
    ASSERT_EQ(opened.error, 0u) << MciErrorText(opened.error);
  }
  void TearDown() override { AskMciDirectly("close argwin"); }
};

TEST_F(RequestWindow, ThirdArgumentTakesThePlaceOfValue) {
  enum Receiver { kNone, kFirst, kSecond };
  struct Case {
    const char* name;
    bool thirdArgument;
    Receiver third;
    Receiver value;
    Receiver notified;
  };
  const Case cases[] = {
      {"no third argument: the block's value", false, kNone, kFirst, kFirst},
      {"third argument over the value", true, kSecond, kFirst, kSecond},
      {"third argument 0 over the value", true, kNone, kFirst, kNone},
      {"third argument with value 0", true, kFirst, kNone, kFirst},
  };
  for (const Case& c : cases) {
    // New windows for each case keep a notification of one case out of the counts of the next.
    NotifyWindow first;
    NotifyWindow second;
    auto handle = [&](Receiver r) {
      return r == kFirst ? first.handle() : r == kSecond ? second.handle() : nullptr;
    };
    const std::string command = "status argwin mode notify";
    // Two routes into the entry: RequestWithWindow sets the block's value and the third argument
    // separately, while Request puts the window into the value alone.
    const Block block = c.thirdArgument
                            ? RequestWithWindow("MCI ", command, Number(handle(c.value)), handle(c.third))
                            : Request("MCI ", command, handle(c.value));
    EXPECT_EQ(block.status(), 0u) << c.name;
    EXPECT_EQ(Request("MCIE").text(), AllSpaces()) << c.name;

    if (c.notified == kNone) {
      // No notification is expected, so there is nothing to wait for; pumping for a fixed span
      // gives a wrongly sent one the chance to arrive and be counted.
      PumpMessages(300);
    } else {
      NotifyWindow::PumpUntilNotified(c.notified == kFirst ? first : second, 10000);
    }
    // Both windows are checked in each case, so a notification that went to the wrong one fails as
    // well as a missing one.
    EXPECT_EQ(first.count(), c.notified == kFirst ? 1 : 0) << c.name;
    EXPECT_EQ(second.count(), c.notified == kSecond ? 1 : 0) << c.name;
  }
}
