// The job and page header texts: the model's command templates walked over
// the current settings. Both passes run the same walk; only the fill pass
// writes, and it never writes past the block it was given.
#include "render/src/pjl_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/engine_time.h"
#include "platform/text.h"
#include "render/src/gr_settings.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/model/instance_state.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

// Node kinds of a command template.
constexpr int64_t kNodeSetting = 1;
constexpr int64_t kNodeLiteral = 2;
constexpr int64_t kNodeGroup = 3;
constexpr int64_t kNodeDeviceFonts = 4;

// Flag bits above the type proper: PjlFormatSettingNode masks this one off before it chooses a
// formatter, while the next one makes it write nothing.
constexpr uint16_t kTypeIdentity = 0x1000;
constexpr uint16_t kTypeUnknown = 0x2000;
constexpr uint16_t kTypePickOne = 1;
constexpr uint16_t kTypeBoolean = 4;
constexpr uint16_t kTypeNumeric = 8;
constexpr uint16_t kTypeString = 0x10;
// The page, slot and font table types share the low byte of kTypePickOne, but the switch compares
// the whole value, so each needs a case of its own.
constexpr uint16_t kTypePickPage = 0x101;
constexpr uint16_t kTypePickSlot = 0x201;
constexpr uint16_t kTypeFontTable = 0x401;

// Special codes of setting items: the value renders itself.
constexpr uint64_t kSpecialTime = 1;
constexpr uint64_t kSpecialMargin = 2;
constexpr uint64_t kSpecialDeviceName = 3;
constexpr uint64_t kSpecialIniFile = 5;
constexpr uint64_t kSpecialLogFile = 6;
constexpr uint64_t kSpecialDriverFile = 7;
constexpr uint64_t kSpecialShiftX = 9;
constexpr uint64_t kSpecialShiftY = 10;
constexpr uint64_t kSpecialDitherFile = 12;

// Serves both as a count of UTF-16 units and as the limit in ANSI bytes, so a path of double-byte
// characters is cut earlier than one of single bytes.
constexpr size_t kPathBytes = 260;
constexpr size_t kFontNameUnits = 32;
constexpr size_t kFontNameBytes = 32;

// With no buffer this just counts, which is how the measuring pass learns the length. When
// filling, a piece goes in whole or not at all, and overflow then blocks later pieces, so a short
// one cannot land behind a gap. The closing zero may fall on index limit, so the block needs limit
// + 1 bytes: at position 8 with limit 10, two bytes fit and the zero goes to index 10, while three
// bytes set overflow.
void Append(PjlText* text, const char* bytes, size_t n) {
  if (n == 0 || text->overflow) return;
  if (text->buffer != nullptr) {
    if (text->position + static_cast<int64_t>(n) > text->limit) {
      text->overflow = true;
      return;
    }
    std::memcpy(text->buffer + text->position, bytes, n);
    text->buffer[text->position + static_cast<int64_t>(n)] = 0;
  }
  text->position += static_cast<int64_t>(n);
}

void Append(PjlText* text, const char* zeroTerminated) {
  if (zeroTerminated != nullptr) Append(text, zeroTerminated, std::strlen(zeroTerminated));
}

void Append(PjlText* text, const std::string& bytes) { Append(text, bytes.data(), bytes.size()); }

// Tests the bound before reading, so a field filled to its end without a zero byte is not overrun.
size_t BoundedLength(const char* bytes, size_t max) {
  size_t n = 0;
  while (n < max && bytes[n] != 0) ++n;
  return n;
}

