// Character classes, token buffers and the statement reader.
#include "settings/model/model_reader.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/files.h"

namespace {

// Each loop ORs its bits in, so a byte can collect several classes: '*' becomes delimiter and
// option, '/' delimiter and name but not option. Bytes that no loop touches, such as those from
// 0x80 up, stay 0 and belong to no class.
constexpr std::array<uint8_t, 256> MakeCharClasses() {
  std::array<uint8_t, 256> table{};
  for (const char c : std::string_view("\t\n\r \"#$%&'()*,./:;<=>?{}|")) table[static_cast<unsigned char>(c)] |= kCharDelimiter;
  for (int c = '0'; c <= '9'; ++c) table[c] |= kCharName | kCharDigit;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kCharName;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kCharName;
  for (const char c : std::string_view("/@[\\]^_`")) table[static_cast<unsigned char>(c)] |= kCharName;
  // Printable ASCII without the space; '/' and ':' are left out so that an option word stops at
  // them and the reader can find the colon.
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c != '/' && c != ':') table[c] |= kCharOption;
  }
  table[' '] |= kCharBlank;
  table['\t'] |= kCharBlank;
  table['\n'] |= kCharLineEnd;
  table['\r'] |= kCharLineEnd;
  for (int c = 'A'; c <= 'F'; ++c) table[c] |= kCharHexLetter;
  for (int c = 'a'; c <= 'f'; ++c) table[c] |= kCharHexLetter;
  return table;
}

constexpr std::array<uint8_t, 256> kCharClasses = MakeCharClasses();

static_assert(kCharClasses['5'] == (kCharName | kCharOption | kCharDigit));
static_assert(kCharClasses['B'] == (kCharName | kCharOption | kCharHexLetter));
static_assert(kCharClasses[' '] == (kCharDelimiter | kCharBlank));
static_assert(kCharClasses[':'] == kCharDelimiter);
static_assert(kCharClasses['/'] == (kCharDelimiter | kCharName));
static_assert(kCharClasses[0x7F] == 0 && kCharClasses[0x80] == 0 && kCharClasses[0x01] == 0);

// The extra byte is room for the NUL, and the zero fill makes the buffer an empty string at once.
// On failure text is null, which TokenAppend and TokenClear both accept.
int TokenInit(TokenBuffer* buffer) {
  buffer->text = static_cast<char*>(std::calloc(kTokenBufferStep + 1, 1));
  buffer->capacity = buffer->text != nullptr ? kTokenBufferStep : 0;
  buffer->length = 0;
  return buffer->text != nullptr ? 1 : 0;
}

bool IsLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

}  // namespace

uint8_t ModelCharClass(unsigned char c) { return kCharClasses[c]; }

// The block has one byte more than capacity, so the NUL after the new character fits. The 1025th
// append to a fresh buffer finds length equal to capacity, 1024, and moves the text to a block for
// 2048. If growing fails, the old block and its text stay as they were.
int TokenAppend(TokenBuffer* buffer, char c) {
  if (buffer->text == nullptr) return 0;
  if (buffer->length >= buffer->capacity) {
    if (buffer->capacity > std::numeric_limits<uint32_t>::max() - kTokenBufferStep - 1) return 0;
    const size_t newCapacity = size_t{buffer->capacity} + kTokenBufferStep;
    char* grown = static_cast<char*>(std::calloc(newCapacity + 1, 1));
    if (grown == nullptr) return 0;
    std::memcpy(grown, buffer->text, buffer->capacity);
    std::free(buffer->text);
    buffer->text = grown;
    buffer->capacity = static_cast<uint32_t>(newCapacity);
  }
  buffer->text[buffer->length++] = c;
  buffer->text[buffer->length] = '\0';
  return 1;
}

// Keeps the block and its capacity for the next statement; a pointer taken into the old text will
// see it overwritten.
void TokenClear(TokenBuffer* buffer) {
  buffer->length = 0;
  if (buffer->text != nullptr) buffer->text[0] = '\0';
}

Statement* ModelNewStatement() {
  auto* statement = static_cast<Statement*>(std::calloc(1, sizeof(Statement)));
  if (statement == nullptr) return nullptr;
  // The chain stops at the first failure. Buffers not reached still have the null text from
  // calloc, so ModelFreeStatement can release a half-built statement.
  if (TokenInit(&statement->keyword) && TokenInit(&statement->option) && TokenInit(&statement->option2) &&
      TokenInit(&statement->value)) {
    return statement;
  }
  ModelFreeStatement(statement);
  return nullptr;
}

void ModelFreeStatement(Statement* statement) {
  if (statement == nullptr) return;
  std::free(statement->keyword.text);
  std::free(statement->option.text);
  std::free(statement->option2.text);
  std::free(statement->value.text);
  std::free(statement);
}

