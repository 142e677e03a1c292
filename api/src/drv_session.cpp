/*
 * Turns a printer name into a 32-bit session handle for outside callers and takes the session down
 * again by that handle. Enabling reads an API level from the model-information INI, builds a
 * settings instance with a state record in its callerState, prepares the settings, and puts the
 * instance into a mutex-guarded handle table. Calls that receive a handle look the instance up
 * there, and disabling removes the entry before freeing anything. Between calls a session keeps
 * the printer's name but no open printer; helpers open it by name and restore the previous handle
 * on closing.
 */
#include "api/src/drv_session.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "api/src/api_fixups.h"
#include "api/src/api_levels.h"
#include "api/src/api_tables.h"
#include "api/src/drv_caps.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/winddiui.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/model/dialog_table.h"
#include "settings/instance/instance_cache.h"
#include "settings/instance/instance_create.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/stamps_free_sizes.h"

namespace {

// ---- Handle table ---------------------------------------------------------

struct SessionTable {
  // Outside callers may use the sessions from several threads at once.
  std::mutex lock;
  // The lock covers this map, not the sessions it points to. A pointer obtained from it must not
  // be used once ZELTDrvDisable has taken its handle.
  std::map<uint32_t, SettingsInstance*> sessions;
  uint32_t next = 0x5A100001u;
};

// A function-local static is constructed on first use, and C++ makes that construction
// thread-safe, so no set-up call is needed.
SessionTable& Sessions() {
  static SessionTable table;
  return table;
}

// Handles count upward: the first is 0x5A100001, the next 0x5A100002. The search skips 0, which
// callers receive as failure, and any handle still in use, which matters once the counter has
// wrapped.
uint32_t IssueHandle(SettingsInstance* session) {
  SessionTable& t = Sessions();
  std::lock_guard<std::mutex> hold(t.lock);
  uint32_t h = t.next;
  while (h == 0 || t.sessions.count(h) != 0) ++h;
  t.next = h + 1;
  t.sessions[h] = session;
  return h;
}

// Lookup and removal happen under one lock, so of two threads disabling the same handle only one
// gets the pointer and the other gets null. The caller then owns the take-down, which runs outside
// the lock.
SettingsInstance* TakeSession(uint32_t handle) {
  SessionTable& t = Sessions();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.sessions.find(handle);
  if (it == t.sessions.end()) return nullptr;
  SettingsInstance* session = it->second;
  t.sessions.erase(it);
  return session;
}

// ---- Names and the model-information INI ---------------------------------

// The ANSI name as UTF-16 in chars characters with the terminator; false
// (nothing usable) when it does not fit or does not convert.
bool WideName(const char* name, WCHAR* out, int chars) {
  // With length -1 the count includes the terminator: "AB" needs 3, an empty name 1, and a failed
  // conversion gives 0. Testing for at most 1 therefore rejects both the empty and the
  // unconvertible name.
  const int needed = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (needed <= 1 || needed > chars) return false;
  return MultiByteToWideChar(CP_ACP, 0, name, -1, out, chars) == needed;
}

// The model-information INI of the printer's driver: the record's name as
// it stands when it has a drive, else in the folder of the driver's
// pDriverPath; the bare name when the driver cannot be asked.
void ModelInfoIniPath(HANDLE printer, WCHAR* out, int chars) {
  const WCHAR* name = ModelGetRecord()->modelInfoIniName;
  out[0] = 0;
  if (name == nullptr) return;
  if (name[0] != 0 && name[1] == u':') {
    StrCopyW(out, chars, name);
    return;
  }
  DWORD needed = 0;
  // This call only asks for the size. Without a printer, needed stays 0 and the code falls through
  // to the bare name.
  if (printer != nullptr) GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed >= sizeof(DRIVER_INFO_3W)) {
    std::vector<BYTE> block(needed);
    if (GetPrinterDriverW(printer, nullptr, 3, block.data(), needed, &needed)) {
      DRIVER_INFO_3W info;
      // Only the fixed part is copied out; pDriverPath still points into block, so block must
      // outlive its use.
      std::memcpy(&info, block.data(), sizeof info);
      if (info.pDriverPath != nullptr) {
        const int n = static_cast<int>(StrLenW(info.pDriverPath, 32768));
        int cut = n;
        while (cut > 0 && info.pDriverPath[cut - 1] != u'\\') --cut;
        if (cut > 0 && cut < chars) {
          std::memcpy(out, info.pDriverPath, cut * sizeof(WCHAR));
          out[cut] = 0;
        }
      }
    }
  }
  // out holds either the folder or an empty string here. When folder and name together do not fit,
  // the name alone replaces them.
  if (!StrCatW(out, chars, name)) StrCopyW(out, chars, name);
}

