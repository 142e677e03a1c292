// Text items and the item answers that read the model family record and
// its tables.
#include <cstring>

#include "platform/text.h"
#include "settings/model/model_codes.h"
#include "settings/model/compile_context.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/units.h"
#include "settings/model/upcalls.h"

namespace {

// Work buffers here are sized from this: 2048 characters for reading ANSI text, 4096 bytes for
// writing it and 2048 bytes for the ident field.
constexpr uint32_t kMaxTextBytes = 2048;

// Types 7 and 10 hold ANSI text, 8 and 11 wide text; the string functions below treat other types
// as not text. The item length is in bytes for both, so the wide branches halve it.
bool IsAnsiText(uint32_t type) { return type == 7 || type == 10; }
bool IsWideText(uint32_t type) { return type == 8 || type == 11; }

}  // namespace

// Empties out first, so the early exits also leave a terminated string. The caller's buffer must
// hold as many characters as the item has bytes, and at least one. The result is the field's
// address, even when its text is empty.
uint8_t* ItemGetString(const SettingsInstance* instance, const SettingItem* item, WCHAR* out) {
  if (out == nullptr) return nullptr;
  out[0] = 0;
  if (item == nullptr) return nullptr;
  const uint32_t type = ItemType(item);
  const uint32_t length = ItemLength(item);
  if (!IsAnsiText(type) && !IsWideText(type)) {
    // The caller's buffer holds the item's length in characters; "wrong"
    // needs six.
    StrCopyW(out, length < 6 ? (length > 0 ? length : 1) : 6, u"wrong");
    return ItemAddrCurrent(instance, item);
  }
  uint8_t* at = ItemAddrCurrent(instance, item);
  if (at == nullptr || length == 0) return nullptr;
  if (IsWideText(type)) {
    const uint32_t chars = length / 2;
    uint32_t n = 0;
    // A 10-byte field gives chars = 5, so at most five characters are copied and the terminator
    // lands at out[5] at the latest. The byte pointer carries no alignment guarantee, hence memcpy
    // for each character.
    while (n + 1 < length && n < chars) {
      WCHAR c;
      std::memcpy(&c, at + n * 2, 2);
      if (c == 0) break;
      out[n++] = c;
    }
    out[n] = 0;
    return at;
  }
  // An ANSI field from outside may lack its terminator: read at most its
  // length, and keep one character of the caller's buffer for ours.
  uint32_t bytes = 0;
  while (bytes < length && at[bytes] != 0) ++bytes;
  if (bytes == 0) return at;
  WCHAR wide[kMaxTextBytes];
  const int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(at), static_cast<int>(bytes), wide,
                                    static_cast<int>(kMaxTextBytes));
  // Given an explicit byte count, the conversion adds no terminator. A 32-byte field filled to its
  // end with single-byte characters yields 32, of which 31 are kept; a failed conversion returns 0
  // and leaves out empty.
  const uint32_t keep = n > 0 ? (static_cast<uint32_t>(n) < length ? static_cast<uint32_t>(n) : length - 1) : 0;
  std::memcpy(out, wide, keep * sizeof(WCHAR));
  out[keep] = 0;
  return at;
}

// Replaces the text of a text item and cuts it to fit. A non-null result means the field was
// found, not that any text was stored: null text or a failed conversion returns the address as
// well.
uint8_t* ItemSetString(SettingsInstance* instance, SettingItem* item, const WCHAR* text) {
  if (item == nullptr) return nullptr;
  const uint32_t type = ItemType(item);
  if (!IsAnsiText(type) && !IsWideText(type)) return nullptr;
  uint8_t* at = ItemAddrCurrent(instance, item);
  if (at == nullptr) return nullptr;
  // The copies below write no terminator, so the end of the new string depends on this call having
  // run first.
  ItemWriteCurrent(instance, item, 0);
  const uint32_t length = ItemLength(item);
  if (text == nullptr || length == 0) return at;
  if (IsWideText(type)) {
    const uint32_t capacity = length / 2;
    // Without this exit, capacity - 1 would wrap to a huge limit. A 64-byte field has capacity 32
    // and takes at most 31 characters.
    if (capacity == 0) return at;
    const size_t n = StrLenW(text, capacity - 1);
    std::memcpy(at, text, n * sizeof(WCHAR));
    return at;
  }
  // At most length - 1 bytes fit with the terminator; one character gives at
  // least one byte, so more characters than that never matter.
  const size_t chars = StrLenW(text, length - 1);
  char ansi[kMaxTextBytes * 2];
  // The size passed is one less than the buffer, which keeps room for the terminator written at
  // ansi[bytes]. Text that does not fit makes the conversion return 0, and nothing is copied.
  const int bytes = chars == 0 ? 0
                               : WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(chars), ansi,
                                                     static_cast<int>(sizeof(ansi) - 1), nullptr, nullptr);
  if (bytes <= 0) return at;
  ansi[bytes] = 0;
  // The byte count can exceed the field even though the characters were limited: 31 characters of
  // two bytes make 62 bytes for a 32-byte field. The cut is therefore made again, now on bytes.
  std::memcpy(at, ansi, ItemAnsiCutLength(ansi, length - 1));
  return at;
}

