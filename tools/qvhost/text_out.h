// The check's texts are UTF-8; Windows hands qvhost UTF-16 names and the
// module takes and gives ANSI. These convert between them, and write a
// line where it is read: a console gets the characters themselves, a file
// or pipe the ANSI code page's bytes, as the rest of qvhost's output.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

std::string Utf8Of(const std::wstring& wide);
std::wstring WideOf(const std::string& utf8);
// An ANSI text (the module's, MCI's) as UTF-8.
std::string Utf8OfAnsi(const std::string& ansi);

// `wide` in the ANSI code page; *representable false when a character of
// it has no place there (it then stands as '?').
std::string AnsiOf(const std::wstring& wide, bool* representable = nullptr);

// Writes `utf8` to `stream` (stdout or stderr) and flushes it.
void WriteText(FILE* stream, const std::string& utf8);