ModelReader* ModelOpenMemoryReader(std::span<const uint8_t> bytes, const ModelLeadBytes& leadBytes) {
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  auto* reader = static_cast<ModelReader*>(std::calloc(1, sizeof(ModelReader)));
  if (reader == nullptr) return nullptr;
  reader->view = nullptr;
  reader->cursor = bytes.data();
  reader->left = static_cast<uint32_t>(bytes.size());
  reader->leadBytes = leadBytes;
  return reader;
}

namespace {

struct ReadFaultText {
  ModelReadFault fault;
  const char* text;
};

// The reader's fault codes and their texts.
constexpr ReadFaultText kReadFaultTexts[] = {
    {kReadFaultNoKeyword, "the character after the asterisk cannot begin a keyword"},
    {kReadFaultOptionWord, "a character that cannot stand in an option word"},
    {kReadFaultNoColon, "no colon after the second option word (a third word)"},
    {kReadFaultParenInQuotes, "an opening parenthesis inside double quotes"},
    {kReadFaultUnopenedParen, "a closing parenthesis without its opening one, or inside double quotes"},
    {kReadFaultMisplacedBrace, "an opening brace inside double quotes or parentheses"},
    {kReadFaultUnopenedBrace, "a closing brace without its opening one, or inside double quotes or parentheses"},
    {kReadFaultEscapedLineEnd, "a percent sign inside double quotes right before the line end"},
    {kReadFaultEndInQuotes, "the text ends inside double quotes that this statement opened"},
    {kReadFaultEndInParens, "the text ends inside parentheses that this statement opened"},
    {kReadFaultEndInBraces, "the text ends inside braces that this statement opened"},
    {kReadFaultEndOfStatement, "the text ends before the statement's line end"},
};

}  // namespace

const char* ModelReadFaultText(int32_t fault) {
  for (const ReadFaultText& row : kReadFaultTexts)
    if (row.fault == fault) return row.text;
  return "a syntax error";
}

void ModelCloseReader(ModelReader* reader) {
  if (reader == nullptr) return;
  if (reader->view != nullptr) UnmapViewOfFile(reader->view);
  std::free(reader);
}

int32_t ModelReadByte(ModelReader* reader, uint8_t* byte) {
  if (reader->left == 0) return kReadEnd;
  *byte = *reader->cursor++;
  --reader->left;
  return kReadOk;
}

// Stops after the first LF or CR. With a CR LF pair the LF is left over, and ModelReadStatement
// then passes it as an empty line.
int32_t ModelSkipLine(ModelReader* reader) {
  uint8_t c = 0;
  for (;;) {
    if (ModelReadByte(reader, &c) != kReadOk) return kReadEnd;
    if (IsLineEnd(c)) return kReadOk;
  }
}

