/*
 * Builds the value and name lists that capability getters hand to callers, following one pattern:
 * a null output asks for the count, otherwise the capacity in elements is checked before the block
 * is filled. Values come from the API command table or from an item's shown options, and names are
 * converted into fixed-width ANSI slots placed one after another. Naming a command's values joins
 * both sources, looking up each API value among the model's values and taking the name at the same
 * position. Temporary lists live in CapsWorkList objects, which free themselves on every return
 * path.
 */
#include "api/src/caps_lists.h"

#include <cstring>

#include "api/src/api_checks.h"
#include "platform/text.h"
#include "settings/devmode/device_caps.h"
#include "settings/model/command_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"

// The division test refuses an n whose byte size would overflow. Refusal and a failed allocation
// both leave data_ null, so users test the object before they use it.
template <typename T>
CapsWorkList<T>::CapsWorkList(size_t n)
    : data_(n <= SIZE_MAX / sizeof(T) ? static_cast<T*>(MemAllocZeroed(n * sizeof(T))) : nullptr) {}
template <typename T>
CapsWorkList<T>::~CapsWorkList() {
  MemFree(data_);
}
// The members are defined in this source file, so other files can link only against the element
// types instantiated here; a new type needs its own line.
template class CapsWorkList<uint16_t>;
template class CapsWorkList<uint32_t>;
template class CapsWorkList<int32_t>;
template class CapsWorkList<WCHAR>;
template class CapsWorkList<char>;

// Pairs an option code with a string id. Codes may share a string, as 2669 and 2672 both give 92.
// The zero row ends the search and must stay last.
const CapsOptionLabel CapsOptionLabelTable[] = {
    {2284, 261},   {2285, 262},   {2286, 263},   {2431, 1012},  {2435, 1013},  {2436, 1014},  {2447, 1018},
    {2448, 1019},  {2747, 1130},  {2746, 1131},  {2745, 1132},  {2856, 1143},  {2857, 1144},  {2122, 60401},
    {2126, 60402}, {2127, 60403}, {2128, 60404}, {2481, 491},   {2565, 60405}, {2883, 13014}, {2131, 60407},
    {2132, 60405}, {2026, 13479}, {2027, 13480}, {2701, 13463}, {2702, 13464}, {2514, 13467}, {2515, 13468},
    {3087, 13469}, {3088, 13470}, {2669, 92},    {2670, 13471}, {2671, 13472}, {2672, 92},    {2673, 13471},
    {2674, 13473}, {2184, 13474}, {2186, 13475}, {2185, 13476}, {2840, 13463}, {2841, 13464}, {3053, 13477},
    {3055, 13478}, {3197, 13537}, {3169, 13493}, {3170, 13494}, {3171, 13495}, {2001, 13376}, {0, 0},
};
// Ties the table to the published row count, with one more for the closing zero row, so adding a
// row without raising the constant stops the build.
static_assert(sizeof CapsOptionLabelTable / sizeof CapsOptionLabelTable[0] == kCapsOptionLabelRows + 1);

// Answers 0 for a code without a row, which callers take as having no label.
uint16_t CapsOptionLabelFor(uint16_t code) {
  if (code == 0) return 0;
  for (const CapsOptionLabel* row = CapsOptionLabelTable; row->code != 0; ++row)
    if (row->code == code) return row->stringId;
  return 0;
}

