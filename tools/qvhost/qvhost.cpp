// qvhost: tries qvplayer.dll the way a Quorvane screen uses it. It owns one
// top-level "screen" window, loads the DLL from its own folder and runs
// requests from a script, or from its command line, printing one line per
// request with what the host finds in the block afterwards.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "qvplayer.h"

namespace {

constexpr char kUsage[] =
    "qvhost " QVP_VERSION ": tries qvplayer.dll as a Quorvane screen would.\n"
    "\n"
    "usage: qvhost [-t] SCRIPT.qvs\n"
    "       qvhost [-t] LINE...\n"
    "\n"
    "Runs the lines of SCRIPT, or each LINE of the command line (quote each one),\n"
    "with a screen window of its own, and prints one line per request: the line\n"
    "number, the code and status as the module left them (! marks a status other\n"
    "than 0, X a status other than the one expected), value and the text.\n"
    "  -t   also print how long each request took\n"
    "\n"
    "Lines:\n"
    "  AAVI intro.avi          a request: the code, one space, then its text\n"
    "  MCI status QVanimation length\n"
    "  MCIR\n"
    "  AAVI gone.avi =3        ' =N' at the end: status N is expected (default 0)\n"
    "  @wait 500               wait 500 ms, handling the window's messages\n"
    "  @resize 320 240         give the screen window a 320x240 client area\n"
    "  @repaint                repaint the screen window now\n"
    "  @recreate               destroy the screen window and make a new one\n"
    "  @window screen          requests carry the screen window in value (default)\n"
    "  @window arg             ... in the third argument instead, value 0\n"
    "  @window 0               ... no window: video plays in a pop-up (any number)\n"
    "  @snapshot screen.bmp    save the screen window's client area as a BMP\n"
    "  # a comment; blank lines are skipped\n"
    "\n"
    "The script's folder becomes the current folder, so relative clip and\n"
    "snapshot names, in MCI command strings too, are found beside the script.\n"
    "qvplayer.dll is loaded from qvhost's own folder.\n"
    "\n"
    "Exit status: 0 when every request gave the status expected, 1 when one did\n"
    "not or a line was bad, 2 for usage errors or when the DLL cannot be loaded.\n";

constexpr char kScreenClass[] = "qvhost-screen";
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;
constexpr DWORD kScreenStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// One line to run, with what the messages about it call it.
struct Line {
  std::string text;
  int number;
};

std::uint32_t NumberOf(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void PumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    Pump();
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
  Pump();
}

// The screen: an ordinary top-level window whose procedure the module
// replaces while a video plays in it.
HWND CreateScreen(int width, int height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA screenClass{};
    screenClass.lpfnWndProc = DefWindowProcA;
    screenClass.hInstance = GetModuleHandleA(nullptr);
    screenClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    screenClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    screenClass.lpszClassName = kScreenClass;
    registered = RegisterClassA(&screenClass) != 0;
  }
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kScreenStyle, FALSE);
  HWND screen = CreateWindowA(kScreenClass, "qvhost screen", kScreenStyle, 40, 40,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  if (screen != nullptr) {
    UpdateWindow(screen);
    PumpFor(50);
  }
  return screen;
}

bool ResizeClientArea(HWND screen, int width, int height) {
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kScreenStyle, FALSE);
  return SetWindowPos(screen, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

// Writes the client area as it is on the screen to a 24-bit BMP file.
bool SaveClientArea(HWND screen, const std::string& path, std::string* error) {
  RECT client;
  if (!GetClientRect(screen, &client) || client.right <= 0 || client.bottom <= 0) {
    *error = "the screen window has no client area";
    return false;
  }
  const int width = client.right;
  const int height = client.bottom;
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  const DWORD imageSize = stride * static_cast<DWORD>(height);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = imageSize;

  HDC windowDc = GetDC(screen);
  HDC memoryDc = CreateCompatibleDC(windowDc);
  void* bits = nullptr;
  HBITMAP image = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (image != nullptr) {
    HGDIOBJ previous = SelectObject(memoryDc, image);
    copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(memoryDc, previous);
  }
  DeleteDC(memoryDc);
  ReleaseDC(screen, windowDc);
  if (!copied) {
    if (image != nullptr) DeleteObject(image);
    *error = "cannot copy the client area (error " + std::to_string(GetLastError()) + ")";
    return false;
  }

  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = header.bfOffBits + imageSize;
  bool written = false;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
              std::fwrite(bits, imageSize, 1, file) == 1;
    written = std::fclose(file) == 0 && written;
  }
  DeleteObject(image);
  if (!written) *error = "cannot write " + path;
  return written;
}

