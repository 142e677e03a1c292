// Taking Windows paths apart as text: file name, base name and extension.
// Nothing here touches the file system.
#pragma once

#include "platform/types.h"

// The text after the last backslash; the whole string when there is none.
const WCHAR* PathGetFileName(const WCHAR* path);

// The text after the last '.' of the file-name part, with its length in
// *length. A file name without '.' gives the file-name part itself with
// length 0; an empty file-name part gives the path itself with length 0.
const WCHAR* PathGetExtension(const WCHAR* path, int* length);

// The file-name part, with the number of characters before its first '.'
// in *length (its whole length when there is none, 0 for an empty name).
const WCHAR* PathGetBaseName(const WCHAR* path, int* length);

// 1 when the base name is not empty and the extension has one to three
// characters.
int PathHasShortExtension(const WCHAR* path);

// Copies source into destination (size characters) with the text that
// PathGetExtension finds replaced by extension; a name without '.' is so
// replaced whole. 0 (destination emptied) when the source is missing or
// empty, or the result does not fit.
int PathReplaceExt(WCHAR* destination, const WCHAR* source, const WCHAR* extension, int size = MAX_PATH);
int PathSetDataFileExt(WCHAR* destination, const WCHAR* source, int size = MAX_PATH);  // "ysd"
int PathSetQualityExt(WCHAR* destination, const WCHAR* source, int size = MAX_PATH);   // "ysq"

// 1 for a drive letter, ':' and a backslash, or two leading backslashes.
int PathIsAbsolute(const WCHAR* path);

// 1 when the second character is ':' (the test used for every path the
// settings library builds).
inline int PathHasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }
