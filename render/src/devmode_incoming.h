// The graphics DLL's merge of an application's devmode into its settings
// instance: the settings library's incoming merge over the devmode's own
// length (public part plus driver extra).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Flags of the merge at enabling a device state and at a document start.
constexpr uint32_t kMergeAtEnable = 0x10008;
constexpr uint32_t kMergeAtDocument = 0x20008;

// TRUE when merged; a null devmode re-merges the instance's own settings.
BOOL DevmodeMergeIncomingUi(SettingsInstance* instance, const DEVMODEW* devmode, uint32_t flags);

// The bytes an application's devmode says it has: public part plus driver
// extra. A public part too short to hold dmDriverExtra claims no private
// part (the field lies beyond it), and the merge refuses it as too short.
size_t DevmodeClaimedLength(const DEVMODEW* devmode);
