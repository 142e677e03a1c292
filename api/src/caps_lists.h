// The list helpers the capability getters share: the values an API command
// allows now and their model names, the model lists widened to 32 bits,
// model names as ANSI slots, and item values named through their value map.
// Every helper takes the capacity of the block it fills (elements or
// slots); a list that does not fit answers -1 and writes nothing past it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct SettingsInstance;

// The name of an API value the model does not offer ("Not available").
constexpr uint32_t kResNotAvailable = 204;

// No bound: the export's callers give none (the interface has no size).
constexpr size_t kCapsNoBound = SIZE_MAX;

// A 16-bit model list (CapsEnumBins, CapsEnumPapers, the item's PickOne
// options): the count, the elements into out when given, -1 on failure.
using CapsValueLister = int (*)(SettingsInstance* session, uint16_t* out, uint16_t item);
// Its names in UTF-16 slots of width characters.
using CapsNameLister = int (*)(SettingsInstance* session, WCHAR* out, int width, uint16_t item);

// The two listers over every option of an item's PickOne feature (no filter).
int CapsEnumItemOptions(SettingsInstance* session, uint16_t* out, uint16_t item);
int CapsEnumItemOptionNames(SettingsInstance* session, WCHAR* out, int width, uint16_t item);

// The values the API command allows now, in the command's option order.
// The output-tray command (53) answers a leading 0 and then its nonzero
// trays; a single nonzero tray answers only the 0. 0 when nothing is
// allowed; -1 when a work list cannot be had or the list does not fit.
int32_t ListFieldValues(SettingsInstance* session, int32_t capsId, uint32_t* out, uint16_t command,
                        size_t capacity);
// One ANSI name of width bytes for each value of ListFieldValues: the name
// of the first model value equal to it, else resource string 204 (every
// value when the model has no feature of the command's item). -1 when
// nothing is allowed, the model lists fail, are empty or differ in length
// (nothing written), or a name does not fit its slot. A count call (out
// null) answers what the fill would: the count, or -1.
int32_t ListFieldValueNames(SettingsInstance* session, int32_t capsId, char* out, uint16_t command, int width,
                            CapsValueLister values, CapsNameLister names, size_t capacity);
// A 16-bit model list widened to unsigned 32-bit elements.
int32_t CapsListToU32(SettingsInstance* session, int32_t capsId, uint32_t* out, uint16_t item,
                      CapsValueLister lister, size_t capacity);
// Model names converted to ANSI slots of width bytes.
int32_t CapsNamesToAnsi(SettingsInstance* session, int32_t capsId, char* out, int width, uint16_t item,
                        CapsNameLister lister, size_t capacity);

// Namings of CapsItemValueNames.
constexpr int kCapsNameByLabelTable = 0;  // CapsOptionLabelTable's string ids
constexpr int kCapsNameByOptionCode = 1;  // the option code is the string id
// One name of width bytes per value of CapsListItemValues(item), taken
// through the item's value map. A value no pair names keeps its slot as
// given. -1 for no values, another naming, or a name that does not fit.
int32_t CapsItemValueNames(SettingsInstance* session, int32_t capsId, char* out, uint16_t item, int width,
                           int naming, size_t capacity);
// CapsListItemValues with a capacity: -1 when the list does not fit.
int32_t CapsListItemValuesIn(SettingsInstance* session, uint32_t* out, uint16_t item, size_t capacity);

// Rows {option code, string id} naming the options whose code is not the id
// of their display string; ended by a row of code 0.
struct CapsOptionLabel {
  uint16_t code;
  uint16_t stringId;
};
extern const CapsOptionLabel CapsOptionLabelTable[];
constexpr int kCapsOptionLabelRows = 48;
// The string id of the code in the table, or 0.
uint16_t CapsOptionLabelFor(uint16_t code);

// The text (at most maxChars characters, ending at its terminator) as ANSI
// in the system code page into a slot of width bytes with its terminator;
// 1, or 0 when it does not fit (the slot is then untouched).
int CapsTextToSlot(const WCHAR* text, size_t maxChars, char* slot, int width);
// Resource string id into the slot of width bytes (loaded into the
// session's text buffer): 1, or 0 when it does not fit.
int CapsStringToSlot(SettingsInstance* session, uint32_t stringId, char* slot, int width);

// A zero-filled work list of n elements, freed with the holder.
template <typename T>
class CapsWorkList {
 public:
  explicit CapsWorkList(size_t n);
  ~CapsWorkList();
  CapsWorkList(const CapsWorkList&) = delete;
  CapsWorkList& operator=(const CapsWorkList&) = delete;
  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_;
};