// Bytes from settings, names or fonts as a PJL string may hold them: n
// bytes (up to a zero byte), one for one, control bytes and DEL as blanks,
// '"' as an apostrophe; a double-byte character stays as it is.
std::string Safe(const char* bytes, size_t n) {
  n = BoundedLength(bytes, n);
  const UINT codePage = GetACP();
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // A lead byte counts as half of a pair if a byte of at least 0x40 follows. A quote is 0x22, so
    // a stray lead byte cannot carry it past the replacement below. A lead byte at the very end is
    // copied alone.
    if (IsDBCSLeadByteEx(codePage, byte) && i + 1 < n && static_cast<uint8_t>(bytes[i + 1]) >= 0x40) {
      out.push_back(bytes[i]);
      out.push_back(bytes[i + 1]);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      out.push_back(' ');
    } else if (byte == '"') {
      out.push_back('\'');
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

// UTF-16 text of at most maxUnits units (ending at a zero unit) in the ANSI
// code page, cut to maxBytes bytes at a whole character.
std::string WideToAnsi(const char16_t* wide, size_t maxUnits, size_t maxBytes) {
  if (wide == nullptr) return {};
  std::u16string copy;
  // The source may fill its field without a closing zero, so the units are copied into a string
  // that ends properly before conversion.
  for (size_t i = 0; i < maxUnits && wide[i] != 0; ++i) copy.push_back(wide[i]);
  // One byte more than the limit leaves room for the terminator; the string is cut back to the
  // real length afterwards.
  std::string out(maxBytes + 1, '\0');
  StrWideToAnsi(out.data(), copy.c_str(), static_cast<int>(maxBytes + 1));
  out.resize(BoundedLength(out.data(), maxBytes));
  return out;
}

// The feature's OptionCommand pair: before and after texts, either null.
void CommandTexts(const uint8_t* feature, const char** before, const char** after) {
  *before = *after = nullptr;
  if (feature == nullptr) return;
  const ImageRef pair = ImageRef(feature).Ref(ImgFeature::kCommand);
  if (!pair) return;
  *before = pair.Text(ImgFeatureCommand::kBefore);
  *after = pair.Text(ImgFeatureCommand::kAfter);
}

void AppendSafeValue(const uint8_t* feature, const std::string& value, PjlText* text) {
  // An empty value writes nothing, not even the command texts, which PjlAppendValue would
  // otherwise put out around nothing.
  if (value.empty()) return;
  PjlAppendValue(feature, Safe(value.data(), value.size()).c_str(), text);
}

// Reads the low 32 bits as a signed number, so a value negated in unsigned arithmetic prints
// correctly: 0 - 5 comes out as -5. Sixteen characters are enough for the longest case,
// -2147483648.
void AppendSigned(const uint8_t* feature, uint64_t value, PjlText* text) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int32_t>(static_cast<uint32_t>(value)));
  PjlAppendValue(feature, digits, text);
}

// ---- Formatters of the feature types --------------------------------------

int32_t FormatOption(const uint8_t* feature, uint64_t value, PjlText* text) {
  // Options are looked up by the low 16 bits of the value. An unknown option or one without text
  // answers 0, not -1, so the rest of the template is still expanded.
  const uint8_t* option = ModelFindOption(feature, static_cast<uint16_t>(value));
  if (option == nullptr) return 0;
  const char* optionText = ImageRef(option).Text(ImgOption::kText);
  if (optionText != nullptr && optionText[0] != 0) PjlAppendValue(feature, optionText, text);
  return 0;
}

int32_t FormatBoolean(const uint8_t* feature, uint64_t value, PjlText* text) {
  const ImageRef record = ImageRef(feature).Ref(ImgFeature::kOptions);
  if (!record) return 0;
  const char* chosen = record.Text(value != 0 ? ImgBoolean::kTrueText : ImgBoolean::kFalseText);
  // A Boolean without a text for this state writes nothing, not even its
  // command texts.
  if (chosen != nullptr && chosen[0] != 0) PjlAppendValue(feature, chosen, text);
  return 0;
}

int32_t FormatNumber(const uint8_t* feature, uint64_t value, PjlText* text) {
  const ImageRef record(ModelNumericRecord(feature));
  if (!record) return 0;
  const uint64_t multiplier = record.U16(ImgNumeric::kMultiplier);
  const uint64_t divisor = record.U16(ImgNumeric::kDivisor);
  // A model with a zero divisor gets no number rather than a fault.
  if (divisor == 0) return 0;
  // The product of a 32-bit and a 16-bit number fits in 64 bits. Multiplying first keeps precision
  // and the division then cuts the fraction: 7 x 1 / 2 gives 3.
  AppendSigned(feature, static_cast<uint64_t>(static_cast<uint32_t>(value)) * multiplier / divisor, text);
  return 0;
}

