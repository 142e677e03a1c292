// Forwarders from instance creation and release to the areas that own each
// step (see the header).
#include "settings/model/instance_links.h"

#include <cstdlib>

#include "platform/kernel.h"
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/shared_lock.h"

PRINTER_INFO_2W* InstLinkGetPrinterInfo(HANDLE printer) { return PrnGetPrinterInfo(printer, 2); }

void InstLinkFreeInfo(void* info) { MemFree(info); }

void InstLinkCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsInstance* instance) {
  PrnCachePrinterInfo(info, instance);
}

int InstLinkIsNt6OrLater() { return EnvIsNt6OrLater(); }

void InstLinkRebuildServerPrinterName(HANDLE printer, WCHAR* name, int size) {
  IniRebuildServerPrinterName(printer, name, size);
}

void InstLinkResolveDriverSection(SettingsInstance* instance) { IniGetDriverSection(instance); }

void InstLinkResolveHelpLanguage(SettingsInstance* instance) { IniGetHelpLanguageCode(instance); }

int InstLinkLoadModelImage(SettingsInstance*) { return 0; }

int InstLinkAllocCondStack(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return -1;
  instance->state->condStackTop = 0;
  instance->state->condStack =
      static_cast<int32_t*>(MemAllocZeroed(kInstCondStackSlots * sizeof(int32_t)));
  return instance->state->condStack != nullptr ? 0 : -1;
}

void InstLinkFreeCondStack(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  MemFree(instance->state->condStack);
  instance->state->condStack = nullptr;
}

uint8_t* InstLinkCreateDefaultDevmode(SettingsInstance*, int) { return nullptr; }

void InstLinkRestoreBidiResults(SettingsInstance* instance) { BidiRestoreSavedResults(instance); }

void InstLinkFreeChapterList(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  MemFree(instance->state->chapterList);
  instance->state->chapterList = nullptr;
  instance->state->chapterListFlag = 0;
}

const UcfModule* InstLinkModuleTable(int* count) {
  if (count != nullptr) *count = 0;
  return nullptr;
}

void InstLinkEnterCache(int half) { LockEnterCache(half); }

void InstLinkLeaveCache(int half) { LockLeaveCache(half); }

uint32_t InstLinkTickCount() { return GetTickCount(); }

int InstLinkLoadString(SettingsInstance*, uint32_t, WCHAR* out, int chars) {
  if (out != nullptr && chars > 0) out[0] = 0;
  return 0;
}
