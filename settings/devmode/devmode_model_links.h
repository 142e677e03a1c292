// The model queries and rule judgements that the devmode checks and the
// field synchronisation ask. Features, options and rules are records of the
// instance's fixed-up model image, handed around by address (none is null).
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "settings/model/model_image.h"

struct SettingsInstance;

// Byte offsets of the image records read here.
constexpr uint32_t kModelFeatureOptionsOffset = ImgFeature::kOptions;  // option list or value record pointer
constexpr uint32_t kModelFeatureTypeOffset = ImgFeature::kType;     // u16 type word of a feature
constexpr uint32_t kModelOptionCodeOffset = ImgOption::kCode;     // u16 option code of an option record
constexpr uint32_t kModelNumericMinOffset = ImgNumeric::kMinimum;    // i32 minimum of a Numeric value record
constexpr uint32_t kModelNumericMaxOffset = ImgNumeric::kMaximum;    // i32 maximum of a Numeric value record

// Feature type words (Identity and TypeUnknown bits removed).
constexpr uint16_t kFeaturePickOne = 1;
constexpr uint16_t kFeaturePickMany = 2;
constexpr uint16_t kFeatureBoolean = 4;
constexpr uint16_t kFeatureNumeric = 8;
constexpr uint16_t kFeaturePickPage = 0x101;
constexpr uint16_t kFeaturePickSlot = 0x201;
constexpr uint16_t kFeatureTypeFlagBits = 0x3000;

#include "settings/model/condition_eval.h"
#include "settings/model/model_query.h"
