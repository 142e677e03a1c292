// The printer-interface DLL's devmode merge: every devmode that reaches the
// DLL (or none) enters a settings instance through DevmodeMergeIncomingUi,
// the settings library's merge with this DLL's common-block import and
// job-code fetch; and the DLL's own default-building passes and flag setters.
#pragma once

#include <cstddef>
#include <cstdint>

struct SettingsInstance;

// The flags words the DLL's callers pass.
constexpr uint32_t kMergeDocumentSheet = 0x2000008;     // with the sheet request's mode bits
constexpr uint32_t kMergeDocumentNoSheet = 0x22000008;  // with the request's mode bits
constexpr uint32_t kMergeDeviceSheet = 0x400000A;
constexpr uint32_t kMergeLockPage = 0x408000C;
constexpr uint32_t kMergeConversion = 0x4000008;
constexpr uint32_t kMergeJobCheck = 0x8000008;
constexpr uint32_t kMergeCapabilities = 0x1000008;
constexpr uint32_t kMergeSettingFileLoad = 0x10000008;

// The job codes the merge fetches from the job-control plug-in (codes 1 to
// 5, 8 and 9 to 11).
constexpr uint32_t kMergeJobCodeMask = 0x389F;

// Merges the incoming devmode (none: the instance's own settings; length:
// the caller's real buffer length, never the devmode's own size words) into
// the instance's current buffer. 1, also when the flags hold neither 0x8 nor
// 0x2000000 (nothing changes, not even the stored flags word); 0 only when
// the working copies cannot be allocated.
int DevmodeMergeIncomingUi(SettingsInstance* instance, const uint8_t* devmode, size_t length, uint32_t flags);

// The environment flag bytes 705 to 722 of a default build (the companions
// probed).
void InstInitFlags(SettingsInstance* instance);
// The private header and every item's model default (locked items not
// spared, the language from the driver's help-file name).
void DevmodeApplyModelDefaultsUi(SettingsInstance* instance);

// Flag bytes only this DLL sets, each := 1 in the current buffer.
void InstMarkOsKindLegacy(SettingsInstance* instance);        // item 707
void InstMarkUserCodeGet(SettingsInstance* instance);         // item 716
void InstMarkPropertyTypeDevice(SettingsInstance* instance);  // item 718
void InstMarkUserCodeDll(SettingsInstance* instance);         // item 719
