// The PJL command engine of the exclusive sessions.
#include "api/src/exc_engine.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/text.h"
#include "settings/devmode/field_sync.h"
#include "settings/devmode/resolution_limit.h"
#include "settings/model/condition_eval.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"

namespace {

// Converts between text lines of the form "@PJL SET name = value" and the settings of an instance,
// and works out which commands moved. ExcApplyLine writes a value both to the instance's items and
// to the handle's recorded arrays. ExcUpdateCommandText then settles dependent settings, refreshes
// the records, prints them as lines and compares those with the base text in the handle. Records
// must be refreshed after settling and before printing, or the lines carry stale values. Trials
// follow the same path between an undo push and pop, so value lists can test a choice without
// keeping it.
constexpr char kLineStart[] = "@PJL SET ";
constexpr char kLineEquals[] = " = ";
constexpr char kLineEnd[] = " \r\n";
constexpr uint64_t kUnitDeviceDots = 2;  // unit code of lengths kept in device dots
// Scale of stored dot lengths: at a resolution of 600, a stored 1200 prints as 600 when multiplier
// and divisor are both 1.
constexpr int64_t kDotsPerInch = 1200;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// An equals sign does not end a token, so "A=1" is read as one name and the line then fails for
// lack of a separate "=". The terminating NUL does end one, which keeps the scans inside the
// string.
bool EndsToken(char c) { return c == '\0' || IsBlank(c) || c == '\r' || c == '\n'; }
const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Copies the token at p into out (272 bytes): the byte after it, or null
// when it is longer than 271 characters.
const char* CopyToken(const char* p, char* out) {
  int32_t n = 0;
  while (!EndsToken(p[n])) {
    // The check comes before the store, so index 271 stays free for the terminator. An overlong
    // token leaves its first 271 characters in out, and only the null result tells the caller that
    // they are a fragment.
    if (n >= kExcTokenBytes - 1) {
      out[kExcTokenBytes - 1] = '\0';
      return nullptr;
    }
    out[n] = p[n];
    ++n;
  }
  out[n] = '\0';
  return p + n;
}

// The line of text naming the command: its value into value, true; false
// (value empty) at the end of the text or at a line that does not parse.
bool FindLine(const char* text, const char* name, char* value) {
  value[0] = '\0';
  if (text == nullptr) return false;
  // Parsing goes into local buffers so that value stays empty until the name matches; a line that
  // fails halfway cannot leak its fragment to the caller.
  char n[kExcTokenBytes];
  char v[kExcTokenBytes];
  for (;;) {
    const int used = ExcParseSetLine(text, n, v);
    // A malformed line ends the search just as the end of the text does, so matching lines behind
    // it are not seen.
    if (used <= 0) return false;
    // The first line with the name wins; later duplicates are ignored. The comparison is
    // case-sensitive.
    if (std::strcmp(n, name) == 0) {
      std::memcpy(value, v, std::strlen(v) + 1);
      return true;
    }
    text += used;
  }
}

// Writes the form that ExcParseSetLine reads back, for example "@PJL SET X = 1 " followed by CR
// LF. Name and value are not checked here; callers with free-form values test them with
// IsLineValue first.
void AppendLine(ExcText* text, const char* name, const char* value) {
  ExcTextAppendString(text, kLineStart);
  ExcTextAppendString(text, name);
  ExcTextAppendString(text, kLineEquals);
  ExcTextAppendString(text, value);
  ExcTextAppendString(text, kLineEnd);
}

// 1 when the value text makes a line of the grammar (a token of 1 to 271
// bytes with no control character).
bool IsLineValue(const std::string& value) {
  if (value.size() >= static_cast<size_t>(kExcTokenBytes)) return false;
  for (unsigned char c : value) {
    // A blank is refused along with the control characters because the parser ends a token there,
    // quotes or not. A quoted string with a space inside therefore fails this test.
    if (c <= ' ' || c == 0x7F) return false;
  }
  return true;
}

// A null feature gives an empty reference, which CommandText turns into an empty string, so
// callers can compare or copy the result without null checks.
ImageRef CommandTextsOf(const uint8_t* feature) {
  return feature != nullptr ? ImageRef(feature).Ref(ImgFeature::kCommand) : ImageRef();
}

const char* CommandText(ImageRef command, size_t field) {
  const char* text = command ? command.Text(field) : nullptr;
  return text != nullptr ? text : "";
}

bool IsDeviceDots(SettingsInstance* instance, const uint8_t* feature) {
  // The lookup uses the feature's keyword id, not its item id; the unit belongs to the setting
  // item found under that keyword.
  const SettingItem* item = ItemFindByKeyword(instance, ImageRef(feature).U16(ImgFeature::kKeywordId));
  return item != nullptr && item->unitCode == kUnitDeviceDots;
}

// D, M and R of a numeric feature; false when it has no usable record.
struct NumericRatio {
  int64_t d = 0, m = 0, r = 0;
  bool dots = false;
};
bool NumericRatioOf(SettingsInstance* instance, const uint8_t* feature, NumericRatio* ratio) {
  const uint8_t* record = ModelNumericRecord(feature);
  if (record == nullptr) return false;
  const ImageRef n(record);
  ratio->d = n.I16(ImgNumeric::kMultiplier);  // the 8th number
  ratio->m = n.I16(ImgNumeric::kDivisor);     // the 9th number
  ratio->dots = IsDeviceDots(instance, feature);
  // The resolution matters only for lengths in device dots. Other features get 1, so the zero
  // check on r in NumericValueText cannot reject them.
  ratio->r = ratio->dots ? static_cast<int32_t>(ItemGetValue(instance, Item::zdmDstResolutionW)) : 1;
  return true;
}

// Turns a stored number into command text: v * D / M, or v * D * R / (M * 1200) for device dots.
// ExcNumericTextToValue does the reverse. Both divide with truncation, so a round trip can shift
// the number: with D and M 1 and R 600, a stored 3 prints as 1, which reads back as 2.
std::string NumericValueText(SettingsInstance* instance, const uint8_t* feature, int64_t v) {
  NumericRatio ratio;
  if (!NumericRatioOf(instance, feature, &ratio)) return "0";
  if (v != 0) {
    const int64_t divisor = ratio.dots ? ratio.m * kDotsPerInch : ratio.m;
    if (divisor == 0 || ratio.r == 0) return "0";
    v = ratio.dots ? v * ratio.d * ratio.r / divisor : v * ratio.d / divisor;
    // A non-zero value must not print as zero. With D and M 1 and R 600, a stored 1 gives 600 /
    // 1200 = 0 and is raised to 1.
    if (v == 0) v = 1;
  }
  return std::to_string(v);
}

bool StringItemText(SettingsInstance* instance, int32_t id, std::string* out) {
  SettingItem* item = ItemFind(instance, static_cast<uint32_t>(id));
  if (item == nullptr) return false;
  const uint32_t length = ItemLength(item);
  // One extra element holds the terminator, which is set again after the read so that the
  // conversion with length -1 is sure to stop.
  std::vector<WCHAR> wide(static_cast<size_t>(length) + 1, 0);
  if (ItemGetString(instance, item, wide.data()) == nullptr || wide[0] == 0) return false;
  wide[length] = 0;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  // The byte count includes the terminator, so 1 means an empty string; that counts as no value,
  // as does a failed conversion (0).
  if (bytes <= 1) return false;
  std::vector<char> ansi(static_cast<size_t>(bytes), 0);
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, nullptr) != bytes) return false;
  // Quotes and control characters would break the line the caller parses.
  for (int i = 0; i + 1 < bytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(ansi[static_cast<size_t>(i)]);
    if (c == '"' || c < ' ' || c == 0x7F) return false;
  }
  *out = "\"" + std::string(ansi.data()) + "\"";
  return true;
}