// Works with one byte of lookahead in c. A call treats the cursor as a line start: after a refusal
// it stands just behind the offending byte, so the rest of that line is skipped unless it begins
// with an asterisk. With a status other than kReadOk the buffers may hold a partial statement.
int32_t ModelReadStatement(Statement* statement, ModelReader* reader) {
  TokenClear(&statement->keyword);
  TokenClear(&statement->option);
  TokenClear(&statement->option2);
  TokenClear(&statement->value);

  reader->fault = kReadFaultNone;
  // A refusal or a loss notes its reason for a model checker.
  auto refuse = [reader](int32_t fault) {
    reader->fault = fault;
    return kReadSyntax;
  };
  auto lost = [reader](int32_t fault) {
    reader->fault = fault;
    return kReadEnd;
  };

  uint8_t c = 0;
  // Line start: only a line that begins with an asterisk holds a statement.
  for (;;) {
    // The fault stays kReadFaultNone here, which tells an ordinary end of the text from a
    // statement that was cut off.
    if (ModelReadByte(reader, &c) != kReadOk) return kReadEnd;
    if (c == '*') {
      reader->statementStart = reader->cursor - 1;
      if (ModelReadByte(reader, &c) != kReadOk) return kReadEnd;
      if (c != '%') break;
      if (ModelSkipLine(reader) != kReadOk) return kReadEnd;  // comment line
      continue;
    }
    // An empty line, or the LF of a CR LF pair; calling ModelSkipLine from here would swallow the
    // line that follows.
    if (IsLineEnd(c)) continue;
    if (ModelSkipLine(reader) != kReadOk) return kReadEnd;
  }

  // Keyword.
  if (!ModelCharIs(c, kCharName)) return refuse(kReadFaultNoKeyword);
  while (ModelCharIs(c, kCharName)) {
    if (!TokenAppend(&statement->keyword, static_cast<char>(c))) return kReadNoMemory;
    if (ModelReadByte(reader, &c) != kReadOk) return lost(kReadFaultEndOfStatement);
  }
  // A lone keyword is complete only when the line end follows directly. After a blank a colon
  // becomes mandatory, so "*K " with a trailing blank is refused in readWord.
  if (IsLineEnd(c)) return kReadOk;

  auto skipBlanks = [&]() -> bool {
    // Set in advance so that a false return already carries its reason; cleared again once a byte
    // that is not blank is found.
    reader->fault = kReadFaultEndOfStatement;
    while (IsBlank(c)) {
      if (ModelReadByte(reader, &c) != kReadOk) return false;
    }
    reader->fault = kReadFaultNone;
    return true;
  };
  // Reads one option word; 0 done, or a status.
  auto readWord = [&](TokenBuffer* word) -> int32_t {
    // Demands at least one option character. In "a/b" the first word is "a", and the call for the
    // second word meets the '/' and refuses it.
    if (!ModelCharIs(c, kCharOption)) return refuse(kReadFaultOptionWord);
    while (ModelCharIs(c, kCharOption)) {
      if (!TokenAppend(word, static_cast<char>(c))) return kReadNoMemory;
      if (ModelReadByte(reader, &c) != kReadOk) return lost(kReadFaultEndOfStatement);
    }
    return kReadOk;
  };

  if (!skipBlanks()) return kReadEnd;
  if (c != ':') {
    if (int32_t status = readWord(&statement->option); status != kReadOk) return status;
    if (!skipBlanks()) return kReadEnd;
    if (c != ':') {
      if (int32_t status = readWord(&statement->option2); status != kReadOk) return status;
      if (!skipBlanks()) return kReadEnd;
      if (c != ':') return refuse(kReadFaultNoColon);
    }
  }

  // Value: after the colon, blanks passed over, up to a line end outside
  // quotes, parentheses and braces.
  do {
    if (ModelReadByte(reader, &c) != kReadOk) return lost(kReadFaultEndOfStatement);
  } while (IsBlank(c));

  bool inQuotes = false;
  uint32_t parens = 0;
  uint32_t braces = 0;
  TokenBuffer* value = &statement->value;
  // The text ends inside the value: where it stood tells why it was lost.
  auto endInValue = [&]() {
    // Asked from the inside out: quotes may open within parentheses and parentheses within braces,
    // but not the reverse, so the innermost open one is reported.
    return lost(inQuotes ? kReadFaultEndInQuotes
                         : parens > 0 ? kReadFaultEndInParens
                                      : braces > 0 ? kReadFaultEndInBraces : kReadFaultEndOfStatement);
  };
  for (;;) {
    // Tested before the append, so the closing line end is not stored, while line ends within
    // quotes, parentheses or braces become part of the value.
    if (IsLineEnd(c) && !inQuotes && parens == 0 && braces == 0) return kReadOk;
    if (!TokenAppend(value, static_cast<char>(c))) return kReadNoMemory;
    // The second byte of a double-byte character may equal a quote or a brace, so it is stored
    // without being examined.
    if (reader->leadBytes.lead[c]) {
      if (ModelReadByte(reader, &c) != kReadOk) return endInValue();
      if (!TokenAppend(value, static_cast<char>(c))) return kReadNoMemory;
    } else if (c == '"') {
      inQuotes = !inQuotes;
    } else if (c == '(') {
      if (inQuotes) return refuse(kReadFaultParenInQuotes);
      ++parens;
    } else if (c == ')') {
      if (inQuotes || parens == 0) return refuse(kReadFaultUnopenedParen);
      --parens;
    } else if (c == '{') {
      // Braces may nest and may hold parentheses, but parentheses cannot hold braces: "{(a)}" is
      // read, "(a{b})" is refused at the '{'.
      if (inQuotes || parens > 0) return refuse(kReadFaultMisplacedBrace);
      ++braces;
    } else if (c == '}') {
      if (inQuotes || parens > 0 || braces == 0) return refuse(kReadFaultUnopenedBrace);
      --braces;
    } else if (c == '%' && inQuotes) {
      // Inside quotes a percent sign shields the next byte, so "%(" passes where "(" would be
      // refused. Both bytes are stored; ModelReadQuoted drops the percent sign when it decodes the
      // string.
      if (ModelReadByte(reader, &c) != kReadOk) return endInValue();
      if (IsLineEnd(c)) return refuse(kReadFaultEscapedLineEnd);
      if (!TokenAppend(value, static_cast<char>(c))) return kReadNoMemory;
    }
    if (ModelReadByte(reader, &c) != kReadOk) return endInValue();
  }
}
