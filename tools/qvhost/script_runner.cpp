/*
 * Runs a script line by line: a line starting with @ acts on the host's own window or on how it is
 * passed, and other lines go to the module as requests whose status is compared with the expected
 * one. Start must come before Run, as it creates the screen window; Finish destroys it, prints the
 * totals and gives the exit status. The window, the choice of how to pass it and the counters
 * carry over from line to line. Lines come from ReadScript, which loads a whole file, or from
 * InputLines, where a thread reads stdin while the main thread goes on handling window messages.
 */
#include "script_runner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client_area.h"
#include "message_pump.h"
#include "report_lines.h"

namespace {

constexpr char kScreenClass[] = "qvhost-screen";
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;
constexpr DWORD kScreenStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

// The screen: an ordinary top-level window whose procedure the module
// replaces while a video plays in it.
HWND CreateScreen(int width, int height) {
  // The class outlives its windows and Recreate comes here again, so one success is enough; after
  // a failure the next call tries again.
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
  // AdjustWindowRect grows the rectangle by the borders and the caption and moves its left and top
  // below 0, so the differences are the outer size that leaves width x height inside.
  RECT frame{0, 0, width, height};
  AdjustWindowRect(&frame, kScreenStyle, FALSE);
  HWND screen =
      CreateWindowA(kScreenClass, "qvhost screen", kScreenStyle, 40, 40, frame.right - frame.left,
                    frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (screen != nullptr) {
    UpdateWindow(screen);
    // Lets the window's first messages be handled before a script line uses it.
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
  // The size and depth must be the same as in the copy below, because this header describes those
  // pixels in the file.
  const BITMAPINFOHEADER info = ClientAreaHeader(client.right, client.bottom, 24);
  const std::vector<unsigned char> pixels = CopyClientArea(screen, client.right, client.bottom, 24);
  if (pixels.empty()) {
    *error = "cannot copy the client area (error " + std::to_string(GetLastError()) + ")";
    return false;
  }

  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  // 14 + 40 = 54: the pixels follow the two headers directly, in the order of the writes below.
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + info.biSizeImage;
  bool written = false;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
              std::fwrite(&info, sizeof info, 1, file) == 1 &&
              std::fwrite(pixels.data(), pixels.size(), 1, file) == 1;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, since buffered bytes may fail only then.
    written = std::fclose(file) == 0 && written;
  }
  if (!written) *error = "cannot write " + path;
  return written;
}

// Takes plain decimal or 0x hex: a sign, a blank or trailing text, which strtoull alone would
// accept, makes it false. On false *number is left as it was.
bool ParseNumber(const std::string& word, unsigned long maximum, unsigned long* number) {
  if (word.empty()) return false;
  // A lone "0x" is not taken as hex and then fails on its x.
  const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
  const std::string digits = hex ? word.substr(2) : word;
  const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) return false;
  // Ten digits are enough for a 32-bit value in decimal, and ten hex digits fit in 64 bits, so
  // strtoull cannot overflow before the test against the maximum.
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
    // For a word at the very end `end` is npos: substr takes the rest, and the next search,
    // starting at npos, ends the loop.
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

std::string TrimEnd(const std::string& text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// Notepad may start a file with a byte order mark.
void DropByteOrderMark(std::string* text) {
  if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
}

// A trailing " =N" says which status the request should give.
bool TakeExpectation(std::string* text, unsigned* expected) {
  // The last = is the one tried, so earlier ones stay in the text: "play x=1 =263" becomes "play
  // x=1" with 263 expected.
  const std::size_t equals = text->find_last_of('=');
  if (equals == std::string::npos || equals == 0) return false;
  // Without a blank before it the = is part of the request, so "x=5" is left alone.
  if ((*text)[equals - 1] != ' ' && (*text)[equals - 1] != '\t') return false;
  unsigned long status;
  if (!ParseNumber(text->substr(equals + 1), 0xFFFF, &status)) return false;
  *expected = static_cast<unsigned>(status);
  *text = TrimEnd(text->substr(0, equals));
  return true;
}

}  // namespace

bool ScriptRunner::Start() {
  screen_ = CreateScreen(kDefaultWidth, kDefaultHeight);
  if (screen_ == nullptr) {
    std::fprintf(stderr, "qvhost: cannot create the screen window (error %lu)\n", GetLastError());
    return false;
  }
  return true;
}

void ScriptRunner::Run(const ScriptLine& line) {
  // Also drops the carriage return that ReadScript leaves on the lines of a CRLF file.
  std::string text = TrimEnd(line.text);
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return;
  text.erase(0, first);

  unsigned expected = 0;
  const bool hasExpectation = TakeExpectation(&text, &expected);
  // There is still a first character: the text starts with a non-blank, and TakeExpectation cuts
  // only from an = that has a blank before it.
  if (text[0] == '@') {
    // Returns before the action is run, so a refused line changes nothing but the count of bad
    // lines.
    if (hasExpectation) return Bad(line, "a host action has no status to expect");
    RunAction(line, text);
  } else {
    RunRequest(line, text, expected);
  }
  // Handles the messages this line gave rise to before the next line starts.
  Pump();
}

int ScriptRunner::Finish() {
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

void ScriptRunner::Bad(const ScriptLine& line, const std::string& message) {
  ++badLines_;
  // stdout goes out first, so that the error appears after the lines already printed when both
  // streams share a console or a file.
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d: %s\n", source_.c_str(), line.number, message.c_str());
  std::fflush(stderr);
}

void ScriptRunner::Echo(const ScriptLine& line, const std::string& text) {
  std::printf("%4d  %s\n", line.number, text.c_str());
  std::fflush(stdout);
}

void ScriptRunner::RunRequest(const ScriptLine& line, const std::string& text, unsigned expected) {
  // The code runs to the first space; "MCI" is "MCI " padded, so
  // "MCI status ..." reads as a person writes it.
  const std::size_t space = text.find(' ');
  const std::string code = text.substr(0, space);
  // Only the first space is dropped; further ones belong to the text. A line without a space is
  // all code.
  const std::string argument = space == std::string::npos ? "" : text.substr(space + 1);
  if (code.size() > QVP_CODE_SIZE) {
    return Bad(line, "\"" + code + "\" is not a request: a code has at most four characters");
  }
  if (argument.size() > QVP_TEXT_SIZE) {
    return Bad(line, "the text has " + std::to_string(argument.size()) +
                         " characters; a block holds " + std::to_string(QVP_TEXT_SIZE));
  }

  // Declared outside the if below because `third` points to it during the call.
  unsigned char windowArgument[4];
  const unsigned char* third = nullptr;
  // The window travels in one of three ways: a fixed number as the value, the screen's number as
  // the value, or the screen's number in four bytes as the third argument, with 0 as the value.
  std::uint32_t value = static_cast<std::uint32_t>(window_);
  if (choice_ == WindowChoice::kScreen) value = NumberOf(screen_);
  if (choice_ == WindowChoice::kArgument) {
    value = 0;
    qvp_put_be32(windowArgument, NumberOf(screen_));
    third = windowArgument;
  }

  const DWORD start = GetTickCount();
  const Answer answer = module_.Call(code, value, argument, third);
  // The unsigned difference stays right when the tick count wraps. It is taken before the MCIE
  // request, so it times the script's own request alone.
  const DWORD took = GetTickCount() - start;

  ++requests_;
  // Holds the status of the script's own request; the MCIE request below changes neither this nor
  // the count.
  lastStatus_ = answer.status;
  char mark = answer.status == 0 ? ' ' : '!';
  std::string note;
  if (answer.status != 0) note = "  " + qvhost::StatusMeaning(answer.status);
  // "MCI " gives status 0 whether MCI did the command or not: qvhost asks
  // "MCIE" after it, so that a failure shows on the command's own line.
  // That request blanks nothing the script reads later.
  if (answer.code == "MCI ") {
    const std::string error = module_.Call("MCIE", 0, "").text;
    // The mark turns to ! although the status is 0, but this alone does not make the line
    // unexpected: the test below looks at the status.
    if (!error.empty()) {
      mark = '!';
      note = "  MCI failed: " + error;
    }
  }
  // Without " =N" on the line, `expected` is 0, so a plain request has to succeed. X replaces an
  // earlier ! and the note keeps the meaning of the status.
  if (answer.status != expected) {
    mark = 'X';
    note += "  expected " + std::to_string(expected);
    ++unexpected_;
  }
  // A window's handle can differ from run to run; the word keeps the transcript the same.
  const std::string shownValue = screen_ != nullptr && answer.value == NumberOf(screen_)
                                     ? "screen"
                                     : std::to_string(answer.value);

  std::printf("%4d  %s %c%2u  ", line.number, answer.code.c_str(), mark, answer.status);
  if (showTimes_) std::printf("%6lu ms  ", static_cast<unsigned long>(took));
  std::printf("value %-10s \"%s\"%s\n", shownValue.c_str(), answer.text.c_str(), note.c_str());
  std::fflush(stdout);
}

void ScriptRunner::RunAction(const ScriptLine& line, const std::string& text) {
  std::vector<std::string> words = Words(text);
  // Lowers the case of the copies, so @WAIT works like @wait, while `text` keeps its case for the
  // echo and for a file name.
  for (std::string& word : words) CharLowerBuffA(&word[0], static_cast<DWORD>(word.size()));
  const std::string& action = words[0];
  const std::size_t count = words.size();
  unsigned long first = 0;
  unsigned long second = 0;

  if (action == "@wait") {
    if (count != 2 || !ParseNumber(words[1], 600000, &first)) {
      return Bad(line, "@wait takes a number of milliseconds, at most 600000");
    }
    // Echoed before the wait, so the transcript shows what is under way.
    Echo(line, text);
    PumpFor(first);
  } else if (action == "@resize") {
    // ParseNumber sets an upper limit only, so 0 is refused separately.
    if (count != 3 || !ParseNumber(words[1], 4000, &first) ||
        !ParseNumber(words[2], 4000, &second) || first == 0 || second == 0) {
      return Bad(line, "@resize takes a width and a height, 1 to 4000");
    }
    if (!ResizeClientArea(screen_, static_cast<int>(first), static_cast<int>(second))) {
      return Bad(line, "cannot resize the screen window");
    }
    // Windows keeps a window with a caption at a least width.
    RECT client{};
    // Asked again after the resize, because the echo reports the size the window really got.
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
    // Marks the whole client area, with its background to be erased; UpdateWindow then has it
    // painted at once instead of when the queue runs empty.
    InvalidateRect(screen_, nullptr, TRUE);
    UpdateWindow(screen_);
  } else if (action == "@recreate") {
    if (count != 1) return Bad(line, "@recreate takes nothing");
    Echo(line, text);
    Recreate(line);
  } else if (action == "@window") {
    if (count != 2) return Bad(line, "@window takes screen, arg or a window number");
    if (words[1] == "screen") {
      // The choice is kept, not the handle: RunRequest reads screen_ each time, so screen and arg
      // follow a @recreate, while a fixed number does not.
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
    // The name is the rest of the line, taken from `text` and not from the words, so "@snapshot My
    // Shot.bmp" keeps both its capitals and its space.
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

void ScriptRunner::Recreate(const ScriptLine& line) {
  // The defaults serve when an earlier @recreate left no window; otherwise the new one takes over
  // the old client size.
  RECT client{0, 0, kDefaultWidth, kDefaultHeight};
  if (screen_ != nullptr) {
    GetClientRect(screen_, &client);
    DestroyWindow(screen_);
    Pump();
  }
  screen_ = CreateScreen(client.right, client.bottom);
  if (screen_ == nullptr) Bad(line, "cannot create the screen window");
}

bool ReadScript(const std::string& path, std::vector<ScriptLine>* lines) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  int number = 1;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    // A line is added at each line break, even an empty one, so the numbers in messages match the
    // file.
    if (c != '\n') {
      text += static_cast<char>(c);
      continue;
    }
    lines->push_back({text, number++});
    text.clear();
  }
  // The last line may lack a line break; a file that ends with one gets no empty line added.
  if (!text.empty()) lines->push_back({text, number});
  // fgetc gives EOF for a read error as well, so this tells the two apart, and it has to be asked
  // before the file is closed.
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  if (!lines->empty()) DropByteOrderMark(&lines->front().text);
  return read;
}

bool InputLines::Start() {
  // Both events reset themselves: one SetEvent lets one wait through, which makes the two threads
  // take turns.
  ready_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  taken_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (ready_ == nullptr || taken_ == nullptr) return false;
  // The thread works on this object through the pointer, so the object must stay alive as long as
  // the thread runs.
  HANDLE reader = CreateThread(nullptr, 0, ReadLines, this, 0, nullptr);
  if (reader == nullptr) return false;
  // Gives up the handle only; the thread runs on.
  CloseHandle(reader);
  return true;
}

// The reader hands over one line at a time and waits until it is taken, so
// that line_ is never written while the main thread reads it.
DWORD WINAPI InputLines::ReadLines(void* self) {
  InputLines& lines = *static_cast<InputLines*>(self);
  for (;;) {
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
    // A last line without a line break is handed over first; the next round reads the end again
    // with nothing collected and stops here.
    if (c == EOF && line.empty()) {
      // Set before the event, so that Next sees it when its wait returns.
      lines.ended_ = true;
      SetEvent(lines.ready_);
      return 0;
    }
    lines.line_ = std::move(line);
    SetEvent(lines.ready_);
    WaitForSingleObject(lines.taken_, INFINITE);
  }
}

bool InputLines::Next(ScriptLine* line) {
  for (;;) {
    // Wakes for a line or for window messages, so the windows keep being served while no input
    // comes.
    const DWORD woke = MsgWaitForMultipleObjects(1, &ready_, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + 1) {
      Pump();
      continue;
    }
    // A failed wait ends the input just as the end of stdin does.
    if (woke != WAIT_OBJECT_0) return false;
    if (ended_) return false;
    line->text = std::move(line_);
    line->number = ++number_;
    if (line->number == 1) DropByteOrderMark(&line->text);
    // Comes after the text is moved out, because from here on the reader may write line_ again.
    SetEvent(taken_);
    return true;
  }
}
