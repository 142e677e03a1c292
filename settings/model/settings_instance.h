// The settings context of one printer for one kind of caller, with the
// memory, snapshot, undo and feature-module dispatch that work on it. Every
// entry point of the three DLLs works on one; settings/instance/ creates,
// caches and releases it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "settings/model/item_read.h"
#include "settings/model/module_codes.h"

struct SettingItem;
struct DialogDescriptor;
struct ModelRecord;
struct ModelImage;
struct InstanceState;
struct KeywordTable;
struct ConstantTable;
struct RuleMessageTable;

// The item rows of an instance with the decoded reads of them (item_read.h),
// used as the rows' pointer. The decode lives in the instance itself, so
// that a read by id reaches its decode row at a fixed distance from the
// instance, without loading a table pointer first. Pointing it at other
// rows also drops the decode (every row then reads the long way), so that a
// read by id never decodes rows it was not made for: reads go the long way
// until ItemReadsAttach (item_table.h) decodes the new rows. Code that
// changes a row's id, attributes or offset in place says so with
// ItemReadsRowChanged.
class ItemRows {
 public:
  ItemRows() = default;
  ItemRows& operator=(SettingItem* rows) {
    rows_ = rows;
    Drop();
    return *this;
  }
  operator SettingItem*() const { return rows_; }
  SettingItem* operator->() const { return rows_; }
  SettingItem* get() const { return rows_; }
  // One decode per row index, kItemReadRows of them; without flags while
  // the rows are not decoded.
  const ItemRead* reads() const { return reads_; }
  bool decoded() const { return decoded_; }
  // The decode of the rows, for ItemReadsAttach and ItemReadsRowsChanged
  // to fill; marks the rows as decoded.
  ItemRead* Decode() {
    decoded_ = true;
    return reads_;
  }
  // Every row goes the long way.
  void Drop() {
    if (!decoded_) return;
    for (ItemRead& r : reads_) r = ItemRead{};
    decoded_ = false;
  }

 private:
  SettingItem* rows_ = nullptr;
  bool decoded_ = false;
  ItemRead reads_[kItemReadRows] = {};
};

struct SettingsInstance {
  HANDLE printer = nullptr;   // the spooler handle the instance was made for
  HANDLE printer2 = nullptr;  // the caller's handle, used for driver queries
  void* reserved = nullptr;
  // The instance's own copy of the setting item table, in id order, with
  // the decoded reads of its rows.
  ItemRows items;
  uint32_t itemCount = 0;
  // The instance's own copy of the dialog table (none in the graphics DLL).
  DialogDescriptor* dialogs = nullptr;
  uint32_t dialogCount = 0;
  // Shared, never written tables (null: the compiled-in ones).
  const KeywordTable* keywords = nullptr;
  const ConstantTable* constants = nullptr;
  const ConstantTable* constants2 = nullptr;
  const RuleMessageTable* ruleMessages = nullptr;
  // The instance's own copy of the model family record.
  ModelRecord* model = nullptr;
  // The current settings buffer (the driver devmode followed by the work
  // area, 10076 bytes), or none (instances of mode 4 and above, and every
  // instance until its default devmode is built).
  uint8_t* buffer = nullptr;
  // The process-wide compiled model description; never freed with the
  // instance.
  ModelImage* image = nullptr;
  InstanceState* state = nullptr;
  // The user-interface resource DLL, loaded on demand.
  HMODULE resourceModule = nullptr;
  // The bitmap resource DLL of the printer-interface DLL, loaded on demand.
  HMODULE bitmapModule = nullptr;
  // The dialog the user interface is showing (0: none); custom-size range
  // captions depend on it.
  uint16_t currentDialogId = 0;
};

// Zero-filled memory; none when it cannot be had. Free with MemFree.
void* MemAllocZeroed(size_t size);
// The same, left unfilled, for a block the caller fills in full at once.
void* MemAllocUnfilled(size_t size);
void MemFree(void* block);

