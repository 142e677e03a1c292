// The job-control plug-in client. Job values include passwords: they live
// only in the setting items and in the short-lived buffers here, which are
// wiped before they are freed, and nothing is logged.
#include "settings/storage/plugin_client.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "settings/model/item_names.h"
#include "settings/storage/language_codes.h"
#include "settings/model/model_query.h"
#include "settings/model/api_services.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/env.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_names.h"

namespace {

// Bits follow the row order, not the item number: item 9 is 0x800, after 256 to 258. Imports and
// exports walk the rows top to bottom, so this order is also the order of the plug-in calls.
constexpr JobItemRow kJobItems[kJobItemRows] = {
    {1, 0x1},     {2, 0x2},     {3, 0x4},       {4, 0x8},       {5, 0x10},
    {6, 0x20},    {7, 0x40},    {8, 0x80},      {256, 0x100},   {257, 0x200},
    {258, 0x400}, {9, 0x800},   {10, 0x1000},   {11, 0x2000},
};

// Setting items of job items 1 to 11.
constexpr uint32_t kJobSettingItems[12] = {0, 203, 204, 207, 202, 206, 231, 232, 208, 1112, 1113, 1114};

constexpr uint32_t kJobItemTelLine = 7;
constexpr uint32_t kJobItemMark = 256;
constexpr uint32_t kJobItemDriverVersion = 257;
constexpr uint32_t kJobItemLanguage = 258;

// Characters of the texts of job items 7, 256 and 257.
constexpr uint32_t kJobShortTextChars = 16;

// Output limit of the one-shot query for job item 7 (eight digits).
constexpr uint32_t kJobTelLineQueryBytes = 18;

// Interface versions asked for, in order; 0 ends the list.
constexpr uint16_t kJobVersions[] = {kJobControlVersion, 0};

// The largest value a plug-in may announce; a bigger needed size is refused
// rather than allocated.
constexpr uint32_t kJobMaxValueBytes = 0x10000;

// Size in characters, terminator included, of the printer name buffer in the one-shot query.
constexpr int kNameChars = 261;

// Guards each index into kJobSettingItems: 0 is a filler slot there, and 256 to 258 lie far past
// its end.
bool IsSettingJobItem(uint32_t jobItem) { return jobItem >= 1 && jobItem <= 11; }

// A zero-filled UTF-16 buffer, wiped before it is freed.
class WipedText {
 public:
  // Zero characters is a valid request that allocates nothing; export uses it for the language
  // item, which is sent as a number.
  explicit WipedText(uint32_t chars) : chars_(chars) {
    if (chars_ != 0) data_ = static_cast<WCHAR*>(MemAllocZeroed(static_cast<size_t>(chars_) * sizeof(WCHAR)));
  }
  ~WipedText() {
    if (data_ == nullptr) return;
    // Writing through a volatile pointer keeps the compiler from dropping the stores as dead just
    // before the free.
    volatile WCHAR* p = data_;
    for (uint32_t i = 0; i < chars_; ++i) p[i] = 0;
    MemFree(data_);
  }
  // The buffer has one owner; a copy would wipe and free the same memory twice.
  WipedText(const WipedText&) = delete;
  WipedText& operator=(const WipedText&) = delete;
  WCHAR* get() const { return data_; }
  uint32_t chars() const { return chars_; }
  uint32_t bytes() const { return chars_ * static_cast<uint32_t>(sizeof(WCHAR)); }
  // True for an empty request as well as a successful allocation, so a caller that needs real
  // storage has to test get() instead, as the import does.
  bool ok() const { return chars_ == 0 || data_ != nullptr; }

