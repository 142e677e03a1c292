// The model-class codes (the machine id a devmode carries in item 35,
// zdmMachineID) and the driver types (item 242, zdmDriverType) the settings
// library tells apart.
#pragma once

#include <cstdint>

// This system's model class: the ModelRecord's and every valid devmode's.
constexpr uint32_t kModelClassZelt = 18;
// Classes with their own paper size classes and tray lists (condition items
// 842-846); 158 and 186 share 144's paper classes and 158's trays.
constexpr uint32_t kModelClass144 = 144;
constexpr uint32_t kModelClass158 = 158;
constexpr uint32_t kModelClass162 = 162;
constexpr uint32_t kModelClass186 = 186;
// Classes for which paper 5 can pass the BF unit's fixed short-edge check.
constexpr uint32_t kModelClass151 = 151;
constexpr uint32_t kModelClass174 = 174;

// Driver types of a devmode (item 242) and of a ModelRecord's requirement:
// a record of type 0 or 1 requires that type, any other accepts both.
constexpr uint32_t kDriverTypeDomestic = 0;  // ZDMDRIVERTYPE_DOM
constexpr uint32_t kDriverTypeExport = 1;    // ZDMDRIVERTYPE_EXP
