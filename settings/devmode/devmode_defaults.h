// The default settings of an instance: the settings buffer built from the
// printer's stored devmode or from the model description, the model record
// and the per-item defaults; the administrator's locked defaults kept in the
// printer's ".DefaultSection" and in "LockDefaultData"; the paper and unit
// defaults of the user's locale.
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr int kPublicFieldsChain = 1;     // keep what the model allows
constexpr int kPublicFieldsRebuild = 2;   // model defaults and stored devmode first
constexpr int kPublicFieldsDirect = 3;    // every field from the model record

// A new zero-filled settings buffer (MemFree) of the defaults for the
// instance mode (0 to 3), or none when the instance is missing or memory
// runs out. The instance's current buffer is the same afterwards.
uint8_t* DevmodeCreateDefault(SettingsInstance* instance, int mode);
// Fills the instance's current buffer from the model.
void DevmodeBuildDefaults(SettingsInstance* instance);
// The private header and every item's model default (the settings API and
// the graphics DLL spare the items the administrator's locks hold).
void DevmodeApplyModelDefaults(SettingsInstance* instance);
// Every region-3 item from 723 on := its model default; item 1250 := the
// driver version text.
void DevmodeResetWorkItems(SettingsInstance* instance);
// The printer's stored devmode over the current driver devmode when it has
// this buffer's sizes and driver version and a valid private part: 1 when
// taken.
int DevmodeTakeStoredDevmode(SettingsInstance* instance);
// The flag items 705 to 722 of a default build.
void InstInitContextFlags(SettingsInstance* instance);
// The public-field defaults of the kinds above.
void DevmodeBuildPublicFields(uint8_t* buffer, int kind, SettingsInstance* instance);
void DevmodeDefaultFieldChain(SettingsInstance* instance);
// The per-item defaults, the public fields from the items, the common block.
void DevmodeCompleteDefaults(uint8_t* buffer, SettingsInstance* instance);

// The administrator's defaults from the default section or "LockDefaultData"
// into the lock-default buffer and both stores; the current settings are
// unchanged. 1, or 0 when memory runs out.
int DevmodeBuildAdminDefaults(SettingsInstance* instance);
// 1 when the default section exists (its machine-id key has a value) and
// was read into the current settings, else 0.
int DevmodeReadDefaultSection(SettingsInstance* instance);
// Writes the current settings (without job passwords and secrets) as the
// default section: 1, 0 only when memory runs out.
int DevmodeWriteDefaultSection(SettingsInstance* instance);

// 1, 2 or 5 when the user locale's country code begins with that digit,
// else 0.
uint32_t DevmodeRegionFromLocale();
// Region, units and default paper of the user locale into the instance
// state; item 172 := the region.
void DevmodeApplyRegionDefaults(SettingsInstance* instance);