 private:
  uint32_t chars_;
  WCHAR* data_ = nullptr;
};

// A byte block of the size a plug-in asked for, wiped before it is freed.
class WipedBlock {
 public:
  explicit WipedBlock(uint32_t bytes) : bytes_(bytes) {
    // A size above the limit leaves data_ null, so callers see it exactly like a failed
    // allocation. The destructor tests data_ before it uses bytes_, so the refused size is never
    // walked.
    if (bytes_ <= kJobMaxValueBytes) data_ = static_cast<uint8_t*>(MemAllocZeroed(bytes_));
  }
  ~WipedBlock() {
    if (data_ == nullptr) return;
    volatile uint8_t* p = data_;
    for (uint32_t i = 0; i < bytes_; ++i) p[i] = 0;
    MemFree(data_);
  }
  WipedBlock(const WipedBlock&) = delete;
  WipedBlock& operator=(const WipedBlock&) = delete;
  uint8_t* get() const { return data_; }

 private:
  uint32_t bytes_;
  uint8_t* data_ = nullptr;
};

// Points into the instance's own state, so the session lives no longer than that state and must
// not be freed by callers.
JobControlSession* SessionOf(SettingsInstance* instance) {
  return (instance != nullptr && instance->state != nullptr) ? &instance->state->jobControl : nullptr;
}

// Characters of the text buffer of a job item 1 to 11.
uint32_t TextChars(uint32_t jobItem, const SettingItem* item) {
  // Item 7 is a number in the settings, so its text form gets a fixed 16 characters instead of the
  // item's own length.
  return jobItem == kJobItemTelLine ? kJobShortTextChars : ItemLength(item);
}

// "VRKJC64.DLL" in the printer's driver directory; 0 when the path does not fit.
int JobDllPath(HANDLE printer, WCHAR* path) {
  // The path buffer must hold MAX_PATH characters, the size given to the append below.
  if (PathGetDriverDirForPrinter(printer, path) <= 0) return 0;
  return StrCatW(path, MAX_PATH, kJobControlDllName);
}

// 1 when the path is whole: it ends in the plug-in's file name.
int EndsWithJobDllName(const WCHAR* path) {
  if (path == nullptr) return 0;
  const size_t length = StrLenW(path, MAX_PATH);
  const size_t nameLength = StrLenW(kJobControlDllName, MAX_PATH);
  // The length must be strictly greater, so a bare file name is refused too: LoadLibraryW would
  // look for that along its search path. It also keeps the subtraction from wrapping on short
  // paths.
  return length > nameLength && StrEqualIW(path + length - nameLength, kJobControlDllName) ? 1 : 0;
}

// A table is usable when every slot is filled.
bool TableIsComplete(const JobControlInterface* t) {
  // Checked once when the table is obtained, so later calls through it need no null test per
  // function.
  return t != nullptr && t->Open && t->Close && t->GetItem && t->SetItem && t->DeleteItem && t->Invoke &&
         t->SetMode && t->GetProperty && t->QueryItem;
}

// Asks for each version of the list until one is granted; the last answer.
uint32_t ObtainInterface(JobGetInterfaceFn getInterface, JobControlInterface** table, uint16_t* version) {
  // Stands as the answer if the list holds no version. On failure the table comes back null, while
  // version keeps the last one tried.
  uint32_t result = ERROR_INVALID_FUNCTION;
  for (const uint16_t* v = kJobVersions; *v != 0; ++v) {
    *version = *v;
    *table = nullptr;
    result = getInterface(*v, table);
    // A granted but incomplete table counts as a refusal, and the loop goes on to the next
    // version.
    if (result == 0 && !TableIsComplete(*table)) result = ERROR_INVALID_FUNCTION;
    if (result == 0) break;
    *table = nullptr;
  }
  return result;
}

// The last error, never 0 after a failed call.
uint32_t FailureCode(DWORD fallback) {
  // Has to run before any cleanup, since FreeLibrary and other calls can overwrite the thread's
  // last error.
  DWORD error = GetLastError();
  return error != 0 ? error : fallback;
}

// _wtoi: optional blanks and sign, then decimal digits; clamped to 32 bits.
int32_t LeadingNumber(const WCHAR* text, uint32_t maxChars) {
  uint32_t i = 0;
  while (i < maxChars && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  // The sign is consumed by the increment whichever it is, but only a minus sets the flag.
  if (i < maxChars && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < maxChars && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stops before the 64-bit value can overflow. One past INT_MAX is let through because its
    // negative is INT_MIN: "-2147483648" reads exactly, while "99999999999" stops at 9999999999
    // and is clamped to 2147483647.
    if (value > static_cast<int64_t>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// The second read of a value whose size the plug-in announced: straight
// into out when it fits, else through a block of the needed size whose
// first outBytes come back. out is terminated at its last character either
// way. ERROR_NOT_ENOUGH_MEMORY when no block could be had.
uint32_t ReadValue(const JobControlInterface* table, uint64_t handle, uint32_t jobItem, uint32_t valueType,
                   WCHAR* out, uint32_t outBytes, uint32_t needed) {
  uint32_t result;
  uint32_t again = 0;
  // Sizes are in bytes. With outBytes 32 and needed 40, the plug-in fills a 40-byte block, 32
  // bytes are copied and character 15 becomes the terminator, leaving at most 15 characters of
  // text.
  if (needed <= outBytes) {
    result = table->GetItem(handle, jobItem, valueType, out, needed, &again);
  } else {
    WipedBlock block(needed);
    // Reached for an announced size above the limit as well; out is left as the caller prepared
    // it.
    if (block.get() == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    result = table->GetItem(handle, jobItem, valueType, block.get(), needed, &again);
    std::memcpy(out, block.get(), outBytes);
  }
  // The index is computed by subtracting one, so outBytes must cover at least one WCHAR.
  out[outBytes / sizeof(WCHAR) - 1] = 0;
  return result;
}

void ClearUserCodeFlags(SettingsInstance* instance) {
  InstSetUserCodeGet(instance, 0);
  InstSetUserCodeDll(instance, 0);
}

// Binding, then the plug-in handle; the first failure.
uint32_t OpenSession(SettingsInstance* instance, JobControlSession* session, bool* bound) {
  *bound = false;
  // bound stays false if this fails, telling the caller there is nothing to close. If only the
  // handle fails, bound is true and the library stays loaded until the caller closes it.
  uint32_t result = PluginOpenJobControl(session, instance);
  if (result != 0) return result;
  *bound = true;
  return PluginJobOpenHandle(instance);
}

void CloseSession(SettingsInstance* instance, JobControlSession* session) {
  // The handle goes first: its Close function lives in the table and library that the next call
  // gives up.
  PluginJobCloseHandle(instance);
  PluginCloseJobControl(session, instance);
}

// Results are dropped, so one failing item does not stop the rest. A mask of 0x801 imports items 1
// and 9; the rows 256 to 258 have no setting item and change nothing here.
void ImportRows(SettingsInstance* instance, uint32_t mask) {
  for (const JobItemRow& row : kJobItems) {
    if (row.maskBit & mask) PluginImportJobItem(instance, row.jobItem);
  }
}

// The event is passed on because an export that clears first resets each setting before sending
// it. Results are dropped as in the import.
void ExportRows(SettingsInstance* instance, uint32_t mask, uint32_t event) {
  for (const JobItemRow& row : kJobItems) {
    if (row.maskBit & mask) PluginExportJobItem(instance, row.jobItem, event);
  }
}

}  // namespace

const JobItemRow* PluginJobItemTable() { return kJobItems; }

// Returns 0 for items without a setting, so 256 to 258 give 0 and item 7 gives 232.
uint32_t PluginJobSettingItem(uint32_t jobItem) { return IsSettingJobItem(jobItem) ? kJobSettingItems[jobItem] : 0; }

// ---------------------------------------------------------------------------
// Events

uint32_t PluginDispatchJobControl(SettingsInstance* instance, uint32_t event, uint32_t itemMask) {
  // Plain import and export events expect a session opened by an earlier event; without a handle
  // each item call returns 0 and does nothing. The open events leave the session open for a later
  // close event, while the cycle events open, transfer and close in one call.
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr) return ERROR_INVALID_PARAMETER;
  bool bound = false;
  switch (event) {
    case kJobEventImport:
      ImportRows(instance, itemMask);
      return 0;
    case kJobEventExport:
    case kJobEventClearAndExport:
      ExportRows(instance, itemMask, event);
      return 0;
    case kJobEventOpen:
      return OpenSession(instance, session, &bound);
    case kJobEventOpenAndImportAll: {
      uint32_t result = OpenSession(instance, session, &bound);
      if (result == 0) {
        // A full mask selects each row of the table whatever bits it uses.
        ImportRows(instance, 0xFFFFFFFFu);
        ClearUserCodeFlags(instance);
      }
      return result;
    }
    case kJobEventClose:
    case kJobEventCloseAlt:
      CloseSession(instance, session);
      return 0;
    case kJobEventClearUserCodeFlags:
      ClearUserCodeFlags(instance);
      return 0;
    case kJobEventImportCycle:
    case kJobEventExportCycle: {
      uint32_t result = OpenSession(instance, session, &bound);
      // A failed binding has already cleaned up after itself, so there is nothing to close and the
      // user code flags stay as they were.
      if (!bound) return result;
      if (result == 0) {
        if (event == kJobEventImportCycle) {
          ImportRows(instance, itemMask);
        } else {
          ExportRows(instance, itemMask, event);
        }
      }
      // Runs even when the handle could not be opened, to unload the library that was bound. A
      // session that was open before the cycle is closed here too.
      CloseSession(instance, session);
      if (event == kJobEventImportCycle) ClearUserCodeFlags(instance);
      // Reports how the opening went; failures of single items do not show in it.
      return result;
    }
    default:
      return 0;
  }
}

void PluginImportJobItems(SettingsInstance* instance, uint32_t itemMask) {
  if (ApiBuildSwitchApi()) PluginDispatchJobControl(instance, kJobEventImportCycle, itemMask);
}

void PluginExportJobItems(SettingsInstance* instance, uint32_t itemMask) {
  if (ApiBuildSwitchApi()) PluginDispatchJobControl(instance, kJobEventExportCycle, itemMask);
}

// ---------------------------------------------------------------------------
// Binding and the plug-in handle

uint32_t PluginOpenJobControl(JobControlSession* session, SettingsInstance* instance) {
  if (session == nullptr || instance == nullptr) return ERROR_INVALID_PARAMETER;
  // A library that is already loaded is kept, along with any open handle; the exports and the
  // table are fetched again below.
  if (session->library == nullptr) {
    *session = JobControlSession{};
    const WCHAR* path = PathBuildDriverDirFile(instance, kJobControlDllName);
    // Checked before loading so that a missing or cut path never reaches LoadLibraryW.
    if (!EndsWithJobDllName(path)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return ERROR_PATH_NOT_FOUND;
    }
    session->library = LoadLibraryW(path);
    if (session->library == nullptr) {
      uint32_t error = FailureCode(ERROR_MOD_NOT_FOUND);
      PluginCloseJobControl(session, instance);
      return error;
    }
  }
  session->getInterface = reinterpret_cast<JobGetInterfaceFn>(GetProcAddress(session->library, "JCGetInterface"));
  session->disposeInterface =
      reinterpret_cast<JobDisposeInterfaceFn>(GetProcAddress(session->library, "JCDisposeInterface"));
  if (session->getInterface == nullptr || session->disposeInterface == nullptr) {
    // Read ahead of the close, which frees the library and may change the last error.
    uint32_t error = FailureCode(ERROR_PROC_NOT_FOUND);
    PluginCloseJobControl(session, instance);
    return error;
  }
  uint32_t result = ObtainInterface(session->getInterface, &session->table, &session->version);
  if (result != 0) PluginCloseJobControl(session, instance);
  return result;
}

uint32_t PluginCloseJobControl(JobControlSession* session, SettingsInstance*) {
  if (session == nullptr) return 0;
  // The table must be disposed of while the library is still loaded, because the dispose function
  // is code inside it. Fields are nulled afterwards, so a second close finds nothing to do.
  if (session->getInterface != nullptr && session->disposeInterface != nullptr && session->table != nullptr) {
    session->disposeInterface(session->table);
  }
  session->getInterface = nullptr;
  session->disposeInterface = nullptr;
  session->table = nullptr;
  if (session->library != nullptr) {
    FreeLibrary(session->library);
    session->library = nullptr;
    // A handle of an unloaded plug-in means nothing any more.
    session->handle = 0;
  }
  return 0;
}

uint32_t PluginJobOpenHandle(SettingsInstance* instance) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr) return ERROR_INVALID_PARAMETER;
  // Opening twice is harmless: the existing handle is kept and reported as success.
  if (session->handle != 0) return 0;
  if (session->table == nullptr) return ERROR_INVALID_HANDLE;
  const WCHAR* name = PrnGetServerPrinterName(instance);
  uint64_t handle = 0;
  uint32_t result = session->table->Open(name != nullptr ? name : u"", &handle);
  // A failed Open may have written something to handle, so 0 is stored instead; the other
  // functions take 0 as not open.
  session->handle = result == 0 ? handle : 0;
  return result;
}

uint32_t PluginJobCloseHandle(SettingsInstance* instance) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr || session->handle == 0) return 0;
  uint64_t handle = session->handle;
  // Cleared before the call, so the handle counts as closed even if the plug-in reports an error,
  // and is never closed twice.
  session->handle = 0;
  return session->table != nullptr ? session->table->Close(handle) : 0;
}