// Answers 1 when the slot holds the whole text with its terminator, 0 otherwise; text is never cut
// short. width counts bytes with the terminator, so a text of five single-byte characters needs a
// width of at least 6.
int CapsTextToSlot(const WCHAR* text, size_t maxChars, char* slot, int width) {
  if (text == nullptr || slot == nullptr || width <= 0) return 0;
  // The scan is bounded because a text that fills its buffer may have no terminator.
  size_t length = 0;
  while (length < maxChars && text[length] != 0) ++length;
  // Handled apart because WideCharToMultiByte treats a source length of 0 as an error.
  if (length == 0) {
    slot[0] = '\0';
    return 1;
  }
  if (length > static_cast<size_t>(INT32_MAX)) return 0;
  const int srcChars = static_cast<int>(length);
  // The host refuses a destination that is too small without writing; the
  // size is asked first so the terminator always has its byte.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, srcChars, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || bytes >= width) return 0;
  if (WideCharToMultiByte(CP_ACP, 0, text, srcChars, slot, bytes, nullptr, nullptr) != bytes) return 0;
  // The conversion was given an explicit length without the terminator, so it adds none itself.
  slot[bytes] = '\0';
  return 1;
}

int CapsStringToSlot(SettingsInstance* session, uint32_t stringId, char* slot, int width) {
  if (session == nullptr || session->state == nullptr) return 0;
  // The session's shared text buffer serves as scratch space, so whatever text it held before is
  // lost.
  WCHAR* text = session->state->text;
  // Emptied first so that a load which writes nothing yields an empty slot instead of the previous
  // text.
  text[0] = 0;
  ResLoadString(session, stringId, text, kInstTextChars, 0);
  return CapsTextToSlot(text, kInstTextChars, slot, width);
}

// Has the form CapsListToU32 calls as its value lister; the next function is the matching lister
// for CapsNamesToAnsi.
int CapsEnumItemOptions(SettingsInstance* session, uint16_t* out, uint16_t item) {
  return EnumItemOptions(session, out, item, 0);
}

int CapsEnumItemOptionNames(SettingsInstance* session, WCHAR* out, int width, uint16_t item) {
  return EnumItemOptionNames(session, out, width, item, 0);
}

int32_t ListFieldValues(SettingsInstance* session, int32_t, uint32_t* out, uint16_t command, size_t capacity) {
  int32_t n = 0;
  // The counting call reports success as 1, while the filling calls below report it as 0. An
  // answer of -1 is passed on as failure; any other answer, or a count of 0, means an empty list.
  const int r = ExcListCommandValues(session, command, 0, nullptr, &n);
  if (r != 1 || n <= 0) return r == -1 ? -1 : 0;
  if (command != Item::zdmOutputTrayID) {
    if (out == nullptr) return n;
    if (capacity < static_cast<size_t>(n)) return -1;
    int32_t fetched = 0;
    if (ExcListCommandValues(session, command, n, out, &fetched) != 0 || fetched != n) return -1;
    return n;
  }
  // Output trays: a leading 0 (the printer's choice), then the nonzero trays.
  CapsWorkList<uint32_t> work(static_cast<size_t>(n));
  if (!work) return -1;
  int32_t fetched = 0;
  if (ExcListCommandValues(session, command, n, work.get(), &fetched) != 0) return -1;
  int32_t k = 0;
  for (int32_t i = 0; i < fetched; ++i)
    if (work.get()[i] != 0) ++k;
  // A single nonzero tray leaves no choice, so the list shrinks to the leading 0. Trays {0, 4}
  // give k = 1 and total 1; trays {0, 4, 7} give k = 2 and total 3, written as 0, 4, 7.
  const int32_t total = 1 + k <= 2 ? 1 : 1 + k;
  if (out == nullptr) return total;
  if (capacity < static_cast<size_t>(total)) return -1;
  out[0] = 0;
  if (total == 1) return 1;
  int32_t at = 1;
  for (int32_t i = 0; i < fetched; ++i)
    if (work.get()[i] != 0) out[at++] = work.get()[i];
  return total;
}

