// The layout helper of the dialog templates (see dialog_layout.h).
#include "dialog_layout.h"

#include <algorithm>
#include <string_view>

namespace layout {

bool IsSummaryBox(uint16_t dialog, uint16_t control) {
  return (dialog == 1007 && control == 2148) || (dialog == 1020 && control == 2248) ||
         (dialog == 4027 && control == 3086) || (dialog == 4032 && control == 3164);
}

namespace {

constexpr int kMargin = 7;
constexpr int kColumnWidth = 140;
constexpr int kColumnGap = 8;
constexpr int kRowGap = 4;
constexpr int kLabelWidth = 62;
constexpr int kPageHeight = 230;  // a column's height before the next one starts
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMoreWidth = 16;  // a "..." button
constexpr int kFieldHeight = 12;
constexpr int kDropHeight = 60;  // the list of a drop-down list, below its field
constexpr int kPresetListHeight = 78;  // a preset row of 107 pixels with the scroll bar under it
constexpr int kGroupTop = 11;
constexpr int kGroupInset = 6;
constexpr int kSummaryHeight = 120;  // fifteen lines of the dialog font

constexpr std::string_view kTypeWords[] = {"STATIC", "EDIT", "SPIN",   "SCROLLBAR", "CHOICE", "BUTTON",
                                           "BMP",    "GROUP", "STATUS", "SELECT",    "COMMBO"};

// The words of a name after its last type word ("KVD_IDC_EDIT_EDIT_MARGIN"
// gives "MARGIN"), and that type word; the whole name without one.
struct Split {
  std::string_view type;
  std::string_view rest;
};
Split SplitName(std::string_view name) {
  Split best{{}, name};
  size_t bestAt = std::string_view::npos;
  for (std::string_view word : kTypeWords) {
    for (size_t at = name.find(word); at != std::string_view::npos; at = name.find(word, at + 1)) {
      const size_t end = at + word.size();
      if (at == 0 || name[at - 1] != '_' || end >= name.size() || name[end] != '_') continue;
      if (bestAt == std::string_view::npos || at > bestAt) {
        bestAt = at;
        best = {word, name.substr(end + 1)};
      }
    }
  }
  return best;
}

// Whether `words` are `base` followed by a number.
bool Numbered(std::string_view words, std::string_view base) {
  if (words.size() <= base.size() || !words.starts_with(base)) return false;
  for (char c : words.substr(base.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsTall(const ControlRow& row) {
  if (row.kind == 61 && IsSummaryBox(row.dialog, row.id)) return true;
  switch (row.kind) {
    case 42:
    case 47:
    case 49:
    case 50:
    case 105: return true;
    default: return row.dialog == 1011 && row.id == 2166;
  }
}

bool IsStandardButton(const ControlRow& row) {
  if (row.kind != 21 && row.kind != 24) return false;
  switch (row.id) {
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9: return true;
    default: return false;
  }
}

// How wide a caption is drawn, in dialog units: a full-width character
// takes twice a narrow one.
int TextWidth(std::u16string_view text) {
  int w = 0;
  for (char16_t c : text) w += c >= 0x2E80 ? 8 : 4;
  return w;
}

// A caption made from the words of a name, for a control the caption table
// has no row for: "TRAY_LOCK" gives "Tray lock".
std::u16string Humanize(std::string_view words) {
  std::u16string out;
  bool first = true;
  for (char c : words) {
    if (c == '_') {
      out += u' ';
      continue;
    }
    if (c >= 'A' && c <= 'Z' && !first) c = static_cast<char>(c - 'A' + 'a');
    out += static_cast<char16_t>(c);
    first = false;
  }
  return out;
}

class DialogLayout {
 public:
  DialogLayout(const Tables& t, size_t first, size_t count, Layout& out)
      : t_(t), first_(first), n_(count), out_(out) {}

  Size Run(uint16_t dialog) {
    dialog_ = dialog;
    split_.resize(n_);
    for (size_t i = 0; i < n_; ++i) split_[i] = SplitName(Row(i).name);
    partner_.assign(n_, -1);
    label_.assign(n_, -1);
    spin_.assign(n_, -1);
    more_.assign(n_, -1);
    claimed_.assign(n_, false);
    fixed_.assign(n_, false);
    MakeCaptions();
    Pair();
    MarkDetailButtons();
    AddColons();
    Fix();
    std::vector<Unit> units = Units();
    return Flow(units);
  }

 private:
  struct Item {
    int index;
    Box box;
  };
  struct Unit {
    std::vector<Item> items;  // rectangles relative to the unit
    int height = 0;
    bool buttons = false;  // the bottom row of standard buttons
  };

  const ControlRow& Row(size_t i) const { return t_.controls[first_ + i]; }
  Box& BoxOf(size_t i) { return out_.boxes[first_ + i]; }

  const WCHAR* Lookup(std::string_view key) const {
    for (size_t c = 0; c < t_.captionCount; ++c) {
      if (key == t_.captions[c].key) return t_.captions[c].text;
    }
    return nullptr;
  }

  // The caption of the longest trailing part of `name` that the table
  // has (the whole name first, then without its first word, and so on).
  const WCHAR* LookupTail(std::string_view name) const {
    for (;;) {
      if (const WCHAR* text = Lookup(name)) return text;
      const size_t at = name.find('_');
      if (at == std::string_view::npos) return nullptr;
      name.remove_prefix(at + 1);
    }
  }

  std::string_view ValueName(const ControlRow& row) const {
    for (size_t v = 0; v < t_.valueCount; ++v) {
      if (t_.values[v].keyword == row.keyword && t_.values[v].code == row.id) return t_.values[v].name;
    }
    return {};
  }

  void MakeCaptions() {
    for (size_t i = 0; i < n_; ++i) {
      const ControlRow& row = Row(i);
      std::string_view name = row.name;
      // A radio button shows the value it stands for.
      if (row.kind == 41) {
        const std::string_view value = ValueName(row);
        if (!value.empty()) name = value;
      }
      const WCHAR* text = LookupTail(name);
      if (!text) {
        std::string_view words = row.kind == 41 ? name : split_[i].rest;
        if (row.kind == 41) {
          const size_t at = words.rfind("RADIO_");
          if (at != std::string_view::npos) words.remove_prefix(at + 6);
        }
        out_.texts.push_back(Humanize(words));
        text = out_.texts.back().c_str();
      }
      out_.captions[first_ + i] = text;
    }
  }

  bool IsLabel(size_t i) const {
    const ControlRow& row = Row(i);
    if (row.kind != 1) return false;
    return split_[i].type == "STATIC" || std::string_view(row.name).starts_with("KVD_ITEM_");
  }

  // How well control j serves as the control a label names; 0 not at all.
  int PartnerRank(size_t j) const {
    switch (Row(j).kind) {
      case 48:
      case 43: return 9;
      case 61:
      case 62:
      case 63: return 8;
      case 42:
      case 47:
      case 49:
      case 50:
      case 105: return 7;
      case 85: return 6;
      case 84:
      case 82:
      case 81: return 5;
      case 1: return split_[j].type == "STATUS" ? 4 : 0;
      default: return 0;
    }
  }

  void Pair() {
    for (size_t i = 0; i < n_; ++i) {
      if (!IsLabel(i)) continue;
      int best = -1;
      // The row's linked control first.
      if (Row(i).linked != 0) {
        for (size_t j = 0; j < n_; ++j) {
          if (j != i && Row(j).id == Row(i).linked && PartnerRank(j) > 0 && label_[j] < 0) best = static_cast<int>(j);
        }
      }
      // Then the control of the same words, or of the same words and a
      // number (STATIC_SOURCETRAY names CHOICE_SOURCETRAY2).
      for (int pass = 0; pass < 2 && best < 0; ++pass) {
        int rank = 0;
        for (size_t j = 0; j < n_; ++j) {
          if (j == i || label_[j] >= 0) continue;
          if (pass == 0 ? split_[j].rest != split_[i].rest : !Numbered(split_[j].rest, split_[i].rest)) continue;
          const int r = PartnerRank(j);
          if (r > rank) {
            rank = r;
            best = static_cast<int>(j);
          }
        }
      }
      if (best >= 0) {
        partner_[i] = best;
        label_[best] = static_cast<int>(i);
      }
    }
    // A spin steps the edit it is linked to, or the edit of its words.
    for (size_t s = 0; s < n_; ++s) {
      if (Row(s).kind != 23) continue;
      int edit = -1;
      for (size_t j = 0; j < n_; ++j) {
        const uint16_t kind = Row(j).kind;
        if (kind != 61 && kind != 63 && kind != 62) continue;
        if (spin_[j] >= 0) continue;
        if (Row(s).linked != 0 ? Row(j).id == Row(s).linked : split_[j].rest == split_[s].rest) {
          edit = static_cast<int>(j);
          break;
        }
      }
      if (edit >= 0) spin_[edit] = static_cast<int>(s);
    }
    // A push button of a check box's, list's or edit's words opens its
    // details: the "..." button at its right.
    for (size_t b = 0; b < n_; ++b) {
      if (Row(b).kind != 21 || IsStandardButton(Row(b)) || split_[b].type != "BUTTON") continue;
      for (size_t j = 0; j < n_; ++j) {
        if (j == b || more_[j] >= 0 || !TakesMore(Row(j).kind) || split_[j].rest != split_[b].rest) continue;
        more_[j] = static_cast<int>(b);
        break;
      }
    }
  }

  static bool TakesMore(uint16_t kind) {
    switch (kind) {
      case 22:
      case 43:
      case 48:
      case 61:
      case 62:
      case 63: return true;
      default: return false;
    }
  }

  // A "..." button reads "..." in its template too.
  void MarkDetailButtons() {
    for (size_t j = 0; j < n_; ++j) {
      if (more_[j] >= 0) out_.captions[first_ + static_cast<size_t>(more_[j])] = u"...";
    }
  }

  // A label that names a control ends in a colon.
  void AddColons() {
    for (size_t i = 0; i < n_; ++i) {
      if (!IsLabel(i) || partner_[i] < 0) continue;
      const std::u16string_view text = out_.captions[first_ + i];
      if (text.empty() || text.back() == u':' || text.back() == u'\uFF1A') continue;
      out_.texts.push_back(std::u16string(text) + u":");
      out_.captions[first_ + i] = out_.texts.back().c_str();
    }
  }

  void Fix() {
    for (size_t p = 0; p < t_.placementCount; ++p) {
      const Placement& place = t_.placements[p];
      if (place.dialog != dialog_) continue;
      for (size_t i = 0; i < n_; ++i) {
        if (Row(i).id != place.control || fixed_[i]) continue;
        BoxOf(i) = {place.x, place.y, place.cx, place.cy};
        fixed_[i] = claimed_[i] = true;
        break;
      }
    }
  }

  int LabelLines(size_t i, int width) const {
    const int w = TextWidth(out_.captions[first_ + i]);
    return std::clamp((w + width - 1) / std::max(width, 1), 1, 3);
  }

  // One control alone on a row of `width` units.
  Box Single(size_t i, int width) const {
    const ControlRow& row = Row(i);
    const int text = TextWidth(out_.captions[first_ + i]);
    switch (row.kind) {
      case 21:
      case 24: {
        // A button that steps other controls down or up (the colour
        // balance's) shows an arrow as wide as the button: a square.
        const std::string_view name = row.name;
        if (row.kind == 21 && (name.ends_with("DOWN") || name.ends_with("UP"))) {
          return {0, 0, kButtonHeight, kButtonHeight};
        }
        return {0, 0, static_cast<SHORT>(std::clamp(text + 14, kButtonWidth, width)), kButtonHeight};
      }
      case 22:
      case 41: return {0, 0, static_cast<SHORT>(width), 10};
      case 2: {
        if (row.id == 2039) return {0, 0, static_cast<SHORT>(width), 110};
        const std::string_view name = row.name;
        if (name.ends_with("_PRINTER")) return {0, 0, static_cast<SHORT>(width), 70};
        return {0, 0, 56, 40};
      }
      case 3: return {0, 0, 20, 20};
      case 4: return {0, 0, static_cast<SHORT>(width), 20};
      case 42: return {0, 0, static_cast<SHORT>(width), 40};
      case 47:
      case 49: {
        // The page-layout and two-sided picture lists show one picture at a
        // time (77 x 78 and 91 x 51 pixels) beside a scroll bar.
        const std::string_view name = row.name;
        if (name.find("_CHOICE_NUP_TYPE") != std::string_view::npos) return {0, 0, 66, 50};
        if (name.find("_CHOICE_DUPLEX_TYPE") != std::string_view::npos) return {0, 0, 76, 34};
        return {0, 0, static_cast<SHORT>(width), static_cast<SHORT>(row.dialog == 1033 && row.id == 2457 ? 100 : 48)};
      }
      // A preset's row (107 pixels) and the scroll bar under it.
      case 50: return {0, 0, static_cast<SHORT>(width), kPresetListHeight};
      case 105: return {0, 0, static_cast<SHORT>(width), 110};
      case 61:
        if (IsSummaryBox(row.dialog, row.id)) return {0, 0, static_cast<SHORT>(width), kSummaryHeight};
        return {0, 0, static_cast<SHORT>(width), kFieldHeight};
      case 43:
      case 48:
      case 62:
      case 63: return {0, 0, static_cast<SHORT>(width), kFieldHeight};
      case 23: return {0, 0, 10, kFieldHeight};
      case 81: return {0, 0, 10, 40};
      case 82:
      case 84: return {0, 0, static_cast<SHORT>(width), 10};
      case 85: return {0, 0, static_cast<SHORT>(width), 16};
      default:
        if (row.dialog == 1011 && row.id == 2166) return {0, 0, static_cast<SHORT>(width), 64};
        return {0, 0, static_cast<SHORT>(width), static_cast<SHORT>(8 * LabelLines(i, width))};
    }
  }

  // The row of control i (with its label and spin) at `top` of a unit.
  int AddRow(Unit& unit, size_t i, int left, int top, int width) {
    std::vector<int> members;
    int label = IsLabel(i) ? static_cast<int>(i) : label_[i];
    int control = IsLabel(i) ? partner_[i] : static_cast<int>(i);
    if (label >= 0 && claimed_[label]) label = -1;
    if (control >= 0 && claimed_[control]) control = -1;
    int spin = control >= 0 ? spin_[control] : -1;
    if (spin >= 0 && claimed_[spin]) spin = -1;
    int more = control >= 0 ? more_[control] : -1;
    if (more >= 0 && claimed_[more]) more = -1;
    for (int m : {label, control, spin, more}) {
      if (m >= 0) claimed_[m] = true;
    }
    if (label >= 0 && control >= 0 && IsTall(Row(control))) {
      // The label above a list.
      const int lines = LabelLines(label, width);
      unit.items.push_back({label, {static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(width),
                                    static_cast<SHORT>(8 * lines)}});
      Box b = Single(control, width);
      b.x = static_cast<SHORT>(left);
      b.y = static_cast<SHORT>(top + 8 * lines + 2);
      unit.items.push_back({control, b});
      return 8 * lines + 2 + b.cy;
    }
    int x = left;
    int w = width;
    int height = 0;
    int labelHeight = 0;
    if (label >= 0 && control >= 0) {
      const int lines = LabelLines(label, kLabelWidth);
      labelHeight = 8 * lines;
      x = left + kLabelWidth + 2;
      w = width - kLabelWidth - 2;
    }
    if (control >= 0) {
      const int room = w - (spin >= 0 ? 12 : 0) - (more >= 0 ? kMoreWidth + 2 : 0);
      Box b = Single(control, room);
      b.x = static_cast<SHORT>(x);
      b.y = static_cast<SHORT>(top);
      if (more >= 0) b.cx = static_cast<SHORT>(std::min<int>(b.cx, room));
      unit.items.push_back({control, b});
      height = b.cy;
      if (spin >= 0) {
        unit.items.push_back({spin, {static_cast<SHORT>(x + b.cx + 2), static_cast<SHORT>(top), 10, b.cy}});
      }
      if (more >= 0) {
        const int dy = b.cy < kButtonHeight ? -1 : 0;
        unit.items.push_back({more, {static_cast<SHORT>(x + w - kMoreWidth), static_cast<SHORT>(top + dy),
                                     kMoreWidth, kButtonHeight}});
        height = std::max(height, kButtonHeight + dy);
      }
    }
    if (label >= 0) {
      if (control >= 0) {
        const int dy = labelHeight < height ? 2 : 0;
        unit.items.push_back({label, {static_cast<SHORT>(left), static_cast<SHORT>(top + dy), kLabelWidth,
                                      static_cast<SHORT>(labelHeight)}});
        height = std::max(height, labelHeight + dy);
      } else {
        Box b = Single(label, width);
        b.x = static_cast<SHORT>(left);
        b.y = static_cast<SHORT>(top);
        unit.items.push_back({label, b});
        height = b.cy;
      }
    }
    return height;
  }

  // The words a control shares with a group box: the same, or beginning
  // with the group's words.
  bool Belongs(size_t j, size_t group) const {
    const std::string_view mine = split_[j].rest;
    const std::string_view its = split_[group].rest;
    if (its.empty()) return false;
    return mine == its || (mine.size() > its.size() && mine.starts_with(its) && mine[its.size()] == '_');
  }

  std::vector<Unit> Units() {
    std::vector<Unit> units;
    Unit buttons;
    buttons.buttons = true;
    // Group boxes take their members first.
    std::vector<std::vector<size_t>> members(n_);
    std::vector<bool> member(n_, false);
    for (size_t g = 0; g < n_; ++g) {
      if (Row(g).kind != 4 || claimed_[g]) continue;
      auto take = [&](size_t j) {
        if (j == g || member[j] || claimed_[j] || Row(j).kind == 4 || IsStandardButton(Row(j))) return;
        member[j] = true;
        members[g].push_back(j);
      };
      for (size_t j = 0; j < n_; ++j) {
        if (Belongs(j, g)) take(j);
      }
      for (size_t j = g + 1; j < n_ && Row(j).kind == 41; ++j) take(j);
      // With a member, its label, partner and spin.
      for (size_t k = 0; k < members[g].size(); ++k) {
        const size_t j = members[g][k];
        for (int other : {partner_[j], label_[j], spin_[j]}) {
          if (other >= 0) take(static_cast<size_t>(other));
        }
      }
      std::sort(members[g].begin(), members[g].end());
    }
    for (size_t i = 0; i < n_; ++i) {
      if (claimed_[i] || (member[i] && Row(i).kind != 4)) continue;
      if (IsStandardButton(Row(i))) {
        claimed_[i] = true;
        buttons.items.push_back({static_cast<int>(i), {0, 0, kButtonWidth, kButtonHeight}});
        continue;
      }
      Unit unit;
      if (Row(i).kind == 4) {
        claimed_[i] = true;
        int y = kGroupTop;
        const int inner = kColumnWidth - 2 * kGroupInset;
        for (size_t j : members[i]) {
          if (claimed_[j]) continue;
          y += AddRow(unit, j, kGroupInset, y, inner) + kRowGap;
        }
        const int height = members[i].empty() ? 20 : y + 1;
        unit.items.insert(unit.items.begin(),
                          {static_cast<int>(i), {0, 0, kColumnWidth, static_cast<SHORT>(height)}});
        unit.height = height;
      } else {
        unit.height = AddRow(unit, i, 0, 0, kColumnWidth);
      }
      units.push_back(std::move(unit));
    }
    if (!buttons.items.empty()) units.push_back(std::move(buttons));
    return units;
  }

  // Fills columns with the units and places the standard buttons below.
  Size Flow(const std::vector<Unit>& units) {
    int total = 0;
    int tallest = 0;
    const Unit* buttons = nullptr;
    for (const Unit& u : units) {
      if (u.buttons) {
        buttons = &u;
        continue;
      }
      total += u.height + kRowGap;
      tallest = std::max(tallest, u.height);
    }
    int columns = std::max(1, (total + kPageHeight - 1) / kPageHeight);
    int limit = std::max(tallest, (total + columns - 1) / columns);
    // Rows do not break across columns: raise the limit until they fit.
    for (;;) {
      int used = 1;
      int y = 0;
      for (const Unit& u : units) {
        if (u.buttons) continue;
        if (y > 0 && y + u.height > limit) {
          ++used;
          y = 0;
        }
        y += u.height + kRowGap;
      }
      if (used <= columns) break;
      limit += 6;
    }
    int column = 0;
    int y = 0;
    int height = 0;
    for (const Unit& u : units) {
      if (u.buttons) continue;
      if (y > 0 && y + u.height > limit) {
        ++column;
        y = 0;
      }
      const int left = kMargin + column * (kColumnWidth + kColumnGap);
      for (const Item& item : u.items) {
        Box b = item.box;
        b.x = static_cast<SHORT>(b.x + left);
        b.y = static_cast<SHORT>(b.y + kMargin + y);
        BoxOf(static_cast<size_t>(item.index)) = b;
      }
      height = std::max(height, y + u.height);
      y += u.height + kRowGap;
    }
    int width = 2 * kMargin + columns * kColumnWidth + (columns - 1) * kColumnGap;
    if (total == 0) height = 0;
    int bottom = kMargin + height;
    // Fixed controls widen and lengthen the dialog to hold them.
    for (size_t i = 0; i < n_; ++i) {
      if (!fixed_[i]) continue;
      const Box& b = BoxOf(i);
      width = std::max(width, b.x + b.cx + kMargin);
      bottom = std::max(bottom, b.y + b.cy);
    }
    if (buttons) {
      const int count = static_cast<int>(buttons->items.size());
      const int row = count * kButtonWidth + (count - 1) * kRowGap;
      width = std::max(width, row + 2 * kMargin);
      const int top = bottom + (height > 0 ? kRowGap + 2 : 0);
      int x = width - kMargin - row;
      for (const Item& item : buttons->items) {
        BoxOf(static_cast<size_t>(item.index)) = {static_cast<SHORT>(x), static_cast<SHORT>(top), kButtonWidth,
                                                  kButtonHeight};
        x += kButtonWidth + kRowGap;
      }
      bottom = top + kButtonHeight;
    }
    // A drop-down list's template height holds its dropped list too.
    for (size_t i = 0; i < n_; ++i) {
      const uint16_t kind = Row(i).kind;
      if ((kind == 43 || kind == 48) && !fixed_[i]) BoxOf(i).cy = static_cast<SHORT>(BoxOf(i).cy + kDropHeight);
    }
    return {static_cast<SHORT>(width), static_cast<SHORT>(std::max(bottom + kMargin, 2 * kMargin + 10))};
  }

  const Tables& t_;
  size_t first_;
  size_t n_;
  Layout& out_;
  uint16_t dialog_ = 0;
  std::vector<Split> split_;
  std::vector<int> partner_;  // label -> the control it names
  std::vector<int> label_;    // control -> its label
  std::vector<int> spin_;     // edit -> its spin
  std::vector<int> more_;     // control -> its "..." button
  std::vector<bool> claimed_;
  std::vector<bool> fixed_;
};

// The sheet a page belongs to; 0 for a dialog of its own.
int SheetOf(uint16_t flags) {
  if (flags & 0x1) return 1;
  if (flags & 0x2) return 2;
  if (flags & 0x20) return 3;
  return 0;
}

}  // namespace

Layout LayOut(const Tables& t) {
  Layout out;
  out.boxes.resize(t.controlCount);
  out.captions.assign(t.controlCount, u"");
  out.sizes.resize(t.dialogCount);
  out.titles.resize(t.dialogCount);
  size_t first = 0;
  for (size_t d = 0; d < t.dialogCount; ++d) {
    const DialogRow& row = t.dialogs[d];
    const auto count = static_cast<size_t>(std::max<int>(row.controls, 0));
    if (first + count > t.controlCount) break;
    DialogLayout dialog(t, first, count, out);
    out.sizes[d] = dialog.Run(row.id);
    const WCHAR* title = nullptr;
    for (size_t i = 0; i < t.titleCount; ++i) {
      if (t.titles[i].dialog == row.id) title = t.titles[i].text;
    }
    if (!title) {
      std::string_view name = row.name;
      for (std::string_view prefix : {"KVD_IDD_DIALOG_", "KVD_IDD_", "KVD_"}) {
        if (name.starts_with(prefix)) {
          name.remove_prefix(prefix.size());
          break;
        }
      }
      out.texts.push_back(Humanize(name));
      title = out.texts.back().c_str();
    }
    out.titles[d] = title;
    first += count;
  }
  // The pages of one sheet share one size.
  for (int sheet = 1; sheet <= 3; ++sheet) {
    Size biggest;
    for (size_t d = 0; d < t.dialogCount; ++d) {
      if (SheetOf(t.dialogs[d].flags) != sheet) continue;
      biggest.cx = std::max(biggest.cx, out.sizes[d].cx);
      biggest.cy = std::max(biggest.cy, out.sizes[d].cy);
    }
    for (size_t d = 0; d < t.dialogCount; ++d) {
      if (SheetOf(t.dialogs[d].flags) == sheet) out.sizes[d] = biggest;
    }
  }
  return out;
}

}  // namespace layout