// Each booklet kind owns three consecutive binding values starting at its base: 1 to 3, 17 to 19
// and 20 to 22. The code here, in CombineBinding and in ExcRefreshRecordedValues must agree on
// these families.
int32_t BookletBase(int32_t kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 17;
    case 2: return 20;
    default: return -1;
  }
}

// The binding value v combined with the recorded booklet kind.
int32_t CombineBinding(const ExcHandle* handle, int32_t v) {
  if (!ExcIsRecorded(handle, kCommandBookletPosition)) return v;
  // Moves v to the same place in the family of the recorded kind: with kind 1, a binding of 3
  // becomes 17 + 2 = 19. A value that is neither second nor third in a family becomes the base
  // itself. Without a recorded or known kind, v passes through unchanged.
  const int32_t base = BookletBase(handle->recordedValues[kCommandBookletPosition - 1]);
  if (base < 0) return v;
  if (v == 2 || v == 18 || v == 21) return base + 1;
  if (v == 3 || v == 19 || v == 22) return base + 2;
  return base;
}

// The binding and booklet tests need the whole mask to be set, while the table test accepts any
// bit of its mask.
bool IsBinding(const CommandRow* row) { return (row->flags & kCommandBinding) == kCommandBinding; }
bool IsBooklet(const CommandRow* row) { return (row->flags & kCommandBooklet) == kCommandBooklet; }
bool IsTableCommand(const CommandRow* row) { return (row->flags & kCommandTable) != 0; }

// Replaces a text owned by the handle. The old one is freed first, and an empty text or a failed
// allocation leaves null and size 0, so a caller that passed a non-empty text detects failure by
// the size. The size counts the terminator.
void ReplaceText(char** slot, int32_t* size, const ExcText* text) {
  MemFree(*slot);
  *slot = nullptr;
  *size = 0;
  if (text == nullptr || text->length == 0) return;
  auto* copy = static_cast<char*>(MemAllocZeroed(text->length + 1));
  if (copy == nullptr) return;
  std::memcpy(copy, text->bytes, text->length + 1);
  *slot = copy;
  *size = static_cast<int32_t>(text->length + 1);
}

// The records of a session, saved around a trial.
struct SavedRecords {
  // Both arrays must be saved and restored together: a value means something only while its
  // recorded flag is set.
  uint8_t recorded[kExcPositions];
  int32_t values[kExcPositions];
};
void SaveRecords(const ExcHandle* handle, SavedRecords* saved) {
  std::memcpy(saved->recorded, handle->recorded, sizeof saved->recorded);
  std::memcpy(saved->values, handle->recordedValues, sizeof saved->values);
}
void RestoreRecords(ExcHandle* handle, const SavedRecords* saved) {
  std::memcpy(handle->recorded, saved->recorded, sizeof saved->recorded);
  std::memcpy(handle->recordedValues, saved->values, sizeof saved->values);
}

}  // namespace

// ---- Lines and lookups -------------------------------------------------------

