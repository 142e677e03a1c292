// Text and numeric edits: their limits, how a stored value is shown, how
// typed text is stored, and the commit of a numeric edit when it is left.
#include "ui/engine/kind_edits.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/user_controls.h"
#include "settings/model/compile_context.h"
#include "settings/model/control_extra.h"
#include "settings/model/dialog_table.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/model_image.h"
#include "settings/model/model_query.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/control_kinds.h"
#include "ui/engine/control_wndproc.h"
#include "ui/engine/rule_apply.h"

namespace {

// Moves values between edit windows and setting items in both directions. Text is stored on each
// change, cut to the item's size, and trimmed when the edit is left. Numbers are parsed with a
// fixed-point scale, and display-unit edits are converted to dots before they are stored. Feature
// modules can supply or learn a number through events, and leaving a numeric edit commits it and
// applies the value to the page. While an update writes to a numeric edit, numEditShowing names
// that window, so that the change it causes is not stored as typing.
constexpr int kTextChars = 1025;
constexpr int kAnsiBytes = 2050;
constexpr int kUnitChars = 16;
constexpr uint32_t kFlagDisplayUnits = 0x80000000u;
constexpr uint32_t kFlagLimit260 = 0x400000;
constexpr uint32_t kFlagKeepBlanks = 0x800000;
constexpr uint16_t kPasswordOnly = 0x100;
// Both largest sizes are compared with whole units, that is, after the parsed number has been
// divided by the display scale.
constexpr int32_t kLargestMillimetres = 45455070;
constexpr int32_t kLargestInches = 1789569;
constexpr uint16_t kCustomSizeDialog = 1017;
constexpr uint16_t kCustomSizeListDialog = 1041;

using Text = std::u16string;

bool Stored(const SettingItem* item) { return item != nullptr && ItemRegion(item) != 0; }
bool DisplayUnits(const ControlDescriptor* control) { return (control->flags & kFlagDisplayUnits) != 0; }
// Display values are whole numbers of tenths in metric and of hundredths in inches: 12.5 is held
// as 125 and 4.92 as 492.
int DisplayScale(SettingsInstance* instance) { return ItemIsMetric(instance) != 0 ? 10 : 100; }

Text WindowText(HWND window, int chars = kTextChars) {
  if (window == nullptr) return Text();
  Text text(static_cast<size_t>(chars) + 1, u'\0');
  const int n = GetWindowTextW(window, text.data(), chars + 1);
  // An empty window and a failed read both end as an empty string.
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void Replace(Text& text, const Text& from, const Text& to) {
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. The pattern must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool Multiline(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0; }

// The text cut to what fits into bytes of the ANSI code page.
Text AnsiCut(const Text& text, int bytes) {
  if (bytes <= 0 || text.empty()) return Text();
  std::string ansi(static_cast<size_t>(text.size()) * 2 + 2, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
  // Text that fits is returned as it came, not converted back, so characters the code page lacks
  // are lost only when a cut is really needed.
  if (n <= bytes) return text;
  ansi.resize(static_cast<size_t>(n));
  const int keep = static_cast<int>(ItemAnsiCutLength(ansi.c_str(), static_cast<uint32_t>(bytes)));
  Text back(static_cast<size_t>(keep) + 1, u'\0');
  const int m = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), keep, back.data(), keep + 1);
  back.resize(m > 0 ? static_cast<size_t>(m) : 0);
  return back;
}

Text ItemText(SettingsInstance* instance, const SettingItem* item) {
  Text text(ItemLength(item) + 1, u'\0');
  ItemGetString(instance, item, text.data());
  // The buffer is cut at the first zero, so that comparing it with window text is not upset by the
  // padding behind the string.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void ShowText(HWND window, const Text& text, bool keepCaret = false) {
  // Setting equal text again would move the caret and could send another change notice, so an
  // unchanged window is left alone.
  if (window == nullptr || WindowText(window) == text) return;
  // A new text puts the caret at the start; in a text edit being typed into
  // (the stored form of a character differs from the typed one) the next
  // characters would then land in front, so there the caret is kept.
  const bool typing = keepCaret && GetFocus() == window;
  DWORD start = 0, end = 0;
  if (typing) SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SetWindowTextW(window, text.c_str());
  if (typing) {
    // The selection is limited to the new length: a caret at 5 goes to 3 when the text shrinks to
    // three characters.
    const DWORD length = static_cast<DWORD>(text.size());
    SendMessageW(window, EM_SETSEL, std::min(start, length), std::min(end, length));
  }
}

// ---- Numbers ----------------------------------------------------------------

int Decimals(int scale) {
  int digits = 0;
  // Scale 100 gives 2 decimals, 10 gives 1, and 1 or 0 gives none.
  for (int s = scale; s >= 10; s /= 10) ++digits;
  return digits;
}

// The parse with its overflow mark.
int32_t Parse(const WCHAR* text, int scale, SettingsInstance* instance, bool* overflow) {
  *overflow = false;
  if (text == nullptr) return 0;
  const int decimals = Decimals(scale);
  const WCHAR separator = ItemUsesDecimalComma(instance) != 0 ? u',' : u'.';
  bool negative = false;
  const WCHAR* p = text;
  // Everything before the first digit is skipped, and a minus sign anywhere in that part makes the
  // number negative. Text without a digit gives 0 and is not an overflow.
  while (*p != 0 && !(*p >= u'0' && *p <= u'9')) {
    if (*p == u'-') negative = true;
    ++p;
  }
  if (*p == 0) return 0;
  int64_t value = 0;
  // The limit is tested after each digit, so the 64-bit value cannot wrap. Even with the four
  // decimals a 16-bit scale can ask for, it stays near 1.1e16.
  constexpr int64_t kLimit = int64_t{1} << 40;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    if (value > kLimit) {
      *overflow = true;
      return 0;
    }
  }
  // Missing decimals are filled with zeros and surplus ones dropped without rounding. At scale
  // 100, "12" gives 1200, "12.3" gives 1230 and "12.345" gives 1234. Whatever follows the number,
  // such as the unit, is not read.
  int read = 0;
  if (*p == separator) {
    for (++p; read < decimals && *p >= u'0' && *p <= u'9'; ++p, ++read) value = value * 10 + (*p - u'0');
  }
  for (; read < decimals; ++read) value *= 10;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) {
    *overflow = true;
    return 0;
  }
  return static_cast<int32_t>(value);
}

