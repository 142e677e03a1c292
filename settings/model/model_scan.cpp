// Value scanners of the model description.
#include "settings/model/model_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsHex(char c) { return ModelCharIs(static_cast<unsigned char>(c), kCharHexLetter | kCharDigit); }

// Works from value->length, which stands at the end of the text once a statement has been read, so
// it has to be set to 0 before the first scan. The NUL is no space and stops the loop.
void SkipSpaces(TokenBuffer* value) {
  while (IsSpace(value->text[value->length])) ++value->length;
}

}  // namespace

// From "*a, b" it returns "a", reports ',' and leaves the cursor behind the comma. The result
// points into the buffer and lasts only as long as the text there. A delimiter right at the start
// gives an empty word, not null.
char* ModelReadWord(TokenBuffer* value, char* delimiter) {
  SkipSpaces(value);
  char* text = value->text;
  uint32_t pos = value->length;
  if (text[pos] == '\0') {
    *delimiter = '\0';
    return nullptr;
  }
  if (text[pos] == '*') ++pos;
  const uint32_t start = pos;
  while (text[pos] != '\0' && !ModelCharIs(static_cast<unsigned char>(text[pos]), kCharDelimiter)) ++pos;
  *delimiter = text[pos];
  if (text[pos] != '\0') {
    text[pos] = '\0';
    ++pos;
  }
  value->length = pos;
  return text + start;
}

// "-12x" gives -12 with 3 consumed; without digits the result is 0. Unsigned arithmetic lets an
// overlong number wrap instead of overflowing a signed integer.
int32_t ModelReadNumber(const char* text, int32_t* consumed) {
  int32_t used = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    used = 1;
  }
  uint32_t number = 0;
  while (text[used] >= '0' && text[used] <= '9') {
    number = number * 10u + static_cast<uint32_t>(text[used] - '0');
    ++used;
  }
  if (negative) number = 0u - number;
  *consumed = used;
  return static_cast<int32_t>(number);
}

// A result of 0 can also mean that no digits were there; the cursor then rests on the character in
// next, and the caller has to move past it.
int32_t ModelReadInt(TokenBuffer* value, char* next) {
  SkipSpaces(value);
  if (value->text[value->length] == '\0') {
    *next = '\0';
    return 0;
  }
  int32_t consumed = 0;
  const int32_t number = ModelReadNumber(value->text + value->length, &consumed);
  value->length += static_cast<uint32_t>(consumed);
  *next = value->text[value->length];
  return number;
}

// Writes from text[0] on, over whatever stood before the opening quote. For x"a%"b" it stores a"b
// and a NUL, so bytes is 4 and consumed is 7.
int ModelReadQuoted(char* text, int32_t* bytes, int32_t* consumed, char* after, const ModelLeadBytes* leadBytes) {
  size_t r = 0;
  while (text[r] != '\0' && text[r] != '"') ++r;
  if (text[r] != '"') {
    *bytes = 0;
    *consumed = static_cast<int32_t>(r);
    *after = '\0';
    return 1;
  }
  ++r;
  size_t w = 0;  // never reaches r: every decoded byte uses at least one character
  bool hex = false;
  while (text[r] != '\0' && text[r] != '"') {
    const char c = text[r];
    if (c == '\n' || c == '\r') {
      ++r;
    } else if (!hex && leadBytes != nullptr && leadBytes->lead[static_cast<unsigned char>(c)] && text[r + 1] != '\0') {
      text[w++] = c;
      text[w++] = text[r + 1];
      r += 2;
    } else if (hex) {
      if (c == '>') {
        hex = false;
        ++r;
      } else if (IsHex(c) && IsHex(text[r + 1])) {
        // '4' and '1' make 4 * 16 + 1 = 65, the letter A. A pair 00 stores a NUL byte, so the
        // length has to come from bytes and not from strlen.
        text[w++] = static_cast<char>(HexDigitValue(c) * 16 + HexDigitValue(text[r + 1]));
        r += 2;
      } else {
        ++r;
      }
    } else if (c == '<') {
      hex = true;
      ++r;
    } else if (c == '%') {
      if (text[r + 1] == '\0') {
        ++r;
        break;
      }
      text[w++] = text[r + 1];
      r += 2;
    } else {
      text[w++] = c;
      ++r;
    }
  }
  if (text[r] == '"') {
    *after = text[r + 1];
    *consumed = static_cast<int32_t>(r + 1);
  } else {
    *after = '\0';
    *consumed = static_cast<int32_t>(r);
  }
  if (w > 0) {
    // w is below r, so this NUL cannot touch the text behind the closing quote, where scanning
    // goes on.
    text[w] = '\0';
    *bytes = static_cast<int32_t>(w + 1);
  } else {
    *bytes = 0;
  }
  return 1;
}

