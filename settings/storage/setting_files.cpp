// Setting-file sections: selection of the items of a transfer, the header,
// the whole-section write, reading by scanning the file in memory, the load
// and save under the settings mutex and the printer-items text file.
#include "settings/storage/setting_files.h"

#include <cstring>
#include <new>

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/model/upcalls.h"
#include "settings/settings_flavour.h"
#include "settings/storage/admin_locks.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/ini_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_filter.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// Starting size of the in-memory section text. Doubling from here reaches the limit exactly after
// seven steps (32768 to 4194304), and that size is still allowed; the next doubling, to 8388608,
// is refused.
constexpr size_t kSectionTextStart = 32768;
// A section never needs more than this; a larger one fails.
constexpr size_t kSectionTextLimit = 4u << 20;
// Row bound for transfers without kSetFilePrinterLevel. SetFileSelectItem stops the row loop here
// even when the instance has more items, so rows past it are reached by a printer-level transfer
// or through the item-range functions.
constexpr uint32_t kRangeRows = 1249;

// Event 6: a module sets veto to 1 to keep the item out.
struct ItemVetoEvent {
  // Address of the SettingItem, widened to 64 bits so that the event has the same 16-byte layout
  // whatever the pointer size; the assertion below holds it to that.
  uint64_t item;
  uint64_t veto;
};
static_assert(sizeof(ItemVetoEvent) == 16);
// Event 24, after a section transfer.
struct TransferDoneEvent {
  uint64_t flags;
  uint64_t file;
};
static_assert(sizeof(TransferDoneEvent) == 16);

// Guard of the public functions: the code behind it dereferences state and items without further
// tests. The model pointer may still be null, because RecordOf has a fallback for it.
bool Usable(const SettingsInstance* inst) {
  return inst != nullptr && inst->state != nullptr && inst->items != nullptr;
}

// Accepts "C:\x.yst" and refuses "x.yst" and "\\host\x.yst". The Windows profile functions look
// for a bare name in the Windows directory, so such a name must not reach them. The test of
// path[0] comes first so that path[1] is not read past the end of an empty string.
bool HasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

const ModelRecord* RecordOf(const SettingsInstance* inst) {
  return inst != nullptr && inst->model != nullptr ? inst->model : ModelGetRecord();
}

bool InRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

// Copies a name into the instance's printer-section buffer for a call and
// puts the previous name back when it ends.
class PrinterSectionSwap {
 public:
  explicit PrinterSectionSwap(SettingsInstance* inst) : inst_(inst) {
    std::memcpy(saved_, inst->state->printerName, sizeof(saved_));
  }
  ~PrinterSectionSwap() { std::memcpy(inst_->state->printerName, saved_, sizeof(saved_)); }
  // Goes through a local copy, so a name that is null or too long leaves the current section name
  // as it was, and a name that points into the buffer itself is not overwritten while it is read.
  // The return value tells whether the new name is in force.
  bool Use(const WCHAR* name) {
    if (name == nullptr) return false;
    WCHAR copy[kInstNameChars];
    if (!StrCopyW(copy, kInstNameChars, name)) return false;
    std::memcpy(inst_->state->printerName, copy, sizeof(copy));
    return true;
  }
  // The name that stood in the buffer before the first Use. Load and save need it to run the
  // quality steps under the printer's own section while the driver section is swapped in.
  const WCHAR* Saved() const { return saved_; }
  PrinterSectionSwap(const PrinterSectionSwap&) = delete;
  PrinterSectionSwap& operator=(const PrinterSectionSwap&) = delete;

 private:
  SettingsInstance* inst_;
  WCHAR saved_[kInstNameChars];
};

// The section of a transfer, normalised, into out.
bool ChooseSection(SettingsInstance* inst, uint32_t flags, WCHAR (&out)[kInstNameChars]) {
  // The first match wins, so the order of the branches matters: import with read takes the
  // language section, import with write the printer section, and the shared name counts only when
  // no import or model-read case applied.
  const WCHAR* name = nullptr;
  if ((flags & kSetFileImportFlag) != 0 && (flags & kSetFileRead) != 0) {
    name = IniGetLanguageSection(inst);
  } else if ((flags & kSetFileImportFlag) != 0 && (flags & kSetFileWrite) != 0) {
    name = IniGetPrinterSection(inst);
  } else if ((flags & kSetFileModel) != 0 && (flags & kSetFileRead) != 0) {
    name = IniGetLanguageSection(inst);
  } else if ((flags & kSetFileShared) != 0) {
    name = u"ZELTYsdSection";
  } else {
    name = IniGetPrinterSection(inst);
  }
  // Normalising works on the caller's copy, so the name kept in the instance stays unchanged. A
  // null, empty or too long name fails here, before the file is opened.
  if (name == nullptr || name[0] == 0 || !StrCopyW(out, kInstNameChars, name)) return false;
  IniNormalizeSection(out);
  return true;
}

// A header key from the section body or, without one, from the file.
uint32_t ReadHeaderKey(const WCHAR* file, const WCHAR* section, const WCHAR* key, const char* body,
                       uint32_t* position) {
  // With a body the search starts at *position, which the caller carries from key to key; without
  // a position it starts at the top. In both branches a missing key comes back as kSetFileMissing,
  // so callers need one test.
  if (body != nullptr) {
    uint32_t local = 0;
    return static_cast<uint32_t>(IniTextReadInt(key, kSetFileMissing, body, position != nullptr ? position : &local));
  }
  return IniReadInt(section, key, kSetFileMissing, file);
}