// ---------------------------------------------------------------------------
// One job item

uint32_t PluginImportJobItem(SettingsInstance* instance, uint32_t jobItem) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr || session->handle == 0 || session->table == nullptr) return 0;
  if (!IsSettingJobItem(jobItem)) return kJobResultMoreData;
  SettingItem* item = ItemFind(instance, kJobSettingItems[jobItem]);
  if (item == nullptr) return 0;
  WipedText text(TextChars(jobItem, item));
  // Catches both a failed allocation and an item of length 0, which has no room for a text.
  if (text.get() == nullptr) return 0;

  const JobControlInterface* table = session->table;
  const uint64_t handle = session->handle;
  uint32_t flags = 0;
  uint32_t result = table->QueryItem(handle, jobItem, &flags);
  if (result != 0) return result;
  // No stored value is a success that leaves the setting untouched.
  if ((flags & kJobQueryHasValue) == 0) return 0;

  uint32_t needed = 0;
  result = table->GetItem(handle, jobItem, kJobValueText, nullptr, 0, &needed);
  // The first read passes no buffer and just asks for the size, so a more-data answer is as good
  // as OK. A needed size of 0 ends the import with the plug-in's own result.
  if (!((result == kJobResultOk || result == kJobResultMoreData) && needed > 0)) return result;
  result = ReadValue(table, handle, jobItem, kJobValueText, text.get(), text.bytes(), needed);
  if (result == ERROR_NOT_ENOUGH_MEMORY) return result;

  // An empty text leaves the current setting in place rather than clearing it.
  if (text.get()[0] != 0) {
    if (jobItem == kJobItemTelLine) {
      ItemWriteCurrent(instance, item, static_cast<uint32_t>(LeadingNumber(text.get(), text.chars())));
    } else {
      ItemSetString(instance, item, text.get());
    }
  }
  return result;
}