int ExcParseSetLine(const char* text, char* name, char* value) {
  // Returns the number of bytes consumed, 0 at the end of the text and -1 for a malformed line, so
  // callers advance by the result and stop at zero or below. Both outputs are cleared first, but
  // after -1 they may hold parts of the bad line.
  name[0] = '\0';
  value[0] = '\0';
  if (text == nullptr) return 0;
  const char* p = SkipBlanks(text);
  if (*p == '\0') return 0;
  if (std::strncmp(p, "@PJL", 4) != 0) return -1;
  p = SkipBlanks(p + 4);
  if (std::strncmp(p, "SET", 3) != 0) return -1;
  p = SkipBlanks(p + 3);
  p = CopyToken(p, name);
  if (p == nullptr) return -1;
  p = SkipBlanks(p);
  if (*p != '=') return -1;
  p = SkipBlanks(p + 1);
  // The value may be empty: a line with nothing after "=" still parses and returns a positive
  // length. Code that treats an empty value as absent cannot tell the two cases apart.
  p = CopyToken(p, value);
  if (p == nullptr) return -1;
  p = SkipBlanks(p);
  // CR LF is mandatory, so a last line without it is malformed. Reading p[1] is within bounds
  // because it happens only after p[0] proved to be CR.
  if (p[0] != '\r' || p[1] != '\n') return -1;
  const ptrdiff_t used = p + 2 - text;
  return used > INT32_MAX ? -1 : static_cast<int>(used);
}

void ExcFindLineValue(const char* text, const char* name, char* value) { FindLine(text, name, value); }

const CommandRow* ExcFindCommand(ExcHandle*, const char* name, int32_t mask) {
  return ExcFindCommandByName(name, mask);
}

const CommandRow* ExcFindCommandById(int32_t id, int32_t mask, SettingsInstance* instance) {
  // The id is narrowed to 16 bits for the lookup; without this range check 65537 would find the
  // row of command 1.
  if (id <= 0 || id > 0xFFFF) return nullptr;
  const CommandRow* row = ExcFindCommandEntry(instance, static_cast<uint16_t>(id), mask);
  return row != nullptr && row->id == static_cast<uint64_t>(id) ? row : nullptr;
}

// Here a command counts as enabled when the session holds a recorded value for it; neither its
// options nor their conditions are consulted. The range is checked before the id is narrowed to 32
// bits.
int ExcIsCommandEnabled(ExcHandle* handle, const CommandRow* row) {
  if (handle == nullptr || row == nullptr || row->id == 0 || row->id > kExcPositions) return 0;
  return ExcIsRecorded(handle, static_cast<int32_t>(row->id));
}

// Picks a feature in three steps: the first one of the item and instance that has command texts,
// else the last one of that instance without them, else the item's first feature of another
// instance. A non-null result therefore need not belong to the requested instance.
const uint8_t* ExcFindFeature(SettingsInstance* instance, int32_t item, int32_t featureInstance) {
  if (instance == nullptr || instance->image == nullptr) return nullptr;
  const uint8_t* first = nullptr;
  const uint8_t* last = nullptr;
  for (ImageRef f = ImageHeader(instance->image).Ref(ImgHeader::kFeatures); f; f = f.Ref(ImgFeature::kNext)) {
    if (f.U16(ImgFeature::kItemId) != static_cast<uint16_t>(item)) continue;
    if (first == nullptr) first = f.address();
    if (f.U16(ImgFeature::kInstance) != static_cast<uint16_t>(featureInstance)) continue;
    if (f.Ref(ImgFeature::kCommand)) return f.address();
    last = f.address();
  }
  return last != nullptr ? last : first;
}

// Several rows may share a text under different conditions. The first whose condition holds is
// chosen, but if none holds the first text match is still returned, so a result does not prove
// that the option is allowed now.
const OptionRow* ExcFindOptionByText(SettingsInstance* instance, const CommandRow* row, const char* text) {
  if (row == nullptr || row->options == nullptr || text == nullptr) return nullptr;
  const OptionRow* first = nullptr;
  for (int32_t i = 0; i < row->options->count; ++i) {
    const OptionRow& option = row->options->rows[i];
    if (std::strcmp(option.text, text) != 0) continue;
    if (ExcCheckConstraintList(instance, option.condition)) return &option;
    if (first == nullptr) first = &option;
  }
  return first;
}

// ---- Conversions ------------------------------------------------------------------

bool ExcFeatureValueText(SettingsInstance* instance, const uint8_t* feature, uint64_t type, int32_t item,
                         uint64_t value, std::string* out) {
  if (feature == nullptr) return false;
  const ImageRef f(feature);
  switch (type) {
    case kOptionPickOne: {
      // Options are matched by the low 16 bits of the value only.
      const uint8_t* option = ModelFindOption(feature, static_cast<uint16_t>(value & 0xFFFF));
      const char* text = option != nullptr ? ImageRef(option).Text(ImgOption::kText) : nullptr;
      if (text == nullptr) return false;
      *out = text;
      return true;
    }
    case kOptionBoolean: {
      const ImageRef record = f.Ref(ImgFeature::kOptions);
      if (!record) return false;
      const char* text = record.Text(value != 0 ? ImgBoolean::kTrueText : ImgBoolean::kFalseText);
      if (text == nullptr) return false;
      *out = text;
      return true;
    }
    case kOptionNumeric:
      *out = NumericValueText(instance, feature, static_cast<int32_t>(static_cast<uint32_t>(value)));
      return true;
    case kOptionString:
      // Strings do not travel in value; the text is read from the item itself and comes back in
      // quotes.
      return StringItemText(instance, item, out);
    default:
      return false;
  }
}