// A null address means the control has no numeric record, and the other fields are then 0. For a
// display-unit edit the minimum and maximum are in dots, so they must be compared before the value
// is converted for display.
struct NumericRecord {
  const uint8_t* address = nullptr;
  uint16_t unitId = 0;
  // Does not include the unit text, whose length is added wherever the edit's limit is set.
  int maxChars = 0;
  int scale = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

NumericRecord ReadNumeric(const ControlDescriptor* control) {
  NumericRecord n;
  n.address = ModelNumericRecord(control->node);
  if (n.address == nullptr) return n;
  const ImageRef r(n.address);
  n.unitId = r.U16(ImgNumeric::kNumber1);
  n.maxChars = r.I16(ImgNumeric::kNumber2);
  n.scale = r.I16(ImgNumeric::kNumber6);
  n.minimum = r.I32(ImgNumeric::kMinimum);
  n.maximum = r.I32(ImgNumeric::kMaximum);
  return n;
}

Text UnitText(SettingsInstance* instance, const NumericRecord& record) {
  if (record.address == nullptr || record.unitId == 0) return Text();
  WCHAR unit[kUnitChars + 1] = {};
  ResLoadString(instance, record.unitId, unit, kUnitChars + 1, 0);
  return Text(unit);
}

// Display units take precedence over the record's own scale. With neither, the scale is 0 and the
// edit holds whole numbers.
int EditScale(SettingsInstance* instance, const ControlDescriptor* control, const NumericRecord& record) {
  if (DisplayUnits(control)) return DisplayScale(instance);
  return record.address != nullptr ? record.scale : 0;
}

// The typed text's value in the item's terms (dots for display units).
int32_t TypedValue(SettingsInstance* instance, const ControlDescriptor* control, const NumericRecord& record,
                   const Text& text) {
  bool overflow = false;
  const int32_t d = Parse(text.c_str(), EditScale(instance, control, record), instance, &overflow);
  return DisplayUnits(control) ? ItemUnitsToDots(instance, 0, d) : d;
}

// The value a feature module supplies through event (non-zero: display
// units of a display-unit edit), else the stored value; answered tells
// whether a module gave one.
int32_t ModuleOrStored(SettingsInstance* instance, ControlDescriptor* control, uint32_t event, bool* answered) {
  // The control's address goes in and the value comes back in the same structure. Since 0 means no
  // answer, a module cannot supply 0 itself; the stored value is used then.
  CtrlEventData data{reinterpret_cast<uintptr_t>(control), 0};
  UcfSendEvent(instance, event, &data);
  *answered = data.value != 0;
  if (data.value != 0) {
    const auto units = static_cast<int32_t>(data.value);
    return DisplayUnits(control) ? ItemUnitsToDots(instance, 0, units) : units;
  }
  return static_cast<int32_t>(ItemGetCode(instance, control->item));
}

Text Formatted(SettingsInstance* instance, int scale, int32_t value, const Text& unit) {
  WCHAR buffer[64] = {};
  ResFormatFixedPoint(buffer, 64, static_cast<uint32_t>(scale), value, instance);
  // The unit is appended with nothing in between, so a blank before it has to be part of the unit
  // string.
  return Text(buffer) + unit;
}

bool ItemIsNumber(const SettingItem* item) {
  const uint32_t type = ItemType(item);
  return type >= 1 && type <= 6;
}

}  // namespace

