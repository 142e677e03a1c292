// Name matching shared by the file and registry services: case folding as
// Windows compares names, DOS-style wildcards, and ANSI (code page 1252)
// text for the narrow entry points.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// Folds one UTF-16 unit to the form used for comparing names without regard
// to case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters).
char16_t NameFoldChar(char16_t c);
std::u16string NameFold(std::u16string_view name);
bool NameEqualNoCase(std::u16string_view a, std::u16string_view b);
// Strict weak order on folded names (the order enumerations report).
bool NameLessNoCase(std::u16string_view a, std::u16string_view b);

// True when a pattern has a wildcard ('*' or '?').
bool NameHasWildcard(std::u16string_view pattern);
// Matches a file name against a pattern as FindFirstFileW does: '*' is any
// run, '?' one character, both without regard to case; a pattern ending in
// ".*" also matches a name without an extension, one ending in '.' matches
// only names without an extension ("*." finds "README" but not "a.txt").
bool NameMatchWildcard(std::u16string_view pattern, std::u16string_view name);

// UTF-16 <-> the ANSI code page 1252 (the host default). Unmappable
// characters become '?', as WideCharToMultiByte does with its default char.
std::string NameToAnsi(std::u16string_view text);
std::u16string NameFromAnsi(std::string_view text);
// Length of a zero-terminated UTF-16 string, reading at most max units.
size_t NameLength(const WCHAR* text, size_t max = 32768);