// Maps a value back to its option text. Where rows share a value, their links decide: a row is
// passed over if a recorded command contradicts one of them. With a null handle the links are not
// checked and the first matching row wins, so row order matters.
bool ExcTableValueText(ExcHandle* handle, const CommandRow* row, uint64_t value, std::string* out) {
  if (row == nullptr || row->options == nullptr) return false;
  for (int32_t i = 0; i < row->options->count; ++i) {
    const OptionRow& option = row->options->rows[i];
    if (option.value != value && (option.flags & kOptionAnyValue) == 0) continue;
    bool agree = true;
    for (uint32_t t = 0; handle != nullptr && t < option.links.count && agree; ++t) {
      const ConditionTerm& link = option.links.terms[t];
      const int32_t p = static_cast<int32_t>(link.item);
      // Only links below the booklet position that the session has recorded can veto a row; the
      // others say nothing about which text fits.
      if (p >= kCommandBookletPosition || !ExcIsRecorded(handle, p)) continue;
      agree = handle->recordedValues[p - 1] == static_cast<int32_t>(link.value);
    }
    if (!agree) continue;
    *out = option.text;
    return true;
  }
  return false;
}

bool ExcNumericTextToValue(SettingsInstance* instance, const uint8_t* feature, const char* text, uint64_t* value) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  // Ten digits are enough for 4294967295 and keep the sum far within 64 bits. Leading zeros count
  // towards the limit, and signs, blanks and decimal points are refused by the digit test.
  if (length == 0 || length > 10) return false;
  int64_t v = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > static_cast<int64_t>(UINT32_MAX)) return false;
  NumericRatio ratio;
  if (v != 0 && NumericRatioOf(instance, feature, &ratio)) {
    const int64_t divisor = ratio.dots ? ratio.d * ratio.r : ratio.d;
    // With a zero divisor, as with a feature that has no numeric record, the typed number is taken
    // over unscaled.
    if (divisor != 0) {
      v = ratio.dots ? v * ratio.m * kDotsPerInch / divisor : v * ratio.m / divisor;
      if (v == 0) v = 1;
    }
  }
  // Scaling can push a valid input out of range or turn it negative, so the range is checked
  // again. On failure value is left untouched.
  if (v < 0 || v > static_cast<int64_t>(UINT32_MAX)) return false;
  *value = static_cast<uint64_t>(v);
  return true;
}

// ---- Records and assignment ---------------------------------------------------

int ExcIsRecorded(const ExcHandle* handle, int32_t position) {
  // Positions are 1-based and equal the command ids, while the arrays start at 0. This bounds
  // check is what lets other methods read recordedValues[position - 1] right after a positive
  // answer.
  if (handle == nullptr || handle->recorded == nullptr || position < 1 || position > kExcPositions) return 0;
  return handle->recorded[position - 1] != 0 ? 1 : 0;
}

void ExcRecordValue(ExcHandle* handle, int32_t position, int32_t value) {
  if (handle == nullptr || handle->recorded == nullptr || position < 1 || position > kExcPositions) return;
  handle->recorded[position - 1] = 1;
  handle->recordedValues[position - 1] = value;
}

int ExcIsNewValue(const ExcHandle* handle, int32_t position, int32_t value) {
  // An out-of-range position is reported as not new, which makes ExcAssignItem in update mode skip
  // it.
  if (position < 1 || position > kExcPositions) return 0;
  return !ExcIsRecorded(handle, position) || handle->recordedValues[position - 1] != value ? 1 : 0;
}

// Without update the value is only stored in the record and the item. With update an unchanged
// value is skipped, and a new one also triggers the feature's actions. Positions above
// kExcItemPositions have no item behind them and live in the records alone.
void ExcAssignItem(ExcHandle* handle, int32_t position, int32_t value, int update) {
  if (!update) {
    ExcRecordValue(handle, position, value);
    if (position >= 1 && position <= kExcItemPositions) {
      ItemSetValue(handle->instance, static_cast<uint32_t>(position), static_cast<uint32_t>(value));
    }
    return;
  }
  if (!ExcIsNewValue(handle, position, value)) return;
  ExcRecordValue(handle, position, value);
  if (position >= 1 && position <= kExcItemPositions) {
    ItemSetValue(handle->instance, static_cast<uint32_t>(position), static_cast<uint32_t>(value));
    const uint8_t* feature = ExcFindFeature(handle->instance, position, 0);
    // The item is set before the actions run so that they see the new value. The refresh that
    // follows picks up what they changed in other recorded items.
    if (feature != nullptr) ModelRunFeatureActions(feature, handle->instance);
    ExcRefreshRecordedValues(handle);
  }
}

void ExcRefreshRecordedValues(ExcHandle* handle) {
  if (handle == nullptr || handle->recorded == nullptr) return;
  for (int32_t p = 1; p <= kExcItemPositions; ++p) {
    // Only commands already recorded are re-read; an item that a rule changed on its own does not
    // become recorded here.
    if (handle->recorded[p - 1]) {
      handle->recordedValues[p - 1] = static_cast<int32_t>(ItemGetValue(handle->instance, static_cast<uint32_t>(p)));
    }
  }
  // The booklet kind follows the binding.
  if (ExcIsRecorded(handle, Item::zdmDuplexType) && ExcIsRecorded(handle, kCommandBookletPosition)) {
    int32_t v = handle->recordedValues[Item::zdmDuplexType - 1];
    // Reduces the binding to its family's base and looks up the kind from it: 19 becomes 17, hence
    // kind 1, and 21 becomes 20, hence kind 2. A binding outside the three families leaves the
    // recorded kind alone.
    if (v == 2 || v == 18 || v == 21) v -= 1;
    else if (v == 3 || v == 19 || v == 22) v -= 2;
    for (int32_t kind = 0; kind <= 2; ++kind) {
      if (BookletBase(kind) == v) ExcRecordValue(handle, kCommandBookletPosition, kind);
    }
  }
}

