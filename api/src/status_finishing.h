// The finishing and page-layout status records of the driver API: duplex
// with binding margins, image shift, sort, staple, punch, fold, paper
// rotation, manual-tray orientation, index rotation, back and reverse
// covers, edge and corner, margin overlap, crop marks, creep margins, page
// separation and folding.
#pragma once

#include <cstdint>

struct SettingsInstance;

// Lengths of these records are tenths of a millimetre; the items hold
// 1200-dpi dots.
constexpr uint32_t kStatusLengthUnit = 1;
constexpr uint32_t kStatusLengthDpi = 1200;

// 1 when turning the switch item on together with item := value survives
// the model's rules, else 0; the settings are left as they were.
int StatusTrySwitchOn(SettingsInstance* session, uint32_t statusId, uint16_t switchItem, uint16_t item,
                      uint32_t value);

// Slots of the records (contracts in status_engine.h); the status id picks
// the record.
int StatusFinishingSet(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed, int32_t mode);
int StatusFinishingVerify(SettingsInstance* session, uint32_t statusId, void* data, uint8_t* changed,
                          int32_t mode);
int32_t StatusFinishingGet(SettingsInstance* session, uint32_t statusId, void* out, uint32_t version);