// The lister writes 16-bit values, so they go through a work list and are widened one by one. The
// second call may deliver fewer values than counted, and that smaller number is the answer; more
// than counted is refused.
int32_t CapsListToU32(SettingsInstance* session, int32_t, uint32_t* out, uint16_t item, CapsValueLister lister,
                      size_t capacity) {
  const int n = lister(session, nullptr, item);
  if (out == nullptr) return n;
  if (n < 0) return -1;
  if (capacity < static_cast<size_t>(n)) return -1;
  CapsWorkList<uint16_t> work(static_cast<size_t>(n));
  if (!work) return -1;
  const int m = lister(session, work.get(), item);
  if (m < 0) return -1;
  if (m > n) return -1;
  for (int i = 0; i < m; ++i) out[i] = work.get()[i];
  return m;
}

// width measures both sides: characters per name in the wide list and bytes per slot in the
// output. With width 24 the third name starts at 48 in both. One name that does not fit its slot
// fails the whole call, though earlier slots are already written.
int32_t CapsNamesToAnsi(SettingsInstance* session, int32_t, char* out, int width, uint16_t item,
                        CapsNameLister lister, size_t capacity) {
  if (width <= 0) return -1;
  const int n = lister(session, nullptr, width, item);
  if (out == nullptr) return n;
  if (n < 0) return -1;
  if (capacity < static_cast<size_t>(n)) return -1;
  const size_t w = static_cast<size_t>(width);
  CapsWorkList<WCHAR> work(static_cast<size_t>(n) * w);
  if (!work) return -1;
  const int m = lister(session, work.get(), width, item);
  if (m < 0 || m > n) return -1;
  for (int i = 0; i < m; ++i) {
    const size_t at = static_cast<size_t>(i) * w;
    if (!CapsTextToSlot(work.get() + at, w, out + at, width)) return -1;
  }
  return m;
}

namespace {

// The names of ListFieldValueNames into out (room for capacity names): the
// answer that a count call gives too.
int32_t FillFieldValueNames(SettingsInstance* session, int32_t capsId, char* out, uint16_t command, int width,
                            CapsValueLister values, CapsNameLister names, int32_t c, size_t capacity) {
  if (capacity < static_cast<size_t>(c)) return -1;
  CapsWorkList<uint32_t> api(static_cast<size_t>(c));
  // c was counted by the caller; a list that no longer has that length is refused.
  if (!api || ListFieldValues(session, capsId, api.get(), command, static_cast<size_t>(c)) != c) return -1;

  // A model without the command's feature has no value to name: each API
  // value is then "not available", as one the feature lacks would be.
  const bool modelHasFeature = ModelFindFeature(command, session) != nullptr;
  int32_t d = 0;
  if (modelHasFeature) {
    d = CapsListToU32(session, capsId, nullptr, command, values, kCapsNoBound);
    if (d <= 0) return -1;
    const int32_t e = CapsNamesToAnsi(session, capsId, nullptr, width, command, names, kCapsNoBound);
    if (e <= 0) return -1;
    // Values and names that do not pair up cannot name anything.
    if (d != e) return -1;
  }
  const size_t w = static_cast<size_t>(width);
  // At least one row is allocated even when the model has no values, so a null list below means a
  // failed allocation.
  const size_t rows = d > 0 ? static_cast<size_t>(d) : 1;
  CapsWorkList<uint32_t> device(rows);
  CapsWorkList<char> deviceNames(rows * w);
  if (!device || !deviceNames) return -1;
  if (d > 0 && (CapsListToU32(session, capsId, device.get(), command, values, static_cast<size_t>(d)) != d ||
                CapsNamesToAnsi(session, capsId, deviceNames.get(), width, command, names, static_cast<size_t>(d)) != d))
    return -1;

  int32_t result = c;
  for (int32_t i = 0; i < c; ++i) {
    char* slot = out + static_cast<size_t>(i) * w;
    int32_t match = -1;
    // The first equal model value wins. If the API values are {3, 2} and the model has only {2,
    // 5}, the first slot gets the not-available text and the second gets the model's first name.
    for (int32_t j = 0; j < d && match < 0; ++j)
      if (device.get()[j] == api.get()[i]) match = j;
    if (match >= 0) {
      std::memcpy(slot, deviceNames.get() + static_cast<size_t>(match) * w, w);
    } else if (!CapsStringToSlot(session, kResNotAvailable, slot, width)) {
      // The loop goes on after a failed slot, so the remaining slots are still filled although the
      // answer is -1.
      result = -1;
    }
  }
  return result;
}

}  // namespace