// Returns 0 on each path, also when the text is not a known value and nothing is changed, so the
// result does not tell whether the line took effect.
int ExcApplyLine(ExcHandle* handle, const CommandRow* row, const char* text, int update) {
  if (handle == nullptr || row == nullptr) return 0;
  const int32_t id = static_cast<int32_t>(row->id);
  if (!IsTableCommand(row)) {
    const uint8_t* feature = ExcFindFeature(handle->instance, id, static_cast<int32_t>(row->featureInstance));
    if (feature == nullptr || row->optionType != kOptionNumeric) return 0;
    uint64_t v = 0;
    if (!ExcNumericTextToValue(handle->instance, feature, text, &v)) return 0;  // an unknown value
    ItemSetCodeById(handle->instance, static_cast<uint32_t>(id), v);
    // The text was stored as a code, so the item's value is read back for the record instead of
    // reusing v. The update flag has no influence on this branch: no feature actions run.
    ExcRecordValue(handle, id, static_cast<int32_t>(ItemGetValue(handle->instance, static_cast<uint32_t>(id))));
    return 0;
  }
  const OptionRow* option = ExcFindOptionByText(handle->instance, row, text);
  if (option == nullptr) return 0;
  // Links are assigned before the command's own value, so a booklet kind set by a link is already
  // recorded when CombineBinding reads it below.
  for (uint32_t t = 0; t < option->links.count; ++t) {
    const ConditionTerm& link = option->links.terms[t];
    ExcAssignItem(handle, static_cast<int32_t>(link.item), static_cast<int32_t>(link.value), update);
  }
  // An option for any value has no number of its own to assign; the item keeps what it has and
  // that is recorded.
  if (option->flags & kOptionAnyValue) {
    if (id <= kExcItemPositions) {
      ExcRecordValue(handle, id, static_cast<int32_t>(ItemGetValue(handle->instance, static_cast<uint32_t>(id))));
    }
    return 0;
  }
  int32_t value = static_cast<int32_t>(option->value);
  if (IsBinding(row)) {
    value = CombineBinding(handle, value);
  } else if (IsBooklet(row) && ExcIsRecorded(handle, Item::zdmDuplexType)) {
    // The kind must be recorded first because CombineBinding reads it from the handle. With a
    // binding of 2 and a new kind of 1, the binding moves to 18.
    ExcAssignItem(handle, kCommandBookletPosition, value, update);
    ExcAssignItem(handle, Item::zdmDuplexType, CombineBinding(handle, handle->recordedValues[Item::zdmDuplexType - 1]),
                  update);
  }
  ExcAssignItem(handle, id, value, update);
  return 0;
}

int ExcCheckRequired(ExcHandle* handle) {
  const RequiredCommands required = ExcGetRequiredCommands();
  for (int32_t i = 0; i < required.count; ++i) {
    if (!ExcIsRecorded(handle, required.ids[i])) return -1;
  }
  return 0;
}

void ExcResolveDependents(SettingsInstance* instance) {
  if (instance == nullptr || instance->buffer == nullptr) return;
  // A limit of 0 leaves the print quality as it is.
  const uint16_t limit = RuleResolutionLimit(instance, 0);
  if (limit != 0) {
    // The 16-bit limit is sign-extended because print quality may be one of the negative DMRES
    // constants: 0xFFFC has to arrive as -4, not 65532.
    ItemSetValue(instance, Item::dmPrintQuality,
                 static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(limit))));
  }
  uint8_t* devmode = instance->buffer;
  DWORD fields = 0;
  std::memcpy(&fields, devmode + offsetof(DEVMODEW, dmFields), sizeof fields);
  fields |= DM_PRINTQUALITY;
  std::memcpy(devmode + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
  // The steps build on each other: the resolution is derived from the quality just set, the paper
  // geometry follows, and the item rules run last so that they see the settled values.
  DevmodeSyncResolutionFromQuality(devmode, instance);
  DevmodeSetPaperGeometry(static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize)), Item::dmPaperSize,
                          instance, devmode);
  DevmodeSetOutputPaperGeometry(static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize)),
                                Item::zdmOutPaperSize, instance, devmode);
  DevmodeRunAllItemRules(instance);
}

// Prints the recorded commands as lines in ascending position. A command is left out without an
// error when it has no job row, its value has no text, or that text would not survive parsing.
void ExcEmitChangedCommands(ExcHandle* handle, ExcText* text) {
  for (int32_t p = 1; p <= kExcPositions; ++p) {
    if (!ExcIsRecorded(handle, p)) continue;
    const CommandRow* row = ExcFindCommandById(p, static_cast<int32_t>(kLookupJob), handle->instance);
    if (row == nullptr) continue;
    const int32_t value = handle->recordedValues[p - 1];
    std::string valueText;
    if (IsTableCommand(row)) {
      // The cast to unsigned keeps a negative record from being sign-extended to 64 bits: -4 is
      // looked up as 4294967292.
      if (!ExcTableValueText(handle, row, static_cast<uint32_t>(value), &valueText)) continue;
    } else {
      const uint8_t* feature = ExcFindFeature(handle->instance, p, static_cast<int32_t>(row->featureInstance));
      const ImageRef command = CommandTextsOf(feature);
      // Only a feature whose command texts frame a line of the grammar under
      // the command's name takes part.
      const std::string prefix = std::string(kLineStart) + row->name + kLineEquals;
      if (!command || prefix != CommandText(command, ImgFeatureCommand::kBefore) ||
          std::strcmp(CommandText(command, ImgFeatureCommand::kAfter), kLineEnd) != 0) {
        continue;
      }
      if (!ExcFeatureValueText(handle->instance, feature, row->optionType, p, static_cast<uint32_t>(value),
                               &valueText)) {
        continue;
      }
    }
    if (!IsLineValue(valueText)) continue;
    AppendLine(text, row->name, valueText.c_str());
  }
}