int32_t ReadModelInfoInt(HANDLE printer, const WCHAR* key, int32_t defaultValue) {
  WCHAR path[MAX_PATH];
  ModelInfoIniPath(printer, path, MAX_PATH);
  // The API returns an unsigned value; the cast brings a negative default such as -1 back as -1,
  // which ZELTDrvCheckAPIVer tests for.
  return static_cast<int32_t>(GetPrivateProfileIntW(u"ZELTAPI", key, defaultValue, path));
}

constexpr char16_t kKeyApiVersion[] = u"ZELTAPIVer";
constexpr char16_t kKeyApiFunctions[] = u"ZELTAPIFunc1";

// ---- Session set-up and take-down -------------------------------------------

void WipeAndFree(uint8_t* block, size_t bytes) {
  // Null is accepted because TakeDown also runs on a state record whose snapshots were not all
  // allocated. bytes must equal the size the block was allocated with.
  if (block == nullptr) return;
  std::memset(block, 0, bytes);
  MemFree(block);
}

// Frees the state record and releases the instance, then empties the whole
// instance cache.
void TakeDown(SettingsInstance* session) {
  if (session == nullptr) return;
  if (session->state != nullptr) {
    // The state record is reached through the instance, so it has to be freed before InstRelease.
    auto* st = static_cast<DrvApiState*>(session->state->callerState);
    if (st != nullptr) {
      WipeAndFree(st->flagSnapshot, kApiFlagSnapshotBytes);
      WipeAndFree(st->qualitySnapshot, SettingsBufferSize());
      std::memset(st, 0, sizeof *st);
      MemFree(st);
      session->state->callerState = nullptr;
    }
  }
  // The handles are only forgotten here, not closed: on the failure paths EnableHandle closes the
  // printer itself after this returns.
  session->printer = nullptr;
  session->printer2 = nullptr;
  InstRelease(session);
  InstCachePurge(1);
}

// Step 9: quality entry 128 beside entry 0, its file named with 'y' before
// the extension, and its name from string 922.
bool SetUpQualityEntry128(SettingsInstance* session) {
  WCHAR* section = IniGetPrinterSectionCached(session);
  WCHAR* file = PathGetSettingsIni(session);
  // A missing section or settings file counts as nothing to do, not as failure, so enabling goes
  // on.
  if (section == nullptr || file == nullptr || file[0] == 0) return true;
  WCHAR key[32];
  WCHAR value[MAX_PATH] = {};
  StrFormatW(key, 32, u"QualityList%d", 0);
  IniReadString(section, key, u"", value, MAX_PATH, file);
  int dot = -1;
  for (int i = 0; value[i] != 0; ++i)
    if (value[i] == u'.') dot = i;
  // Without a '.', or with the '.' first, there is no character to replace.
  if (dot <= 0) return true;
  // dot is the last '.' in the name, and the character before it is overwritten, not inserted:
  // "std1.dat" becomes "stdy.dat".
  value[dot - 1] = u'y';
  StrFormatW(key, 32, u"QualityList%d", 128);
  IniWriteString(section, key, value, file);
  std::vector<WCHAR> name(kInstTextChars);
  ResLoadString(session, 922, name.data(), kInstTextChars, 0);
  StrFormatW(key, 32, u"QualityList%dName", 128);
  IniWriteString(section, key, name.data(), file);
  return true;
}

// Step 10: watermark slot 256 made from stamp 0 without a character name,
// when the settings INI has none; the current settings stay as they were.
void EnsureEditedWatermark(SettingsInstance* session) {
  WCHAR* file = PathGetSettingsIni(session);
  const WCHAR* kindKey = ItemKeyName(session, Item::zdmWmKind);
  if (file == nullptr || file[0] == 0 || kindKey == nullptr) return;
  WCHAR section[kInstNameChars];
  ListFormatStampSection(section, kInstNameChars, 256, session);
  WCHAR value[64] = {};
  IniReadString(section, kindKey, u"", value, 64, file);
  // A stored kind means slot 256 already exists, so it is left alone and an earlier edit survives
  // a new session.
  if (value[0] != 0) return;
  // Loading stamp 0 overwrites the current settings, so they are pushed first and popped after the
  // save. The name must be cleared between load and save for slot 256 to be stored without it.
  InstPushUndo(session);
  ListLoadStamp(session, 0);
  ItemSetValue(session, Item::wdmWmCharName, 0);
  ListSaveStamp(session, 256);
  InstPopUndo(session, 1);
}

