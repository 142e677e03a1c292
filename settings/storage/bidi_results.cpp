// Stored results of the device query: printer data and "zeltbidi.ini".
#include "settings/storage/bidi_results.h"

#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/path_text.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/registry_helpers.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"

namespace {

constexpr uint32_t kSetFilePrinterItems = 0x100;
constexpr int kPrnLoadAll = -1;
// File-load status of a load that did not reach the file.
constexpr uint32_t kFileLoadNotRead = 2;

// The INI path and the printer's section; false when either is missing.
struct IniPlace {
  std::array<WCHAR, MAX_PATH> file{};
  std::array<WCHAR, kInstNameChars> section{};
  bool Find(SettingsInstance* inst) {
    if (inst == nullptr || inst->state == nullptr) return false;
    PathBuildSettingsFile(file.data(), static_cast<int>(file.size()), kBidiIniName, inst);
    const WCHAR* name = IniGetPrinterSection(inst);
    if (name == nullptr || !StrCopyW(section.data(), section.size(), name)) return false;
    return file[0] != 0 && section[0] != 0;
  }
};

int WriteKey(SettingsInstance* inst, const WCHAR* key, const WCHAR* value) {
  IniPlace place;
  if (!place.Find(inst)) return 0;
  IniWriteString(place.section.data(), key, value, place.file.data());
  return 1;
}

bool IsRemote(SettingsInstance* inst) { return InstGetServerClientMode(inst) == 1; }

// Pointer items and their counts stay as the setting-file reader left them:
// a pointer and its count must never come from two different places.
bool IsPointerStretch(uint32_t id) { return id >= 10004 && id <= 10011; }

}  // namespace

// ---------------------------------------------------------------------------
// Printer data

int BidiReadPrinterFlag(HANDLE printer, int32_t* out, SettingsInstance*) {
  uint8_t bytes[4] = {};
  DWORD got = 0;
  if (!PrnReadData(printer, bytes, sizeof bytes, u"BidiFlag", &got) || got != sizeof bytes) return 0;
  if (out != nullptr) std::memcpy(out, bytes, sizeof bytes);
  return 1;
}

int BidiPrinterFlagIsSet(HANDLE printer, SettingsInstance* inst) {
  int32_t flag = 0;
  return BidiReadPrinterFlag(printer, &flag, inst) && (flag & 1) ? 1 : 0;
}

int BidiWritePrinterFlag(HANDLE printer, int32_t value, SettingsInstance*) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);
  return PrnWriteData(printer, bytes, sizeof bytes, u"BidiFlag");
}

int BidiWritePrinterFunc(HANDLE printer, uint8_t value, SettingsInstance*) {
  return PrnWriteData(printer, &value, 1, u"BidiFunc");
}

int BidiCanWritePrinterFlag(SettingsInstance* inst) {
  if (inst == nullptr) return 0;
  int32_t flag = 0;
  if (!BidiReadPrinterFlag(inst->printer, &flag, inst)) return 0;
  return BidiWritePrinterFlag(inst->printer, flag, inst);
}

// ---------------------------------------------------------------------------
// The INI section

int BidiIsQueryItem(uint32_t id) {
  struct Range {
    uint32_t first, last;
  };
  static constexpr Range kTaken[] = {{10012, 10013}, {10014, 10109}, {10111, 10238}, {10239, 10270},
                                     {10271, 10272}, {10274, 10274}, {10276, 10280}, {10285, 10288},
                                     {10290, 10353}};
  for (const Range& r : kTaken)
    if (id >= r.first && id <= r.last) return 1;
  return 0;
}

int BidiIniReadInt(SettingsInstance* inst, const WCHAR* key, int defaultValue, int* out) {
  IniPlace place;
  if (key == nullptr || out == nullptr || !place.Find(inst)) return 0;
  *out = static_cast<int>(IniReadInt(place.section.data(), key, defaultValue, place.file.data()));
  return 1;
}

int BidiIniHasFlag(SettingsInstance* inst) {
  IniPlace place;
  if (!place.Find(inst)) return 0;
  return IniReadInt(place.section.data(), u"BidiFlag", 7, place.file.data()) != 7 ? 1 : 0;
}

int BidiIniFlagIsSet(SettingsInstance* inst) {
  IniPlace place;
  if (!place.Find(inst)) return 0;
  return IniReadInt(place.section.data(), u"BidiFlag", 0, place.file.data()) != 0 ? 1 : 0;
}

int BidiWriteIniFlag(SettingsInstance* inst, BOOL on) { return WriteKey(inst, u"BidiFlag", on ? u"1" : u"0"); }

int BidiWriteIniExFlag(SettingsInstance* inst, BOOL on) { return WriteKey(inst, u"BidiExFlag", on ? u"1" : u"0"); }

int BidiWriteIniFunc(SettingsInstance* inst, uint8_t value) {
  std::array<WCHAR, 8> text{};
  StrFormatW(text.data(), text.size(), u"%d", static_cast<int>(value));
  return WriteKey(inst, u"BidiFunc", text.data());
}