const uint8_t* CtrlStringRecord(const uint8_t* node) {
  if (node == nullptr) return nullptr;
  const ImageRef f(node);
  // Features of any other type give null, and the text edit then takes its limit from the item's
  // length.
  if (ModelBaseType(f.U16(ImgFeature::kType)) != kUiString) return nullptr;
  return f.Ref(ImgFeature::kOptions).address();
}

int32_t NumEditParse(const WCHAR* text, int scale, SettingsInstance* instance) {
  // The overflow mark is dropped here, so a result of 0 can mean zero, no digits or a number
  // beyond 32 bits.
  bool overflow = false;
  return Parse(text, scale, instance, &overflow);
}

// ---- Text edits -------------------------------------------------------------

int CtrlKindEditInit(SettingsInstance*, DialogDescriptor*, ControlDescriptor* control) {
  if (control->item == nullptr || control->hwnd == nullptr) return 0;
  int limit = 0;
  if (const uint8_t* record = CtrlStringRecord(control->node)) {
    const ImageRef r(record);
    limit = r.I16(ImgString::kNumber);
    if ((control->flags & kFlagLimit260) != 0 && limit > 260) limit = 260;
    // The flags must equal this value exactly; with another bit set beside it the edit is not
    // masked.
    if (r.U16(ImgString::kFlags) == kPasswordOnly) SendMessageW(control->hwnd, EM_SETPASSWORDCHAR, u'*', 0);
  } else {
    const uint32_t type = ItemType(control->item);
    const int bytes = static_cast<int>(ItemLength(control->item));
    // Types 8 and 11 take two bytes for each character, and one character is kept for the
    // terminator: 64 bytes allow 31 characters there and 63 in the other types.
    limit = (type == 8 || type == 11) ? bytes / 2 - 1 : bytes - 1;
  }
  // A limit of 0 must not be sent, because EM_LIMITTEXT takes it as a request for the largest
  // possible limit.
  if (limit > 0) SendMessageW(control->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 1;
}

void CtrlKindEditUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (control->hwnd == nullptr || CtrlGetExtra(control, kExtraChoice) != nullptr) return;
  // Without a stored item the window's own text is used, so only the line break conversion can
  // change what is shown.
  Text text = Stored(control->item) ? ItemText(instance, control->item) : WindowText(control->hwnd);
  // The item keeps a line break as a backslash and the letter n, while a multiline edit needs CR
  // LF. The command handler converts the other way before it compares or stores.
  if (Multiline(control->hwnd)) Replace(text, u"\\n", u"\r\n");
  ShowText(control->hwnd, text, true);
}