void ExcBuildChangeList(const char* base, const char* current, const char* line, ExcText* out) {
  if (base == nullptr || current == nullptr) return;
  char name[kExcTokenBytes];
  char v[kExcTokenBytes];
  char b[kExcTokenBytes];
  char l[kExcTokenBytes];
  for (const char* p = current;;) {
    const int used = ExcParseSetLine(p, name, v);
    if (used <= 0) break;
    p += used;
    ExcFindLineValue(base, name, b);
    if (b[0] == '\0') continue;
    l[0] = '\0';
    if (line != nullptr) ExcFindLineValue(line, name, l);
    const bool differsFromBase = std::strcmp(v, b) != 0;
    const bool differsFromLine = l[0] != '\0' && std::strcmp(v, l) != 0;
    if ((differsFromBase && (l[0] == '\0' || differsFromLine)) || (!differsFromBase && differsFromLine)) {
      AppendLine(out, name, v);
    }
  }
}

// Keeps the names and order of the old base and refreshes the values: from current, else from line
// for a known job command, else the old value. A name that is not in current is dropped when line
// is null or the command is unknown, and names found only in current are not added.
void ExcRebuildBaseText(const char* base, const char* current, const char* line, ExcText* out) {
  if (base == nullptr) return;
  char name[kExcTokenBytes];
  char b[kExcTokenBytes];
  char v[kExcTokenBytes];
  for (const char* p = base;;) {
    const int used = ExcParseSetLine(p, name, b);
    if (used <= 0) break;
    p += used;
    if (FindLine(current, name, v)) {
      AppendLine(out, name, v);
    } else if (line != nullptr && ExcFindCommandByName(name, static_cast<int32_t>(kLookupJob)) != nullptr) {
      ExcFindLineValue(line, name, v);
      AppendLine(out, name, v[0] != '\0' ? v : b);
    }
  }
}

// Returns 1 when a new change list was stored, 0 when nothing changed and -1 on failure. With 0
// the handle keeps its earlier change list, so its presence alone does not signal a change.
int ExcUpdateCommandText(ExcHandle* handle, const char* line, int32_t) {
  if (handle == nullptr || handle->instance == nullptr) return -1;
  ExcResolveDependents(handle->instance);
  ExcRefreshRecordedValues(handle);
  ExcText current;
  ExcText changes;
  ExcText base;
  int result = -1;
  if (ExcTextInit(&current) && ExcTextInit(&changes) && ExcTextInit(&base)) {
    ExcEmitChangedCommands(handle, &current);
    // The new texts are built in full before the handle is touched: the comparison needs the old
    // base, and a failed build leaves both stored texts as they were.
    ExcBuildChangeList(handle->baseText, current.bytes, line, &changes);
    ExcRebuildBaseText(handle->baseText, current.bytes, line, &base);
    if (!current.failed && !changes.failed && !base.failed) {
      result = 0;
      if (changes.length != 0) {
        ReplaceText(&handle->changeList, &handle->changeSize, &changes);
        result = handle->changeSize != 0 ? 1 : -1;
      }
      if (result != -1) {
        ReplaceText(&handle->baseText, &handle->baseSize, &base);
        // A size of 0 after a non-empty text means that the copy could not be allocated; the old
        // base is already freed by then.
        if (base.length != 0 && handle->baseSize == 0) result = -1;
      }
    }
  }
  // All three are freed even if an earlier ExcTextInit failed and the later ones never ran, so a
  // freshly declared ExcText must be in a state that ExcTextFree accepts.
  ExcTextFree(&current);
  ExcTextFree(&changes);
  ExcTextFree(&base);
  return result;
}

// ---- Value lists, trials and printer values ------------------------------------

int ExcIsOptionAvailable(SettingsInstance* instance, const CommandRow*, const OptionRow* option) {
  if (option == nullptr) return 0;
  // An alias without a condition is not offered; one with a condition is treated like any other
  // option.
  if ((option->flags & kOptionAlias) && option->condition.count == 0) return 0;
  return ExcCheckConstraintList(instance, option->condition);
}

// Answers 1 if choosing the option would disturb nothing else. With a base of A = 1 and B = 5,
// trying A = 2 succeeds if B stays 5; it fails if the rules move B to 6 or push A back to 1, as
// either leaves an entry in the change list.
int ExcTryCommandValue(ExcHandle* handle, const CommandRow* row, const OptionRow* option) {
  if (handle == nullptr || handle->baseText == nullptr || row == nullptr) return 0;
  if (!ExcIsOptionAvailable(handle->instance, row, option)) return 0;
  SettingsInstance* instance = handle->instance;
  auto* saved = static_cast<SavedRecords*>(MemAllocZeroed(sizeof(SavedRecords)));
  if (saved == nullptr) return 0;
  SaveRecords(handle, saved);
  // The undo level is opened only after the early returns, so each push here is matched by the pop
  // at the end, and the records are saved before the first trial write.
  InstPushUndo(instance);

  const int32_t id = static_cast<int32_t>(row->id);
  if ((option->flags & kOptionAnyValue) == 0) {
    if (id <= kExcItemPositions) ItemSetValue(instance, static_cast<uint32_t>(id), option->value);
    // Items and records are written directly instead of through ExcAssignItem, so no feature
    // actions run for a trial.
    ExcRecordValue(handle, id, static_cast<int32_t>(option->value));
  }
  for (uint32_t t = 0; t < option->links.count; ++t) {
    const ConditionTerm& link = option->links.terms[t];
    if (link.item >= 1 && link.item <= static_cast<uint32_t>(kExcItemPositions)) {
      ItemSetValue(instance, link.item, link.value);
    }
    ExcRecordValue(handle, static_cast<int32_t>(link.item), static_cast<int32_t>(link.value));
  }
  if (IsBooklet(row) && ExcIsRecorded(handle, Item::zdmDuplexType)) {
    // The binding item must move along with the trial kind. Otherwise the refresh below would
    // derive the kind from the old binding and overwrite the one being tried.
    ItemSetValue(instance, Item::zdmDuplexType,
                 static_cast<uint32_t>(CombineBinding(handle, handle->recordedValues[Item::zdmDuplexType - 1])));
  }
  ExcText candidate;
  ExcText current;
  ExcText changes;
  int result = 0;
  if (ExcTextInit(&candidate) && ExcTextInit(&current) && ExcTextInit(&changes)) {
    AppendLine(&candidate, row->name, option->text);
    ExcResolveDependents(instance);
    ExcRefreshRecordedValues(handle);
    ExcEmitChangedCommands(handle, &current);
    // The candidate line stands for the request, so the tried command itself is no change as long
    // as its value held.
    ExcBuildChangeList(handle->baseText, current.bytes, candidate.bytes, &changes);
    result = !candidate.failed && !current.failed && !changes.failed && changes.length == 0 ? 1 : 0;
  }
  ExcTextFree(&candidate);
  ExcTextFree(&current);
  ExcTextFree(&changes);

  RestoreRecords(handle, saved);
  InstPopUndo(instance, 1);
  MemFree(saved);
  return result;
}