uint32_t PluginExportJobItem(SettingsInstance* instance, uint32_t jobItem, uint32_t event) {
  JobControlSession* session = SessionOf(instance);
  if (session == nullptr || session->handle == 0 || session->table == nullptr) return 0;

  SettingItem* item = nullptr;
  uint32_t chars = 0;
  uint32_t valueType = kJobValueText;
  if (IsSettingJobItem(jobItem)) {
    // Settings are looked up by number, and a missing item ends the export with 0 before the
    // plug-in is called.
    item = ItemFind(instance, kJobSettingItems[jobItem]);
    if (item == nullptr) return 0;
    chars = TextChars(jobItem, item);
  } else if (jobItem == kJobItemMark || jobItem == kJobItemDriverVersion) {
    chars = kJobShortTextChars;
  } else if (jobItem == kJobItemLanguage) {
    valueType = kJobValueNumber;
  } else {
    return kJobResultMoreData;
  }
  WipedText text(chars);
  // Uses ok() because the language item has a null buffer on purpose; a null test would stop its
  // export.
  if (!text.ok()) return 0;

  // The reset comes before the value is read below, so the plug-in receives the cleared value: the
  // model's default for item 7, an empty text for the others.
  if (event == kJobEventClearAndExport && item != nullptr) {
    if (jobItem == kJobItemTelLine) {
      ItemWriteCurrent(instance, item, ModelFeatureDefault(Item::zdmTelLine, instance));
    } else {
      ItemSetString(instance, item, u"");
    }
  }

  uint32_t number = 0;
  if (jobItem == kJobItemTelLine) {
    StrFormatW(text.get(), chars, u"%d", static_cast<int32_t>(ItemReadCurrent(instance, item)));
  } else if (item != nullptr) {
    ItemGetString(instance, item, text.get());
  } else if (jobItem == kJobItemMark) {
    StrCopyW(text.get(), chars, u"ZELT");
  } else if (jobItem == kJobItemDriverVersion) {
    SettingItem* version = ItemFind(instance, Item::wdmDriverVersion);
    if (version != nullptr) {
      // ItemGetString is given no buffer size, so the buffer takes the item's full length, and at
      // least 16 characters. The copy into the short text is then bounded by chars.
      WipedText full(std::max<uint32_t>(ItemLength(version), kJobShortTextChars));
      if (!full.ok()) return 0;
      ItemGetString(instance, version, full.get());
      StrCopyW(text.get(), chars, full.get());
    }
    JobVersionText record{text.get(), kJobShortTextChars};
    UcfSendEvent(instance, kUcfEventJobDriverVersion, &record);
    // The event record hands out the text buffer itself, so its last character is zeroed again in
    // case the receiver wrote up to the end.
    text.get()[chars - 1] = 0;
  } else {
    uint16_t subLanguage = 0;
    uint16_t primary = LangToWindowsLangId(static_cast<uint32_t>(ItemGetCodeById(instance, Item::zdmLanguageID)),
                                           &subLanguage);
    // Windows language ids keep the primary language in the low 10 bits and the sublanguage above
    // them: sublanguage 1 and primary 9 give 1024 + 9, or 0x409.
    number = (static_cast<uint32_t>(subLanguage) << 10) | primary;
  }

  if (valueType == kJobValueNumber) {
    return session->table->SetItem(session->handle, jobItem, valueType, &number, sizeof number);
  }
  // Sends the whole buffer, not just the used characters: 32 bytes for the 16-character items.
  return session->table->SetItem(session->handle, jobItem, valueType, text.get(), text.bytes());
}