// Builds the session in a fixed order and returns 0 on failure, after releasing what was built so
// far. The printer stays open during set-up and is closed on every path once it has been opened.
uint32_t EnableHandle(const char* name) {
  WCHAR wide[kApiPrinterNameChars];
  if (!WideName(name, wide, kApiPrinterNameChars)) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(wide, &printer, nullptr)) return 0;

  // The printer-interface DLL's document properties run in this process
  // before the session exists; the devmode itself is not used.
  const LONG size = DocumentPropertiesW(nullptr, printer, wide, nullptr, nullptr, 0);
  bool ok = size > 0 && size <= 131070;
  if (ok) {
    void* devmode = MemAllocZeroed(static_cast<size_t>(size));
    ok = devmode != nullptr &&
         DocumentPropertiesW(nullptr, printer, wide, static_cast<DEVMODEW*>(devmode), nullptr, DM_OUT_BUFFER) > 0;
    MemFree(devmode);
  }
  SettingsInstance* session = ok ? InstCreate(printer, printer, nullptr, kInstKindApiHandle) : nullptr;
  if (session == nullptr || session->state == nullptr) {
    if (session != nullptr) TakeDown(session);
    ClosePrinter(printer);
    return 0;
  }
  // The state record with the caller's name comes first: every step below
  // that opens the printer opens it by that name.
  auto* st = static_cast<DrvApiState*>(MemAllocZeroed(sizeof(DrvApiState)));
  if (st == nullptr) {
    TakeDown(session);
    ClosePrinter(printer);
    return 0;
  }
  StrCopyW(st->printerName, kApiPrinterNameChars, wide);
  session->state->callerState = st;
  // Usable only after callerState is set: TakeDown finds the record and its snapshots through it.
  // The snapshots are stored in the record as soon as they are allocated, so a later failure frees
  // them too.
  auto fail = [&]() -> uint32_t {
    TakeDown(session);
    ClosePrinter(printer);
    return 0;
  };

  ApiResetShiftDefaults(session);

  st->flagSnapshot = static_cast<uint8_t*>(MemAllocZeroed(kApiFlagSnapshotBytes));
  st->qualitySnapshot = static_cast<uint8_t*>(MemAllocZeroed(SettingsBufferSize()));
  const uint8_t* buffer = InstGetSettingsBuffer(session);
  if (st->flagSnapshot == nullptr || st->qualitySnapshot == nullptr || buffer == nullptr) return fail();
  std::memcpy(st->qualitySnapshot, buffer, SettingsBufferSize());
  st->lastError = kApiErrorNone;

  // The chapter module makes its array on first use.
  UcfChapterEntry(session, 0);
  if (session->state->chapterList == nullptr) return fail();
  session->state->chapterListFlag = 0;
  UcfNotifyRecalc(session);

  InstInitContextFlags(session);
  ApiSetOSKind(session);
  if (!SetUpQualityEntry128(session)) return fail();
  EnsureEditedWatermark(session);
  ApiBindControlFeature(session, Item::zdmPresetNo);
  ApiMarkLoadShareOptions(session);
  // The settings start re-validated, as every set and every devmode handed
  // out leaves them: a value the re-validation derives (the balance macro
  // from the resolution, say) is then in place before the first set, whose
  // changed-status bitmap reports only what that set changed.
  ApiRevalidateSettings(session, nullptr, 0);
  // The copy taken earlier predates the steps that write items. Copying again makes the snapshot
  // equal to the re-validated settings, so set-up changes do not count as differences from it.
  std::memcpy(st->qualitySnapshot, InstGetSettingsBuffer(session), SettingsBufferSize());

  // The session holds no printer handle between calls.
  session->printer = nullptr;
  session->printer2 = nullptr;
  ClosePrinter(printer);
  // Issuing the handle comes last, so no other thread can look up a half-built session and no
  // failure path has to withdraw a handle.
  st->handle = IssueHandle(session);
  return st->handle;
}

}  // namespace

// ---- Sessions ----------------------------------------------------------------

SettingsInstance* ApiSessionFromHandle(uint32_t handle) {
  // 0 is never issued, so it is refused without taking the lock. An unknown or already disabled
  // handle gives null as well.
  if (handle == 0) return nullptr;
  SessionTable& t = Sessions();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.sessions.find(handle);
  return it == t.sessions.end() ? nullptr : it->second;
}