int CtrlKindEditCommand(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control, WPARAM wParam,
                        LPARAM) {
  const WORD code = HIWORD(wParam);
  if (!Stored(control->item) || control->hwnd == nullptr) return 0;
  const int bytes = static_cast<int>(ItemLength(control->item));
  // One keystroke sends EN_UPDATE and then EN_CHANGE. The first stores the text, and the second
  // finds the item equal and reports no change.
  if (code == EN_CHANGE || code == EN_UPDATE) {
    Text text = WindowText(control->hwnd);
    if (Multiline(control->hwnd)) Replace(text, u"\r\n", u"\\n");
    // One byte is kept for the terminator. The cut has to come before the comparison, or text that
    // is too long would look new each time.
    text = AnsiCut(text, bytes - 1);
    if (text == ItemText(instance, control->item)) return 0;
    ItemSetString(instance, control->item, text.c_str());
    return 1;
  }
  if (code == EN_KILLFOCUS) {
    Text text = WindowText(control->hwnd, bytes);
    if (Multiline(control->hwnd)) Replace(text, u"\r\n", u"\\n");
    if ((control->flags & kFlagKeepBlanks) != 0) return 0;
    const size_t first = text.find_first_not_of(u' ');
    const size_t last = text.find_last_not_of(u' ');
    // Text of blanks only has no first character and becomes empty. In "  A4 " the first is at 2
    // and the last at 3, which leaves "A4".
    const Text trimmed = first == Text::npos ? Text() : text.substr(first, last - first + 1);
    // Trimming can only shorten, so equal lengths mean that nothing changed. The item is written
    // before the window, so that a change notice from the new window text finds the value already
    // stored.
    if (trimmed.size() != text.size()) {
      ItemSetString(instance, control->item, trimmed.c_str());
      Text shown = trimmed;
      if (Multiline(control->hwnd)) Replace(shown, u"\\n", u"\r\n");
      SetWindowTextW(control->hwnd, shown.c_str());
    }
  }
  return 0;
}

// ---- Numeric edits ----------------------------------------------------------

