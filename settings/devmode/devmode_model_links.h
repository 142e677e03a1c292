// The model queries and rule judgements that the devmode checks and the
// field synchronisation ask. Features, options and rules are records of the
// instance's fixed-up model image, handed around by address (none is null).
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// Byte offsets of the image records read here.
constexpr uint32_t kModelFeatureOptionsOffset = 24;  // option list or value record pointer
constexpr uint32_t kModelFeatureTypeOffset = 38;     // u16 type word of a feature
constexpr uint32_t kModelOptionCodeOffset = 8;     // u16 option code of an option record
constexpr uint32_t kModelNumericMinOffset = 16;    // i32 minimum of a Numeric value record
constexpr uint32_t kModelNumericMaxOffset = 20;    // i32 maximum of a Numeric value record

// Feature type words (Identity and TypeUnknown bits removed).
constexpr uint16_t kFeaturePickOne = 1;
constexpr uint16_t kFeaturePickMany = 2;
constexpr uint16_t kFeatureBoolean = 4;
constexpr uint16_t kFeatureNumeric = 8;
constexpr uint16_t kFeaturePickPage = 0x101;
constexpr uint16_t kFeaturePickSlot = 0x201;
constexpr uint16_t kFeatureTypeFlagBits = 0x3000;

const uint8_t* ModelFindFeature(uint16_t id, const SettingsInstance* instance);
uint16_t ModelFeatureType(uint16_t id, const SettingsInstance* instance);
int64_t ModelFeatureDefault(uint16_t id, const SettingsInstance* instance);
const uint8_t* ModelFeatureOptions(uint16_t id, const SettingsInstance* instance, int32_t* defaultIndex);
const uint8_t* ModelFindOption(const uint8_t* feature, uint16_t code);

struct ModelRect {
  int32_t left, top, right, bottom;
};
int ModelPaperMetrics(SettingsInstance* instance, ModelRect* rect, int32_t out[2], uint16_t paperCode);
int ModelGetPaperExtent(SettingsInstance* instance, int32_t out[2], uint16_t item);
int ModelGetOutputPaperExtent(SettingsInstance* instance, int32_t out[2]);

int CondIsOptionHidden(const uint8_t* feature, uint16_t option, SettingsInstance* instance);
int CondIsOptionDisabled(const uint8_t* feature, uint16_t option, SettingsInstance* instance);
uint16_t ModelRunFeatureActions(const uint8_t* feature, SettingsInstance* instance);