DrvApiState* ApiSessionState(SettingsInstance* session) {
  // Callers may pass the result of a failed handle lookup straight in; a null session gives a null
  // state.
  if (session == nullptr || session->state == nullptr) return nullptr;
  return static_cast<DrvApiState*>(session->state->callerState);
}

int ApiSessionCount() {
  SessionTable& t = Sessions();
  std::lock_guard<std::mutex> hold(t.lock);
  return static_cast<int>(t.sessions.size());
}

// Opens the session's printer by its stored name and makes it current, keeping the previous handle
// on a small stack so that calls can nest. Opening A, then B saves null, then A; closing B makes A
// current again, and closing A brings back null. Each success needs one ApiClosePrinter.
int ApiOpenPrinter(SettingsInstance* session, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  if (printer != nullptr) *printer = nullptr;
  DrvApiState* st = ApiSessionState(session);
  // The depth is checked before opening, so a full stack fails without leaving a handle open.
  if (st == nullptr || st->printerName[0] == 0 || printer == nullptr || st->openDepth >= kApiOpenDepth) return 0;
  HANDLE opened = nullptr;
  if (!OpenPrinterW(st->printerName, &opened, defaults)) return 0;
  st->openSaved[st->openDepth++] = session->printer;
  session->printer = opened;
  session->printer2 = opened;
  *printer = opened;
  return 1;
}

void ApiClosePrinter(SettingsInstance* session, HANDLE printer) {
  if (printer == nullptr) return;
  ClosePrinter(printer);
  DrvApiState* st = ApiSessionState(session);
  // Only the session's current handle pops the stack, so nested handles must be closed in the
  // reverse order of opening.
  if (st == nullptr || st->openDepth <= 0 || session->printer != printer) return;
  HANDLE previous = st->openSaved[--st->openDepth];
  session->printer = previous;
  session->printer2 = previous;
}

int ApiSetLastError(SettingsInstance* session, int32_t code) {
  DrvApiState* st = ApiSessionState(session);
  // At or below kApiLastErrorLevel nothing is stored and the old code stays; ZELTDrvGetLastError
  // answers -1 at those levels.
  if (st == nullptr || ApiGetLevel() <= kApiLastErrorLevel) return 0;
  st->lastError = code;
  return 1;
}

int32_t ApiPeekLastError(SettingsInstance* session) {
  DrvApiState* st = ApiSessionState(session);
  return st != nullptr ? st->lastError : 0;
}

bool ReadApiIniInt(const char* printerName, const WCHAR* key, int32_t defaultValue, int32_t* value) {
  WCHAR wide[256];
  if (printerName == nullptr || value == nullptr || !WideName(printerName, wide, 256)) return false;
  HANDLE printer = nullptr;
  // A printer that cannot be opened is not an error: the INI is then looked up without the
  // driver's folder. False means a null argument or an unusable name, and *value is then
  // untouched.
  if (!OpenPrinterW(wide, &printer, nullptr)) printer = nullptr;
  *value = ReadModelInfoInt(printer, key, defaultValue);
  if (printer != nullptr) ClosePrinter(printer);
  return true;
}

// Answers 1 when at least one bit of mask is set, not necessarily all: with 0x5 in the INI, mask
// 0x4 gives 1 and 0x2 gives 0. The INI is read on each call, through a printer handle of its own
// that leaves the session's current one alone.
int ApiHasFuncBits(SettingsInstance* session, uint32_t mask) {
  DrvApiState* st = ApiSessionState(session);
  if (st == nullptr) return 0;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(st->printerName, &printer, nullptr)) printer = nullptr;
  const uint32_t bits = static_cast<uint32_t>(ReadModelInfoInt(printer, kKeyApiFunctions, 0));
  if (printer != nullptr) ClosePrinter(printer);
  return (bits & mask) != 0 ? 1 : 0;
}

int ApiHasTextPattern(SettingsInstance* session) { return ApiHasFuncBits(session, 0x1); }
int ApiHasFuncBit1(SettingsInstance* session) { return ApiHasFuncBits(session, 0x2); }
int ApiHasFuncBit2(SettingsInstance* session) { return ApiHasFuncBits(session, 0x4); }