// The header check; *convertFrom receives the file's version when the
// conversion rule is to run on the loaded values (0 otherwise).
int CheckHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* inst, const char* body,
                SetFileText* out, uint32_t* position, int sameMajor, uint32_t* convertFrom) {
  // Cleared before the first return, so that every early exit leaves "no conversion" behind.
  if (convertFrom != nullptr) *convertFrom = 0;
  const bool versionOnly = (flags & (kSetFileStamp | kSetFileFreeSize)) != 0;
  // Model sections and source custom sizes have no header, neither written nor checked. Stamp and
  // custom size sections are tested first because they do have one, made of the version line
  // alone.
  if (!versionOnly && (flags & (kSetFileSourceFreeSize | kSetFileModel)) != 0) return 1;
  const bool writing = out != nullptr || (flags & kSetFileWrite) != 0;
  // Writing comes before the import test, so an import that writes still gets its header lines,
  // while an import that reads accepts the section without looking at them.
  if (writing) return SetFileWriteHeader(file, out, inst, section, versionOnly ? 1 : 0);
  if ((flags & kSetFileImportFlag) != 0) return 1;
  const uint32_t modelVersion = SetFileModelVersion(inst);
  const uint32_t version = ReadHeaderKey(file, section, u"YstVersion", body, position);
  if (!versionOnly) {
    const uint32_t machine = ReadHeaderKey(file, section, u"YstMachine", body, position);
    const uint32_t language = ReadHeaderKey(file, section, u"YstLanguage", body, position);
    // A section that is absent from the file ends here too, since its keys all read as missing.
    if (version == kSetFileMissing || machine == kSetFileMissing || language == kSetFileMissing) return 0;
    if (machine != SetFileModelClass(inst)) return 0;
    if (language != (ItemGetValue(inst, Item::zdmLanguageID) & 0xFFFF)) return 0;
    const bool same = sameMajor != 0 ? SetFileSameMajor(static_cast<uint16_t>(version),
                                                         static_cast<uint16_t>(modelVersion)) != 0
                                     : version == modelVersion;
    if (!same) return 0;
  } else if (version == kSetFileMissing) {
    // A version-only section without a version line is accepted, and convertFrom stays 0, so its
    // values are taken as they are.
    return 1;
  }
  // Conversion needs both the file's version and the model's data version at 300 or above and a
  // comparison result of 1. A caller that passes no convertFrom gets the same accept or refuse
  // answer, without the request to convert.
  if (version >= 300 && RecordOf(inst)->dataVersion >= 300 && kSettingsUpcalls.DevmodeCompareVersions(version, modelVersion) == 1 &&
      convertFrom != nullptr) {
    *convertFrom = version;
  }
  return 1;
}

// Item 10386 as written: 1 while any lock bit is set.
uint64_t LockInfoValue(const SettingsInstance* inst) { return LockIsAnyActive(inst) ? 1 : 0; }

// Points the item at the section and key for one call; puts the row back.
class ItemPlace {
 public:
  // Keeps the pointers, not copies of the strings: section and key must live as long as this
  // object. While it exists the item's own value name is hidden, so code that needs that name must
  // run after it has gone out of scope.
  ItemPlace(SettingItem* item, const WCHAR* section, const WCHAR* key)
      : item_(item), section_(item->section), valueName_(item->valueName) {
    item->section = section;
    item->valueName = key;
  }
  ~ItemPlace() {
    item_->section = section_;
    item_->valueName = valueName_;
  }
  ItemPlace(const ItemPlace&) = delete;
  ItemPlace& operator=(const ItemPlace&) = delete;

 private:
  SettingItem* item_;
  const WCHAR* section_;
  const WCHAR* valueName_;
};

// Converts the narrow section text to the NUL-separated list of
// WritePrivateProfileSectionW and writes it.
int WriteSection(const WCHAR* file, const WCHAR* section, const SetFileText& text) {
  // A call with three null strings makes Windows flush its cached copy of the file. It is made
  // before the section is replaced and again afterwards, so that later direct reads of the file
  // see the new text.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  const int bytes = static_cast<int>(text.position);
  std::vector<WCHAR> wide;
  int chars = 0;
  if (bytes > 0) {
    chars = MultiByteToWideChar(CP_ACP, 0, text.bytes.data(), bytes, nullptr, 0);
    if (chars <= 0) return 0;
  }
  try {
    // Room for the worst case, a text without a line break: all its characters plus the two
    // closing NULs. With an empty text just those two NULs remain, which writes an empty section.
    wide.assign(static_cast<size_t>(chars) + 2, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (bytes > 0 && MultiByteToWideChar(CP_ACP, 0, text.bytes.data(), bytes, wide.data(), chars) != chars) return 0;
  // Lines become entries: every CR LF, lone CR or lone LF ends one.
  size_t out = 0;
  // Works in place. out never overtakes i, because an entry takes no more characters than its line
  // did. "a=1\r\nb=2\r\n" has 10 characters and becomes "a=1", NUL, "b=2", NUL, which leaves out
  // at 8.
  for (int i = 0; i < chars; ++i) {
    const WCHAR c = wide[static_cast<size_t>(i)];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < chars && wide[static_cast<size_t>(i) + 1] == u'\n') ++i;
      wide[out++] = 0;
    } else {
      wide[out++] = c;
    }
  }
  // Two NULs are needed when the last line has no line break: the first ends that entry, the
  // second ends the list.
  wide[out] = 0;
  wide[out + 1] = 0;
  // This call replaces the whole section, so keys that stood in the file but are not in the text
  // are gone afterwards.
  const BOOL ok = WritePrivateProfileSectionW(section, wide.data(), file);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file);
  return ok ? 1 : 0;
}