int CtrlKindNumEditInit(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (control->item == nullptr || control->hwnd == nullptr) return 0;
  const NumericRecord record = ReadNumeric(control);
  // With 6 characters in the record and a unit of 3, the edit accepts 9. Without a record it
  // accepts 6.
  const int limit =
      record.address != nullptr ? record.maxChars + static_cast<int>(UnitText(instance, record).size()) : 6;
  SendMessageW(control->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
  return 1;
}

void CtrlKindNumEditUpdate(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  if (control->item == nullptr || control->hwnd == nullptr) return;
  const NumericRecord record = ReadNumeric(control);
  const bool units = DisplayUnits(control);
  const bool focused = GetFocus() == control->hwnd;
  SettingItem* unitItem = nullptr;
  ItemGetCodeById(instance, Item::zdmDspUnit, &unitItem);
  const bool unitJustWritten = unitItem != nullptr && (unitItem->stateBits & 0x3) == 1;
  Text text = WindowText(control->hwnd);
  // After a change of display unit the window still shows a number in the old unit. Dropping it
  // keeps that number from being read with the new scale.
  if (unitJustWritten) text.clear();
  const int32_t typed = TypedValue(instance, control, record, text);
  bool answered = false;
  int32_t current = ModuleOrStored(instance, control, kUcfEventEditShow, &answered);
  bool unchanged = typed == current;
  // In inches a module can ask for a looser test: the text then counts as unchanged when it
  // matches the value in hundredths, even if the two differ in dots.
  if (!unchanged && units && ItemIsMetric(instance) == 0) {
    CtrlEventData flag{reinterpret_cast<uintptr_t>(control), 0};
    UcfSendEvent(instance, kUcfEventEditInchText, &flag);
    bool overflow = false;
    if (flag.value != 0) {
      unchanged = Parse(text.c_str(), 100, instance, &overflow) == ItemDotsToUnits(instance, 0, current);
    }
  }
  // An edit with focus is left alone while its text stands for the current value, so an emptied
  // one over a value of 0 stays empty. Without focus, an empty edit or one whose unit was just
  // written is always formatted again.
  if ((!text.empty() || focused) && (!unitJustWritten || focused) && unchanged) return;

  int32_t shown = current;
  if (units && record.address != nullptr) {
    int32_t dots = current;
    // Only an empty edit brings the value itself into the record's range. With a range of 100 to
    // 500, a stored 600 is shown as 500 and also written back, unless one of the low two state
    // bits is set.
    if (text.empty()) {
      const int32_t limited = std::min(std::max(dots, record.minimum), record.maximum);
      if (limited != dots && (control->state & 0x3) == 0) ItemWriteCode(instance, control->item, static_cast<uint32_t>(limited));
      dots = limited;
    }
    shown = ItemDotsToUnits(instance, 0, dots);
    int32_t low = 0, high = 0;
    // The control's own limits are in display units and change only the text shown, not the item.
    // A value outside the record's range skips them and is shown as it is.
    if (dots >= record.minimum && dots <= record.maximum && ItemControlRangeLimits(instance, control, &low, &high) != 0) {
      if (shown < low) shown = low;
      if (shown > high) shown = high;
    }
  } else if (units) {
    shown = ItemDotsToUnits(instance, 0, current);
  }
  const int scale = units ? DisplayScale(instance) : (record.address != nullptr ? record.scale : 0);
  // What the update shows is not typed: a value shown limited to the
  // control's range must not be stored by the change it notifies.
  const HWND outer = instance->state->numEditShowing;
  instance->state->numEditShowing = control->hwnd;
  ShowText(control->hwnd, Formatted(instance, scale, shown, UnitText(instance, record)));
  instance->state->numEditShowing = outer;
}

int CtrlKindNumEditCommand(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control, WPARAM wParam,
                           LPARAM) {
  if (control->item == nullptr || control->hwnd == nullptr) return 0;
  const WORD code = HIWORD(wParam);
  const NumericRecord record = ReadNumeric(control);
  if (code == EN_UPDATE) {
    const Text unit = UnitText(instance, record);
    if (record.address == nullptr || unit.empty()) return 0;
    const Text text = WindowText(control->hwnd);
    // The unit widens the limit only while it stands at the end. With 6 characters and a unit of 3
    // the limit is 9, and it falls back to 6 once part of the unit is deleted, so the freed places
    // cannot be filled with digits.
    const bool endsWithUnit = text.size() >= unit.size() && text.compare(text.size() - unit.size(), unit.size(), unit) == 0;
    const int limit = record.maxChars + (endsWithUnit ? static_cast<int>(unit.size()) : 0);
    SendMessageW(control->hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    return 0;
  }
  if (code != EN_CHANGE) return 0;
  // An item with one of the low two state bits set, or one whose type is not a number, is not
  // written by typing.
  if ((control->state & 0x3) != 0 || !ItemIsNumber(control->item)) return 0;
  if (instance->state->numEditShowing == control->hwnd) return 0;
  const bool units = DisplayUnits(control);
  const Text text = WindowText(control->hwnd);
  bool overflow = false;
  const int scale = EditScale(instance, control, record);
  const int32_t d = Parse(text.c_str(), scale, instance, &overflow);
  // From here d is the number in the edit's own units and e the same value as the item stores it.
  // They differ only for display units.
  int64_t e = d;
  if (units) {
    const uint32_t type = ItemType(control->item);
    const int32_t whole = scale > 0 ? d / scale : d;
    const int32_t largest = ItemIsMetric(instance) != 0 ? kLargestMillimetres : kLargestInches;
    // A negative size becomes -1, which the test below rejects together with values too large for
    // the item's type.
    e = d >= 0 ? ItemUnitsToDots(instance, 0, d) : -1;
    // A value too long for 32 bits is as impossible as one above the
    // largest size: both are taken back, never stored as 0.
    if (overflow || e < 0 || (type == 2 && e > 0x7FFF) || (type == 5 && e > 0xFFFF) || whole > largest) {
      // Character 8 is a backspace, which takes back the character before the caret. It is posted,
      // so it arrives after this notice has been handled, and the shorter text then sends a change
      // of its own and is tested again.
      PostMessageW(control->hwnd, WM_CHAR, 8, 0);
      return 0;
    }
    // Text that already shows the stored value leaves the item alone, since converting it back
    // could give slightly different dots.
    if (d == ItemDotsToUnits(instance, 0, static_cast<int32_t>(ItemGetCode(instance, control->item)))) return 0;
  }
  if (static_cast<int32_t>(e) == static_cast<int32_t>(ItemGetCode(instance, control->item))) return 0;
  // Modules are told before the item is written and receive the number in the edit's units, not in
  // dots.
  CtrlEventData data{reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(static_cast<int64_t>(d))};
  UcfSendEvent(instance, kUcfEventEditChanged, &data);
  // The cast through 32 unsigned bits keeps the upper half of the code 0: -1 is written as
  // 0xFFFFFFFF, while the event above carries it with the sign extended to 64 bits.
  ItemWriteCode(instance, control->item, static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(e))));
  return 1;
}

