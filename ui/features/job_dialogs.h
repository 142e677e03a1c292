// The dialogs of the job and device row: the print method's OK, Cancel and
// refusal notice (page 1019), the version pages 1025 and 4027, the user-code
// input 1027, the disk limit 4029 and the hidden functions 1065.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

constexpr uint16_t kJobDialogPrintMethod = 1019;
constexpr uint16_t kJobDialogVersion = 1025;
constexpr uint16_t kJobDialogVersion2 = 4027;
constexpr uint16_t kJobDialogUserCode = 1027;
constexpr uint16_t kJobDialogHiddenFunctions = 1065;
constexpr uint16_t kJobDialogDiskLimit = 4029;
constexpr uint16_t kJobDialogPasswordAgain = 4005;

// The change flag of a job password of page 1019: edited and not yet entered
// again.
constexpr uint32_t kChangeJobPassword = 0x8000000;

// 1 swallows a paste or refuses an OK (the dialog stays open), 0 lets the
// engine go on. Of page 1019 only the page's own messages and the refusal
// notice come here.
int JobDialogHandler(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control, UINT message,
                     WPARAM wParam, LPARAM lParam);

// The file a job-merge name stands for: the folder of "DrvDefJobMergePath"
// ("<OS>" and "<OSDRIVE>" expanded from the Windows directory), the name and
// the extension of "DrvDefJobMergeFileExt", into path (MAX_PATH). 0 when the
// name may be used (path empty for an empty name), else the string of the
// error: 10051 for a name with a character a file name cannot hold or a path
// that does not fit, 10050 for a file that exists already.
uint16_t JobMergeCheckName(SettingsInstance* instance, const WCHAR* name, WCHAR* path);