// Stores the value, lets the dependent settings settle and returns what the item then holds, so a
// rule that limits the item shows in the result. The instance is rolled back and no handle records
// are involved. A row without an item gives the value back unchanged.
int64_t ExcTrialValue(SettingsInstance* instance, const CommandRow* row, int64_t value) {
  if (instance == nullptr || row == nullptr || row->id == 0 || row->id > static_cast<uint64_t>(kExcItemPositions)) {
    return value;
  }
  const uint32_t id = static_cast<uint32_t>(row->id);
  InstPushUndo(instance);
  // Table commands are set by item value, the others by code; the result is read as an item value
  // in both cases.
  if (IsTableCommand(row)) {
    ItemSetValue(instance, id, static_cast<uint64_t>(value));
  } else {
    ItemSetCodeById(instance, id, static_cast<uint64_t>(value));
  }
  ExcResolveDependents(instance);
  const int64_t result = static_cast<int32_t>(ItemGetValue(instance, id));
  InstPopUndo(instance, 1);
  return result;
}

// Appends the option texts as NUL-terminated strings closed by one more NUL. If no option
// qualifies, nothing is appended, not even the closing NUL.
int ExcListPickOneValues(ExcHandle* handle, const CommandRow* row, int32_t onlyIfEnabled, ExcText* text) {
  if (handle == nullptr || row == nullptr || row->options == nullptr) return 0;
  const size_t start = text->length;
  for (int32_t i = 0; i < row->options->count; ++i) {
    const OptionRow& option = row->options->rows[i];
    bool listed;
    if (!onlyIfEnabled) {
      // The plain list leaves out aliases and tests device support only for rows marked as printer
      // options. The list of enabled values runs a full trial for each candidate, so its result
      // depends on the session's present state.
      listed = (option.flags & kOptionAlias) == 0 &&
               ((row->lookupMask & kLookupPrinterOption) == 0 ||
                ExcCheckOptionSupport(handle->instance, option.condition));
    } else {
      listed = ((option.flags & kOptionAlias) == 0 || option.condition.count != 0) &&
               ExcTryCommandValue(handle, row, &option) == 1;
    }
    if (!listed) continue;
    ExcTextAppendString(text, option.text);
    ExcTextAppendNul(text);
  }
  if (text->length != start) ExcTextAppendNul(text);
  return 0;
}

// Appends minimum, maximum and the record's seventh number as three strings plus a closing NUL.
// Without a numeric record, or with a failing range condition in enabled mode, nothing is
// appended.
int ExcListNumericValues(ExcHandle* handle, const CommandRow* row, int32_t onlyIfEnabled, ExcText* text) {
  if (handle == nullptr || row == nullptr) return 0;
  SettingsInstance* instance = handle->instance;
  if (onlyIfEnabled && row->range != nullptr && !ExcCheckConstraintList(instance, row->range->condition)) return 0;
  const uint8_t* feature = ExcFindFeature(instance, static_cast<int32_t>(row->id), static_cast<int32_t>(row->featureInstance));
  const uint8_t* record = ModelNumericRecord(feature);
  if (record == nullptr) return 0;
  const ImageRef n(record);
  int64_t minimum = n.I32(ImgNumeric::kMinimum);
  int64_t maximum = n.I32(ImgNumeric::kMaximum);
  const int64_t seventh = n.I16(ImgNumeric::kNumber7);
  if (onlyIfEnabled) {
    // In enabled mode the bounds are replaced by what the item really keeps when set to them,
    // which narrows the range if a rule limits it. The seventh number is reported as recorded.
    minimum = ExcTrialValue(instance, row, minimum);
    maximum = ExcTrialValue(instance, row, maximum);
  }
  for (int64_t v : {minimum, maximum, seventh}) {
    ExcTextAppendString(text, NumericValueText(instance, feature, v).c_str());
    ExcTextAppendNul(text);
  }
  ExcTextAppendNul(text);
  return 0;
}

