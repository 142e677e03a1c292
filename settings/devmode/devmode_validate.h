// Whether a value is acceptable for a setting: checked against the model
// description (offered, hidden and disabled options, numeric ranges) and,
// for the public DEVMODEW fields, against fixed ranges when the model does
// not describe the field. Also the paper-id predicates.
#pragma once

#include <cstdint>

struct SettingsInstance;
struct SettingItem;

// Check results.
constexpr int kCheckRefused = 0;
constexpr int kCheckAllowed = 1;
constexpr int kCheckNoKeyword = 2;   // no such item, or no keyword
constexpr int kCheckNoFeature = 3;   // the model has no feature for the item
constexpr int kCheckHidden = 4;      // forbidden by a rule
constexpr int kCheckDisabled = 5;    // conflicting; callers treat it as allowed

// The value against feature (the item's own or a variant; none allowed):
// 0, 1, 4 or 5. May bring the N-up kind (item 91) in line with item 92.
int DevmodeRuleCheckValue(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance,
                          const uint8_t* feature);
// 2, 3, or DevmodeRuleCheckValue with the item's own feature.
int DevmodeValidateItemValue(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance);
// 1 allowed (or conflicting), 0 refused or hidden, 2, 3.
int DevmodeCheckItemValue(uint16_t id, int64_t value, SettingsInstance* instance);
// The stricter check: the option must be offered and not hidden. 0 or 1.
int DevmodeRuleCheckVisible(const SettingItem* item, uint16_t id, int64_t value, SettingsInstance* instance);
// 1 when visible, else 0; 2, 3.
int DevmodeCheckVisibleValue(uint16_t id, int64_t value, SettingsInstance* instance);
// As DevmodeCheckVisibleValue, but an unacceptable value is repaired where
// the item allows (model default, or option 0 of zdmPresetNo).
int DevmodeValidateVisibleOrDefault(uint16_t id, int64_t value, SettingsInstance* instance);

// Public-field validators: 1 accepted, 0 refused.
int DevmodeIsValidDefaultSource(int64_t value, SettingsInstance* instance);
int DevmodeIsValidOrientation(int64_t value, SettingsInstance* instance);
int DevmodeIsValidPaperSize(int64_t value, SettingsInstance* instance);
int DevmodeIsValidFormName(int64_t value, SettingsInstance* instance);
int DevmodeIsValidPrintQuality(int64_t value, SettingsInstance* instance);
int DevmodeIsValidColor(int64_t value, SettingsInstance* instance);
int DevmodeIsValidDuplex(int64_t value, SettingsInstance* instance);
int DevmodeIsValidTTOption(int64_t value, SettingsInstance* instance);
int DevmodeIsValidICMMethod(int64_t value, SettingsInstance* instance);
int DevmodeIsValidICMIntent(int64_t value, SettingsInstance* instance);
int DevmodeIsValidMediaType(int64_t value, SettingsInstance* instance);
int DevmodeIsValidDitherType(int64_t value, SettingsInstance* instance);
// -4 to -1, the DMRES levels.
int DevmodeIsPrintQualityLevel(int64_t value);
// 1 to 118, or in the allowed values of dmPaperSize.
int DevmodeIsKnownPaperSize(int64_t value);

// Paper ids: 256, 384-393 and 448 are driver-defined; 1024 is "output paper
// follows the input paper"; twelve papers have a custom-size slot.
int DevmodeIsCustomPaperId(int32_t paper);
int DevmodeIsAutoPaper(int32_t paper);
int DevmodeHasCustomSlot(int32_t paper);
// Slot 0-9 of dmPaperSize / of zdmOutPaperSize (item 46) when it is a user
// custom size (384-393), else -1.
int DevmodeCustomSlotOfPaper(const SettingsInstance* instance);
int DevmodeCustomSlotOfOutputPaper(const SettingsInstance* instance);

// zdmPresetNo (item 37) keeps 0 to 127 and 255 (option codes 119-134 read as
// 0-15, 118 as 255); any other value becomes the value of option code 0.
void DevmodeRepairPresetNo(SettingsInstance* instance, SettingItem* item, int64_t value);
