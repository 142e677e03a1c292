// Capability lists taken from the printer's model: input bins and their
// names, papers with their names and sizes, the smallest and largest paper
// extent, the resolutions, the ranges of a few numeric settings and the
// values a list setting offers now. They read the model image, the
// instance's settings, its model record and its custom-size slot cache, and
// change no setting. The printer-interface DLL answers the spooler's
// device-capability questions with them; the settings API's capability
// getters list through them.
//
// Lists: with a null output only the count is answered; otherwise elements
// are written in model option order. A list that cannot be made answers -1
// and keeps what it wrote before the failure.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// DEVMODE bin numbers of the bin feature (the item is not read). -1 when the
// model has no PickSlot bin feature with options, when one option has no
// selectable constant row, or when no bin is shown.
int CapsEnumBins(SettingsInstance* instance, uint16_t* out, uint16_t item);
// One name per shown bin, each in a slot of width characters (cleared, then
// the resource string of the option code, cut to fit). -1 when no bin is
// shown or there is no bin feature.
int CapsEnumBinNames(SettingsInstance* instance, WCHAR* out, int width, uint16_t item);

// Paper numbers of item 8 (the PickPage paper feature: shown options only)
// or of another PickOne item (every option). -1 as for the bins.
int CapsEnumPapers(SettingsInstance* instance, uint16_t* out, uint16_t item);
// One name per paper of CapsEnumPapers in slots of width characters: user
// papers 384-393 by the display name of their custom-size slot, any other
// by the resource string of its option code. An option without a constant
// row is named, not a failure.
int CapsEnumPaperNames(SettingsInstance* instance, WCHAR* out, int width, uint16_t item);
// Per paper a width and a length in 0.1 mm: user papers 384-393 and the
// custom paper 256 from their slot, any other from the option's size.
int CapsEnumPaperSizes(SettingsInstance* instance, int32_t* out, uint16_t item);

// Stored values of the shown options of a PickOne item; -1 without such a
// feature, when one option has no selectable constant row, or none is shown.
int CapsListItemValues(SettingsInstance* instance, uint32_t* out, uint16_t item);

// The resolutions: form 0 writes {x dpi, y dpi} pairs, form 1 one resolution
// id (or dpi) per element. Never fails: without a usable resolution feature
// one element from the model record's default resolution.
int CapsEnumResolutionList(SettingsInstance* instance, int32_t* out, int form);
int CapsEnumResolutionIds(SettingsInstance* instance, int32_t* out);

// The model record's custom-size limits in 1200-dpi dots (any may be null).
void CapsReadSizeLimits(const SettingsInstance* instance, uint32_t* minWidth, uint32_t* maxWidth,
                        uint32_t* minLength, uint32_t* maxLength);
// which 4: the smallest paper, any other value the largest. Writes {width,
// length} in 0.1 mm when out is given; answers (length << 16) | width.
uint32_t CapsGetExtent(SettingsInstance* instance, int16_t* out, int which);
// which 1: the largest paper, else the smallest; writes {width, length} in
// 0.1 mm when out is given; answers 1.
int CapsGetExtentPair(SettingsInstance* instance, int32_t* out, int which);

// The copies feature's maximum, or the model record's copies limit.
int32_t CapsGetMaxCopies(SettingsInstance* instance);
// The model record's landscape rotation angle.
int32_t CapsGetOrientationAngle(SettingsInstance* instance);
// 1 when a duplex unit is installed (item 10014 nonzero), else 0.
int CapsIsDuplexUnitInstalled(SettingsInstance* instance);

// Ranges of numeric features: 1, or 0 when no output is asked or a feature
// asked for is not Numeric with a value record (outputs written before stay).
// Scale: min = {minimum of 89, minimum of 90}, max = {the maxima}; both
// features must be usable before anything is written.
int CapsGetScaleRange(SettingsInstance* instance, int16_t* min, int16_t* max);
// Odd and even margins (98, 99), shifts (96, 97), creep (691, 692), in
// 1200-dpi dots.
int CapsGetMarginRange(SettingsInstance* instance, int32_t* minOdd, int32_t* maxOdd, int32_t* minEven,
                       int32_t* maxEven);
int CapsGetShiftRange(SettingsInstance* instance, int32_t* minX, int32_t* maxX, int32_t* minY, int32_t* maxY);
int CapsGetCreepRange(SettingsInstance* instance, int32_t* minInside, int32_t* maxInside, int32_t* minOutside,
                      int32_t* maxOutside);
