// The settings context of one printer for one kind of caller. Every entry
// point of the three DLLs works on one; instance creation fills it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingItem;
struct DialogDescriptor;
struct ModelRecord;
struct ModelImage;
struct InstanceState;
struct KeywordTable;
struct ConstantTable;
struct RuleMessageTable;

struct SettingsInstance {
  HANDLE printer = nullptr;   // the spooler handle the instance was made for
  HANDLE printer2 = nullptr;  // the caller's handle, used for driver queries
  void* reserved = nullptr;
  // The instance's own copy of the setting item table, in id order.
  SettingItem* items = nullptr;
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
void MemFree(void* block);

// Allocation failure injection for tests: the n-th allocation from now on
// (1 = the next) fails, and every one after it succeeds; 0 turns it off.
void MemFailAllocation(int n);

// ---------------------------------------------------------------------------
// Caller kinds, creation flags and release types

constexpr uint32_t kInstKindInterface = 0x80000000u;      // printer-interface entry points
constexpr uint32_t kInstKindDeviceCaps = 0x1000000u;      // device-capability queries (cache half 1)
constexpr uint32_t kInstKindDocProperties = 0x2000000u;   // document properties without a sheet
constexpr uint32_t kInstKindGraphics = 0x10000u;          // graphics DLL device state, as given
constexpr uint32_t kInstKindGraphicsStored = 0x20000000u; // ... as the instance keeps it
constexpr uint32_t kInstKindApiExclusive = 0x100000u;     // settings API exclusive handle
constexpr uint32_t kInstKindApiHandle = 0x200000u;        // settings API ZELTDrvEnable handle
constexpr uint32_t kInstKindInterfaceMark = 0x40000u;     // added under the printer-interface mark

constexpr uint16_t kInstFlagModeMask = 0xFF;      // 0-3 build a buffer and load the model image
constexpr uint16_t kInstFlagHoldsMutex = 0x100;   // the creator already holds the settings mutex
constexpr uint16_t kInstFlagAdmin = 0x200;        // counts as an administrator without a test
constexpr uint16_t kInstFlagRestoreBidi = 0x400;  // restore device-query results in any mode
constexpr uint16_t kInstFlagReuse = 0x800;        // a parked instance may serve despite other flags
constexpr uint16_t kInstFlagAnyHandle = 0x1000;   // a parked instance of any handle may serve

constexpr int kInstReleasePark = 0;       // park in half 2
constexpr int kInstReleaseParkCaps = 4;   // park in half 1
constexpr int kInstReleaseDestroy = 5;    // destroy
// Any other type destroys without freeing the current buffer's font lists.

// ---------------------------------------------------------------------------
// Creation and release

// The compiled-in template: the static tables, an all-zero buffer and state.
SettingsInstance* InstGetTemplate();

SettingsInstance* InstCreate(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind);
SettingsInstance* InstCreateWithInfo(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                                     uint64_t argument, const PRINTER_INFO_2W* printerInfo);
// A parked instance that fits, or a new one; none when the instance cannot
// be made (memory, or the model image of modes 0 to 3).
SettingsInstance* InstCreateEx(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                               uint64_t argument, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo);
// InstDestroy (instance, 0).
void InstRelease(SettingsInstance* instance);
// Parks (types 0 and 4, unless item 704 has bit 0 set) or destroys.
void InstDestroy(SettingsInstance* instance, int releaseType);
// Frees everything the instance owns (it must not be parked).
void InstFree(SettingsInstance* instance, int releaseType);

// The printer-interface DLL's process-wide mark (devmode conversion and two
// printer events): while set, creation adds 0x40000 to the caller kind.
void InstSetInterfaceMark(int on);
int InstGetInterfaceMark();

// ---------------------------------------------------------------------------
// Snapshot, undo copies and item table saves

// Copies the current buffer into the snapshot buffer, with own copies of
// the font arrays of items 10005, 10007 and 10009. 1, or 0 without a
// snapshot buffer.
int InstCommitSnapshot(SettingsInstance* instance);
void InstFreeSnapshotPointers(SettingsInstance* instance);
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

constexpr uint32_t kUcfEventStart = 1;
constexpr uint32_t kUcfEventEnd = 2;
constexpr uint32_t kUcfEventPushUndo = 26;
constexpr uint32_t kUcfEventPopUndo = 27;

// Copies the DLL's module table with zero-filled state blocks and sends
// event 1. 1, or 0 when memory runs out.
int UcfInitModules(SettingsInstance* instance);
// Replaces the DLL's module table for the instances made from now on (tests;
// none: the DLL's own).
void UcfSetModuleTableForTest(const UcfModule* rows, int count);
// Sends event 2 and frees the table with its state blocks.
void UcfTermModules(SettingsInstance* instance);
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

// ---------------------------------------------------------------------------
// Names of the instance's settings sections

// The language section of the settings INI (the current language's code).
WCHAR* InstGetLanguageSection(SettingsInstance* instance);
// The printer's section of the settings INI (empty when not known).
WCHAR* InstGetPrinterSection(SettingsInstance* instance);
// The two-letter code of the current language setting.
const WCHAR* InstGetLanguageCode(SettingsInstance* instance);