// For a text item the value is a string resource id, cut to 32 bits; for other types it is a code
// handed to ItemWriteCode. The string passes through the instance's own text buffer, so whatever
// that held before is overwritten.
void ItemSetCodeOrString(SettingsInstance* instance, uint32_t id, uint64_t value) {
  SettingItem* item = ItemFind(instance, id);
  if (item == nullptr) return;
  const uint32_t type = ItemType(item);
  if (IsAnsiText(type) || IsWideText(type)) {
    if (instance->state == nullptr) return;
    WCHAR* text = instance->state->text;
    kSettingsUpcalls.ResLoadString(instance, static_cast<uint32_t>(value), text, kInstTextChars, 1);
    ItemSetString(instance, item, text);
    return;
  }
  ItemWriteCode(instance, item, value);
}

namespace {

// A range of 1200-dpi dots as whole display units that lie inside it: the
// minimum rounded up, the maximum rounded down.
void RoundInward(const SettingsInstance* instance, uint32_t dotMin, uint32_t dotMax, int32_t* outMin,
                 int32_t* outMax) {
  const uint32_t kind = ItemDisplayUnitKind(instance);
  uint32_t low = UnitFromDots(kind, dotMin, kUnitDotsDpi);
  // Converting back shows which way the division rounded. If a unit were 10 dots, 1003 to 2008
  // would give 101 to 200: 100 units are 1000 dots, below the minimum, and 201 units would be
  // 2010, above the maximum. The high > 0 test keeps the unsigned value from wrapping.
  if (UnitToDots(kind, low, kUnitDotsDpi) < dotMin) ++low;
  uint32_t high = UnitFromDots(kind, dotMax, kUnitDotsDpi);
  if (UnitToDots(kind, high, kUnitDotsDpi) > dotMax && high > 0) --high;
  if (outMin != nullptr) *outMin = static_cast<int32_t>(low);
  if (outMax != nullptr) *outMax = static_cast<int32_t>(high);
}

// A plain cast would turn -1 into 4294967295 dots.
uint32_t NonNegative(int32_t dots) { return dots > 0 ? static_cast<uint32_t>(dots) : 0; }

}  // namespace

// Answers for items 916 (width) and 917 (length); another id returns 0 and leaves both outputs
// untouched. An instance without its own model record uses the one from ModelGetRecord.
int ItemFreeSizeLimits(const SettingsInstance* instance, uint32_t id, int32_t* outMin, int32_t* outMax) {
  if (id != 916 && id != 917) return 0;
  const ModelRecord* model = instance != nullptr && instance->model != nullptr ? instance->model : ModelGetRecord();
  const uint32_t dotMin = static_cast<uint32_t>(id == 916 ? model->freeWidthMin : model->freeLengthMin);
  const uint32_t dotMax = static_cast<uint32_t>(id == 916 ? model->freeWidthMax : model->freeLengthMax);
  RoundInward(instance, dotMin, dotMax, outMin, outMax);
  return 1;
}

int ItemControlRangeLimits(SettingsInstance* instance, const ControlDescriptor* control, int32_t* outMin,
                           int32_t* outMax) {
  if (control == nullptr) return 0;
  int32_t dotMax = 0;
  int32_t dotMin = 0;
  // The feature module is asked first, and the control's numeric record is read when it declines.
  // This call takes the maximum before the minimum, the reverse of this function's own outputs.
  if (!kSettingsUpcalls.UcfFreeSizeControlRange(instance, control, &dotMax, &dotMin)) {
    // The feature record may sit at any even offset of the image: read
    // field by field.
    const ImageRef numeric(ModelNumericRecord(control->node));
    if (!numeric) return 0;
    dotMin = numeric.I32(ImgNumeric::kMinimum);
    dotMax = numeric.I32(ImgNumeric::kMaximum);
  }
  // A negative dot count has no display value; it counts as 0.
  RoundInward(instance, NonNegative(dotMin), NonNegative(dotMax), outMin, outMax);
  return 1;
}

