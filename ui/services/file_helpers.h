// File helpers of set-up and the settings packages: deleting the files that
// match a pattern, clearing a read-only attribute, copying a driver file
// under a time rule and copying a file only when needed.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Deletes every plain file the pattern (with a folder part) matches; a
// folder or a link is never deleted. 1 when at least one file was cleared
// for deletion, 0 for none, a null pattern or one without a folder part.
int PathDeleteMatching(const WCHAR* pattern);
// Drops the read-only attribute of a file that has it; always 1.
int PathClearReadOnly(const WCHAR* path);
// PathCopyDriverFileEx with the time mode passed on.
int PathCopyDriverFileTimed(const WCHAR* target, const WCHAR* sourceName, int mode, SettingsInstance* inst,
                            int timeMode);
// Copies source to target when needed; both must be absolute ("X:..."),
// else 0. The same path (ignoring case) gives 1. Mode 1: 0 without a source,
// 1 when the target exists (kept), else the copy's result. Any other mode:
// 0 without a source or when both files have the same last-write time, else
// the old target is deleted and the copy's result answered.
int PathCopyIfNeeded(const WCHAR* target, const WCHAR* source, uint16_t mode);
