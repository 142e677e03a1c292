// Print notification: asks the optional "zeltnotice.dll" of the system
// directory whether job-complete and job-error notifications are offered and
// chosen, into items 562, 563 (offered) and 530, 531 (chosen).
#pragma once

#include <cstdint>

struct SettingsInstance;

constexpr uint32_t kNoticeCapsOnly = 0x1;

using NoticeCapabilityProc = int (*)(const char* printerName, uint32_t* capabilities);
using NoticeValueProc = int (*)(uint32_t* value);

void BidiLoadNotificationCaps(SettingsInstance* inst, uint32_t flags);
