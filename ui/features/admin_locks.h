// The administrator-lock row: the lock page 4031 and its status page 4032,
// the commands that copy lock values and restore administrator defaults,
// and the events that carry the locks into, or out of, the user's preset,
// quality-set and watermark settings.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

int LockPageHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                    WPARAM wParam, LPARAM lParam);
void LockPageShowValues(SettingsInstance* instance, DialogDescriptor* page);
void LockPageShowNup(SettingsInstance* instance, DialogDescriptor* page);
void LockPageLoadPresetText(SettingsInstance* instance);
// Command 326: the print method into zdmLockPrnMethod, but for 2, 5 and 7.
void LockTakePrintMethod(SettingsInstance* instance);
// Command 323: the printer's stored settings again, the two bidirectional
// flags kept; the merge's result.
int LockReloadPrinterSettings(SettingsInstance* instance);
// The watermark lock section of stamp index into the items; zdmWmID := index. 1.
int LoadWatermarkLock(SettingsInstance* instance, int index);
// Events 61 and 62: every stamp's lock section written, or emptied. 1.
int SaveWatermarkLocks(SettingsInstance* instance);
int ClearWatermarkLocks(SettingsInstance* instance);
// Events 63 and 64: the lock keys taken out of the member files of an
// exported settings package whose main file is path. 1.
int ClearPresetFileLocks(SettingsInstance* instance, const WCHAR* path);
int ClearQualityFileLocks(SettingsInstance* instance, const WCHAR* path);
// 1 when the file name of path has the package member form: "Y", six
// base-36 digits, an index character, "." and a three-character extension.
int LockIsPackageMemberPath(const WCHAR* path);
