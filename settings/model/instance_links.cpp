// Forwarders from instance creation and release to the areas that own each
// step (see the header).
#include "settings/model/instance_links.h"

#include <cstdlib>

#include "platform/kernel.h"
#include "settings/devmode/devmode_defaults.h"
#include "settings/devmode/feature_modules.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_cache.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "settings/storage/install_mark.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "settings/storage/shared_lock.h"

// Level 2 is fixed here because the result is read as a PRINTER_INFO_2W.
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

// The image pointer is overwritten even when loading fails, so it is then null. An image already
// held is not freed here.
int InstLinkLoadModelImage(SettingsInstance* instance) {
  if (instance == nullptr) return 0;
  instance->image = ModelLoadImage(instance);
  return instance->image != nullptr ? 1 : 0;
}

// Success is 0 here, the opposite of InstLinkLoadModelImage, so the two results must not be tested
// alike.
int InstLinkAllocCondStack(SettingsInstance* instance) { return CondStackAlloc(instance); }

void InstLinkFreeCondStack(SettingsInstance* instance) { CondStackFree(instance); }

uint8_t* InstLinkCreateDefaultDevmode(SettingsInstance* instance, int mode) {
  return DevmodeCreateDefault(instance, mode);
}

void InstLinkRestoreBidiResults(SettingsInstance* instance) { BidiRestoreSavedResults(instance); }

void InstLinkConsumeInstallMark(SettingsInstance* instance) { InstallConsumeMark(instance); }

// Clearing the pointer and the loaded-once flag together keeps them consistent: no freed list
// stays reachable, and the flag no longer claims that entries were loaded.
void InstLinkFreeChapterList(SettingsInstance* instance) {
  if (instance == nullptr || instance->state == nullptr) return;
  MemFree(instance->state->chapterList);
  instance->state->chapterList = nullptr;
  instance->state->chapterListFlag = 0;
}

const UcfModule* InstLinkModuleTable(int* count) { return UcfGetModuleTable(count); }

// Each entry must be paired with InstLinkLeaveCache for the same half, on failure paths too, or
// other threads block on that half.
void InstLinkEnterCache(int half) { LockEnterCache(half); }

void InstLinkLeaveCache(int half) { LockLeaveCache(half); }

// The count wraps to 0 after about 49.7 days, so ages must come from unsigned 32-bit subtraction,
// not from comparing two counts.
uint32_t InstLinkTickCount() { return GetTickCount(); }

// The fixed last argument 1 asks for the caption decoration; callers here cannot turn it off.
int InstLinkLoadString(SettingsInstance* instance, uint32_t id, WCHAR* out, int chars) {
  return ResLoadString(instance, id, out, chars, 1);
}
