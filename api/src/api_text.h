// Checks of the ANSI texts and paths that outside programs hand to the
// driver API (system code page, double-byte characters kept whole), and
// the probe of an output path.
#pragma once

#include <cstdint>

struct SettingsInstance;

// 1 when every character is an ASCII digit or letter (also for "").
int StrIsAlnum(const char* text);
// 1 when no character is \ / : ; , * ? " < > |; a double-byte character is
// skipped whole and a lead byte with no trail byte refuses the text. 0 for
// null.
int StrIsPlainFileName(const char* text);
// As StrIsPlainFileName with the backslash allowed, after a drive prefix.
int StrIsValidPath(const char* text);
// The text after the last backslash (the whole text without one); none for
// none.
const char* StrFileNamePart(const char* text);
// The text after the last '.' of the file-name part and its length, for a
// text with a folder part; otherwise the whole text and 0.
const char* StrExtensionPart(const char* text, int32_t* count);
// 1 when a single-byte character of the text equals the byte.
int StrHasChar(const char* text, uint8_t byte);
// 1 for a valid path with a folder part, a plain file name and the
// extension "ypo" (any case).
int ApiIsOverlayFileName(const char* text);
// Kind 2: an absolute path of a bitmap file; kind 3: an absolute path of an
// existing file with the extension "ypo". Other kinds 0.
int ApiCheckWatermarkFile(SettingsInstance* session, int32_t kind, const char* text);
// 1 when a file can be made at the path: an existing file counts as such
// and is not touched; otherwise a new file (and, when only the last folder
// is missing, that folder) is made and removed again, nothing else. The
// full path goes to out (260 bytes, ANSI) when given. 0 otherwise.
int ApiCheckOutputPath(const char* text, char* out);
