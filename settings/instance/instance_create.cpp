// Settings instances: creation from the compiled-in template with its
// steps into the devmode and storage areas, release into the instance cache
// or destruction, and the instance's copy of the feature-module table.
#include "settings/instance/instance_create.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "settings/devmode/chapter_module.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/item_names.h"
#include "settings/storage/language_codes.h"
#include "settings/instance/instance_cache.h"
#include "settings/model/condition_eval.h"
#include "settings/model/constant_table.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/storage/model_cache.h"
#include "settings/model/model_query.h"
#include "settings/model/model_tables.h"
#include "settings/model/undo_copies.h"
#include "settings/model/rule_messages.h"
#include "settings/settings_flavour.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"

// ---------------------------------------------------------------------------
// The template

namespace {

constexpr uint64_t kItemCopiedStateBits = 0x3FF;

// Items and their definitions in one block.
struct InstItemBlock {
  SettingItem items[kSettingItemCount];
  ItemDefinition definitions[kSettingItemCount];
};

// The set-up flag belongs to the thread whose set-up set it: set-ups of
// other printers on other threads neither see nor clear it.
thread_local int g_interfaceMark = 0;

struct TemplateHolder {
  InstItemBlock items{};
  ModelRecord model{};
  InstanceState state{};
  SettingsInstance instance{};
  TemplateHolder() {
    ItemTableCopyInto(items.items, items.definitions);
    model = *ModelGetRecord();
    instance.items = items.items;
    instance.itemCount = kSettingItemCount;
    ItemReadsAttach(instance);
    instance.dialogs = DialogTableCopy(&instance.dialogCount);
    if (instance.dialogs == nullptr) instance.dialogCount = 0;
    instance.keywords = &KeywordTableGet();
    instance.constants = ConstantPrimaryTable();
    instance.constants2 = ConstantSecondaryTable();
    instance.ruleMessages = RuleMessageTemplate();
    instance.model = &model;
    instance.state = &state;
  }
  // A DLL that is unloaded gives its template's dialog copy back.
  ~TemplateHolder() {
    if (instance.dialogs != nullptr) DialogTableFree(instance.dialogs);
  }
  TemplateHolder(const TemplateHolder&) = delete;
  TemplateHolder& operator=(const TemplateHolder&) = delete;
};

template <typename T>
T* NewZeroed() {
  void* block = MemAllocZeroed(sizeof(T));
  return block != nullptr ? new (block) T{} : nullptr;
}

uint8_t* NewBuffer() { return static_cast<uint8_t*>(MemAllocZeroed(kSettingsBufferSize)); }

size_t WideBytes(const WCHAR* s) { return s != nullptr ? (StrLenW(s, 32767) + 1) * sizeof(WCHAR) : 0; }

// Copies a string into the block at *at and advances; none for none.
WCHAR* PlaceString(uint8_t*& at, const WCHAR* s) {
  if (s == nullptr) return nullptr;
  const size_t bytes = WideBytes(s);
  WCHAR* out = reinterpret_cast<WCHAR*>(at);
  std::memcpy(out, s, bytes - sizeof(WCHAR));
  at += bytes;
  return out;
}

// The printer information with own copies of its four names and of its
// devmode (at most the driver devmode's size, never more than the devmode's
// own dmSize + dmDriverExtra); the other pointers are cleared.
PRINTER_INFO_2W* CopyPrinterInfo(const PRINTER_INFO_2W* info) {
  const size_t strings = WideBytes(info->pServerName) + WideBytes(info->pPrinterName) +
                         WideBytes(info->pShareName) + WideBytes(info->pDriverName);
  const size_t devmodeBytes = info->pDevMode != nullptr ? 1236 : 0;
  uint8_t* block = static_cast<uint8_t*>(MemAllocZeroed(sizeof(PRINTER_INFO_2W) + devmodeBytes + strings));
  if (block == nullptr) return nullptr;
  auto* copy = reinterpret_cast<PRINTER_INFO_2W*>(block);
  *copy = *info;
  copy->pPortName = copy->pComment = copy->pLocation = copy->pSepFile = nullptr;
  copy->pPrintProcessor = copy->pDatatype = copy->pParameters = nullptr;
  copy->pSecurityDescriptor = nullptr;
  uint8_t* at = block + sizeof(PRINTER_INFO_2W);
  copy->pDevMode = nullptr;
  if (info->pDevMode != nullptr) {
    const size_t own = static_cast<size_t>(info->pDevMode->dmSize) + info->pDevMode->dmDriverExtra;
    std::memcpy(at, info->pDevMode, own < devmodeBytes ? own : devmodeBytes);
    copy->pDevMode = reinterpret_cast<DEVMODEW*>(at);
    at += devmodeBytes;
  }
  copy->pServerName = PlaceString(at, info->pServerName);
  copy->pPrinterName = PlaceString(at, info->pPrinterName);
  copy->pShareName = PlaceString(at, info->pShareName);
  copy->pDriverName = PlaceString(at, info->pDriverName);
  return copy;
}

// The driver information with own copies of its driver path and help file.
DRIVER_INFO_3W* CopyDriverInfo(const DRIVER_INFO_3W* info) {
  const size_t strings = WideBytes(info->pDriverPath) + WideBytes(info->pHelpFile);
  uint8_t* block = static_cast<uint8_t*>(MemAllocZeroed(sizeof(DRIVER_INFO_3W) + strings));
  if (block == nullptr) return nullptr;
  auto* copy = reinterpret_cast<DRIVER_INFO_3W*>(block);
  *copy = DRIVER_INFO_3W{};
  copy->cVersion = info->cVersion;
  uint8_t* at = block + sizeof(DRIVER_INFO_3W);
  copy->pDriverPath = PlaceString(at, info->pDriverPath);
  copy->pHelpFile = PlaceString(at, info->pHelpFile);
  return copy;
}

SettingsInstance* Build(HANDLE printer, HANDLE printer2, uint16_t flags, uint32_t kind,
                        const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo,
                        const WCHAR* cacheName) {
  SettingsInstance* inst = NewZeroed<SettingsInstance>();
  if (inst == nullptr) return nullptr;
  *inst = *InstGetTemplate();
  inst->printer = printer;
  inst->printer2 = printer2;
  inst->items = nullptr;
  inst->itemCount = 0;
  ItemReadsDetach(*inst);
  inst->dialogs = nullptr;
  inst->dialogCount = 0;
  inst->model = nullptr;
  inst->buffer = nullptr;
  inst->image = nullptr;
  inst->state = nullptr;
  inst->resourceModule = nullptr;
  inst->bitmapModule = nullptr;
  const auto fail = [inst]() -> SettingsInstance* {
    InstFree(inst, kInstReleaseDestroy);
    return nullptr;
  };

  // Own copies of the item table, the dialog table and the model record.
  auto* items = static_cast<InstItemBlock*>(MemAllocZeroed(sizeof(InstItemBlock)));
  if (items == nullptr) return fail();
  ItemTableCopyInto(items->items, items->definitions);
  for (SettingItem& item : items->items) item.stateBits &= kItemCopiedStateBits;
  inst->items = items->items;
  inst->itemCount = kSettingItemCount;
  ItemReadsAttach(*inst);
  if (SettingsGetFlavour() != SettingsFlavour::Graphics) {
    inst->dialogs = DialogTableCopy(&inst->dialogCount);
    if (inst->dialogs == nullptr) return fail();
  }
  inst->model = NewZeroed<ModelRecord>();
  if (inst->model == nullptr) return fail();
  *inst->model = *ModelGetRecord();

  // The state record.
  InstanceState* state = NewZeroed<InstanceState>();
  if (state == nullptr) return fail();
  inst->state = state;
  PrnCachePrinterInfo(printerInfo, inst);
  if (state->printerName[0] == 0 && cacheName != nullptr) StrCopyW(state->printerName, kInstNameChars, cacheName);
  if (driverInfo != nullptr && (state->driverInfo = CopyDriverInfo(driverInfo)) == nullptr) return fail();
  if (printerInfo != nullptr && (state->printerInfo = CopyPrinterInfo(printerInfo)) == nullptr) return fail();
  for (uint8_t*& undo : state->undo) {
    if ((undo = NewBuffer()) == nullptr) return fail();
  }
  state->useMutex = (flags & kInstFlagHoldsMutex) ? 0 : 1;
  state->adminTest = (flags & kInstFlagAdmin) ? 0 : 1;
  state->mode = flags & kInstFlagModeMask;
  state->creationFlags = flags;
  state->callerKind = kind;

  const uint16_t mode = state->mode;
  if (mode == 0 || mode == 1 || mode == 3) IniGetDriverSection(inst);
  const DriverVariant* variant = ModelFindDriverVariant(inst, state->driverName);
  state->variantFlags = variant != nullptr ? variant->flags : 0;
  IniGetHelpLanguageCode(inst);
  if ((state->snapshot = NewBuffer()) == nullptr) return fail();
  if ((state->lockDefault = NewBuffer()) == nullptr) return fail();
  if (!UcfInitModules(inst)) return fail();

  if (mode <= 3) {
    inst->image = ModelLoadImage(inst);
    if (inst->image == nullptr) return fail();
    if (CondStackAlloc(inst) != 0) return fail();
    inst->buffer = DevmodeCreateDefault(inst, mode);
    if (inst->buffer == nullptr) return fail();
    if (mode == 0 || (flags & kInstFlagRestoreBidi)) {
      // The graphics DLL only reads the stored results; moving them into
      // printer data is the printer interface's business.
      if (SettingsGetFlavour() == SettingsFlavour::Graphics)
        BidiLoadSavedResultsGr(inst);
      else
        BidiRestoreSavedResults(inst);
    }
    // The printer-interface DLL's mode-0 creation also consumes the batch
    // install's one-time mark, handing the job codes to the plug-in.
    if (mode == 0 && SettingsGetFlavour() == SettingsFlavour::Interface) InstallConsumeMark(inst);
    InstCommitSnapshot(inst);
  }
  return inst;
}

}  // namespace