// Allocation failure injection for tests: the n-th allocation from now on
// (1 = the next) fails, and every one after it succeeds; 0 turns it off.
void MemFailAllocation(int n);

// ---------------------------------------------------------------------------
// Caller kinds

constexpr uint32_t kInstKindInterface = 0x80000000u;      // printer-interface entry points
constexpr uint32_t kInstKindDeviceCaps = 0x1000000u;      // device-capability queries (cache half 1)
constexpr uint32_t kInstKindDocProperties = 0x2000000u;   // document properties without a sheet
constexpr uint32_t kInstKindGraphics = 0x10000u;          // graphics DLL device state, as given
constexpr uint32_t kInstKindGraphicsStored = 0x20000000u; // ... as the instance keeps it
constexpr uint32_t kInstKindApiExclusive = 0x100000u;     // settings API exclusive handle
constexpr uint32_t kInstKindApiHandle = 0x200000u;        // settings API ZELTDrvEnable handle
constexpr uint32_t kInstKindInterfaceMark = 0x40000u;     // added under the printer-interface mark

// ---------------------------------------------------------------------------
// Snapshot, undo copies and item table saves

// Copies the current buffer into the snapshot buffer, with own copies of
// the font arrays of items 10005, 10007 and 10009. 1, or 0 without a
// snapshot buffer.
int InstCommitSnapshot(SettingsInstance* instance);
void InstFreeSnapshotPointers(SettingsInstance* instance);
// Frees the arrays that the pointer items of a settings buffer own and
// clears their slots; without withInstArray the array of item 10011 is left
// (it belongs to the current buffer alone).
void InstFreeBufferArrays(uint8_t* buffer, bool withInstArray);
// Keeps a copy of the current buffer and change flags (three at most) and
// sends event 26.
void InstPushUndo(SettingsInstance* instance);
// Drops the newest copy; with restore it first becomes the current buffer
// again (dirty word 0, every item's write state cleared, event 27).
void InstPopUndo(SettingsInstance* instance, int restore);

struct ItemTableSaved;
// A copy of the instance's item rows (definitions shared), or none.
ItemTableSaved* ItemTableSave(SettingsInstance* instance);
// Copies the rows back and frees the copy.
void ItemTableRestore(SettingsInstance* instance, ItemTableSaved* saved);

// ---------------------------------------------------------------------------
// Feature modules

struct ControlDescriptor;

// One row of the feature-module table.
struct UcfModule {
  uint64_t stateSize;  // bytes of the module's private state block, 0 for none
  void* state;         // null in the static table
  int (*CommandHandler)(SettingsInstance* instance, uint16_t code, void* state);
  int (*ControlHandler)(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                        UINT message, WPARAM wParam, LPARAM lParam, void* state);
  int (*EventHandler)(SettingsInstance* instance, uint32_t event, void* data, void* state);
};
static_assert(sizeof(UcfModule) == 40);

// The instance's copy of the table.
struct UcfModuleTable {
  UcfModule* rows;
  uint32_t count;
};

// Offers the code to each row's command handler until one answers non-zero.
void UcfSendCommand(SettingsInstance* instance, uint16_t code);
// Sends the event to each row's event handler until one answers non-zero;
// answers travel in the data record. The answer of the handler that took
// the event, 0 when none did (events without a record have only this one).
int UcfSendEvent(SettingsInstance* instance, uint32_t event, void* data);

// ---------------------------------------------------------------------------
// Build switches and driver variants

// Bit n of the 128 build switches (only switch 11 is on).
int FeatureSwitchIsOn(uint32_t n);
int FeatureSwitch15On();
// 1 when mask shares a bit with the instance's driver-variant flags.
int InstHasVariantFlag(const SettingsInstance* instance, uint32_t mask);
// A new copy (MemFree) of the printer's name from its PRINTER_INFO_2, or none.
WCHAR* PrnGetPrinterName(HANDLE printer);