bool ParseNumber(const std::string& word, unsigned long maximum, unsigned long* number) {
  if (word.empty()) return false;
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const std::string digits = hex ? word.substr(2) : word;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return false;
  if (digits.size() > 10) return false;
  const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (parsed > maximum) return false;
  *number = static_cast<unsigned long>(parsed);
  return true;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    const std::size_t end = text.find_first_of(" \t", at);
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string TrimEnd(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

class Host {
 public:
  Host(QVPLAYER_ENTRY entry, std::string source, bool showTimes)
      : entry_(entry), source_(std::move(source)), showTimes_(showTimes) {}

  bool Start() {
    screen_ = CreateScreen(kDefaultWidth, kDefaultHeight);
    if (screen_ == nullptr) {
      std::fprintf(stderr, "qvhost: cannot create the screen window (error %lu)\n",
                   GetLastError());
      return false;
    }
    return true;
  }

  void Run(const Line& line) {
    std::string text = TrimEnd(line.text);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') return;
    text.erase(0, first);

    unsigned expected = 0;
    const bool hasExpectation = TakeExpectation(&text, &expected);
    if (text[0] == '@') {
      if (hasExpectation) return Bad(line, "a host action has no status to expect");
      RunAction(line, text);
    } else {
      RunRequest(line, text, expected);
    }
    Pump();
  }

  // Ends the run: the screen goes, and with it a video playing in it.
  int Finish() {
    if (screen_ != nullptr) DestroyWindow(screen_);
    Pump();
    std::printf("qvhost: %d request%s, ", requests_, requests_ == 1 ? "" : "s");
    if (unexpected_ == 0 && badLines_ == 0) {
      std::printf("every status as expected\n");
    } else {
      std::printf("%d not as expected, %d bad line%s\n", unexpected_, badLines_,
                  badLines_ == 1 ? "" : "s");
    }
    std::fflush(stdout);
    return unexpected_ == 0 && badLines_ == 0 ? 0 : 1;
  }

 private:
  enum class WindowChoice { kScreen, kArgument, kNumber };

  // A trailing " =N" says which status the request should give.
  static bool TakeExpectation(std::string* text, unsigned* expected) {
    const std::size_t equals = text->find_last_of('=');
    if (equals == std::string::npos || equals == 0) return false;
    if ((*text)[equals - 1] != ' ' && (*text)[equals - 1] != '\t') return false;
    unsigned long status;
    if (!ParseNumber(text->substr(equals + 1), 0xFFFF, &status)) return false;
    *expected = static_cast<unsigned>(status);
    *text = TrimEnd(text->substr(0, equals));
    return true;
  }

  void Bad(const Line& line, const std::string& message) {
    ++badLines_;
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: %s\n", source_.c_str(), line.number, message.c_str());
    std::fflush(stderr);
  }

  void Echo(const Line& line, const std::string& text) {
    std::printf("%4d  %s\n", line.number, text.c_str());
    std::fflush(stdout);
  }

  void RunRequest(const Line& line, const std::string& text, unsigned expected) {
    // The code runs to the first space; "MCI" is "MCI " padded, so
    // "MCI status ..." reads as a person writes it.
    const std::size_t space = text.find(' ');
    const std::string code = text.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : text.substr(space + 1);
    if (code.size() > QVP_CODE_SIZE) {
      return Bad(line, "\"" + code + "\" is not a request: a code has at most four characters");
    }
    if (argument.size() > QVP_TEXT_SIZE) {
      return Bad(line, "the text has " + std::to_string(argument.size()) +
                           " characters; a block holds " + std::to_string(QVP_TEXT_SIZE));
    }

    unsigned char block[QVP_BLOCK_SIZE];
    unsigned char windowArgument[4];
    const unsigned char* third = nullptr;
    unsigned long value = window_;
    if (choice_ == WindowChoice::kScreen) value = NumberOf(screen_);
    if (choice_ == WindowChoice::kArgument) {
      value = 0;
      qvp_put_be32(windowArgument, NumberOf(screen_));
      third = windowArgument;
    }
    qvp_make_request(block, code.c_str(), value, argument.c_str());

    const DWORD start = GetTickCount();
    entry_(nullptr, block, third);
    const DWORD took = GetTickCount() - start;

    ++requests_;
    const unsigned status = qvp_status(block);
    char mark = status == 0 ? ' ' : '!';
    std::string note;
    if (status != expected) {
      mark = 'X';
      note = "  expected " + std::to_string(expected);
      ++unexpected_;
    }
    const std::uint32_t result = static_cast<std::uint32_t>(qvp_value(block));
    const std::string shownValue =
        screen_ != nullptr && result == NumberOf(screen_) ? "screen" : std::to_string(result);
    std::string blockText(reinterpret_cast<const char*>(block + QVP_TEXT_OFFSET), QVP_TEXT_SIZE);
    blockText = blockText.substr(0, blockText.find_last_not_of(' ') + 1);
    const std::string blockCode(reinterpret_cast<const char*>(block + QVP_CODE_OFFSET),
                                QVP_CODE_SIZE);

    std::printf("%4d  %s %c%2u  ", line.number, blockCode.c_str(), mark, status);
    if (showTimes_) std::printf("%6lu ms  ", static_cast<unsigned long>(took));
    std::printf("value %-10s \"%s\"%s\n", shownValue.c_str(), blockText.c_str(), note.c_str());
    std::fflush(stdout);
  }

  void RunAction(const Line& line, const std::string& text) {
    std::vector<std::string> words = Words(text);
    for (std::string& word : words) CharLowerBuffA(&word[0], static_cast<DWORD>(word.size()));
    const std::string& action = words[0];
    const std::size_t count = words.size();
    unsigned long first = 0;
    unsigned long second = 0;

    if (action == "@wait") {
      if (count != 2 || !ParseNumber(words[1], 600000, &first)) {
        return Bad(line, "@wait takes a number of milliseconds, at most 600000");
      }
      Echo(line, text);
      PumpFor(first);
    } else if (action == "@resize") {
      if (count != 3 || !ParseNumber(words[1], 4000, &first) ||
          !ParseNumber(words[2], 4000, &second) || first == 0 || second == 0) {
        return Bad(line, "@resize takes a width and a height, 1 to 4000");
      }
      if (!ResizeClientArea(screen_, static_cast<int>(first), static_cast<int>(second))) {
        return Bad(line, "cannot resize the screen window");
      }
      // Windows keeps a window with a caption at a least width.
      RECT client{};
      GetClientRect(screen_, &client);
      if (static_cast<unsigned long>(client.right) == first &&
          static_cast<unsigned long>(client.bottom) == second) {
        Echo(line, text);
      } else {
        Echo(line, text + "  (the client area is " + std::to_string(client.right) + "x" +
                       std::to_string(client.bottom) + ")");
      }
    } else if (action == "@repaint") {
      if (count != 1) return Bad(line, "@repaint takes nothing");
      Echo(line, text);
      InvalidateRect(screen_, nullptr, TRUE);
      UpdateWindow(screen_);
    } else if (action == "@recreate") {
      if (count != 1) return Bad(line, "@recreate takes nothing");
      Echo(line, text);
      Recreate(line);
    } else if (action == "@window") {
      if (count != 2) return Bad(line, "@window takes screen, arg or a window number");
      if (words[1] == "screen") {
        choice_ = WindowChoice::kScreen;
      } else if (words[1] == "arg") {
        choice_ = WindowChoice::kArgument;
      } else if (ParseNumber(words[1], 0xFFFFFFFFul, &first)) {
        choice_ = WindowChoice::kNumber;
        window_ = first;
      } else {
        return Bad(line, "@window takes screen, arg or a window number");
      }
      Echo(line, text);
    } else if (action == "@snapshot") {
      const std::size_t name = text.find_first_not_of(" \t", action.size());
      if (name == std::string::npos) return Bad(line, "@snapshot takes a file name");
      Echo(line, text);
      std::string error;
      if (!SaveClientArea(screen_, text.substr(name), &error)) Bad(line, error);
    } else {
      Bad(line, "unknown host action " + text.substr(0, text.find_first_of(" \t")) +
                    " (there are @wait, @resize, @repaint, @recreate, @window, @snapshot)");
    }
  }

  void Recreate(const Line& line) {
    RECT client{0, 0, kDefaultWidth, kDefaultHeight};
    if (screen_ != nullptr) {
      GetClientRect(screen_, &client);
      DestroyWindow(screen_);
      Pump();
    }
    screen_ = CreateScreen(client.right, client.bottom);
    if (screen_ == nullptr) Bad(line, "cannot create the screen window");
  }

  QVPLAYER_ENTRY entry_;
  std::string source_;
  bool showTimes_;
  HWND screen_ = nullptr;
  WindowChoice choice_ = WindowChoice::kScreen;
  unsigned long window_ = 0;
  int requests_ = 0;
  int unexpected_ = 0;
  int badLines_ = 0;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool EndsWithScriptSuffix(const std::string& name) {
  return name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".qvs") == 0;
}

bool IsFile(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ReadScript(const std::string& path, std::vector<Line>* lines) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  int number = 1;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c != '\n') {
      text += static_cast<char>(c);
      continue;
    }
    lines->push_back({text, number++});
    text.clear();
  }
  if (!text.empty()) lines->push_back({text, number});
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  // Notepad may start the file with a byte order mark.
  if (!lines->empty() && lines->front().text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    lines->front().text.erase(0, 3);
  }
  return read;
}

int Usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "qvhost: %s\n\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && (arguments[0] == "-h" || arguments[0] == "--help" ||
                             arguments[0] == "/?")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool showTimes = false;
  if (!arguments.empty() && arguments[0] == "-t") {
    showTimes = true;
    arguments.erase(arguments.begin());
  }
  if (arguments.empty()) return Usage(nullptr);

  std::vector<Line> lines;
  std::string source = "argument";
  const bool script = EndsWithScriptSuffix(arguments[0]) || IsFile(arguments[0]);
  if (script) {
    if (arguments.size() > 1) return Usage("a script comes alone, without request lines");
    source = arguments[0];
    if (!ReadScript(source, &lines)) {
      std::fprintf(stderr, "qvhost: cannot read the script %s\n", source.c_str());
      return 2;
    }
  } else {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      lines.push_back({arguments[i], static_cast<int>(i + 1)});
    }
  }

  // The DLL comes from qvhost's own folder, whatever the current folder is.
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  const std::string dll = FolderOf(std::string(program, length)) + "qvplayer.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  if (module == nullptr) {
    std::fprintf(stderr, "qvhost: cannot load %s (error %lu)\n", dll.c_str(), GetLastError());
    return 2;
  }
  const auto entry =
      reinterpret_cast<QVPLAYER_ENTRY>(reinterpret_cast<void*>(GetProcAddress(module, "QVPLAYER")));
  if (entry == nullptr) {
    std::fprintf(stderr, "qvhost: %s has no entry QVPLAYER\n", dll.c_str());
    return 2;
  }

  if (script) {
    char full[MAX_PATH];
    const DWORD fullLength = GetFullPathNameA(source.c_str(), MAX_PATH, full, nullptr);
    const std::string folder = FolderOf(std::string(full, fullLength));
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  }

  std::printf("qvhost %s: %s\n", QVP_VERSION, script ? source.c_str() : "command line");
  std::fflush(stdout);
  Host host(entry, source, showTimes);
  if (!host.Start()) return 1;
  for (const Line& line : lines) host.Run(line);
  return host.Finish();
}