// ---------------------------------------------------------------------------
// One-shot query

uint32_t PluginQueryJobItemLimit(uint32_t jobItem) {
  // The limit is in bytes and includes the terminator: nine WCHARs make 18.
  if (jobItem == kJobItemTelLine) return kJobTelLineQueryBytes;
  // Items without a setting get room for a single WCHAR, as does a setting that is not in the
  // table.
  if (!IsSettingJobItem(jobItem)) return sizeof(WCHAR);
  for (const SettingItemRow& row : SettingItemTableRows()) {
    if (row.id == kJobSettingItems[jobItem]) return 2 * ItemAttrLength(row.attributes);
  }
  return sizeof(WCHAR);
}

// Works from a printer handle alone, with its own library, table and handle, so it neither needs
// nor disturbs an instance's session. Everything it opens is released before it returns.
BOOL PluginQueryJobItem(HANDLE printer, uint32_t jobItem, uint32_t valueType, WCHAR* buffer, uint32_t bufferChars) {
  if (buffer == nullptr || bufferChars == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The buffer size arrives in characters and the limit is in bytes. Doubling in 64 bits keeps a
  // huge count from wrapping: 0x80000000 would become 0 in 32 bits. For item 7 and a 5-character
  // buffer the limit is min(18, 10) = 10 bytes.
  const uint32_t limit = std::min<uint64_t>(PluginQueryJobItemLimit(jobItem), uint64_t{bufferChars} * 2);
  // Cleared before anything can fail, so a failure ahead of the value read leaves an empty text.
  // Characters past the limit are not touched.
  std::memset(buffer, 0, limit);

  std::array<WCHAR, kNameChars> name{};
  PRINTER_INFO_2W* info = PrnGetPrinterInfo(printer, 2);
  if (info == nullptr) return FALSE;
  PrnGetServerPrinterNameWithInfo(printer, name.data(), kNameChars, info);
  GlobalFree(info);

  std::array<WCHAR, MAX_PATH> path{};
  if (!JobDllPath(printer, path.data())) return FALSE;
  HMODULE library = LoadLibraryW(path.data());
  if (library == nullptr) return FALSE;
  auto getInterface = reinterpret_cast<JobGetInterfaceFn>(GetProcAddress(library, "JCGetInterface"));
  auto dispose = reinterpret_cast<JobDisposeInterfaceFn>(GetProcAddress(library, "JCDisposeInterface"));
  JobControlInterface* table = nullptr;
  uint16_t version = 0;
  if (getInterface == nullptr || dispose == nullptr || ObtainInterface(getInterface, &table, &version) != 0) {
    FreeLibrary(library);
    return FALSE;
  }
  // Disposal has to precede the unload, as in PluginCloseJobControl. Each exit after this point
  // calls it once, after closing the handle if one was opened.
  auto release = [&] {
    dispose(table);
    FreeLibrary(library);
  };

  uint64_t handle = 0;
  if (table->Open(name.data(), &handle) != 0) {
    release();
    return FALSE;
  }
  uint32_t needed = 0;
  uint32_t result = table->GetItem(handle, jobItem, valueType, nullptr, 0, &needed);
  // An announced size of 0 means there is no value to fetch, whatever the result code says.
  if (result == kJobResultNotSupported || needed == 0) {
    table->Close(handle);
    release();
    return FALSE;
  }
  result = ReadValue(table, handle, jobItem, valueType, buffer, limit, needed);
  table->Close(handle);
  release();
  return result == ERROR_NOT_ENOUGH_MEMORY ? FALSE : TRUE;
}

// ---------------------------------------------------------------------------
// Property and mode

uint32_t PluginGetJobProperty(JobControlInterface* table, uint64_t handle) {
  if (table == nullptr) return 0;
  table->SetMode(handle, 2, 0);
  uint32_t value = 0;
  uint32_t needed = 0;
  // A failed read yields 0, the same answer as a null table, so callers cannot tell failure from a
  // property of 0. The mode call after it runs either way, with the two mode arguments swapped.
  if (table->GetProperty(handle, kJobPropertyCapabilities, 1, 4, &value, sizeof value, &needed) != 0) value = 0;
  table->SetMode(handle, 0, 2);
  return value;
}

// Passes both mode values through unchanged and returns the plug-in's result; the handle is not
// checked here.
uint32_t PluginSetJobMode(JobControlInterface* table, uint64_t handle, uint32_t mode1, uint32_t mode2) {
  if (table == nullptr) return ERROR_INVALID_PARAMETER;
  return table->SetMode(handle, mode1, mode2);
}