char* ModelReadQuotedText(TokenBuffer* value, char* after, const ModelLeadBytes* leadBytes) {
  int32_t bytes = 0;
  int32_t consumed = 0;
  ModelReadQuoted(ModelValueAtCursor(value), &bytes, &consumed, after, leadBytes);
  if (bytes <= 0) return nullptr;
  char* copy = static_cast<char*>(std::calloc(static_cast<size_t>(bytes), 1));
  // Copied before the cursor moves, because the decoded bytes begin at the old cursor.
  if (copy != nullptr) std::memcpy(copy, ModelValueAtCursor(value), static_cast<size_t>(bytes));
  value->length += static_cast<uint32_t>(consumed);
  return copy;
}

const char* ModelSkipPast(TokenBuffer* value, char ch) {
  const char* text = value->text;
  uint32_t pos = value->length;
  while (text[pos] != '\0' && text[pos] != ch) ++pos;
  if (text[pos] == '\0') {
    value->length = pos;
    return nullptr;
  }
  value->length = pos + 1;
  return text + pos;
}

int32_t ModelScanToken(TokenBuffer* value, char* out, size_t outSize) {
  SkipSpaces(value);
  const char* text = value->text;
  const uint32_t start = value->length;
  uint32_t pos = start;
  int32_t kind = kTokenOther;
  auto cls = [&](uint32_t at) { return ModelCharClass(static_cast<unsigned char>(text[at])); };

  // Has to come first: strchr also finds the terminating NUL, so the end of the text would pass
  // for a bracket below. The cursor stays put, and the empty token marks the end.
  if (text[pos] == '\0') {
    kind = kTokenOther;
  } else if (cls(pos) & kCharDigit) {
    while (cls(pos) & kCharDigit) ++pos;
    // Digits followed by name characters form one name: "2nd" is a name, "2" a number.
    if (cls(pos) & kCharName) {
      while (cls(pos) & kCharName) ++pos;
      kind = kTokenName;
    } else {
      kind = kTokenNumber;
    }
  } else if (cls(pos) & kCharName) {
    while (cls(pos) & kCharName) ++pos;
    kind = kTokenName;
  } else if (std::strchr("(){}", text[pos]) != nullptr) {
    ++pos;
    kind = kTokenBracket;
  } else if (std::strchr("=!&|><", text[pos]) != nullptr) {
    while (text[pos] != '\0' && std::strchr("=!&|><", text[pos]) != nullptr) ++pos;
    kind = kTokenOperator;
  } else {
    ++pos;
    kind = kTokenOther;
  }
  if (outSize > 0) {
    const size_t n = std::min<size_t>(pos - start, outSize - 1);
    std::memcpy(out, text + start, n);
    out[n] = '\0';
  }
  value->length = pos;
  return kind;
}

// "12=x" gives 12, and ModelBlockName finds "x" in the same text.
int32_t ModelParseBlockNumber(const char* text) {
  uint32_t number = 0;
  bool negative = false;
  for (size_t i = 0; text[i] != '\0' && text[i] != ' ' && text[i] != '\t' && text[i] != '='; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      number = number * 10u + static_cast<uint32_t>(text[i] - '0');
    } else if (text[i] == '-') {
      negative = true;
    }
  }
  if (negative) number = 0u - number;
  return static_cast<int32_t>(number);
}

const char* ModelBlockName(const char* text) {
  const char* equals = std::strchr(text, '=');
  return equals != nullptr ? equals + 1 : nullptr;
}

// An empty text counts as all digits and gives 1.
int TextIsAllDigits(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
  }
  return 1;
}

// Gives 0 for a character that is no hex digit, the same as for '0', so ModelReadQuoted asks IsHex
// first.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int32_t ModelLookupVocabulary(const ModelVocabularyRow* table, const char* name) {
  for (; table->name != nullptr; ++table) {
    if (name != nullptr && std::strcmp(table->name, name) == 0) return table->value;
  }
  // The loop has stopped at the closing row, whose value is the default; a table without that row
  // would be read past its end.
  return table->value;
}