int32_t ListFieldValueNames(SettingsInstance* session, int32_t capsId, char* out, uint16_t command, int width,
                            CapsValueLister values, CapsNameLister names, size_t capacity) {
  // Must precede the casts to size_t below, where a negative width would become a huge size.
  if (width <= 0) return -1;
  const int32_t c = ListFieldValues(session, capsId, nullptr, command, kCapsNoBound);
  if (c <= 0) return -1;
  if (out != nullptr) return FillFieldValueNames(session, capsId, out, command, width, values, names, c, capacity);
  // The count is what the fill delivers: a list the fill cannot make is
  // refused here already.
  CapsWorkList<char> scratch(static_cast<size_t>(c) * static_cast<size_t>(width));
  if (!scratch) return -1;
  return FillFieldValueNames(session, capsId, scratch.get(), command, width, values, names, c, static_cast<size_t>(c));
}

// Counts before filling because CapsListItemValues takes no capacity. A failed count is returned
// as it is.
int32_t CapsListItemValuesIn(SettingsInstance* session, uint32_t* out, uint16_t item, size_t capacity) {
  const int n = CapsListItemValues(session, nullptr, item);
  if (out == nullptr || n < 0) return n;
  if (capacity < static_cast<size_t>(n)) return -1;
  return CapsListItemValues(session, out, item);
}

int32_t CapsItemValueNames(SettingsInstance* session, int32_t, char* out, uint16_t item, int width, int naming,
                           size_t capacity) {
  const int n = CapsListItemValues(session, nullptr, item);
  if (n <= 0 || width <= 0) return -1;
  if (out == nullptr) return n;
  if (capacity < static_cast<size_t>(n)) return -1;
  CapsWorkList<uint32_t> values(static_cast<size_t>(n));
  const size_t w = static_cast<size_t>(width);
  CapsWorkList<WCHAR> text(w);
  if (!values || !text) return -1;
  if (CapsListItemValues(session, values.get(), item) != n) return -1;
  // An item without a definition or value map leaves map null, and the inner loop is then skipped.
  const SettingItem* setting = ItemFind(session, item);
  const ValueMapEntry* map =
      setting != nullptr && setting->definition != nullptr ? setting->definition->valueMap : nullptr;
  int32_t result = n;
  for (int i = 0; i < n; ++i) {
    char* slot = out + static_cast<size_t>(i) * w;
    // Looks for the pairs whose stored value equals the listed one; an option code of 0 ends the
    // map.
    for (const ValueMapEntry* pair = map; pair != nullptr && pair->optionCode != 0; ++pair) {
      if (pair->storedValue != values.get()[i]) continue;
      const uint16_t code = pair->optionCode;
      // In this mode the first matching pair names the value and ends the search, whereas the
      // label table mode goes on through the map.
      if (naming == kCapsNameByOptionCode) {
        text.get()[0] = 0;
        ResLoadString(session, code, text.get(), width, 0);
        if (!CapsTextToSlot(text.get(), w, slot, width)) result = -1;
        break;
      }
      // An unknown naming mode makes the answer -1 as soon as a value matches a pair, and nothing
      // is written for it.
      if (naming != kCapsNameByLabelTable) {
        result = -1;
        continue;
      }
      // A later pair the table also names writes the slot again.
      if (const uint16_t label = CapsOptionLabelFor(code); label != 0) {
        text.get()[0] = 0;
        ResLoadString(session, label, text.get(), width, 0);
        if (!CapsTextToSlot(text.get(), w, slot, width)) result = -1;
      }
    }
  }
  return result;
}
