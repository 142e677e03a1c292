// The public-field merge of an incoming devmode and its collate test, as
// the incoming merge and the default field chain call them.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Merges the public DEVMODEW fields of source (an incoming devmode already
// copied into driver-devmode shape) into destination (the instance's current
// buffer). Nothing happens when either is missing.
void DevmodeMergePublicFields(uint8_t* destination, const uint8_t* source, SettingsInstance* instance);
// 1 when the sort command offers a collated choice.
int DevmodeIsCollateSupported(SettingsInstance* instance);