LRESULT CtrlKindNumEditMessage(SettingsInstance* instance, DialogDescriptor* page, ControlDescriptor* control,
                               UINT msg, WPARAM, LPARAM lParam) {
  // Only the edit's own focus loss commits it: the page offers its own
  // WM_KILLFOCUS to every control as well.
  if (msg != WM_KILLFOCUS || control->item == nullptr || control->hwnd == nullptr) return 0;
  if (reinterpret_cast<HWND>(lParam) != control->hwnd) return 0;
  const NumericRecord record = ReadNumeric(control);
  const bool units = DisplayUnits(control);
  // An emptied edit commits nothing: its stored value is shown again (the
  // refresh formats it within the range) instead of being taken as 0.
  const Text left = WindowText(control->hwnd);
  if (record.address != nullptr && !left.empty()) {
    const Text& text = left;
    const int32_t stored = static_cast<int32_t>(ItemGetCode(instance, control->item));
    int32_t typed = 0;
    if (units) {
      const Text storedText =
          Formatted(instance, DisplayScale(instance), ItemDotsToUnits(instance, 0, stored), UnitText(instance, record));
      // Text that is still exactly the formatted stored value keeps the stored dots. Parsing it
      // would round, and merely passing through the edit could then change the setting.
      typed = text == storedText ? stored : TypedValue(instance, control, record, text);
    } else {
      typed = TypedValue(instance, control, record, text);
    }
    bool answered = false;
    const int32_t current = ModuleOrStored(instance, control, kUcfEventEditFocusLost, &answered);
    if (typed != current) {
      // Only when a module supplied the current value is it told of the new one. Unlike the event
      // sent while typing, this one carries the item's terms, so dots for a display-unit edit.
      if (answered) {
        CtrlEventData data{reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(static_cast<int64_t>(typed))};
        UcfSendEvent(instance, kUcfEventEditStored, &data);
      }
      ItemWriteCode(instance, control->item, static_cast<uint64_t>(static_cast<uint32_t>(typed)));
    }
  }
  // Runs even if nothing was written above or the edit was emptied, and comes after the write so
  // that it works with the committed value.
  CtrlApplyValue(instance, page, control, 0, 0);
  // In these two dialogs the value itself is also brought into the control's range. This follows
  // the apply step, so it sees the value and the limits as that step left them.
  if (units && page != nullptr && (page->dialogId == kCustomSizeDialog || page->dialogId == kCustomSizeListDialog)) {
    int32_t low = 0, high = 0;
    if (ItemControlRangeLimits(instance, control, &low, &high) != 0) {
      const int32_t shown = ItemDotsToUnits(instance, 0, static_cast<int32_t>(ItemGetCode(instance, control->item)));
      const int32_t limit = shown < low ? low : (shown > high ? high : shown);
      // With limits of 900 and 2970, a shown 3200 is stored as the dots of 2970. A value within
      // the limits is not rewritten, which spares it a rounding through display units.
      if (limit != shown) {
        const int32_t dots = ItemUnitsToDots(instance, 0, limit);
        CtrlEventData data{reinterpret_cast<uintptr_t>(control), static_cast<uint64_t>(static_cast<int64_t>(dots))};
        UcfSendEvent(instance, kUcfEventEditStored, &data);
        ItemWriteCode(instance, control->item, static_cast<uint64_t>(static_cast<uint32_t>(dots)));
      }
    }
  }
  InvalidateRect(control->hwnd, nullptr, TRUE);
  return 0;
}
