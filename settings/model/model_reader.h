// Reading a model description: the character classes, the growable token
// buffer, the four-part statement and the statement reader over the bytes
// of the file (a read-only mapping, or any memory span).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Character classes of the model description's bytes; a byte may carry several.
enum : uint8_t {
  kCharDelimiter = 0x01,
  kCharName = 0x02,
  kCharOption = 0x04,
  kCharBlank = 0x10,
  kCharLineEnd = 0x20,
  kCharHexLetter = 0x40,
  kCharDigit = 0x80,
};

// The class bits of byte c.
uint8_t ModelCharClass(unsigned char c);
inline bool ModelCharIs(unsigned char c, uint8_t bits) { return (ModelCharClass(c) & bits) != 0; }

// Reader statuses.
enum : int32_t {
  kReadOk = 0,
  kReadEnd = 1,
  kReadSyntax = 3,
  kReadNoMemory = 4,
};

// A growable NUL-terminated text. The block holds capacity + 1 bytes. While a
// statement handler scans a value, length is its read cursor.
struct TokenBuffer {
  uint32_t capacity;
  uint32_t length;
  char* text;
};

constexpr uint32_t kTokenBufferStep = 1024;

// Appends one byte, growing the block by 1024 bytes when full; 0 when out of memory.
int TokenAppend(TokenBuffer* buffer, char c);
void TokenClear(TokenBuffer* buffer);

// One statement: keyword, option, option2 and value.
struct Statement {
  TokenBuffer keyword;
  TokenBuffer option;
  TokenBuffer option2;
  TokenBuffer value;
};

// A statement with four empty buffers of capacity 1024, or null.
Statement* ModelNewStatement();
void ModelFreeStatement(Statement* statement);

// Which bytes start a double-byte character in the text's code page.
struct ModelLeadBytes {
  std::array<bool, 256> lead{};
};

// Why the reader refused a statement (status 3) or lost one at the end of
// the text (status 1 after its keyword began). The compile ignores them; a
// model checker reports them, in the words of ModelReadFaultText.
enum ModelReadFault : int32_t {
  kReadFaultNone = 0,
  kReadFaultNoKeyword,
  kReadFaultOptionWord,
  kReadFaultNoColon,
  kReadFaultParenInQuotes,
  kReadFaultUnopenedParen,
  kReadFaultMisplacedBrace,
  kReadFaultUnopenedBrace,
  kReadFaultEscapedLineEnd,
  kReadFaultEndInQuotes,
  kReadFaultEndInParens,
  kReadFaultEndInBraces,
  kReadFaultEndOfStatement,
};

// What a fault means, one text per code (the table beside the reader);
// "a syntax error" for a code the table does not hold.
const char* ModelReadFaultText(int32_t fault);

// One pass over the bytes of a model description.
struct ModelReader {
  const void* view;  // mapped view to release, or null for a memory span
  const uint8_t* cursor;
  uint32_t left;
  ModelLeadBytes leadBytes;
  // The asterisk of the statement read last, and why it was refused or
  // lost (kReadFaultNone for a statement read whole).
  const uint8_t* statementStart;
  int32_t fault;
};

// A reader over a memory span (not copied; it must outlive the reader). Null
// when the span is larger than 4 GiB or the record cannot be allocated.
ModelReader* ModelOpenMemoryReader(std::span<const uint8_t> bytes, const ModelLeadBytes& leadBytes);
// Unmaps the view (when the reader has one) and frees the record.
void ModelCloseReader(ModelReader* reader);

// 0 with the next byte, 1 at the end of the text (byte unchanged).
int32_t ModelReadByte(ModelReader* reader, uint8_t* byte);
// Reads up to and including the next LF or CR; 0, or 1 at the end of the text.
int32_t ModelSkipLine(ModelReader* reader);

// Reads the next statement into the four buffers; returns a reader status.
int32_t ModelReadStatement(Statement* statement, ModelReader* reader);
