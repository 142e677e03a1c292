// Resource strings of an instance and the completion of captions.
#include "settings/storage/resource_strings.h"

#include <array>
#include <cstring>

#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/model/upcalls.h"
#include "settings/storage/language_codes.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/model/model_query.h"
#include "settings/storage/paths.h"

namespace {

// Arguments stand in the field order of CaptionDecoration: string id, item, kind.
constexpr CaptionDecoration Row(uint32_t id, uint32_t item, uint32_t kind) { return {id, item, kind}; }

// Builds the table in a constant expression. n runs over all groups: 27 + 10 + 4 + 2 + 16 + 4 + 16
// = 79 rows, then the end row, which fills the 80 places. A further row needs a larger array here
// and in kCaptionTable, otherwise the write past the end stops the build.
constexpr std::array<CaptionDecoration, 80> MakeCaptionTable() {
  std::array<CaptionDecoration, 80> t{};
  size_t n = 0;
  // Output tray captions: ':' and the tray's reported name.
  for (uint32_t base : {29u, 813u, 50017u}) {
    // The three groups share the same nine items: 29, 813 and 50017 all take item 1453, and 37,
    // 821 and 50025 all take 1461.
    for (uint32_t i = 0; i < 9; ++i) t[n++] = Row(base + i, 1453 + i, kCaptionTrayName);
  }
  // Ids 109 to 118 stand for the ten custom-size slots; DecorateFreeSize derives the slot from the
  // id, so the ids must stay consecutive.
  for (uint32_t i = 0; i < 10; ++i) t[n++] = Row(109 + i, 0, kCaptionFreeSize);
  for (uint32_t id : {752u, 753u, 13379u, 13383u}) t[n++] = Row(id, 0, kCaptionFreeSize);
  t[n++] = Row(153, 0, kCaptionUnitName);
  t[n++] = Row(154, 0, kCaptionUnitName);
  for (uint32_t i = 0; i < 16; ++i) t[n++] = Row(565 + i, 0, kCaptionModuleText);
  // 13273 and 13274 are length ranges, 13275 and 13276 width ranges; DecorateRange relies on that
  // split.
  for (uint32_t i = 0; i < 4; ++i) t[n++] = Row(13273 + i, 0, kCaptionFreeSizeRange);
  for (uint32_t i = 0; i < 16; ++i) t[n++] = Row(13708 + i, 1512 + i, kCaptionCustomMedia);
  // FindCaption stops at this row, so it has to stay last.
  t[n++] = Row(0, 0, 0);
  return t;
}

constexpr std::array<CaptionDecoration, 80> kCaptionTable = MakeCaptionTable();
// Ties the fill order to the size: index 78 must hold the last custom media id, 13708 + 15 =
// 13723, and index 79 the end row.
static_assert(kCaptionTable[78].stringId == 13723 && kCaptionTable[79].stringId == 0);

constexpr uint32_t kStringMetricUnit = 153;
constexpr uint32_t kStringInchUnit = 154;
constexpr int kUnitNameChars = 17;  // 16 characters and the terminator

// The dialogs in which DecorateRange can find a tray and an orientation; each keeps them in
// different items.
constexpr uint16_t kDialogFreeSize = 1017;
constexpr uint16_t kDialogPaperSize = 1041;

// Linear search up to the end row. Null means that the string needs no completion, which lets
// ResLoadString load it straight into the caller's buffer.
const CaptionDecoration* FindCaption(uint32_t id) {
  if (id == 0) return nullptr;
  for (const CaptionDecoration& row : kCaptionTable) {
    if (row.stringId == 0) break;
    if (row.stringId == id) return &row;
  }
  return nullptr;
}

// The raw string without decoration into out (size characters).
int LoadRaw(SettingsInstance* inst, uint32_t id, WCHAR* out, int size) {
  // A size of 0 must not reach LoadStringW, which would then store a pointer to the resource in
  // out instead of copying text.
  if (out == nullptr || size <= 0) return 0;
  out[0] = 0;
  // The first request for a string loads the DLL here and so fixes the language until
  // ResFreeLibrary.
  HMODULE module = ResLoadLibrary(inst);
  if (module == nullptr) return 0;
  const int n = LoadStringW(module, id, out, size);
  if (n <= 0) {
    out[0] = 0;
    return 0;
  }
  return n;
}

// Goes through LoadRaw on purpose: 153 and 154 are caption ids themselves, and a decorated load of
// them would come back here without end. The array reference makes the compiler check the buffer
// size.
void LoadUnitName(SettingsInstance* inst, WCHAR (&name)[kUnitNameChars]) {
  LoadRaw(inst, ItemIsMetric(inst) ? kStringMetricUnit : kStringInchUnit, name, kUnitNameChars);
}

// Kind 1: ':' and the text of the tray-name item.
void AppendItemText(SettingsInstance* inst, uint32_t itemId, WCHAR* buffer, int size) {
  const SettingItem* item = ItemFind(inst, itemId);
  // ItemGetString is given no capacity, so the length is checked first; a text of kInstTextChars
  // or more would leave no room for the terminator, and the caption then stays without a name.
  if (item == nullptr || ItemLength(item) >= kInstTextChars) return;
  std::array<WCHAR, kInstTextChars> text{};
  if (ItemGetString(inst, item, text.data()) == nullptr) return;
  // The colon is added for an empty name too: "Output tray 2" becomes "Output tray 2:".
  StrCatW(buffer, static_cast<size_t>(size), u":");
  StrCatW(buffer, static_cast<size_t>(size), text.data());
}

// Clamps value to the limits of the tray and orientation in one dimension
// (0 width, 1 length); without limits the value stays.
int32_t ClampToLimits(SettingsInstance* inst, int tray, int orientation, int dimension, int32_t value) {
  int32_t upper = 0;
  int32_t lower = 0;
  if (!kSettingsUpcalls.UcfFreeSizeLimits(inst, tray, orientation, &upper, &lower, dimension)) return value;
  // With limits 100 to 500, a value of 700 becomes 500, 50 becomes 100 and 300 stays.
  if (value > upper) return upper;
  if (value < lower) return lower;
  return value;
}

// Kind 2: a custom paper size with its dimensions and unit.
void DecorateFreeSize(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size) {
  int32_t width = 0;
  int32_t length = 0;
  if (id >= 109 && id <= 118) {
    if (inst == nullptr || inst->state == nullptr) return;
    // Id 109 is slot 0 and id 118 slot 9; the range test above keeps the index within the ten
    // slots.
    const FreeSizeSlot& slot = inst->state->freeSizeSlots[id - 109];
    char name[sizeof slot.userName];
    std::memcpy(name, slot.userName, sizeof name);
    // The name is handled in a local copy so that a field filled to its last byte still ends in a
    // terminator before it is converted.
    name[sizeof name - 1] = 0;
    WCHAR wide[sizeof name] = {};
    // With length -1 the terminator is converted as well. A failed conversion may leave part of a
    // text behind, so the name is emptied and the caption shows the size alone.
    if (name[0] != 0 && MultiByteToWideChar(CP_ACP, 0, name, -1, wide, static_cast<int>(sizeof name)) <= 0) {
      wide[0] = 0;
    }
    wide[sizeof name - 1] = 0;
    // A slot's name replaces the loaded text; the two branches below keep that text and append to
    // it.
    StrCopyW(buffer, static_cast<size_t>(size), wide);
    // Limits are applied in dots, before the conversion to display units. Item id 0 goes with a
    // value given by the caller; the other branches name an item and pass 0.
    width = ItemDotsToUnits(inst, 0, ClampToLimits(inst, slot.tray, slot.orientation, 0, slot.width));
    length = ItemDotsToUnits(inst, 0, ClampToLimits(inst, slot.tray, slot.orientation, 1, slot.length));
  } else if (id == 752 || id == 13379) {
    width = ItemDotsToUnits(inst, Item::zdmPaperFreeSizeWidth, 0);
    length = ItemDotsToUnits(inst, Item::zdmPaperFreeSizeLength, 0);
  } else {
    // The table sends two more ids of this kind here, 753 and 13383.
    width = ItemDotsToUnits(inst, Item::zdmPrintFreeSizeWidth, 0);
    length = ItemDotsToUnits(inst, Item::zdmPrintFreeSizeLength, 0);
  }
  std::array<WCHAR, 64> dims{};
  if (ItemIsMetric(inst)) {
    // Metric values are tenths, so 2100 x 2970 gives "(210.0 x 297.0". Inches are hundredths, so
    // 850 gives "8.50". The parenthesis is closed after the unit name.
    StrFormatW(dims.data(), dims.size(), u"(%ld.%01d x %ld.%01d", static_cast<long>(width / 10),
               static_cast<int>(width % 10), static_cast<long>(length / 10), static_cast<int>(length % 10));
  } else {
    StrFormatW(dims.data(), dims.size(), u"(%ld.%02d x %ld.%02d", static_cast<long>(width / 100),
               static_cast<int>(width % 100), static_cast<long>(length / 100), static_cast<int>(length % 100));
  }
  WCHAR unit[kUnitNameChars];
  LoadUnitName(inst, unit);
  StrCatW(buffer, static_cast<size_t>(size), dims.data());
  StrCatW(buffer, static_cast<size_t>(size), unit);
  StrCatW(buffer, static_cast<size_t>(size), u")");
  // This has to follow the appending: the replacement runs back to the last '(', so the numbers
  // get their comma while a dot in the name, as in "Letter.ish(8.50", is kept.
  if (ItemUsesDecimalComma(inst)) ResApplyDecimalComma(buffer);
}

// Kind 4: the feature modules write the text.
void DecorateModuleText(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size) {
  if (inst == nullptr || inst->state == nullptr) return;
  // The modules write into a scratch buffer of known capacity; the result
  // is cut to the caller's buffer.
  std::array<WCHAR, kInstTextChars> text{};
  // The scratch text starts as the loaded string, so a caption that no module handles comes back
  // unchanged.
  StrCopyW(text.data(), text.size(), buffer);
  ResCaptionEvent event{id, text.data(), text.size()};
  UcfSendEvent(inst, kUcfEventCaption, &event);
  // Ends the text at the capacity whatever a module wrote, before it is read again.
  text.back() = 0;
  StrCopyW(buffer, static_cast<size_t>(size), text.data());
}

// Fills the first two "%s" fields of format with the two texts into out;
// every other character is copied as it is.
void FillTwoFields(const WCHAR* format, const WCHAR* first, const WCHAR* second, WCHAR* out, int size) {
  std::array<WCHAR, kInstTextChars> result{};
  size_t n = 0;
  int field = 0;
  const auto put = [&](WCHAR c) {
    // One place stays free for the terminator; characters beyond it are dropped.
    if (n + 1 < result.size()) result[n++] = c;
  };
  for (const WCHAR* p = format; *p != 0; ++p) {
    // p[1] is readable because p[0] is not the terminator. Once both fields are filled, a third
    // "%s" is copied like other text.
    if (field < 2 && p[0] == u'%' && p[1] == u's') {
      for (const WCHAR* q = field == 0 ? first : second; *q != 0; ++q) put(*q);
      ++field;
      // Steps over the '%'; the loop's own increment then passes the 's'.
      ++p;
      continue;
    }
    put(*p);
  }
  result[n] = 0;
  StrCopyW(out, static_cast<size_t>(size), result.data());
}

// One limit as display-unit text; in the metric unit a whole number loses
// its ".0".
void FormatLimit(SettingsInstance* inst, int32_t dots, WCHAR* out, int size) {
  const bool metric = ItemIsMetric(inst) != 0;
  // The scale matches the display unit: tenths in metric, hundredths in inches.
  ResFormatFixedPoint(out, size, metric ? 10 : 100, ItemDotsToUnits(inst, 0, dots), inst);
  if (!metric) return;
  const size_t len = StrLenW(out, static_cast<size_t>(size));
  // Ending the text two characters early removes the zero and its separator, be it point or comma:
  // "210.0" and "210,0" both become "210". "210.5" ends in another digit and stays.
  if (len >= 2 && out[len - 1] == u'0') out[len - 2] = 0;
}

// Kind 5: the allowed range of a custom size.
void DecorateRange(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size) {
  std::array<WCHAR, kInstTextChars> format{};
  // The buffer holds the format and also receives the result, so the format is set aside first.
  StrCopyW(format.data(), format.size(), buffer);
  const bool metric = ItemIsMetric(inst) != 0;
  const uint16_t dialog = inst != nullptr ? inst->currentDialogId : 0;
  int tray = 0;
  int orientation = 0;
  if (dialog == kDialogFreeSize) {
    tray = static_cast<int>(ItemGetValue(inst, Item::wdmFreeSizeTray));
    orientation = static_cast<int>(ItemGetValue(inst, Item::wdmFreeSizeOrient));
  } else if (dialog == kDialogPaperSize) {
    // Type 1 takes tray and orientation from items 342 and 343, any other type from 346 and 347.
    const bool paper = ItemGetValue(inst, Item::wdmInputFreeSizeType) == 1;
    tray = static_cast<int>(ItemGetValue(inst, paper ? 342 : 346));
    orientation = static_cast<int>(ItemGetValue(inst, paper ? 343 : 347));
  } else {
    // In any other dialog, or without an instance, there is no tray to ask about and both ends of
    // the range show zero.
    const WCHAR* zero = metric ? u"0" : u"0.00";
    FillTwoFields(format.data(), zero, zero, buffer, size);
    return;
  }
  int32_t upper = 0;
  int32_t lower = 0;
  const int dimension = id <= 13274 ? 1 : 0;
  // The answer is not tested: when no limits apply, both values keep their initial 0 and the
  // caption reads "0 to 0".
  kSettingsUpcalls.UcfFreeSizeLimits(inst, tray, orientation, &upper, &lower, dimension);
  WCHAR low[32];
  WCHAR high[32];
  FormatLimit(inst, lower, low, 32);
  FormatLimit(inst, upper, high, 32);
  // The first field takes the lower limit, the second the upper.
  FillTwoFields(format.data(), low, high, buffer, size);
}

}  // namespace