void ItemSetCharsetFromAcp(SettingsInstance* instance, uint32_t id) {
  CHARSETINFO info{};
  DWORD acp = GetACP();
  uint16_t code = 0;
  // With TCI_SRCCODEPAGE the code page number itself travels in the pointer argument, so the cast
  // is intended and nothing is dereferenced. Code page 932, for example, yields charset 128, which
  // ModelCharsetCode then translates. If the lookup fails, code 0 is stored.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(acp)), &info, TCI_SRCCODEPAGE)) {
    code = ModelCharsetCode(static_cast<uint16_t>(info.ciCharset));
  }
  ItemSetValue(instance, id, code);
}

void ItemSetAuthCharsets(SettingsInstance* instance, uint32_t flags) {
  if (flags & 1u) ItemSetCharsetFromAcp(instance, Item::zdmAuthUserNameCharSet);
  if (flags & 2u) ItemSetCharsetFromAcp(instance, Item::zdmAuthPasswordCharSet);
}

void ItemWriteIdentString(SettingsInstance* instance) {
  SettingItem* item = ItemFind(instance, Item::zdmOther);
  if (item == nullptr) return;
  // A stored value other than the domestic one counts as export, so ModelGetIdentString sees one
  // of two types.
  const int driverType = ItemGetValue(instance, Item::zdmDriverType) != kDriverTypeDomestic ? kDriverTypeExport : kDriverTypeDomestic;
  const char* ident = ModelGetIdentString(driverType);
  char field[kMaxTextBytes] = {};
  const uint32_t length = ItemLength(item) < kMaxTextBytes ? ItemLength(item) : kMaxTextBytes;
  // The copy stops at length - 1 in a zeroed buffer, so a terminator remains: a 32-byte item takes
  // at most 31 bytes. Without an ident the item is written from an all-zero buffer.
  if (ident != nullptr && length > 0) std::memcpy(field, ident, strnlen(ident, length - 1));
  ItemWriteCurrent(instance, item, reinterpret_cast<uintptr_t>(field));
}

// Each test can only rule the replacement out; ItemIsAutoFitPaper decides last. The output paper
// must be 1024 to 1028, and a selected scale passes only with scale type 2. A paper equal to the
// automatic size needs no replacing and gives 0.
int ItemAutoFitReplacesPaper(SettingsInstance* instance) {
  if (!(ItemGetValue(instance, Item::zdmFrontFunc) & 0x8u) || ItemGetValue(instance, Item::zdmExtOutput2A4Fit) == 0) return 0;
  const int32_t out = static_cast<int32_t>(ItemGetValue(instance, Item::zdmOutPaperSize));
  if (out < 1024 || out > 1028) return 0;
  const uint64_t method = ItemGetValue(instance, Item::zdmPrnMethod);
  if (method == 5 || method == 7) return 0;
  if (ItemGetValue(instance, Item::zdmFuncSelectScale) != 0 && ItemGetValue(instance, Item::zdmScaleType) != 2) return 0;
  const int32_t paper = static_cast<int32_t>(ItemGetValue(instance, Item::dmPaperSize));
  if (ItemGetAutoPaperSize(instance) == paper) return 0;
  return ItemIsAutoFitPaper(instance, paper);
}

int ItemIsAutoFitPaper(SettingsInstance* instance, int32_t paper) {
  // The list's part before the marker serves Letter and A4, the part after
  // it the other automatic sizes.
  const int32_t autoSize = ItemGetAutoPaperSize(instance);
  const bool firstPart = autoSize == 1 || autoSize == 9;
  bool inFirstPart = true;
  // For a list 8, 12, marker, 5, 0 and automatic size 9, paper 8 gives 1 and paper 5 gives 0; with
  // automatic size 8 it is the other way round. The marker is tested before the comparison, so it
  // never matches as a paper.
  for (const uint16_t* list = ModelGetAutoFitPaperList(); list != nullptr && *list != 0; ++list) {
    if (*list == kAutoFitMarker) {
      inFirstPart = false;
      continue;
    }
    if (inFirstPart == firstPart && *list == paper) return 1;
  }
  return 0;
}