int BidiReadIniFunc(SettingsInstance* inst) {
  IniPlace place;
  if (!place.Find(inst)) return 1;
  InstSetBidiFunc(inst, static_cast<uint8_t>(IniReadInt(place.section.data(), u"BidiFunc", 0, place.file.data())));
  return 1;
}

namespace {

// The section's load. *taken is set when the setting-file reader read the
// section: its load status is 0 and it reached the file. The reader's result
// does not say so: it is 0 as soon as one key is absent or a text empty, and
// 1 when it refused a section whose header names another model or language.
int LoadIniSection(SettingsInstance* inst, bool* taken) {
  *taken = false;
  IniPlace place;
  if (!place.Find(inst)) return 0;
  uint8_t* buffer = InstGetSettingsBuffer(inst);
  if (buffer == nullptr) return 0;
  // The file can be edited by any user: of what the reader brings in, only
  // the items a device query writes are kept.
  std::vector<uint8_t> before;
  try {
    before.assign(buffer, buffer + kSettingsBufferSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Stays when the reader gives up before it reads anything.
  InstSetFileLoadStatus(inst, kFileLoadNotRead);
  const int loaded = SetFileLoad(inst->printer, place.file.data(), kSetFilePrinterItems, inst);
  *taken = InstGetFileLoadStatus(inst) == 0 && PathHasDrive(place.file.data());
  buffer = InstGetSettingsBuffer(inst);
  if (buffer == nullptr) return 0;
  std::vector<uint8_t> after;
  try {
    after.assign(buffer, buffer + kSettingsBufferSize);
  } catch (const std::bad_alloc&) {
    // Nothing of the file is kept.
    std::memcpy(buffer, before.data(), kSettingsBufferSize);
    *taken = false;
    return 0;
  }
  std::memcpy(buffer, before.data(), kSettingsBufferSize);
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    SettingItem* item = &inst->items[i];
    const uint32_t id = static_cast<uint32_t>(item->id);
    if (IsPointerStretch(id)) {
      // Counts here, pointers by their slots below.
      if (ItemPointerSlotIndex(id) < 0) ItemWriteIn(buffer, item, ItemReadIn(after.data(), item));
      continue;
    }
    if (BidiIsQueryItem(id)) ItemWriteIn(buffer, item, ItemReadIn(after.data(), item));
  }
  for (int slot = 0; slot < 4; ++slot) {
    uint8_t* from = ItemPointerSlotAddress(after.data(), slot);
    uint8_t* to = ItemPointerSlotAddress(buffer, slot);
    if (from != nullptr && to != nullptr) std::memcpy(to, from, kItemPointerSlotSize);
  }
  BidiReadIniFunc(inst);
  return loaded ? 1 : 0;
}

}  // namespace

int BidiLoadIniSection(SettingsInstance* inst) {
  bool taken = false;
  return LoadIniSection(inst, &taken);
}

int BidiSaveIniSection(SettingsInstance* inst) {
  IniPlace place;
  if (!place.Find(inst)) return 0;
  const int saved = SetFileSave(inst->printer, place.file.data(), kSetFilePrinterItems, inst);
  BidiWriteIniFlag(inst, TRUE);
  BidiWriteIniFunc(inst, InstGetBidiFunc(inst));
  BidiWriteIniExFlag(inst, TRUE);
  return saved ? 1 : 0;
}

int BidiDeleteIniSection(SettingsInstance* inst) {
  IniPlace place;
  if (place.Find(inst)) IniWriteString(place.section.data(), nullptr, nullptr, place.file.data());
  return 1;
}

// ---------------------------------------------------------------------------
// Queries and restore

int BidiEnsureQueried(SettingsInstance* inst, BOOL queryAllowed) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  bool queried;
  if (!IsRemote(inst) && BidiIniHasFlag(inst))
    queried = BidiIniFlagIsSet(inst) != 0;
  else
    queried = BidiPrinterFlagIsSet(inst->printer, inst) != 0;
  if (queried) return BidiApplySupportSwitch(inst);
  if (queryAllowed) return BidiQueryFull(inst);
  InstSetBiDirect(inst, 0);
  return 0;
}

int BidiLoadSavedResultsGr(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 1;
  PrnLoadSettings(inst->printer, kPrnLoadAll, inst);
  if (IsRemote(inst) || !BidiIniFlagIsSet(inst)) return 1;
  BidiLoadIniSection(inst);
  return 1;
}

int BidiRestoreSavedResults(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 1;
  PrnLoadSettings(inst->printer, kPrnLoadAll, inst);
  if (IsRemote(inst) || !BidiIniFlagIsSet(inst)) return 1;
  bool taken = false;
  LoadIniSection(inst, &taken);
  if (!taken || !BidiCanWritePrinterFlag(inst)) return 1;
  // The moved results count as a query's: the markers go with the items,
  // and the section goes only once all of them are in printer data.
  const bool moved = PrnSaveItems(inst->printer, inst, kPrnClassPrinter, kPrnFlagForce | kPrnFlagPrinterItems) &&
                     BidiWritePrinterFlag(inst->printer, 1, inst) &&
                     BidiWritePrinterFunc(inst->printer, InstGetBidiFunc(inst), inst);
  if (moved) BidiDeleteIniSection(inst);
  return 1;
}
