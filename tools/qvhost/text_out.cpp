/*
 * Converts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the step between the other
 * two. Each conversion calls Windows twice, first to measure and then to fill a string of that
 * size. Writing picks its form by the target: UTF-16 straight to a console, ANSI bytes through the
 * C stream otherwise.
 */
#include "text_out.h"

std::string Utf8Of(const std::wstring& wide) {
  // Windows treats a length of 0 as an error, so empty text is answered here.
  if (wide.empty()) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size,
                      nullptr, nullptr);
  return text;
}

namespace {

std::wstring WideFrom(UINT codePage, const std::string& text) {
  if (text.empty()) return L"";
  const int size =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

}  // namespace

std::wstring WideOf(const std::string& utf8) { return WideFrom(CP_UTF8, utf8); }

std::string Utf8OfAnsi(const std::string& ansi) { return Utf8Of(WideFrom(CP_ACP, ansi)); }

std::string AnsiOf(const std::wstring& wide, bool* representable) {
  if (representable != nullptr) *representable = true;
  if (wide.empty()) return "";
  BOOL usedDefault = FALSE;
  // No best fit: a screen's "Omega" for "Ωmega" would name another file.
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  // Only this call, which does the converting, asks whether the default character had to stand in.
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      &text[0], size, nullptr, &usedDefault);
  if (representable != nullptr) *representable = usedDefault == FALSE;
  return text;
}

void WriteText(FILE* stream, const std::string& utf8) {
  // WriteConsoleW bypasses the stream's buffer; text still waiting there would otherwise appear
  // after this one.
  std::fflush(stream);
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails for a file or pipe, which sends redirected output to the ANSI branch.
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::wstring wide = WideOf(utf8);
    for (std::size_t at = 0; at < wide.size();) {  // a console may take less than all
      DWORD written = 0;
      // Stopping at zero written keeps the loop from running forever; the rest of the text is then
      // dropped.
      if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written,
                         nullptr) ||
          written == 0) {
        break;
      }
      at += written;
    }
    return;
  }
  std::fputs(AnsiOf(WideOf(utf8)).c_str(), stream);
  std::fflush(stream);
}
