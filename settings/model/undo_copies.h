// The nesting of the undo copies of a settings instance (InstPushUndo and
// InstPopUndo, settings_instance.h): the state holds three copies, and a
// push while all three are still live keeps the oldest aside, so that every
// nested pop returns to its own push. A font table (item 10005) that leaves
// the current buffer or the kept slot is freed only when no live copy still
// points at it.
#pragma once

#include <cstdint>

struct SettingsInstance;

// The number of pushes not yet popped.
uint32_t InstUndoDepth(const SettingsInstance* instance);
// 1 when a live undo copy points at the font table.
int InstUndoHoldsFontTable(SettingsInstance* instance, const void* table);
// Destruction: frees the font tables only the live undo copies point at and
// the copies kept aside, and forgets the nesting (the three copies of the
// state stay).
void InstFreeUndoCopies(SettingsInstance* instance);