// "@PJL SET SUBFONTTABLE = "tt+dev/..." \r\n" after the option text of a
// font table feature whose current option has TrueType pairs.
void AppendSubFontTable(SettingsInstance* instance, const uint8_t* feature, uint64_t value, PjlText* text) {
  const uint8_t* option = ModelFindOption(feature, static_cast<uint16_t>(value));
  if (option == nullptr || ImageRef(option).I32(ImgOption::kFontCount) <= 0) return;
  // The table travels as two items, a count and an address held in an integer. The count is read
  // as a signed 16-bit number, so a negative one ends here just like zero.
  const int16_t count = static_cast<int16_t>(ItemGetValue(instance, Item::zdmFontTableNum));
  const auto* pairs =
      reinterpret_cast<const FontSubstitutionPair*>(static_cast<uintptr_t>(ItemGetValue(instance, Item::zdmFontTable)));
  if (count <= 0 || pairs == nullptr) return;
  Append(text, "@PJL SET SUBFONTTABLE = \"");
  for (int16_t i = 0; i < count; ++i) {
    if (i > 0) Append(text, "/");
    // Names are converted and then made safe before they go between the quotes; pairs are joined
    // as first+second/first+second.
    Append(text, Safe(WideToAnsi(pairs[i].trueType, kFontNameUnits, kFontNameBytes).c_str(), kFontNameBytes));
    Append(text, "+");
    Append(text, Safe(WideToAnsi(pairs[i].device, kFontNameUnits, kFontNameBytes).c_str(), kFontNameBytes));
  }
  Append(text, "\" \r\n");
}

// ---- Special codes ------------------------------------------------------------

std::string LocalDate() {
  ENG_TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  char line[64];
  std::snprintf(line, sizeof line, "@PJL SET DATE = \"%04d/%02d/%02d\" \r\n", now.usYear, now.usMonth, now.usDay);
  return line;
}

std::string LocalTime() {
  ENG_TIME_FIELDS now{};
  EngQueryLocalTime(&now);
  char value[32];
  std::snprintf(value, sizeof value, "\"%02d:%02d:%02d\"", now.usHour, now.usMinute, now.usSecond);
  return value;
}

// value x multiplier x destination resolution / (divisor x 1200), or
// nothing without a Numeric record or with a zero divisor.
bool ScaledLength(SettingsInstance* instance, const uint8_t* feature, uint64_t value, uint64_t* out) {
  const ImageRef record(ModelNumericRecord(feature));
  if (!record) return false;
  const uint64_t multiplier = record.U16(ImgNumeric::kMultiplier);
  const uint64_t divisor = record.U16(ImgNumeric::kDivisor);
  if (divisor == 0) return false;
  // With value 100, multiplier and divisor 1 and resolution 600 the result is 100 x 600 / 1200 =
  // 50; fractions are cut off.
  const uint64_t resolution = ItemGetValue(instance, Item::zdmDstResolutionW);
  *out = static_cast<uint64_t>(static_cast<uint32_t>(value)) * multiplier * resolution / (divisor * 1200);
  return true;
}

std::string LogFileName(SettingsInstance* instance) {
  WCHAR name[kPathBytes] = {};
  // The size is passed in bytes, not units. A failed read yields an empty name, for which
  // AppendSafeValue writes nothing.
  if (!PrnReadLogFileName(name, sizeof name, instance)) return {};
  return WideToAnsi(name, kPathBytes, kPathBytes);
}

// The outer quotes are added after Safe has turned inner ones into apostrophes; in the other order
// they would be replaced as well.
std::string Quoted(const std::string& name) { return "\"" + Safe(name.data(), name.size()) + "\""; }