SettingsInstance* InstGetTemplate() {
  static TemplateHolder holder;
  return &holder.instance;
}

void InstSetInterfaceMark(int on) { g_interfaceMark = on ? 1 : 0; }
int InstGetInterfaceMark() { return g_interfaceMark; }

// ---------------------------------------------------------------------------
// Creation and release

SettingsInstance* InstCreate(HANDLE printer, HANDLE printer2, void* reserved, uint32_t kind) {
  return InstCreateEx(printer, printer2, reserved, 0, kind, 0, nullptr, nullptr);
}

SettingsInstance* InstCreateWithInfo(HANDLE printer, HANDLE printer2, void* reserved, uint16_t flags, uint32_t kind,
                                     uint64_t argument, const PRINTER_INFO_2W* printerInfo) {
  return InstCreateEx(printer, printer2, reserved, flags, kind, argument, printerInfo, nullptr);
}

SettingsInstance* InstCreateEx(HANDLE printer, HANDLE printer2, void*, uint16_t flags, uint32_t kind,
                               uint64_t argument, const PRINTER_INFO_2W* printerInfo,
                               const DRIVER_INFO_3W* driverInfo) {
  if (g_interfaceMark) kind |= kInstKindInterfaceMark;
  // The cache is searched by the printer's name alone, which the level-4
  // record gives without the stored devmode; the whole record is read only
  // for a new instance. When the short read fails the whole record is read
  // at once, as it always was.
  PRINTER_INFO_2W* readInfo = nullptr;
  PRINTER_INFO_2W* readNames = nullptr;
  PRINTER_INFO_2W nameOnly{};
  const PRINTER_INFO_2W* nameInfo = printerInfo;
  if (printerInfo == nullptr) {
    readNames = PrnGetPrinterInfo(printer, 4);
    if (readNames != nullptr) {
      const auto* names = reinterpret_cast<const PRINTER_INFO_4W*>(readNames);
      nameOnly.pPrinterName = names->pPrinterName;
      nameOnly.pServerName = names->pServerName;
      nameInfo = &nameOnly;
    } else {
      nameInfo = printerInfo = readInfo = PrnGetPrinterInfo(printer, 2);
    }
  }
  if (kind == kInstKindGraphics) kind = kInstKindGraphicsStored;

  WCHAR name[kInstNameChars] = {};
  const bool named = InstResolvePrinterName(printer, nameInfo, name) != 0;
  SettingsInstance* inst = InstCacheLookup(printer, printer2, flags, kind, argument, named ? name : nullptr);
  if (inst != nullptr) {
    // A reused instance serves its new caller with that caller's rights.
    inst->state->useMutex = (flags & kInstFlagHoldsMutex) ? 0 : 1;
    inst->state->adminTest = (flags & kInstFlagAdmin) ? 0 : 1;
    // Its settings and tables were made from its model image: once the
    // printer's model description changed, it goes and a new one is made.
    if (!ModelImageIsCurrent(inst)) {
      InstDestroy(inst, kInstReleaseDestroy);
      inst = nullptr;
    }
  }
  if (inst == nullptr) {
    if (printerInfo == nullptr) printerInfo = readInfo = PrnGetPrinterInfo(printer, 2);
    inst = Build(printer, printer2, flags, kind, printerInfo, driverInfo, named ? name : nullptr);
  }
  MemFree(readNames);
  MemFree(readInfo);
  return inst;
}

