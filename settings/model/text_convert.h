// Conversion between ANSI text in the system's code page and UTF-16 into a
// caller's buffer of a given size. Both always terminate the result and cut
// long text at a whole character (never inside a double-byte character or a
// surrogate pair).
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/model/model_reader.h"

// Converts the NUL-terminated ANSI text into at most len - 1 UTF-16
// characters and a NUL. Returns out; with len below 1 nothing is written.
char16_t* StrAnsiToWide(char16_t* out, const char* in, int len);

// Zero-fills len bytes of out and converts the NUL-terminated UTF-16 text
// into at most len - 1 bytes and a NUL. Returns out; with len below 1
// nothing is written.
char* StrWideToAnsi(char* out, const char16_t* in, int len);

// Bytes of the first characters of text (n bytes long) that fit into
// maxBytes without splitting a double-byte character.
size_t TextAnsiCut(const char* text, size_t n, size_t maxBytes, const ModelLeadBytes& leadBytes);
// UTF-16 units of text (n units) that fit into maxUnits without splitting a
// surrogate pair.
size_t TextWideCut(const char16_t* text, size_t n, size_t maxUnits);

// Lead bytes of the system's ANSI code page (none when it has none).
ModelLeadBytes TextAnsiLeadBytes();