// Writes the values that do not come from the feature's type formatter. There is no result: a
// value that cannot be had leaves its text out, and the caller goes on with the template.
void FormatSpecial(SettingsInstance* instance, uint64_t code, const uint8_t* feature, uint64_t value, PjlText* text) {
  switch (code) {
    case kSpecialTime:
      // The date is a line of its own and has to come before the feature's command texts, which
      // belong to the time.
      Append(text, LocalDate());
      PjlAppendValue(feature, LocalTime().c_str(), text);
      break;
    case kSpecialMargin:
    case kSpecialShiftX:
    case kSpecialShiftY: {
      uint64_t length = 0;
      if (!ScaledLength(instance, feature, value, &length)) break;
      const uint64_t direction = ItemGetValue(instance, Item::zdmShiftDir);
      // Directions 2 and 4 turn the X shift negative, 3 and 4 the Y shift; a margin keeps its
      // sign. The unsigned negation wraps, and AppendSigned turns it back into a signed number: 50
      // becomes -50.
      if ((code == kSpecialShiftX && (direction == 2 || direction == 4)) ||
          (code == kSpecialShiftY && (direction == 3 || direction == 4)))
        length = 0 - length;
      AppendSigned(feature, length, text);
      break;
    }
    case kSpecialDeviceName: {
      // Driver and printer names are independent: either can be missing without suppressing the
      // other. The driver line is fixed text, while the printer name is wrapped in the feature's
      // command texts.
      const WCHAR* driver = IniGetDriverSection(instance);
      const std::string driverName = WideToAnsi(driver, kPathBytes, kPathBytes);
      if (!driverName.empty()) {
        Append(text, "@PJL SET ZELTDRIVERNAME = ");
        Append(text, Quoted(driverName));
        Append(text, " \r\n");
      }
      const WCHAR* printer = IniGetPrinterSection(instance);
      const std::string printerName = WideToAnsi(printer, kPathBytes, kPathBytes);
      if (!printerName.empty()) PjlAppendValue(feature, Quoted(printerName).c_str(), text);
      break;
    }
    case kSpecialIniFile:
      AppendSafeValue(feature, WideToAnsi(PathGetSettingsIni(instance), kPathBytes, kPathBytes), text);
      break;
    case kSpecialLogFile:
      AppendSafeValue(feature, LogFileName(instance), text);
      break;
    case kSpecialDriverFile: {
      std::string name = LogFileName(instance);
      // Swaps the last three bytes, so NAME.LOG becomes NAME.DLL. A name of three bytes or fewer
      // is left as it is, which also covers the empty name of a failed read.
      if (name.size() > 3) name.replace(name.size() - 3, 3, "DLL");
      AppendSafeValue(feature, name, text);
      break;
    }
    case kSpecialDitherFile:
      // The directory is taken from the state after PathGetDriverDir has answered more than 0, and
      // the state is tested after that call, so keep this order.
      if (PathGetDriverDir(instance) > 0 && instance->state != nullptr)
        AppendSafeValue(feature, WideToAnsi(instance->state->driverDir, kPathBytes, kPathBytes), text);
      break;
    default:
      break;
  }
}

// Items of these types are read through their address; the others yield a numeric code.
bool IsTextItem(uint32_t type) { return type == 7 || type == 8 || type == 10 || type == 11; }

const uint8_t* TemplateOf(SettingsInstance* instance, size_t field) {
  // A null template is no error: PjlExpandGroup answers 0 for it and the text is empty.
  if (instance == nullptr || instance->image == nullptr) return nullptr;
  return ImageHeader(instance->image).Ref(field).address();
}

int32_t BuildText(SettingsInstance* instance, size_t field, int32_t size, char* buffer, int32_t* outSize) {
  const int32_t fill = buffer != nullptr ? 1 : 0;
  // This early refusal leaves *outSize untouched, unlike a failure during the walk, which sets it
  // to 0.
  if (fill && size < 0) return -1;
  return PjlExpandTemplate(instance, TemplateOf(instance, field), fill, buffer, fill ? size : 0, outSize);
}

}  // namespace

void PjlAppendSafe(PjlText* text, const char* bytes, size_t n) {
  if (bytes != nullptr) Append(text, Safe(bytes, n));
}

// Writes the value as it stands between the feature's two command texts. Bytes that come from
// settings or names must go through Safe first, because nothing is replaced here. Either command
// text may be absent.
void PjlAppendValue(const uint8_t* feature, const char* value, PjlText* text) {
  const char* before = nullptr;
  const char* after = nullptr;
  CommandTexts(feature, &before, &after);
  Append(text, before);
  Append(text, value);
  Append(text, after);
}

int32_t PjlFormatString(const uint8_t* feature, uint32_t itemType, const void* value, uint32_t maxBytes,
                        PjlText* text) {
  // Counts as a failure and stops the whole expansion, while an empty string just writes nothing
  // and answers 0.
  if (value == nullptr) return -1;
  std::string ansi;
  if (itemType == kItemTypeWideText || itemType == kItemTypeWideTextAlt) {
    // The item length is in bytes, so a wide text has half as many units: 64 bytes hold at most
    // 32.
    ansi = WideToAnsi(static_cast<const char16_t*>(value), maxBytes / 2, maxBytes);
  } else {
    const auto* bytes = static_cast<const char*>(value);
    ansi.assign(bytes, BoundedLength(bytes, maxBytes));
  }
  AppendSafeValue(feature, ansi, text);
  return 0;
}

int32_t PjlAppendDevFontIds(SettingsInstance* instance, PjlText* text) {
  const int16_t count = static_cast<int16_t>(ItemGetValue(instance, Item::zdmDeviceFontNum));
  const auto* fonts =
      reinterpret_cast<const DeviceFontRecord*>(static_cast<uintptr_t>(ItemGetValue(instance, Item::zdmDeviceFont)));
  if (count <= 0 || fonts == nullptr) return 0;
  Append(text, "@PJL SET DEVFONTID = \"");
  // The separator depends on what was written, not on the index, because entries with id 0xFFFF
  // are skipped: ids 0xFFFF, 5, 7 give 5+name/7+name without a leading slash. If all are skipped,
  // the line still appears with empty quotes.
  bool first = true;
  for (int16_t i = 0; i < count; ++i) {
    if (fonts[i].id == 0xFFFF) continue;
    if (!first) Append(text, "/");
    first = false;
    Append(text, std::to_string(fonts[i].id));
    Append(text, "+");
    Append(text, Safe(WideToAnsi(fonts[i].name, kFontNameUnits, kFontNameBytes).c_str(), kFontNameBytes));
  }
  Append(text, "\" \r\n");
  return 0;
}

// Joins three things found through the node: the settings item with its current value, the model
// feature with its texts, and the formatter chosen from the feature's type. A keyword without an
// item or without a feature answers -1, which ends the expansion.
int32_t PjlFormatSettingNode(SettingsInstance* instance, const uint8_t* node, PjlText* text) {
  const ImageRef n(node);
  const int16_t keywordId = n.I16(ImgCommandNode::kKeywordId);
  const uint16_t instanceNumber = n.U16(ImgCommandNode::kInstance);
  const SettingItem* item = ItemFindByKeyword(instance, static_cast<uint16_t>(keywordId));
  const uint8_t* feature = ModelFindFeatureInstance(keywordId, instanceNumber, instance);
  if (item == nullptr || feature == nullptr) return -1;
  const uint32_t itemType = ItemType(item);
  const bool textItem = IsTextItem(itemType);
  const void* address = textItem ? ItemAddrCurrent(instance, item) : nullptr;
  const uint64_t value = textItem ? 0 : ItemGetCode(instance, item);
  // The special code is tested before the feature type, so such an item is rendered even when its
  // feature has the unknown flag.
  if (item->unitCode != 0) {
    FormatSpecial(instance, item->unitCode, feature, value, text);
    return 0;
  }
  const uint16_t type = ImageRef(feature).U16(ImgFeature::kType);
  if (type & kTypeUnknown) return 0;
  // Without the mask a type such as 0x1001 would miss the case for 1 and write nothing.
  switch (static_cast<uint16_t>(type & ~kTypeIdentity)) {
    case kTypePickOne:
    case kTypePickPage:
    case kTypePickSlot:
      return FormatOption(feature, value, text);
    case kTypeFontTable: {
      const int32_t result = FormatOption(feature, value, text);
      // Must follow the option text, since the substitution line refers to the table that was just
      // selected.
      AppendSubFontTable(instance, feature, value, text);
      return result;
    }
    case kTypeBoolean:
      return FormatBoolean(feature, value, text);
    case kTypeNumeric:
      return FormatNumber(feature, value, text);
    case kTypeString:
      return PjlFormatString(feature, itemType, address, ItemLength(item), text);
    default:
      return 0;  // PickMany and other types have no formatter
  }
}