void InstRelease(SettingsInstance* instance) { InstDestroy(instance, kInstReleasePark); }

void InstDestroy(SettingsInstance* instance, int releaseType) {
  if (instance == nullptr) return;
  if (InstPark(instance, releaseType)) return;
  InstFree(instance, releaseType);
}

void InstFree(SettingsInstance* inst, int releaseType) {
  if (inst == nullptr) return;
  InstanceState* state = inst->state;
  if (state != nullptr) {
    // Before the buffer's arrays go: the copies' tables are told from them.
    InstFreeUndoCopies(inst);
    InstFreeSnapshotPointers(inst);
    MemFree(state->snapshot);
    state->snapshot = nullptr;
    MemFree(state->lockDefault);
    state->lockDefault = nullptr;
    // The user interface's buffer and brushes made when its pages bound.
    MemFree(state->printerList);
    state->printerList = nullptr;
    if (state->faceBrush != nullptr) DeleteObject(state->faceBrush);
    if (state->whiteBrush != nullptr) DeleteObject(state->whiteBrush);
    state->faceBrush = state->whiteBrush = nullptr;
  }
  if (releaseType == 0 || releaseType == 4 || releaseType == 5) InstFreeBufferArrays(inst->buffer, true);
  if (SettingsGetFlavour() != SettingsFlavour::Graphics && inst->resourceModule != nullptr) {
    FreeLibrary(inst->resourceModule);
  }
  if (inst->bitmapModule != nullptr) FreeLibrary(inst->bitmapModule);
  CondStackFree(inst);
  if (inst->items != nullptr) MemFree(reinterpret_cast<InstItemBlock*>(inst->items.get()));
  if (inst->dialogs != nullptr) DialogTableFree(inst->dialogs);
  MemFree(inst->model);
  MemFree(inst->buffer);
  inst->items = nullptr;
  ItemReadsDetach(*inst);
  inst->dialogs = nullptr;
  inst->model = nullptr;
  inst->buffer = nullptr;
  if (state != nullptr) {
    for (uint8_t*& undo : state->undo) {
      MemFree(undo);
      undo = nullptr;
    }
    MemFree(state->keptFontTable);
    state->keptFontTable = nullptr;
    UcfTermModules(inst);
    MemFree(state->driverInfo);
    MemFree(state->printerInfo);
    MemFree(state);
  }
  MemFree(inst);
}