// The span includes the end row and refers to static data, so it stays valid for the whole run.
std::span<const CaptionDecoration> ResCaptionTable() { return kCaptionTable; }

// ---------------------------------------------------------------------------
// The resource DLL

int ResBuildLibraryPath(const WCHAR* dir, const WCHAR* name, const WCHAR* languageCode, WCHAR* out) {
  if (out == nullptr) return 0;
  out[0] = 0;
  if (dir == nullptr || name == nullptr || languageCode == nullptr) return 0;
  // Just the first two characters of the code are used; a shorter one would put a terminator into
  // the middle of the name.
  if (StrLenW(languageCode, 3) < 2) return 0;
  const size_t nameLen = StrLenW(name, MAX_PATH);
  // The extension's dot is the last one of the file-name part; two
  // characters of that part must stand before it.
  size_t start = 0;
  // start ends up behind the last separator, so a dot in a folder name cannot be taken for the
  // extension's.
  for (size_t i = 0; i < nameLen; ++i) {
    if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':') start = i + 1;
  }
  size_t dot = nameLen;
  for (size_t i = nameLen; i > start; --i) {
    if (name[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  // For "a\E.DLL" start is 2 and dot 3: one letter before the dot, refused, as the other replaced
  // character would be the separator.
  if (dot == nameLen || dot < start + 2) return 0;
  WCHAR path[MAX_PATH];
  // dir must already end in a separator, since none is inserted. The path grows in a local buffer,
  // so out stays empty if a step fails.
  if (!StrCopyW(path, MAX_PATH, dir)) return 0;
  const size_t dirLen = StrLenW(path, MAX_PATH);
  if (!StrCatW(path, MAX_PATH, name)) return 0;
  // With "C:\drv\" (7 characters) and "ZELTRSEN.DLL" (dot at 8) the letters at 13 and 14 are
  // replaced.
  path[dirLen + dot - 2] = languageCode[0];
  path[dirLen + dot - 1] = languageCode[1];
  StrCopyW(out, MAX_PATH, path);
  return 1;
}

WCHAR* ResGetLibraryPath(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  WCHAR* out = inst->state->driverDir;
  if (PathGetDriverDir(inst) <= 0) {
    out[0] = 0;
    return out;
  }
  // The directory is copied because ResBuildLibraryPath empties out before it reads dir; with one
  // buffer for both, the directory would be lost. Afterwards driverDir holds the DLL's path, or
  // nothing, and no longer the bare directory.
  WCHAR dir[MAX_PATH];
  StrCopyW(dir, MAX_PATH, out);
  ResBuildLibraryPath(dir, ModelUiResDllName(inst), LangCodeOfSetting(inst), out);
  return out;
}

int ResPathIsJapanese(const WCHAR* path) {
  if (path == nullptr) return 0;
  const size_t len = StrLenW(path, MAX_PATH);
  // Two letters and four characters of extension need six characters; "JP.DLL" is the shortest
  // match. The extension itself is not examined.
  if (len < 6) return 0;
  const WCHAR j = path[len - 6];
  const WCHAR p = path[len - 5];
  return (j == u'J' || j == u'j') && (p == u'P' || p == u'p') ? 1 : 0;
}

// Judges by the current language setting, not by the module already loaded, and rewrites driverDir
// on the way.
int ResIsJapanese(SettingsInstance* inst) { return ResPathIsJapanese(ResGetLibraryPath(inst)); }

HMODULE ResLoadLibrary(SettingsInstance* inst) {
  if (inst == nullptr) return nullptr;
  // A loaded module is returned even after the language setting has changed; ResFreeLibrary must
  // come first to switch.
  if (inst->resourceModule != nullptr) return inst->resourceModule;
  const WCHAR* path = ResGetLibraryPath(inst);
  if (path == nullptr || path[0] == 0) return nullptr;
  inst->resourceModule = LoadLibraryW(path);
  return inst->resourceModule;
}

// Clearing the handles makes a second call harmless and lets the next string request load the DLL
// of the language then set.
void ResFreeLibrary(SettingsInstance* inst) {
  if (inst == nullptr) return;
  if (inst->resourceModule != nullptr) FreeLibrary(inst->resourceModule);
  if (inst->bitmapModule != nullptr) FreeLibrary(inst->bitmapModule);
  inst->resourceModule = nullptr;
  inst->bitmapModule = nullptr;
}

// ---------------------------------------------------------------------------
// Strings and captions

int ResLoadString(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size, int decorate) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = 0;
  // No string has id 0 (the model default of a text item without one): it
  // neither loads a string nor the DLL, which would otherwise be tied to
  // whatever language the settings hold at that moment.
  if (id == 0) return 0;
  if (!decorate || FindCaption(id) == nullptr) {
    LoadRaw(inst, id, buffer, size);
  } else {
    // The caption is completed whole and only then cut: cutting the format
    // first could leave half a placeholder in the text.
    std::array<WCHAR, kInstTextChars> caption{};
    // A string that cannot be loaded is not completed, so the result is empty and not a lone
    // ":Stacker" or "(210.0 x 297.0mm)".
    if (LoadRaw(inst, id, caption.data(), static_cast<int>(caption.size())) > 0) {
      ResDecorateCaption(inst, id, caption.data(), static_cast<int>(caption.size()));
      StrCopyW(buffer, static_cast<size_t>(size), caption.data());
    }
  }
  // Counted in the final buffer, because completion and cutting both change the length that
  // LoadRaw reported.
  return static_cast<int>(StrLenW(buffer, static_cast<size_t>(size)));
}

void ResDecorateCaption(SettingsInstance* inst, uint32_t id, WCHAR* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  // The helpers read the buffer as terminated text, so it is ended before any of them runs.
  buffer[size - 1] = 0;
  const CaptionDecoration* row = FindCaption(id);
  if (row == nullptr) return;
  switch (row->kind) {
    case kCaptionTrayName:
      AppendItemText(inst, row->item, buffer, size);
      break;
    case kCaptionFreeSize:
      DecorateFreeSize(inst, id, buffer, size);
      break;
    case kCaptionUnitName: {
      WCHAR unit[kUnitNameChars];
      LoadUnitName(inst, unit);
      // Replaces the loaded text: 153 and 154 both show the unit now in use.
      StrCopyW(buffer, static_cast<size_t>(size), unit);
      break;
    }
    case kCaptionModuleText:
      DecorateModuleText(inst, id, buffer, size);
      break;
    case kCaptionFreeSizeRange:
      DecorateRange(inst, id, buffer, size);
      break;
    default:  // custom media names are not completed in this system
      break;
  }
}

// ---------------------------------------------------------------------------
// Numbers

void ResFormatFixedPoint(WCHAR* buffer, int size, uint32_t scale, int32_t value, SettingsInstance* inst) {
  if (buffer == nullptr || size <= 0) return;
  int decimals = 0;
  // Scale 10 gives 1 and 10000 gives 4. Scales 0 and 1 give 0 and 100000 gives 5, which lead to
  // the plain number; this also keeps a zero scale away from the division.
  for (uint32_t s = scale; s > 1; s /= 10) ++decimals;
  static constexpr const WCHAR* kFormats[] = {u"%ld.%01u", u"%ld.%02u", u"%ld.%03u", u"%ld.%04u"};
  if (decimals >= 1 && decimals <= 4) {
    const int32_t s = static_cast<int32_t>(scale);
    // 12005 at scale 1000 is split into 12 and 5 and printed as "12.005"; the width in the format
    // restores the leading zeros.
    StrFormatW(buffer, static_cast<size_t>(size), kFormats[decimals - 1], static_cast<long>(value / s),
               static_cast<unsigned>(value % s));
  } else {
    StrFormatW(buffer, static_cast<size_t>(size), u"%ld", static_cast<long>(value));
  }
  if (ItemUsesDecimalComma(inst)) ResApplyDecimalComma(buffer);
}

void ResApplyDecimalComma(WCHAR* text) {
  constexpr size_t kMaxTextChars = 1u << 20;
  if (text == nullptr) return;
  const size_t len = StrLenW(text, kMaxTextChars);
  // i is one above the index, so an empty text ends the loop at once and the unsigned counter
  // never goes below 0.
  for (size_t i = len; i > 0; --i) {
    if (text[i - 1] == u'(') break;
    if (text[i - 1] == u'.') text[i - 1] = u',';
  }
}

// ---------------------------------------------------------------------------
// Bitmap files

int ResOpenBitmapFile(const WCHAR* path, HANDLE* file) {
  if (file == nullptr) return 0;
  *file = INVALID_HANDLE_VALUE;
  if (path == nullptr) return 0;
  const size_t chars = StrLenW(path, MAX_PATH);
  // A length of MAX_PATH means that no terminator was found within the limit.
  if (chars == 0 || chars >= MAX_PATH) return 0;
  char ansi[MAX_PATH];
  BOOL lossy = FALSE;
  // Without best-fit mapping, a character the code page lacks sets lossy and the path is refused;
  // otherwise a similar name could open a different file. The explicit length means no terminator
  // is written, so one byte is kept for it.
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, static_cast<int>(chars), ansi,
                                        MAX_PATH - 1, nullptr, &lossy);
  if (bytes <= 0 || lossy) return 0;
  ansi[bytes] = 0;
  HANDLE h = CreateFileA(ansi, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  uint8_t size[4] = {};
  DWORD read = 0;
  // The value is put together from its bytes, lowest first. A 17-byte file yields 3 bytes and
  // fails on the count; a match leaves the position at 14 + 4 = 18. On success the caller owns the
  // handle and has to close it.
  const bool ok = SetFilePointer(h, 14, nullptr, FILE_BEGIN) == 14 && ReadFile(h, size, 4, &read, nullptr) &&
                  read == 4 && (size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24) == 40;
  if (!ok) {
    CloseHandle(h);
    return 0;
  }
  *file = h;
  return 1;
}
