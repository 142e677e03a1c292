// INI text in memory: a whole INI file read into one narrow, zero-terminated
// buffer, in which a section is found once and keys are then looked up one
// after another from a remembered position; key lines appended to such a
// buffer; and the normalisation every INI section name passes through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// '[' and ']' in the name become ',' (in place); returns the name.
WCHAR* IniNormalizeSection(WCHAR* name);

// The whole file as narrow text with one zero byte after it, or none. Only
// a path with a drive (second character ':') is read. The file is created
// empty when it does not exist. The flag is passed on (0 at every caller).
char* IniTextLoad(const WCHAR* path, int flag);
char* IniReadWholeFile(int flag, const WCHAR* path);
int IniTextFree(char* text);

// Start of the next line: just past the next LF, or the terminating zero.
const char* IniTextNextLine(const char* line);
// 1 when the line is the header "[name]" (name compared ignoring case).
int IniTextMatchSection(const char* line, const char* name);
// 1 when the line begins with key (ignoring case) followed by '='.
int IniTextMatchKey(const char* line, const char* key);
// Copies the value that starts at value, up to CR, LF or the end, at most
// size - 1 bytes, into out and terminates it; returns the bytes copied.
int IniTextCopyValue(const char* value, char* out, int size);

// The first line of the section's body (the line after its header), or none.
const char* IniTextFindSection(const WCHAR* section, const char* text);

// Looks a key up in a section body. The search starts at *position (a byte
// offset into the body that a previous look-up left there, or 0), runs to
// the end of the section and then once from its first line. Found: the value
// (at most size - 1 characters) is in buffer, *position is the start of the
// line after it, and the number of characters is returned. Not found: the
// default is copied (at most size - 1 characters) and its length returned;
// *position becomes 0 when the search ended at the end of the section.
// *position must come from a previous look-up in the same body, or be 0.
int IniTextReadValue(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buffer, int size, const char* section,
                     uint32_t* position);
// A decimal value read as above into 11 characters; the default when the key
// is missing or its value empty.
int IniTextReadInt(const WCHAR* key, int defaultValue, const char* section, uint32_t* position);

// Writes "key=value\r\n" (narrow) at text + *position, keeps the text
// terminated and moves *position past the line. An empty key writes nothing
// and answers 1. 0 when an argument is missing or the line and its
// terminator would not fit in the textSize bytes of text (nothing written).
int IniTextAppendLine(uint32_t* position, const WCHAR* key, const WCHAR* value, char* text, size_t textSize);