// Returns 1 when the buffer is too small, else 0. The needed size includes the terminator, so the
// text "OFF" needs 4 and a buffer of 3 gives 1. A null buffer serves to ask for the size. A
// command without a value text gives 0 with size 0 and leaves the buffer alone.
int ExcGetPrinterValueText(SettingsInstance* instance, const CommandRow* row, int32_t cbBuf, char* buf,
                           int32_t* pcbNeeded) {
  std::string text;
  bool found = false;
  if (row != nullptr) {
    const int32_t id = static_cast<int32_t>(row->id);
    if (IsTableCommand(row)) {
      // There is no session here, so the null handle makes the lookup ignore links and match on
      // the item's value alone.
      found = ExcTableValueText(nullptr, row, ItemGetValue(instance, static_cast<uint32_t>(id)), &text);
    } else {
      const uint8_t* feature = ExcFindFeature(instance, id, static_cast<int32_t>(row->featureInstance));
      found = feature != nullptr &&
              ExcFeatureValueText(instance, feature, row->optionType, id,
                                  ItemGetCodeById(instance, static_cast<uint32_t>(id)), &text);
    }
  }
  const int32_t size = found ? static_cast<int32_t>(text.size() + 1) : 0;
  if (pcbNeeded != nullptr) *pcbNeeded = size;
  if (buf == nullptr) cbBuf = 0;
  if (cbBuf < size) return 1;
  if (size != 0) std::memcpy(buf, text.c_str(), static_cast<size_t>(size));
  return 0;
}

namespace {

// The rows that shape a watermark block.
struct WatermarkRow {
  int32_t kind;    // 0 text, 1 image, 16 both
  // Counts table rows, including those of another kind, so the rows to be skipped must directly
  // follow their switch.
  int32_t skip;    // following rows left out when the row's code is 0
  int32_t format;  // option type of the value; 256 a fixed line
  int32_t item;    // the setting item; for a fixed line the index of its name
};
constexpr int32_t kWmText = 0, kWmImage = 1, kWmBoth = 16, kWmFixed = 256;
constexpr const char* kWatermarkFixedNames[] = {"WMKORDER", "PAPER"};
// The order of the rows is the order of the lines in the block. The page row skips the two after
// it when its code is 0, which leaves out the start and end page.
constexpr WatermarkRow kWatermarkRows[] = {
    {kWmText, 0, kOptionString, Item::wdmWmChar},
    {kWmImage, 0, kOptionString, Item::wdmWmImage},
    {kWmBoth, 2, kOptionBoolean, Item::wdmWmPage},
    {kWmBoth, 0, kOptionNumeric, Item::wdmWmStartPage},
    {kWmBoth, 0, kOptionNumeric, Item::wdmWmEndPage},
    {kWmBoth, 0, kWmFixed, 0},
    {kWmBoth, 0, kOptionPickOne, Item::wdmWmPosi},
    {kWmBoth, 0, kOptionBoolean, Item::wdmWmOpaque},
    {kWmText, 0, kOptionNumeric, Item::wdmWmDensity},
    {kWmImage, 0, kOptionNumeric, Item::wdmWmFontScale},
    {kWmText, 0, kOptionPickOne, Item::wdmWmEffect},
    {kWmText, 0, kOptionNumeric, Item::wdmWmAngle},
    {kWmText, 0, kOptionString, Item::wdmWmFontName},
    {kWmText, 0, kOptionNumeric, Item::wdmWmFontPoint},
    {kWmText, 0, kOptionPickOne, Item::wdmWmFontStyle},
    {kWmText, 0, kOptionNumeric, Item::wdmWmColorR},
    {kWmText, 0, kOptionNumeric, Item::wdmWmColorG},
    {kWmText, 0, kOptionNumeric, Item::wdmWmColorB},
};
// Guards against rows being added or lost unnoticed; the rows of both kinds and the shared ones
// add up to 18.
static_assert(std::size(kWatermarkRows) == 18);

}  // namespace

int ExcAppendWatermarkBlock(ExcText* text, SettingsInstance* instance, int32_t kind) {
  const size_t start = text->length;
  const int32_t rows = static_cast<int32_t>(std::size(kWatermarkRows));
  for (int32_t r = 0; r < rows; ++r) {
    const WatermarkRow& row = kWatermarkRows[r];
    if (row.kind != kind && row.kind != kWmBoth) continue;
    if (row.format == kWmFixed) {
      AppendLine(text, kWatermarkFixedNames[0], kWatermarkFixedNames[1]);
      continue;
    }
    const uint8_t* feature = ExcFindFeature(instance, row.item, 0);
    // The code is read even when the item has no feature, because the skip below depends on it.
    const uint64_t code = ItemGetCodeById(instance, static_cast<uint32_t>(row.item));
    if (feature != nullptr) {
      const ImageRef command = CommandTextsOf(feature);
      std::string prefix = CommandText(command, ImgFeatureCommand::kBefore);
      std::string suffix = CommandText(command, ImgFeatureCommand::kAfter);
      // Frames may carry the quotes around a string value, and StringItemText adds its own; one
      // quote is taken off each side so that they are not doubled.
      if (!prefix.empty() && prefix.back() == '"') prefix.pop_back();
      if (!suffix.empty() && suffix.front() == '"') suffix.erase(0, 1);
      std::string value;
      // A row without a value text is left out whole, frame included, so the block holds no
      // half-built line.
      if (ExcFeatureValueText(instance, feature, static_cast<uint64_t>(row.format), row.item, code, &value)) {
        ExcTextAppendString(text, prefix.c_str());
        ExcTextAppendString(text, value.c_str());
        ExcTextAppendString(text, suffix.c_str());
      }
    }
    // The loop's own increment follows, so a skip of 2 resumes at the third row after this one.
    if (row.skip != 0 && code == 0) r += row.skip;
  }
  // One NUL closes the whole block; its lines are separated only by the line ends in their
  // suffixes.
  if (text->length != start) ExcTextAppendNul(text);
  return 0;
}