void ApiResetShiftDefaults(SettingsInstance* session) {
  constexpr int32_t kCapsShiftMarginY = 34;
  // A nonzero answer from the getter keeps both shift items as they are; only a zero answer puts
  // them back to the model's defaults.
  if (ApiCallCapsGetter(session, kCapsShiftMarginY, nullptr) != 0) return;
  for (uint16_t id : {Item::zdmShiftDir, Item::zdmShiftMarginX}) {
    SettingItem* item = ItemFind(session, id);
    if (item != nullptr) ItemWriteCode(session, item, ModelFeatureDefault(id, session));
  }
}

void ApiSetOSKind(SettingsInstance* session) {
  // The stored codes do not follow age: 0 is Windows 95, 3 is 98 or Me, 1 is NT before version 5,
  // and 2 is NT 5 or later.
  uint32_t kind = 1;
  if (EnvIsWin9x())
    kind = EnvIsWin98OrMe() ? 3 : 0;
  else if (EnvIsNt5OrLater())
    kind = 2;
  ItemSetValue(session, Item::zdmOSKind, kind);
}

void ApiBindControlFeature(SettingsInstance* session, uint16_t item) {
  // Follows the item to its map row, then dialog, then control, and points the control's node at
  // the model feature for its keyword. If a link is missing, nothing is changed and no error is
  // reported.
  const ControlMapEntry* row = ModelFindControlMap(item);
  if (row == nullptr) return;
  DialogDescriptor* dialog = DialogFindById(session, row->dialogId);
  if (dialog == nullptr) return;
  ControlDescriptor* control = DialogFindControlById(session, dialog, row->controlId);
  if (control == nullptr) return;
  control->node = ModelFeatureByKeyword(control->keywordId, session);
}

// ---- Exports -------------------------------------------------------------------

ZELT_EXPORT int32_t ZELTDrvCheckAPIVer(const char* printerName) {
  if (printerName == nullptr || printerName[0] == 0) return 0;
  int32_t v = -1;
  if (!ReadApiIniInt(printerName, kKeyApiVersion, -1, &v)) return 0;
  // -1 is the default passed in, so it stands for a missing key and selects the load-time level.
  // Other negative values become 0, and values above kApiLevelMax are cut to it.
  if (v == -1) v = kApiLevelAtLoad;
  if (v < 0) v = 0;
  if (v > kApiLevelMax) v = kApiLevelMax;
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  ApiSetRequestedLevel(v);
  // A level above kApiLevelAtLoad is only recorded as requested; it takes effect when ZELTDrvInit
  // is called.
  if (v <= kApiLevelAtLoad) ApiSetLevel(v);
  return v;
}

ZELT_EXPORT int32_t ZELTDrvInit(int32_t enable, const void* record) {
  if (enable == 0 || record == nullptr) return 0;
  int32_t callerLevel;
  // The caller's level is the four bytes at offset 4 of the record; memcpy reads them without
  // requiring the record to be aligned.
  std::memcpy(&callerLevel, static_cast<const uint8_t*>(record) + 4, sizeof callerLevel);
  std::lock_guard<std::recursive_mutex> hold(ApiProcessLock());
  int32_t level = ApiGetRequestedLevel();
  // The lower of the two levels wins: requested 5 and caller 3 give 3, which is then clamped.
  if (callerLevel < level) level = callerLevel;
  ApiSetLevel(ApiClampLevel(level));
  return 1;
}

ZELT_EXPORT uint32_t ZELTDrvEnable(const char* printerName) {
  if (printerName == nullptr || printerName[0] == 0) return 0;
  // Must run before the bitmaps are built, because it sets the requested level they are built
  // from. Its return value is not needed here.
  ZELTDrvCheckAPIVer(printerName);
  ApiBuildSupportedBitmaps(ApiGetRequestedLevel());
  return EnableHandle(printerName);
}

ZELT_EXPORT int32_t ZELTDrvDisable(uint32_t handle) {
  // Returns 1 even for an unknown handle, so disabling twice is harmless: the second call finds no
  // entry and frees nothing.
  SettingsInstance* session = TakeSession(handle);
  if (session != nullptr) TakeDown(session);
  return 1;
}

ZELT_EXPORT int32_t ZELTDrvGetLastError(uint32_t handle) {
  // -1 covers a zero handle, a level too low for error codes, and an unknown handle. Reading does
  // not reset the code, so repeated calls return the same one until another is set.
  if (handle == 0 || ApiGetLevel() <= kApiLastErrorLevel) return -1;
  DrvApiState* st = ApiSessionState(ApiSessionFromHandle(handle));
  return st != nullptr ? st->lastError : -1;
}
