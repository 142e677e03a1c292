// The device query over the bidirectional library.
#include "settings/storage/bidi_query.h"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/modules.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_mapping.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/default_presets.h"
#include "settings/storage/env.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/paths.h"
#include "settings/storage/printer_data_store.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_filter.h"

namespace {

constexpr DWORD kErrorSemIsSet = 102;  // ERROR_SEM_IS_SET: the query runs already

// Room for 32 characters and the terminator.
constexpr int kModelNameChars = 33;

// A row with both fields 0 ends the table, so a real entry must have at least one field that is
// not 0.
struct ErrorRow {
  uint32_t error;
  uint32_t status;
};
constexpr ErrorRow kErrorMap[] = {
    {2, 200},  {55, 200},  {7, 200},   {56, 201}, {14, 201}, {57, 200}, {10, 202}, {8, 200},
    {5, 200},  {9, 200},   {103, 200}, {58, 200}, {59, 200}, {60, 200}, {101, 200}, {1, 200},
    {102, 0},  {6, 200},   {17, 200},  {18, 200}, {0, 0},
};

// Item lists that a full read clears before the answers come in.
struct IdRange {
  // Both ends belong to the range.
  uint32_t first;
  uint32_t last;
};
// The readers only write 1 for what the device reports, so without this step a removed option
// would stay marked as installed. Option code 3, for example, sets item 10070, which lies in the
// second range.
constexpr IdRange kClearedByFullRead[] = {{10014, 10045}, {10046, 10109}, {10290, 10353}, {10111, 10174}};

// A query that is already running counts as started. The test reads the last error, so callers set
// it to 0 before the library call; an old 102 would otherwise turn a failure into a success.
bool Started(BOOL result) { return result != 0 || GetLastError() == kErrorSemIsSet; }

uint32_t ItemBytes(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  return item != nullptr ? ItemLength(item) : 0;
}

// Stores a device text into a text item: cut to the item's length and
// always terminated.
void StoreText(SettingsInstance* inst, uint32_t id, uint8_t* block, uint32_t blockSize) {
  const uint32_t length = ItemBytes(inst, id);
  // The terminator goes to block[length - 1], so a block shorter than the item is refused. Callers
  // therefore allocate at least the item's length: for a 16-byte item the last byte written is
  // block[15].
  if (length == 0 || blockSize < length) return;
  block[length - 1] = 0;
  ItemSetValue(inst, id, reinterpret_cast<uint64_t>(block));
}

// The library bound for one probe or query. Its function table belongs to
// this binding alone and is cleared before the library is freed.
class BidiLibrary {
 public:
  BidiLibrary() = default;
  BidiLibrary(const BidiLibrary&) = delete;
  BidiLibrary& operator=(const BidiLibrary&) = delete;
  ~BidiLibrary() {
    // The handle is closed through the table, whose pointers lead into the library, so this has to
    // happen before the table is cleared and the module freed.
    if (opened_ && table_.Close != nullptr) table_.Close(handle_);
    table_ = BidiFunctionTable{};
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Loads the library and fills the table: 1/0.
  int Bind(SettingsInstance* inst, uint16_t flags) {
    // Only a full query on Win9x loads by bare file name; all others need the full path from the
    // driver directory and fail without one. After a failed step the destructor still frees a
    // module that was loaded.
    if (flags == kBidiQueryFull && EnvIsWin9x()) {
      module_ = LoadLibraryW(u"zeltlink32.dll");
    } else {
      std::array<WCHAR, MAX_PATH> path{};
      const WCHAR* built = PathBuildDriverDirFile(inst, u"zeltlink64.dll");
      if (built == nullptr || built[0] == 0 || !StrCopyW(path.data(), path.size(), built)) return 0;
      module_ = LoadLibraryW(path.data());
    }
    if (module_ == nullptr) return 0;
    auto init = reinterpret_cast<BidiInitializeProc>(GetProcAddress(module_, "VarkoInitializeBidiApiV2W"));
    if (init == nullptr) return 0;
    // The table may come back with empty entries, which is why users of the library test the
    // functions they need for null.
    init(&table_);
    return 1;
  }

  // Opens the printer by its section name: 1/0 (last error as the library
  // left it).
  int Open(SettingsInstance* inst) {
    if (table_.Open == nullptr) return 0;
    std::array<WCHAR, kInstNameChars> name{};
    const WCHAR* section = IniGetPrinterSection(inst);
    if (section != nullptr) StrCopyW(name.data(), name.size(), section);
    BOOL ok = FALSE;
    HANDLE handle = nullptr;
    // Clears an older error, so that a failure recorded by the caller stems from this call.
    SetLastError(0);
    BOOL result = table_.Open(name.data(), &handle, &ok);
    // The handle is kept for closing as soon as the call itself succeeds, even if ok says that the
    // printer cannot be used and the method returns 0.
    if (result != 0) {
      handle_ = handle;
      opened_ = true;
    }
    return (result != 0 && ok != 0) ? 1 : 0;
  }

  BidiFunctionTable* table() { return &table_; }
  HANDLE handle() const { return handle_; }

 private:
  HMODULE module_ = nullptr;
  BidiFunctionTable table_{};
  HANDLE handle_ = nullptr;
  bool opened_ = false;
};

// Both lengths are limited to the buffer size, so a name without a terminator is not read past its
// end.
bool NamesEqual(const WCHAR* a, const WCHAR* b) {
  return std::u16string_view(a, StrLenW(a, kModelNameChars)) == std::u16string_view(b, StrLenW(b, kModelNameChars));
}

// The device's model name against the driver's list ("Models1", "Models2"
// ... up to the first empty one), or its "Models" when the list is empty.
bool ModelIsListed(SettingsInstance* inst, const WCHAR* device, const WCHAR* driverModel) {
  std::array<WCHAR, MAX_PATH> file{};
  std::array<WCHAR, kInstNameChars> section{};
  const WCHAR* info = PathGetModelInfoIni(inst);
  const WCHAR* driverSection = IniGetDriverSection(inst);
  if (info != nullptr) StrCopyW(file.data(), file.size(), info);
  if (driverSection != nullptr) StrCopyW(section.data(), section.size(), driverSection);
  // The first empty key ends the list: with "Models1" and "Models3" but no "Models2", the third
  // name is never compared.
  for (int n = 1;; ++n) {
    std::array<WCHAR, 32> key{};
    StrFormatW(key.data(), key.size(), u"Models%d", n);
    std::array<WCHAR, kModelNameChars> listed{};
    IniReadString(section.data(), key.data(), u"", listed.data(), kModelNameChars, file.data());
    // An empty first key means that there is no list, and only then does the driver's own model
    // name decide.
    if (listed[0] == 0) return n == 1 ? NamesEqual(device, driverModel) : false;
    if (NamesEqual(device, listed.data())) return true;
  }
}

// Memory (type 11): 1, or 0 when the block cannot be had.
int ReadMemory(BidiFunctionTable* table, void* context, SettingsInstance* inst) {
  BidiInfoBlock block;
  uint32_t needed = 0;
  table->GetInfo(context, kBidiInfoMemory, nullptr, 0, &needed);
  // An answer too short for one number is no failure: the memory item keeps its value and the full
  // read goes on.
  if (needed < 4) return 1;
  if (!BidiReadInfo(table, context, kBidiInfoMemory, 4, block)) return 0;
  // The shift divides by 1024: an answer of 524288 is stored as 512.
  if (block.result != -1 && block.delivered >= 4) ItemSetValue(inst, Item::zdmPrinterMemory, block.Entry(0) >> 10);
  return 1;
}

// System version text (type 8): 1, or 0 when the block cannot be had.
int ReadSystemVersion(BidiFunctionTable* table, void* context, SettingsInstance* inst) {
  BidiInfoBlock block;
  // Passing the item's length as the minimum makes the block large enough for StoreText, even when
  // the device's text is shorter. The rest of the block is zero.
  if (!BidiReadInfo(table, context, kBidiInfoSystemVersion, ItemBytes(inst, Item::zdmSystemVersion), block)) return 0;
  if (block.delivered != 0 && block.result != 0) StoreText(inst, Item::zdmSystemVersion, block.data, block.size);
  return 1;
}

// One extended text: true when the device answered with a text (stored
// when its read succeeds), false when the extended read ends here.
bool ReadExtText(BidiFunctionTable* table, void* context, uint32_t infoId, uint32_t itemId, SettingsInstance* inst) {
  uint32_t needed = 0;
  SetLastError(0);
  BOOL sized = table->GetExtInfo(context, kBidiExtCategory, infoId, nullptr, 0, &needed);
  // The sizing call has no buffer, so a refusal with ERROR_ACCESS_DENIED is accepted as long as it
  // delivered a size.
  if (!(sized != 0 || GetLastError() == ERROR_ACCESS_DENIED) || needed == 0) return false;
  if (needed > kBidiMaxInfoBytes) return false;
  const uint32_t length = ItemBytes(inst, itemId);
  // The larger of both sizes: the device may fill all of needed, and StoreText wants at least the
  // item's length.
  const uint32_t size = needed > length ? needed : length;
  auto* block = static_cast<uint8_t*>(MemAllocZeroed(size));
  if (block == nullptr) return false;
  uint32_t got = 0;
  if (table->GetExtInfo(context, kBidiExtCategory, infoId, block, needed, &got) != 0)
    StoreText(inst, itemId, block, size);
  MemFree(block);
  // Also reached when the second call failed: the item then keeps its value, and the caller may go
  // on to the next text.
  return true;
}

// A failed start is recorded for the caller's session here, so the callers of this function only
// have to stop.
bool BeginExtended(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst) {
  if (table->BeginExtended == nullptr) return false;
  SetLastError(0);
  if (Started(table->BeginExtended(handle, context, kBidiExtCategory, 1))) return true;
  BidiSetLastError(inst, table);
  return false;
}

// The extended answers after a full read; always counts as done.
void ReadExtended(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst) {
  if (table->GetExtInfo == nullptr || !BeginExtended(table, handle, context, inst)) return;
  uint8_t value[4] = {};
  uint32_t needed = 0;
  if (table->GetExtInfo(*context, kBidiExtCategory, kBidiExtMemoryType, value, sizeof value, &needed) != 0) {
    // Success without a size sets the memory type to 1 and ends the extended read, so the texts
    // below are not asked for.
    if (needed == 0) {
      ItemSetValue(inst, Item::zdmMemoryType, 1);
      return;
    }
    uint32_t type = 0;
    std::memcpy(&type, value, sizeof type);
    // Only the answer 2 is stored as 0; every other number becomes 1.
    ItemSetValue(inst, Item::zdmMemoryType, type == 2 ? 0 : 1);
  }
  // The emulation version acts as a gate: a device that has no such text is not asked for the last
  // one.
  if (!ReadExtText(table, *context, kBidiExtEmulationVersion, Item::zdmEmulationVersion, inst)) return;
  ReadExtText(table, *context, kBidiExtOther, Item::zdmOther, inst);
}

}  // namespace

// ---------------------------------------------------------------------------
// Answers of GetInfo

BidiInfoBlock::~BidiInfoBlock() { MemFree(data); }

uint32_t BidiInfoBlock::Entry(uint32_t i) const {
  // Only complete numbers inside both the delivered bytes and the block can be read, anything else
  // gives 0. With 10 bytes delivered, entries 0 and 1 exist and the two spare bytes are ignored.
  // The 64-bit sum cannot overflow for a large i.
  if (data == nullptr || i >= delivered / 4 || (static_cast<uint64_t>(i) + 1) * 4 > size) return 0;
  uint32_t v = 0;
  std::memcpy(&v, data + static_cast<size_t>(i) * 4, sizeof v);
  return v;
}

uint32_t BidiInfoBlock::Count() const {
  // The library's return value is taken as the number of entries but limited by what arrived: a
  // result of 5 with 12 bytes delivered counts as 3. Zero or a negative result means no entries.
  if (result <= 0) return 0;
  const uint32_t entries = delivered / 4;
  return static_cast<uint32_t>(result) < entries ? static_cast<uint32_t>(result) : entries;
}

int BidiReadInfo(BidiFunctionTable* table, void* context, uint32_t type, uint32_t minBytes, BidiInfoBlock& block) {
  // The block may hold an earlier answer, so it is freed and reset first; on every early return
  // the caller then finds an empty block.
  MemFree(block.data);
  block.data = nullptr;
  block.size = block.delivered = 0;
  block.result = 0;
  // No function and no data both return 1 with an empty block. Callers have to look at delivered
  // or Count() to tell this from a real answer.
  if (table == nullptr || table->GetInfo == nullptr) return 1;
  uint32_t needed = 0;
  table->GetInfo(context, type, nullptr, 0, &needed);
  if (needed == 0) return 1;
  // Limits what a size reported by the device can make this code allocate. It is treated like a
  // failed allocation.
  if (needed > kBidiMaxInfoBytes) return 0;
  const uint32_t size = needed > minBytes ? needed : minBytes;
  block.data = static_cast<uint8_t*>(MemAllocZeroed(size));
  if (block.data == nullptr) return 0;
  block.size = size;
  uint32_t got = needed;
  block.result = table->GetInfo(context, type, block.data, needed, &got);
  // The second call may report more than the buffer it was given, so the count is cut to the size
  // passed in.
  block.delivered = got < needed ? got : needed;
  return 1;
}

// ---------------------------------------------------------------------------
// Support keys and errors

int BidiIsSupportKeyOn(SettingsInstance* inst, const WCHAR* keyName) {
  if (inst == nullptr || inst->state == nullptr || keyName == nullptr) return 0;
  std::array<WCHAR, MAX_PATH> ini{};
  const WCHAR* path = PathGetSettingsIni(inst);
  // Only a path with a drive letter is accepted, so a missing or relative path means that the
  // support is off.
  if (path == nullptr || !StrCopyW(ini.data(), ini.size(), path) || ini[1] != u':') return 0;
  std::array<WCHAR, kInstNameChars> section{};
  const WCHAR* lang = IniCopyLanguageCode(inst);
  if (lang != nullptr) StrCopyW(section.data(), section.size(), lang);
  // The default of 1 makes a missing key count as on. Any value other than 1, such as 2, is off.
  return IniReadInt(section.data(), keyName, 1, ini.data()) == 1 ? 1 : 0;
}

int BidiIsSupportOn(SettingsInstance* inst) { return BidiIsSupportKeyOn(inst, u"bIsBIDISupportForZELT"); }

int BidiIsModelCheckOn(SettingsInstance* inst) { return BidiIsSupportKeyOn(inst, u"bIsBIDISupportForZELTModel"); }

int BidiApplySupportSwitch(SettingsInstance* inst) {
  InstSetBiDirect(inst, BidiIsSupportOn(inst) ? 1 : 0);
  return 1;
}

uint32_t BidiMapError(DWORD error) {
  // The loop stops at the closing row before comparing it, so error 0 and unlisted errors both end
  // at 200.
  for (const ErrorRow* row = kErrorMap; row->error != 0 || row->status != 0; ++row)
    if (row->error == error) return row->status;
  return 200;
}

void BidiSetLastError(SettingsInstance* inst, BidiFunctionTable*) {
  // Read before anything else, as later calls could change it, and set again at the end so that
  // the caller still sees the library's error.
  const DWORD error = GetLastError();
  if (inst == nullptr || inst->state == nullptr || inst->state->callerState == nullptr) return;
  // Both settings-API sessions keep a last error: ZELTDrvEnable handles and
  // the exclusive handles.
  if ((inst->state->callerKind & (kInstKindApiHandle | kInstKindApiExclusive)) == 0) return;
  const int32_t status = static_cast<int32_t>(BidiMapError(error));
  // The status goes to a fixed byte offset in the session's state. The test of callerKind above is
  // needed because the offset is only meant for those two kinds of session.
  std::memcpy(static_cast<uint8_t*>(inst->state->callerState) + kDrvApiStateLastErrorOffset, &status, sizeof status);
  SetLastError(error);
}

// ---------------------------------------------------------------------------
// Read sequences

int BidiReadAll(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst) {
  // The read is all or nothing for region 2 and the summary byte: both are saved first and put
  // back if one of the four main readers returns 0.
  uint8_t* region = InstGetRegion2(inst);
  if (table == nullptr || context == nullptr || region == nullptr) return 0;
  const uint32_t regionSize = kItemRegionSize[2];
  auto* saved = static_cast<uint8_t*>(MemAllocZeroed(regionSize));
  if (saved == nullptr) return 0;
  std::memcpy(saved, region, regionSize);
  // The summary byte lies outside region 2 but is the tray reader's too.
  const uint8_t func = InstGetBidiFunc(inst);

  for (const IdRange& r : kClearedByFullRead)
    for (uint32_t id = r.first; id <= r.last; ++id) ItemSetValue(inst, id, 0);

  // The readers run in this order and stop at the first 0. The extended answers are not part of
  // the condition, so a device without them still completes a full read.
  int ok = BidiReadTrays(table, *context, inst) && ReadOptionInfo(table, *context, inst) &&
           ReadMemory(table, *context, inst) && ReadSystemVersion(table, *context, inst);
  if (ok) {
    UcfSendEvent(inst, kUcfEventBidiReadDone, nullptr);
    ReadExtended(table, handle, context, inst);
    // The device's answers are now what printer data holds: a later save
    // compares the user's changes with them, not with the values from before
    // the query.
    if (PrnSaveItems(inst->printer, inst, 2, 1) != 0) PrnSnapshotPrinterItems(inst);
  } else {
    std::memcpy(InstGetRegion2(inst), saved, regionSize);
    InstSetBidiFunc(inst, func);
  }
  MemFree(saved);
  return ok ? 1 : 0;
}

// Refreshes only the version texts: nothing is cleared, saved to printer data or restored. If the
// extended part cannot start, the result is still 1.
int BidiReadPartial(BidiFunctionTable* table, HANDLE handle, void** context, SettingsInstance* inst) {
  if (table == nullptr || context == nullptr) return 0;
  if (!ReadSystemVersion(table, *context, inst)) return 0;
  if (table->GetExtInfo != nullptr && BeginExtended(table, handle, context, inst))
    ReadExtText(table, *context, kBidiExtEmulationVersion, Item::zdmEmulationVersion, inst);
  return 1;
}

// ---------------------------------------------------------------------------
// Queries

int BidiProbeLibrary(SettingsInstance* inst, uint16_t flags) {
  // The library lives only for this call, since the destructor closes the printer and frees it on
  // return. A following query binds it again.
  BidiLibrary library;
  return library.Bind(inst, flags) && library.Open(inst) ? 1 : 0;
}

int BidiRunQuery(uint8_t, uint16_t flags, SettingsInstance* inst) {
  // Without a driver model name there is nothing to compare the device with, so this is settled
  // before the library is loaded.
  std::array<WCHAR, kModelNameChars> driverModel{};
  const WCHAR* models = IniReadDriverModelName(inst);
  if (models == nullptr || !StrCopyW(driverModel.data(), driverModel.size(), models) || driverModel[0] == 0)
    return 0;

  BidiLibrary library;
  if (!library.Bind(inst, flags)) return 0;
  BidiFunctionTable* table = library.table();
  if (!library.Open(inst)) {
    BidiSetLastError(inst, table);
    return 0;
  }
  std::array<WCHAR, kModelNameChars> device{};
  SetLastError(0);
  if (table->GetModelName == nullptr ||
      table->GetModelName(library.handle(), 0, device.data(), kModelNameChars) == 0) {
    BidiSetLastError(inst, table);
    return 0;
  }
  // Makes sure the name ends inside the buffer even if the library filled it completely.
  device[kModelNameChars - 1] = 0;

  // With the check switched on, a device of another model ends the query before any setting is
  // touched. No error is recorded, as no library call failed.
  if (BidiIsModelCheckOn(inst) && !ModelIsListed(inst, device.data(), driverModel.data())) return 0;

  void* context = nullptr;
  uint32_t value = 0;
  SetLastError(0);
  if (table->BeginQuery == nullptr ||
      !Started(table->BeginQuery(library.handle(), &context,
                                 flags == kBidiQueryPartial ? kBidiBeginPartial : kBidiBeginFull, &value))) {
    BidiSetLastError(inst, table);
    return 0;
  }
  // Every flags value other than kBidiQueryPartial takes the full read, in line with the begin
  // mode chosen above.
  if (flags == kBidiQueryPartial) return BidiReadPartial(table, library.handle(), &context, inst);
  return BidiReadAll(table, library.handle(), &context, inst);
}

// The bidirectional flag in the instance follows the outcome: 1 only after a successful query, 0
// on every other path that gets past the null check. On success the results are also written to
// the printer or the ini file.
int BidiQueryDevice(SettingsInstance* inst, void*, uint16_t flags) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  int result = 0;
  const uint32_t systemBytes = ItemBytes(inst, Item::zdmSystemVersion);
  const uint32_t emulationBytes = ItemBytes(inst, Item::zdmEmulationVersion);
  // Allocated before the query, so that clearing the texts after a failure needs no new memory.
  // Each buffer is as long as its item, because the item's value is passed as an address.
  auto* zeroSystem = static_cast<uint8_t*>(MemAllocZeroed(systemBytes ? systemBytes : 1));
  auto* zeroEmulation = static_cast<uint8_t*>(MemAllocZeroed(emulationBytes ? emulationBytes : 1));
  if (zeroSystem != nullptr && zeroEmulation != nullptr) {
    // Support that is switched off is not an error: the result is 1, and the version texts keep
    // their values instead of being cleared below.
    if (!BidiIsSupportOn(inst)) {
      InstSetBiDirect(inst, 0);
      MemFree(zeroSystem);
      MemFree(zeroEmulation);
      return 1;
    }
    // The library is loaded only if the printer has the feature enabled, as the second test is
    // skipped otherwise.
    if (!PrnIsBidiEnabled(inst) || !BidiProbeLibrary(inst, flags)) {
      InstSetBiDirect(inst, 0);
    } else {
      result = BidiRunQuery(InstGetOsKind(inst), flags, inst);
      if (result) {
        BidiWritePrinterFlag(inst->printer, 1, inst);
        BidiWritePrinterFunc(inst->printer, InstGetBidiFunc(inst), inst);
        InstSetBiDirect(inst, 1);
        // The ini section is the fallback for a printer whose flag cannot be written. Once the
        // flag can be written, the section is deleted, so that no older copy of the results is
        // left beside it.
        if (BidiCanWritePrinterFlag(inst))
          BidiDeleteIniSection(inst);
        else if (InstGetServerClientMode(inst) != 1)
          BidiSaveIniSection(inst);
      } else {
        InstSetBiDirect(inst, 0);
      }
    }
  }
  // Failed allocations, a failed probe and a failed query all arrive here, and the version texts
  // of an earlier device are wiped.
  if (!result) {
    InstSetBiDirect(inst, 0);
    // Zero-filled either way: a write of 0 clears the whole text.
    ItemSetValue(inst, Item::zdmSystemVersion, reinterpret_cast<uint64_t>(zeroSystem));
    ItemSetValue(inst, Item::zdmEmulationVersion, reinterpret_cast<uint64_t>(zeroEmulation));
  }
  MemFree(zeroSystem);
  MemFree(zeroEmulation);
  return result;
}

int BidiQueryFull(SettingsInstance* inst) { return BidiQueryDevice(inst, nullptr, kBidiQueryFull); }

int BidiQueryForState(SettingsInstance* inst, void* state) {
  return BidiQueryDevice(inst, state, kBidiQueryForState);
}