// ---------------------------------------------------------------------------
// Feature modules

namespace {
const UcfModule* g_testModules = nullptr;
int g_testModuleCount = 0;
const UcfModule* g_dllModules = nullptr;
int g_dllModuleCount = 0;
}  // namespace

void UcfSetModuleTable(const UcfModule* rows, int count) {
  g_dllModules = rows;
  g_dllModuleCount = rows != nullptr ? count : 0;
}

void UcfSetModuleTableForTest(const UcfModule* rows, int count) {
  g_testModules = rows;
  g_testModuleCount = rows != nullptr ? count : 0;
}

int UcfInitModules(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  InstanceState* s = inst->state;
  s->chapterList = nullptr;
  s->chapterListFlag = 0;
  for (uint8_t*& slot : s->presetSnapshots) slot = nullptr;
  auto* table = static_cast<UcfModuleTable*>(MemAllocZeroed(sizeof(UcfModuleTable)));
  if (table == nullptr) return 0;
  s->modules = table;
  int count = 0;
  const UcfModule* rows = g_testModules;
  count = g_testModuleCount;
  if (rows == nullptr) {
    rows = g_dllModules;
    count = g_dllModuleCount;
  }
  if (rows == nullptr) rows = UcfGetModuleTable(&count);
  if (rows != nullptr && count > 0) {
    table->rows = static_cast<UcfModule*>(MemAllocZeroed(sizeof(UcfModule) * static_cast<size_t>(count)));
    if (table->rows == nullptr) return 0;
    table->count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i) {
      table->rows[i] = rows[i];
      table->rows[i].state = nullptr;
    }
    for (uint32_t i = 0; i < table->count; ++i) {
      UcfModule& row = table->rows[i];
      if (row.stateSize > 0 && (row.state = MemAllocZeroed(row.stateSize)) == nullptr) {
        // A row would otherwise be called without its state block: no row
        // is called at all.
        for (uint32_t j = 0; j < i; ++j) MemFree(table->rows[j].state);
        MemFree(table->rows);
        table->rows = nullptr;
        table->count = 0;
        return 0;
      }
    }
  }
  UcfSendEvent(inst, kUcfEventStart, nullptr);
  return 1;
}

void UcfTermModules(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return;
  InstanceState* s = inst->state;
  UcfChapterFreeList(inst);
  for (uint8_t*& slot : s->presetSnapshots) {
    MemFree(slot);
    slot = nullptr;
  }
  UcfModuleTable* table = s->modules;
  if (table == nullptr) return;
  UcfSendEvent(inst, kUcfEventEnd, nullptr);
  if (table->rows != nullptr) {
    for (uint32_t i = 0; i < table->count; ++i) MemFree(table->rows[i].state);
    MemFree(table->rows);
  }
  MemFree(table);
  s->modules = nullptr;
}

// ---------------------------------------------------------------------------
// Section names

WCHAR* InstGetLanguageSection(SettingsInstance* inst) { return IniGetLanguageSection(inst); }
WCHAR* InstGetPrinterSection(SettingsInstance* inst) { return IniGetPrinterSection(inst); }
const WCHAR* InstGetLanguageCode(SettingsInstance* inst) { return LangCodeOfSetting(inst); }