// Appends one item's line to the text, growing it when the line does not fit.
int AppendItem(HANDLE printer, SettingsInstance* inst, SettingItem* item, const WCHAR* file, SetFileText& text) {
  // Any failed write counts as lack of room: the buffer doubles and the same item is tried again
  // until the limit is passed. The growth is kept for the items that follow.
  for (;;) {
    if (PrnWriteItemToIni(printer, inst, item, file, text.bytes.data(), text.bytes.size(), &text.position)) return 1;
    const size_t grown = text.bytes.size() * 2;
    if (grown > kSectionTextLimit) return 0;
    try {
      text.bytes.resize(grown, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
}

bool IsText(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  return type == kItemTypeAnsiText || type == kItemTypeWideText || type == kItemTypeAnsiTextAlt ||
         type == kItemTypeWideTextAlt;
}

// A text item whose key stands in the section with an empty value: a plain
// save writes an empty text so, and the load takes it as the empty text.
// *position moves past the key; false (nothing changed) when the key is
// missing or the item is no text.
bool ReadEmptyText(SettingsInstance* inst, SettingItem* item, const WCHAR* key, const char* body, uint32_t from,
                   uint32_t* position) {
  if (!IsText(item) || body == nullptr) return false;
  WCHAR probe[2] = {};
  // The search moves a local position, so the caller's position stays put on the false paths.
  uint32_t at = from;
  // A key that is there but empty gives the empty text, never the default.
  IniTextReadValue(key, u"*", probe, 2, body, &at);
  // The probe holds one character and its NUL. A missing key leaves the default "*" and a
  // non-empty value leaves its first character; both end here, and only a key with nothing after
  // it goes on.
  if (probe[0] != 0) return false;
  ItemSetString(inst, item, u"");
  *position = at;
  return true;
}

}  // namespace

// Adds one "key=value" line and advances position. An empty buffer gets its first allocation here,
// so a caller may start with a fresh object. On 0 the lines appended earlier are still in the
// text.
int SetFileText::Append(const WCHAR* key, const WCHAR* value) {
  for (;;) {
    if (IniTextAppendLine(&position, key, value, bytes.data(), bytes.size())) return 1;
    const size_t grown = bytes.empty() ? kSectionTextStart : bytes.size() * 2;
    if (grown > kSectionTextLimit) return 0;
    try {
      bytes.resize(grown, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
}

uint32_t SetFileModelVersion(const SettingsInstance* inst) {
  return static_cast<uint32_t>(RecordOf(inst)->modelValue58);
}
uint32_t SetFileModelClass(const SettingsInstance* inst) { return static_cast<uint32_t>(RecordOf(inst)->modelClass); }

// Integer division keeps the hundreds: 712 and 745 both give 7 and match, while 799 and 800 give 7
// and 8 and do not.
int SetFileSameMajor(uint16_t a, uint16_t b) { return a / 100 == b / 100 ? 1 : 0; }

// Accepts items 10012 to 10434 except 10354 and 10355. Those two are carried by
// SetFileTransferPrinterItems, which on a read also stores them in the printer data.
int SetFileIsPrinterItem(const SettingItem* item) {
  if (item == nullptr) return 0;
  const uint64_t id = item->id;
  if (id < 10001 || id > 10434) return 0;
  if (id <= 10011 || id == 10354 || id == 10355) return 0;
  return 1;
}

// With a text the lines go into memory and reach the file together with the section; without one
// each line is written to the file directly. It stops at the first line that fails and leaves the
// earlier ones in place.
int SetFileWriteHeader(const WCHAR* file, SetFileText* text, SettingsInstance* inst, const WCHAR* section,
                       int versionOnly) {
  WCHAR values[4][16] = {};
  static constexpr const WCHAR* kKeys[4] = {u"YstVersion", u"YstMachine", u"YstLanguage", u"YstOSKind"};
  StrFormatW(values[0], 16, u"%d", static_cast<int>(SetFileModelVersion(inst)));
  StrFormatW(values[1], 16, u"%d", static_cast<int>(SetFileModelClass(inst)));
  StrFormatW(values[2], 16, u"%d", static_cast<int>(ItemGetValue(inst, Item::zdmLanguageID) & 0xFFFF));
  StrFormatW(values[3], 16, u"%d", static_cast<int>(ItemGetValue(inst, Item::zdmOSKind)));
  const int count = versionOnly != 0 ? 1 : 4;
  for (int k = 0; k < count; ++k) {
    const int ok = text != nullptr ? text->Append(kKeys[k], values[k]) : IniWriteString(section, kKeys[k], values[k], file);
    if (!ok) return 0;
  }
  return 1;
}

// The transfer's form of the check, which can hand back the version to convert from. It does not
// test the path, because the transfer has already refused one without a drive.
int SetFileMatchHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* inst,
                       const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor,
                       uint32_t* convertFrom) {
  if (!Usable(inst) || section == nullptr) return 0;
  return CheckHeader(file, section, flags, inst, sectionText, writeBuffer, textPosition, sameMajor, convertFrom);
}

int SetFileCheckHeader(const WCHAR* file, const WCHAR* section, uint32_t flags, SettingsInstance* inst,
                       const char* sectionText, SetFileText* writeBuffer, uint32_t* textPosition, int sameMajor) {
  if (!Usable(inst) || section == nullptr) return 0;
  // The path matters only when the keys are to come from the file, so a check against a text or
  // into a buffer passes with a null path.
  if (writeBuffer == nullptr && sectionText == nullptr && !HasDrive(file)) return 0;
  // A header-only check converts nothing: there are no loaded values.
  return CheckHeader(file, section, flags, inst, sectionText, writeBuffer, textPosition, sameMajor, nullptr);
}

// kSetFileMissing stands for several cases that the caller cannot tell apart: an unusable
// instance, a path without a drive, no printer section, or no such key.
uint32_t SetFileReadOsKind(const WCHAR* file, SettingsInstance* inst) {
  if (!Usable(inst) || !HasDrive(file)) return kSetFileMissing;
  const WCHAR* section = IniGetPrinterSection(inst);
  if (section == nullptr || section[0] == 0) return kSetFileMissing;
  return IniReadInt(section, u"YstOSKind", kSetFileMissing, file);
}

// Decides which item, if any, a row stands for under the given flags. A null result with stop
// false means "skip this row"; with stop true the caller must end its loop, which has no bound of
// its own. Reading and writing share this choice, and the tests that differ look at the flags,
// some at an exact value, so one extra bit switches those off.
SettingItem* SetFileSelectItem(SettingsInstance* inst, uint32_t row, uint32_t flags, bool* stop) {
  *stop = false;
  if (row >= inst->itemCount) {
    *stop = true;
    return nullptr;
  }
  const bool reading = (flags & kSetFileRead) != 0;
  const bool writing = (flags & kSetFileWrite) != 0;
  if ((flags & kSetFilePrinterLevel) == 0 && row >= kRangeRows) {
    *stop = true;
    return nullptr;
  }
  if (row >= 696 && row <= 913) return nullptr;
  SettingItem* item = &inst->items[row];
  uint32_t id = static_cast<uint32_t>(item->id);
  // A preset transfer takes the items marked with 0x0c when it reads, writes a driver section or
  // imports. A preset write without those flags is not limited by the marks.
  if ((flags & kSetFilePreset) != 0 &&
      (reading || (writing && (flags & kSetFileDriverSection) != 0) || (flags & kSetFileImportFlag) != 0)) {
    if ((item->stateBits & 0x0c) == 0) return nullptr;
  }
  if ((flags & kSetFileQuality) != 0 && (item->stateBits & 0x30) == 0) return nullptr;
  if ((flags & kSetFileStamp) != 0) {
    // This changes the item: 1022 to 1032 are marked with 0x40 and lose 0x80, so they pass the
    // test below whatever their marks were before. Other items pass only with a mark they already
    // had.
    if (InRange(id, 1022, 1032)) item->stateBits = (item->stateBits | 0x40) & ~uint64_t{0x80};
    if ((item->stateBits & 0xc0) == 0) return nullptr;
  }
  // The stamp items go into stamp sections only; a plain save writes them
  // too, because a plain load reads them and a file the driver saved must
  // load back whole.
  const bool plainSave = (flags & ~(kSetFileWrite | kSetFileNotPlain)) == 0;
  if (writing && !plainSave && (flags & kSetFileStamp) == 0 && InRange(id, 1022, 1032)) return nullptr;
  if ((flags & kSetFileModel) != 0 && (id <= 5 || id == 530 || id == 531 || id == 562 || id == 563)) return nullptr;
  if ((flags & (kSetFileFreeSize | kSetFileSourceFreeSize)) != 0) {
    // For custom sizes the row is an offset, not an item index: rows 0 to 4 give items 915 to 919,
    // or 920 to 924 for the source sizes, and row 5 ends the loop.
    if (row > 4) {
      *stop = true;
      return nullptr;
    }
    const uint32_t base = (flags & kSetFileFreeSize) != 0 ? 915 : 920;
    item = ItemFind(inst, base + row);
    if (item == nullptr) return nullptr;
    id = static_cast<uint32_t>(item->id);
  }
  // Sent after the custom size has replaced the row's item, so a module sees the item that would
  // really be transferred.
  ItemVetoEvent veto{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(item)), 0};
  UcfSendEvent(inst, kUcfEventItemVeto, &veto);
  if (veto.veto == 1) return nullptr;
  if ((flags & kSetFileRegion3) != 0 && ItemRegion(item) != 3) return nullptr;
  if ((flags & kSetFilePrinterLevel) != 0 && !SetFileIsPrinterItem(item)) return nullptr;
  if (flags == kSetFileRead) {
    // Item 681 too: the disk-space item is not read by a plain load.
    if (id <= 5 || id == 207 || id == 208 || InRange(id, 608, 610) || id == 681 || id == 682 || id == 683 ||
        id == 562 || id == 563) {
      return nullptr;
    }
  }
  if ((flags & kSetFileShared) != 0 && (item->stateBits & 0x0c) == 0) return nullptr;
  if (InRange(id, 1113, 1116) || InRange(id, 1201, 1216)) return nullptr;
  if (flags == kSetFileWrite && (id == 608 || id == 609 || id == 681 || id == 683)) return nullptr;
  if (writing && (id == 207 || id == 208 || id == 610 || id == 682)) return nullptr;
  return item;
}

namespace {

// The lock that guards each compared item, in the order of the comparison.
struct LockedValueCheck {
  uint32_t id;
  int (*locked)(const SettingsInstance*);
};
// Several items may share one lock, as the three resolution items do. The order decides which
// mismatch ends SetFileMatchesLocks first.
constexpr LockedValueCheck kLockedValueChecks[] = {
    {Item::dmDefaultSource, LockIsTray},           {Item::zdmMediaType, LockIsMedia},
    {Item::zdmFuncSelectNup, LockIsNupKind},       {Item::zdmNUPPOSTKind, LockIsNupKind},
    {Item::zdmPrnMethod, LockIsPrintType},         {Item::zdmFuncSelectDuplex, LockIsDuplex},
    {Item::dmColor, LockIsColor},                  {Item::zdmDstResolutionBoth, LockIsResolution},
    {Item::zdmDstResolutionW, LockIsResolution},   {Item::zdmDstResolutionH, LockIsResolution}};

}  // namespace

// Answers 1 when the file may set this item: it has no entry in the table, its lock is off, or the
// file holds the value already in force. A missing or empty key under an active lock gives 0.
int SetFileCheckLockedValue(SettingsInstance* inst, const WCHAR* file, const WCHAR* section, const WCHAR* key,
                            uint32_t itemId) {
  if (!Usable(inst) || section == nullptr) return 0;
  const LockedValueCheck* check = nullptr;
  for (const LockedValueCheck& row : kLockedValueChecks)
    if (row.id == itemId) check = &row;
  if (check == nullptr || !check->locked(inst)) return 1;
  if (itemId == Item::zdmDstResolutionBoth) {
    // The combined resolution counts only where the resolution is a free
    // value; a resolution feature that is neither fails.
    const int kind = CapsResolutionIsFreeValue(inst);
    if (kind < 0) return 0;
    if (kind != 1) return 1;
  }
  if (key == nullptr) return 0;
  WCHAR text[MAX_PATH + 1] = {};
  if (IniReadString(section, key, u"", text, MAX_PATH, file) == 0 || text[0] == 0) return 0;
  uint32_t value = 0;
  const WCHAR* p = text;
  bool negative = false;
  if (*p == u'-') {
    negative = true;
    ++p;
  }
  // Reads digits up to the first other character, so "4x" gives 4 and a text without leading
  // digits gives 0. The arithmetic is unsigned and wraps: "-3" becomes 4294967293, which equals
  // the item's -3 once that is cut to 32 bits.
  for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - u'0');
  if (negative) value = 0u - value;
  // With this wider lock the file need not repeat the current value; any of 1 to 4 will do.
  if (itemId == Item::zdmNUPPOSTKind && LockIsNupKindAll(inst)) return value >= 1 && value <= 4 ? 1 : 0;
  return value == static_cast<uint32_t>(ItemGetValue(inst, itemId)) ? 1 : 0;
}

int SetFileMatchesLocks(SettingsInstance* inst, const WCHAR* file, const WCHAR* section, uint32_t) {
  if (!Usable(inst) || section == nullptr) return 0;
  for (const LockedValueCheck& check : kLockedValueChecks) {
    if (!SetFileCheckLockedValue(inst, file, section, ItemKeyName(inst, check.id), check.id)) return 0;
  }
  return 1;
}

int SetFileTransferSection(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  return SetFileTransferSectionWithSteps(printer, file, flags, inst, nullptr);
}

// Moves one whole section. A read takes the file into memory, checks header and locks, then walks
// the rows and stores each item found; a write collects header and items in a text and replaces
// the section at the end. The load status gives the reason of a read: 0 went through the items, 1
// header refused (result 1), 2 file not readable, 3 locked values differ (the last two with result
// 0). Null members of steps mean the library's own function.
int SetFileTransferSectionWithSteps(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst,
                                    const SetFileTransferSteps* steps) {
  static constexpr SetFileTransferSteps kLibrarySteps{};
  if (steps == nullptr) steps = &kLibrarySteps;
  if (!Usable(inst)) return 0;
  InstSetFileLoadStatus(inst, 0);
  if (!HasDrive(file)) return 0;
  WCHAR section[kInstNameChars];
  if (!ChooseSection(inst, flags, section)) return 0;
  const bool reading = (flags & kSetFileRead) != 0;
  // When both flags are given, reading wins.
  const bool writing = !reading && (flags & kSetFileWrite) != 0;
  if (!reading && !writing) return 0;

  char* whole = nullptr;
  const char* body = "";
  SetFileText text;
  if (reading) {
    whole = steps->readWholeFile != nullptr ? steps->readWholeFile(file) : IniReadWholeFile(0, file);
    if (whole == nullptr) {
      InstSetFileLoadStatus(inst, 2);
      return 0;
    }
    const char* found = IniTextFindSection(section, whole);
    // The body stays non-null when the section is not found. A null body would send ReadHeaderKey
    // to the file through the profile functions instead of this text.
    if (found != nullptr) body = found;
  } else {
    try {
      text.bytes.assign(kSectionTextStart, 0);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  // Frees the file text on every return below, including the early ones for header and locks. body
  // points into that text and must not be used beyond this function.
  struct WholeFree {
    char* p;
    ~WholeFree() {
      if (p != nullptr) IniTextFree(p);
    }
  } wholeFree{whole};

  uint32_t position = 0;
  uint32_t convertFrom = 0;
  const auto checkHeader = steps->checkHeader != nullptr ? steps->checkHeader : &SetFileMatchHeader;
  // Passes 1 for sameMajor, so a file from the same hundreds is accepted. When writing, this call
  // puts the header into the still empty text, which makes it the first lines of the section.
  if (!checkHeader(file, section, flags, inst, reading ? body : nullptr, writing ? &text : nullptr, &position, 1,
                   &convertFrom)) {
    if (reading) {
      InstSetFileLoadStatus(inst, 1);
      return 1;
    }
    return 0;
  }
  const auto checkLocks = steps->checkLocks != nullptr ? steps->checkLocks : &SetFileMatchesLocks;
  // Runs for the exact flag value, before the first item is stored, so a file that contradicts a
  // lock changes no setting.
  if (flags == kSetFileRead && LockIsAnyActive(inst) && !checkLocks(inst, file, section, flags)) {
    InstSetFileLoadStatus(inst, 3);
    return 0;
  }

  // One item that fails sets this to 0 but does not end the loop; the remaining items are still
  // transferred.
  int result = 1;
  const bool plainLoad = reading && (flags & ~(kSetFileRead | kSetFileNotPlain)) == 0;
  for (uint32_t row = 0;; ++row) {
    // Item 37 is reset when its row is reached, whether or not it is read.
    // (Or, with the steps' choice, right after it was read.)
    if (flags == kSetFileRead && !steps->presetNumberAfterRead && row < inst->itemCount &&
        inst->items[row].id == Item::zdmPresetNo)
      ItemSetValue(inst, Item::zdmPresetNo, 255);
    bool stop = false;
    SettingItem* item = SetFileSelectItem(inst, row, flags, &stop);
    if (stop) break;
    if (item == nullptr) continue;
    // A custom size section holds the keys of items 915 to 919 whichever
    // paper's items it is read into.
    uint32_t keyId = static_cast<uint32_t>(item->id);
    // Item 922, for example, is read and written under the key of item 917, so one section can
    // serve both groups of items.
    if ((flags & kSetFileSourceFreeSize) != 0 && InRange(keyId, 920, 924)) keyId -= 5;
    const WCHAR* key = ItemKeyName(inst, keyId);
    if (key == nullptr || key[0] == 0) continue;
    ItemPlace place(item, section, key);
    if (reading) {
      // Remembered because the failed read may have moved the position; the second try for an
      // empty text has to start where the first one did.
      const uint32_t before = position;
      if (PrnReadItemFromIni(inst, item, file, body, &position) ||
          (plainLoad && ReadEmptyText(inst, item, key, body, before, &position))) {
        // Sets the two lowest state bits to 01 whatever they were and leaves the others alone, so
        // the marks that SetFileSelectItem tests survive the load.
        item->stateBits = (item->stateBits & ~uint64_t{3}) | 1;
        inst->state->dirty = 1;
      } else {
        result = 0;
      }
      // Here 255 replaces the number that was just read. The reset at the top of the loop comes
      // before the read, so there a number from the file stays.
      if (flags == kSetFileRead && steps->presetNumberAfterRead && item->id == Item::zdmPresetNo)
        ItemSetValue(inst, Item::zdmPresetNo, 255);
    } else if (!AppendItem(printer, inst, item, file, text)) {
      result = 0;
    }
  }
  // The conversion rule runs on the values just loaded.
  if (reading && convertFrom != 0) kSettingsUpcalls.DevmodeRunConvertRule(convertFrom, SetFileModelVersion(inst), inst);

  // Happens for the exact write flag alone. The model flag sends these lines to the separate items
  // text file instead of this one, and their failure does not affect the result.
  if (flags == kSetFileWrite) SetFileWriteDefaults(file, flags | kSetFileModel, inst);
  if (writing) {
    // A failed section write is the transfer's failure.
    const int written = WriteSection(file, section, text);
    result = result != 0 && written != 0 ? 1 : 0;
  }
  // Sent after partial failures as well, but not after the early returns above, where no items
  // were transferred.
  TransferDoneEvent done{flags, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(file))};
  UcfSendEvent(inst, kUcfEventTransferDone, &done);
  return result;
}

// Transfers items by number rather than by row, without the selection rules, header or lock test
// of a whole section. Items without a key name are passed over. The result reports failed writes;
// a key that is missing on a read does not lower it.
int SetFileTransferItemRange(const WCHAR* file, uint32_t flags, SettingsInstance* inst, const WCHAR* section,
                             uint32_t first, uint32_t last) {
  if (!Usable(inst) || section == nullptr || !HasDrive(file)) return 0;
  const bool writing = (flags & kSetFileWrite) != 0;
  // The values of items 10004 to 10009 are kept here because a write sets them to 0 before it
  // stores them. They are put back after the loop on reads too, so a read leaves these six as they
  // were.
  uint64_t fonts[6] = {};
  for (uint32_t i = 0; i < 6; ++i) fonts[i] = ItemGetValue(inst, 10004 + i);
  int result = 1;
  for (uint32_t id = first; id <= last; ++id) {
    if ((flags & kSetFileModel) != 0 && InRange(id, 10001, 10003)) continue;
    SettingItem* item = ItemFind(inst, id);
    const WCHAR* key = item != nullptr ? ItemKeyName(inst, id) : nullptr;
    if (key == nullptr || key[0] == 0) continue;
    ItemPlace place(item, section, key);
    if (writing) {
      uint8_t* slot = ItemAddrCurrent(inst, item);
      if (InRange(id, 10004, 10009) && slot != nullptr) ItemWriteIn(InstGetSettingsBuffer(inst), item, 0);
      // The item holds single lock bits but the file gets 1 or 0, so the summary is put into the
      // settings buffer for the write and the bits are restored right after, even when the write
      // failed.
      if (id == 10386) {
        const uint64_t kept = ItemGetValue(inst, Item::zdmLockInfoLockInfo);
        ItemWriteIn(InstGetSettingsBuffer(inst), item, LockInfoValue(inst));
        if (!PrnWriteItemToIni(inst->printer, inst, item, file, nullptr, 0, nullptr)) result = 0;
        ItemWriteIn(InstGetSettingsBuffer(inst), item, kept);
        continue;
      }
      if (!PrnWriteItemToIni(inst->printer, inst, item, file, nullptr, 0, nullptr)) result = 0;
    } else {
      PrnReadItemFromIni(inst, item, file, nullptr, nullptr);
    }
  }
  for (uint32_t i = 0; i < 6; ++i) {
    SettingItem* item = ItemFind(inst, 10004 + i);
    if (item != nullptr) ItemWriteIn(InstGetSettingsBuffer(inst), item, fonts[i]);
  }
  return result;
}

// Writes two item ranges into one fixed section. With the model flag the target is the items text
// file in the settings folder and the file argument is ignored. The second range is written even
// when the first failed, and the result is 1 only when both succeeded.
int SetFileWriteDefaults(const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  WCHAR path[MAX_PATH] = {};
  if ((flags & kSetFileModel) != 0) {
    if (PathBuildSettingsFile(path, MAX_PATH, u"zeltitems.txt", inst) == nullptr) return 0;
  } else if (file == nullptr || !StrCopyW(path, MAX_PATH, file)) {
    return 0;
  }
  if (!HasDrive(path)) return 0;
  const int a = SetFileTransferItemRange(path, flags | kSetFileWrite, inst, u"ZELTPrnSection", Item::zdmServerLogCode, Item::zdmLockDstResolutionBoth);
  const int b = SetFileTransferItemRange(path, flags | kSetFileWrite, inst, u"ZELTPrnSection", Item::wdmPrintPostTray1Name, Item::wdmMedia16NameCharSet);
  return a != 0 && b != 0 ? 1 : 0;
}

// Acts on the exact flag values for read and write; with an extra flag it changes nothing and
// answers 1, so callers may pass their flags through. first and last narrow the fixed set of items
// and do not add to it.
int SetFileTransferPrinterItems(const WCHAR* file, uint32_t flags, SettingsInstance* inst, uint32_t first,
                                uint32_t last) {
  if (!Usable(inst) || !HasDrive(file)) return 0;
  const WCHAR* printerSection = IniGetPrinterSection(inst);
  if (printerSection == nullptr || printerSection[0] == 0) return 0;
  WCHAR section[kInstNameChars];
  if (!StrCopyW(section, kInstNameChars, printerSection)) return 0;
  IniNormalizeSection(section);
  if (flags == kSetFileRead) {
    // Where the printer data may not be written the items are not read either, and this counts as
    // success.
    if (!BidiCanWritePrinterFlag(inst)) return 1;
    int ok = 1;
    for (uint32_t id : {10354u, 10355u}) {
      if (!InRange(id, first, last)) continue;
      SettingItem* item = ItemFind(inst, id);
      const WCHAR* key = item != nullptr ? ItemKeyName(inst, id) : nullptr;
      if (key == nullptr) continue;
      int read = 0;
      {
        // The file names the item by its key; printer data by the item's
        // own value name, which the class load of printer data reads.
        ItemPlace place(item, section, key);
        read = PrnReadItemFromIni(inst, item, file, nullptr, nullptr);
      }
      if (!read) {
        ok = 0;
        continue;
      }
      // ok covers the items before this one: when 10354 could not be read, 10355 is still read
      // into the instance but not stored in the printer data.
      if (ok) PrnWriteItemToData(inst->printer, inst, item);
    }
    return ok;
  }
  if (flags == kSetFileWrite) {
    int ok = 1;
    auto writeOne = [&](uint32_t id) {
      if (!InRange(id, first, last)) return;
      SettingItem* item = ItemFind(inst, id);
      const WCHAR* key = item != nullptr ? ItemKeyName(inst, id) : nullptr;
      if (key == nullptr) return;
      ItemPlace place(item, section, key);
      if (id == 10386) {
        const uint64_t kept = ItemGetValue(inst, Item::zdmLockInfoLockInfo);
        ItemWriteIn(InstGetSettingsBuffer(inst), item, LockInfoValue(inst));
        if (!PrnWriteItemToIni(inst->printer, inst, item, file, nullptr, 0, nullptr)) ok = 0;
        ItemWriteIn(InstGetSettingsBuffer(inst), item, kept);
        return;
      }
      if (!PrnWriteItemToIni(inst->printer, inst, item, file, nullptr, 0, nullptr)) ok = 0;
    };
    writeOne(10354);
    writeOne(10355);
    writeOne(10386);
    for (uint32_t id = 10418; id <= 10434; ++id) writeOne(id);
    return ok;
  }
  return 1;
}

namespace {
// Null until SetFileSetInterfaceHooks is called. With a null hook load and save use the library's
// own path even in the printer-interface flavour; passing null again brings that path back.
SetFileLoadHook g_interfaceLoad = nullptr;
SetFileLoadHook g_interfaceTransfer = nullptr;
}  // namespace

void SetFileSetInterfaceHooks(SetFileLoadHook load, SetFileLoadHook transfer) {
  g_interfaceLoad = load;
  g_interfaceTransfer = transfer;
}

int SetFileLoad(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  // The printer-interface DLL loads every setting file its own way.
  if (SettingsGetFlavour() == SettingsFlavour::Interface && g_interfaceLoad != nullptr)
    return g_interfaceLoad(printer, file, flags, inst);
  return SetFileLoadWithSteps(printer, file, flags, inst, nullptr);
}

// Loads one section under the settings mutex. A plain load then restores the values a file must
// not change, brings the custom size, stamp and quality lists into line and merges the result.
// Other loads end after the transfer and the printer items. A result of 1 does not prove that
// values were loaded, so callers should read the load status too.
int SetFileLoadWithSteps(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst,
                         const SetFileLoadSteps* steps) {
  static constexpr SetFileLoadSteps kLibrarySteps{};
  if (steps == nullptr) steps = &kLibrarySteps;
  if (!Usable(inst)) return 0;
  // Declared before the section swap, so on return the old section name is put back first and the
  // mutex is released after it.
  SharedLockHold hold(inst);
  if (!hold.held()) return 0;
  PrinterSectionSwap keepSection(inst);
  // A plain load (nothing but 0x1 and 0x8000) keeps the values the file
  // must not change and makes the settings consistent again afterwards.
  const bool plain = (flags & ~(kSetFileRead | kSetFileNotPlain)) == 0;

  if ((plain || (flags & kSetFileDriverSection) != 0) && HasDrive(file)) {
    const WCHAR* driver = IniGetDriverSection(inst);
    if (driver != nullptr && driver[0] != 0) {
      WCHAR name[kInstNameChars];
      if (StrCopyW(name, kInstNameChars, driver)) {
        IniNormalizeSection(name);
        // The driver section is chosen only when it has a version line. Otherwise the printer
        // section name stays in force and the transfer reads that one.
        if (IniReadInt(name, u"YstVersion", kSetFileMissing, file) != kSetFileMissing) keepSection.Use(name);
      }
    }
  }
  uint64_t osKind = 0;
  uint64_t specials[16] = {};
  if (plain) {
    osKind = ItemGetValue(inst, Item::zdmOSKind);
    for (uint32_t i = 0; i < 16; ++i) specials[i] = ItemGetValue(inst, 1169 + i);
  }

  int result = SetFileTransferSectionWithSteps(printer, file, flags | kSetFileRead, inst, steps->transfer);
  // Taken at once, because the later steps may run transfers that set a status of their own. It is
  // stored again at the end so the caller sees the status of this file.
  const uint32_t status = InstGetFileLoadStatus(inst);
  // Only a file whose header was accepted holds values for this printer: a
  // refused one (status 1) loaded nothing and reports success.
  if (status == 0) {
    if (!SetFileTransferPrinterItems(file, flags | kSetFileRead, inst, Item::zdmServerLogCode, Item::zdmLockDstResolutionBoth)) result = 0;
  }
  if (status == 1 && (flags & kSetFileQuality) != 0) {
    WCHAR shared[MAX_PATH] = {};
    // The shared quality file is imported into the file that was refused. The result becomes 1
    // whether or not that import worked.
    if (PathBuildSharedQualityFile(shared, file, MAX_PATH, inst) > 0) SetFileImport(file, shared, kSetFileQuality, inst);
    result = 1;
  }

  // Status 3 is left out because locked values stopped that load before it changed an item.
  // Refused and unreadable files, 1 and 2, do go through these steps.
  if (plain && status != 3) {
    for (uint32_t i = 0; i < 16; ++i) ItemSetValue(inst, 1169 + i, specials[i]);
    const int outputSlot = kSettingsUpcalls.DevmodeCustomSlotOfOutputPaper(inst);
    if (outputSlot >= 0 && outputSlot < kFreeSizeUserSlots) {
      ListSaveFreeSize(inst, outputSlot);
      ListCaptureFreeSize(inst, outputSlot);
    }
    const int paperSlot = kSettingsUpcalls.DevmodeCustomSlotOfPaper(inst);
    if (paperSlot >= 0 && paperSlot < kFreeSizeUserSlots) {
      ListCaptureSourceFreeSize(inst, paperSlot);
      ListApplyFreeSize(inst, paperSlot);
      ListSaveFreeSize(inst, paperSlot);
    }
    const int32_t stamp = kSettingsUpcalls.DevmodeWatermarkIdOrNone(inst);
    if (stamp >= 0) {
      int32_t n = stamp;
      const int32_t count = static_cast<int32_t>(ListGetStampCount(inst));
      // Limits the number to the current count: with 3 stamps, 7 becomes 3 and is stored back in
      // the item, while 1 stays 1.
      if (n >= count) {
        n = count;
        ItemSetCodeById(inst, Item::zdmWmID, static_cast<uint64_t>(n));
      }
      ListSaveStamp(inst, n);
    }
    // Tests the kind remembered before the load, not what the file may have put into the item.
    if (osKind == 0 || osKind == 1) {
      ItemSetValue(inst, Item::dmICMMethod, 1);
      ItemSetValue(inst, Item::dmICMIntent, 1);
      uint8_t* buffer = InstGetSettingsBuffer(inst);
      if (buffer != nullptr) {
        uint32_t fields = 0;
        // memcpy reads and writes the 32-bit word without assuming that the byte buffer is aligned
        // for it.
        std::memcpy(&fields, buffer + 72, 4);
        fields &= ~(0x800000u | 0x1000000u);
        std::memcpy(buffer + 72, &fields, 4);
      }
      ItemSetValue(inst, Item::zdmColorMatching, 0);
      ItemSetCodeById(inst, Item::zdmICMType, ModelFeatureDefault(Item::zdmICMType, inst));
      ItemSetCodeById(inst, Item::zdmICMIntent, ModelFeatureDefault(Item::zdmICMIntent, inst));
    }
    uint64_t fields = ItemGetValue(inst, Item::dmFields);
    // Kinds 0 and 3 set this bit and the others clear it, so the bit does not depend on the file.
    // The item itself gets its old kind back two lines further on.
    fields = (osKind == 0 || osKind == 3) ? (fields | 0x2000000u) : (fields & ~uint64_t{0x2000000u});
    ItemSetValue(inst, Item::dmFields, fields);
    ItemSetValue(inst, Item::zdmOSKind, osKind);
    {
      // A swap inside the swap: the quality steps see the printer's original section name, and the
      // end of this block returns to the name the load chose.
      PrinterSectionSwap own(inst);
      own.Use(keepSection.Saved());
      const int32_t quality = kSettingsUpcalls.DevmodeUserMacroIndex(inst);
      if (quality >= 0) ListSaveQuality(inst, quality);
    }
    ItemSetValue(inst, Item::zdmPresetNo, 255);
    // UI mode and, further down, adjust mode are switched off while defaults and merge run, and
    // come back only if they were on. Adjust mode returns before the chapters are checked again,
    // UI mode after that.
    const bool uiMode = ItemGetValue(inst, Item::zdmUIModeChange) == 1;
    if (uiMode) ItemSetValue(inst, Item::zdmUIModeChange, 0);
    kSettingsUpcalls.DevmodeApplyRegionDefaults(inst);
    if (steps->afterRegionDefaults != nullptr) {
      PrinterSectionSwap own(inst);
      own.Use(keepSection.Saved());
      steps->afterRegionDefaults(inst);
    }
    const bool adjust = ItemGetValue(inst, Item::zdmAdjustMode) == 1;
    if (adjust) ItemSetValue(inst, Item::zdmAdjustMode, 0);
    const auto merge = steps->merge != nullptr ? steps->merge : kSettingsUpcalls.DevmodeMergeIncoming;
    merge(inst, nullptr, 0, 0x10000008u);
    if (adjust) ItemSetValue(inst, Item::zdmAdjustMode, 1);
    kSettingsUpcalls.UcfRevalidateChapters(inst);
    if (uiMode) ItemSetValue(inst, Item::zdmUIModeChange, 1);
  }
  InstSetFileLoadStatus(inst, status);
  return result;
}

// Writes the instance into one section: the language section on request, the driver section for a
// plain save, otherwise the section already set. A plain or preset save first loads the current
// list entries into the settings so the file gets them, and undoes that afterwards. The section
// swap ends with the function, whichever way it returns.
int SetFileSave(HANDLE printer, const WCHAR* file, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst)) return 0;
  PrinterSectionSwap keepSection(inst);
  if ((flags & kSetFileLanguage) != 0) {
    if (!keepSection.Use(IniGetLanguageSection(inst))) return 0;
    // Cleared once the section is chosen, so a language save can still meet the condition for
    // refreshing from the lists below.
    flags &= ~kSetFileLanguage;
  } else if ((flags & ~(kSetFileWrite | kSetFileNotPlain)) == 0) {
    if (!keepSection.Use(IniGetDriverSection(inst))) return 0;
  }
  SharedLockHold hold(inst);
  if (!hold.held()) return 0;

  // Copy of the whole settings buffer from before the list loads. It stays empty for other saves,
  // and that is how the end of the function knows whether there is something to restore.
  std::vector<uint8_t> kept;
  uint8_t* buffer = InstGetSettingsBuffer(inst);
  if ((flags & ~(kSetFileWrite | kSetFilePreset | kSetFileNotPlain)) == 0 && buffer != nullptr) {
    try {
      kept.assign(buffer, buffer + kSettingsBufferSize);
    } catch (const std::bad_alloc&) {
      return 0;
    }
    const int paperSlot = kSettingsUpcalls.DevmodeCustomSlotOfPaper(inst);
    if (paperSlot >= 0 && paperSlot < kFreeSizeUserSlots) ListLoadSourceFreeSize(inst, paperSlot);
    const int outputSlot = kSettingsUpcalls.DevmodeCustomSlotOfOutputPaper(inst);
    if (outputSlot >= 0 && outputSlot < kFreeSizeUserSlots) ListLoadFreeSize(inst, outputSlot);
    ListReloadCurrentStamp(inst);
    {
      PrinterSectionSwap own(inst);
      own.Use(keepSection.Saved());
      const int32_t quality = kSettingsUpcalls.DevmodeUserMacroIndex(inst);
      if (quality >= 0) ListLoadQuality(inst, quality);
    }
    // Recalculation and the copy to the public fields come after the list loads, since those
    // changed the items, and before the transfer that writes them.
    UcfNotifyRecalc(inst);
    kSettingsUpcalls.DevmodeSyncPublicFromItems(buffer, inst, 0);
  }
  // The printer-interface DLL writes the section through its own transfer.
  const int section = SettingsGetFlavour() == SettingsFlavour::Interface && g_interfaceTransfer != nullptr
                          ? g_interfaceTransfer(printer, file, flags | kSetFileWrite, inst)
                          : SetFileTransferSection(printer, file, flags | kSetFileWrite, inst);
  const int printerItems = SetFileTransferPrinterItems(file, flags | kSetFileWrite, inst, Item::zdmServerLogCode, Item::zdmLockDstResolutionBoth);
  // Restores after both writes and before the result is formed, so a failed save leaves the
  // settings buffer as it was too.
  if (!kept.empty()) std::memcpy(buffer, kept.data(), kept.size());
  // A failed section write is not hidden behind the printer-level lines.
  return section != 0 && printerItems != 0 ? 1 : 0;
}
