// Scanners with which statement handlers take a statement's value apart. Each
// works on the value buffer at its cursor (the buffer's length field), moves
// the cursor forward and may change the text in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "settings/model/model_reader.h"

// The next word: blanks and line ends passed over, one leading asterisk
// dropped, up to the first delimiter, which is reported and replaced by NUL.
// Null (delimiter NUL) at the end of the text.
char* ModelReadWord(TokenBuffer* value, char* delimiter);

// A decimal number after blanks and line ends; next is the character after
// it (not consumed), NUL at the end.
int32_t ModelReadInt(TokenBuffer* value, char* next);

// Optional minus sign and decimal digits, accumulated unsigned in 32 bits.
int32_t ModelReadNumber(const char* text, int32_t* consumed);

// Decodes in place the first double-quoted string of text: CR and LF dropped,
// "%x" takes x, "<hex pairs>" gives bytes. bytes = decoded count + 1 (a NUL
// is stored after them), or 0 when nothing was decoded; consumed counts the
// characters up to and including the closing quote; after is the character
// that follows it. Returns 1. With lead bytes, a double-byte character is
// copied whole, so its second byte never ends the string or escapes.
int ModelReadQuoted(char* text, int32_t* bytes, int32_t* consumed, char* after,
                    const ModelLeadBytes* leadBytes = nullptr);

// The first quoted string at the cursor in a new zero-filled block (the
// caller frees it with free()), or null when there is none.
char* ModelReadQuotedText(TokenBuffer* value, char* after, const ModelLeadBytes* leadBytes = nullptr);

// Moves the cursor past the next ch; null at the end of the text.
const char* ModelSkipPast(TokenBuffer* value, char ch);

enum : int32_t {
  kTokenOther = 0,
  kTokenName = 1,
  kTokenNumber = 2,
  kTokenOperator = 3,
  kTokenBracket = 4,
};

// Longest token text ModelScanToken copies (longer runs are consumed whole
// and cut in the copy; no vocabulary name comes near this length).
constexpr size_t kModelTokenMax = 255;

// The next token of an expression or a rule block; its characters go to
// text (at most textSize - 1 of them, NUL-terminated).
int32_t ModelScanToken(TokenBuffer* value, char* text, size_t textSize);

// Decimal value of the digits of text up to NUL, blank, TAB or '=' (other
// characters passed over; negative when a minus sign occurs).
int32_t ModelParseBlockNumber(const char* text);
// The text after the first '=', or null.
const char* ModelBlockName(const char* text);
int TextIsAllDigits(const char* text);
int HexDigitValue(char c);

// A vocabulary row; a table ends with a row whose name is null and whose
// value is the answer for a word that is not listed.
struct ModelVocabularyRow {
  const char* name;
  int32_t value;
};
int32_t ModelLookupVocabulary(const ModelVocabularyRow* table, const char* name);

// Characters of the value from the cursor on (the cursor is not moved).
inline char* ModelValueAtCursor(TokenBuffer* value) { return value->text + value->length; }