// Walks the linked nodes in order and appends each one's text. The first -1 ends the walk; text
// already appended stays, and PjlExpandTemplate reports the failure. An empty list answers 0.
int32_t PjlExpandNodes(SettingsInstance* instance, const uint8_t* first, PjlText* text) {
  int32_t result = 0;
  for (ImageRef node(first); node; node = node.Ref(ImgCommandNode::kNext)) {
    switch (node.S64(ImgCommandNode::kKind)) {
      case kNodeSetting:
        result = PjlFormatSettingNode(instance, node.address(), text);
        break;
      case kNodeLiteral: {
        const char* literal = node.Text(ImgCommandNode::kText);
        const int64_t length = node.S64(ImgCommandNode::kLength);
        // The stored length counts the closing zero byte; the text is read
        // no further than its own end.
        if (literal != nullptr && length > 1)
          Append(text, literal, BoundedLength(literal, static_cast<size_t>(length - 1)));
        break;
      }
      case kNodeGroup:
        // Nested groups come back through PjlExpandGroup with the same text, so position and
        // overflow carry on across levels.
        result = PjlExpandGroup(instance, node.Ref(ImgCommandNode::kNested).address(), text);
        break;
      case kNodeDeviceFonts:
        result = PjlAppendDevFontIds(instance, text);
        break;
      default:
        result = -1;
        break;
    }
    // The breaks above leave just the switch; this one leaves the loop.
    if (result == -1) break;
  }
  return result;
}

int32_t PjlExpandGroup(SettingsInstance* instance, const uint8_t* group, PjlText* text) {
  if (group == nullptr || text == nullptr) return 0;
  const ImageRef list(group);
  const ConditionStep* condition = list.Program(ImgCommandList::kJudge);
  // A group without a condition takes its first branch. A condition that evaluates to 0 selects
  // the other branch, and if the selected branch is absent the group adds nothing and answers 0.
  const bool taken = condition == nullptr || CondEvaluate(condition, instance) != 0;
  const ImageRef first = list.Ref(taken ? ImgCommandList::kTaken : ImgCommandList::kOther);
  if (!first) return 0;
  return PjlExpandNodes(instance, first.address(), text);
}

int32_t PjlExpandTemplate(SettingsInstance* instance, const uint8_t* group, int32_t fill, char* buffer, int32_t size,
                          int32_t* length) {
  // A fill request without a buffer is handled as a measuring pass, so its result has the
  // measuring meaning below.
  const bool filling = fill != 0 && buffer != nullptr;
  PjlText text;
  if (filling) {
    if (size < 0) return -1;
    // Clears size + 1 bytes, so the caller's block must be one byte larger than the size it
    // states; the extra byte holds the closing zero.
    std::memset(buffer, 0, static_cast<size_t>(size) + 1);
    text.buffer = buffer;
    text.limit = size;
  }
  const int32_t result = PjlExpandGroup(instance, group, &text);
  // Overflow is found here rather than inside the walk, which runs on without writing once it is
  // set. On failure the length becomes 0, though the buffer may still hold the first part of the
  // text.
  if (result == -1 || text.overflow || text.position > 0x7FFFFFFF) {
    if (length != nullptr) *length = 0;
    return -1;
  }
  if (length != nullptr) *length = static_cast<int32_t>(text.position);
  // The meaning of 0 depends on the pass: filled successfully here, but no text at all when
  // measuring, where 1 means that there is text.
  if (filling) return 0;
  return text.position > 0 ? 1 : 0;
}

// Meant for two calls: a null buffer gives the length, then a block of length + 1 bytes is filled
// with size set to the length. A text of 40 bytes answers 1 and 40 first, then 0 for a block of 41
// bytes and size 40. If the settings change in between and the text grows, the second call answers
// -1.
int32_t PjlJobHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return BuildText(instance, ImgHeader::kJobStart, size, buffer, outSize);
}

int32_t PjlPageHeaderText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return BuildText(instance, ImgHeader::kPageStart, size, buffer, outSize);
}

// Works like the two header texts above, but for the template at the end of the page.
int32_t PjlPageTrailerText(SettingsInstance* instance, int32_t size, char* buffer, int32_t* outSize) {
  return BuildText(instance, ImgHeader::kPageEnd, size, buffer, outSize);
}
