// Size pass, layout pass, check and fix-up of the compiled model image.
#include "settings/model/model_image.h"

#include "settings/model/dialog_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <new>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Size pass

// A missing 8-bit text is stored as the empty text, so that every text field
// of an option, value or command record names a terminated text.
uint64_t TextSize(const char* text) { return ModelPaddedText(text != nullptr ? std::strlen(text) : 0); }

// Counts 16-bit units before the terminator. The text must not be null; WideSize and
// ImageWriter::WideText test for that first.
uint64_t WideLength(const char16_t* text) {
  uint64_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// A missing wide text takes no bytes at all, unlike a missing 8-bit text. ImageWriter::WideText
// agrees by returning offset 0 without reserving.
uint64_t WideSize(const char16_t* text) { return text != nullptr ? ModelPaddedWideText(WideLength(text)) : 0; }

// Counts the rows of every block, also of a block whose number repeats an earlier one, because
// LayoutBlocks writes those rows too even though no reference leads to them.
template <class Row>
uint64_t RowCount(const CompileList<RuleBlock<Row>>& blocks) {
  uint64_t n = 0;
  for (const RuleBlock<Row>* block = blocks.head; block != nullptr; block = block->next) {
    for (const Row* row = block->rows; row != nullptr; row = row->next) ++n;
  }
  return n;
}

// Must count what LayoutOptions reserves, record for record and text for text; a byte too few
// makes the writer fail. The options pointer must not be null, since the boolean case reads
// through it at once. A type that LayoutOptions does not lay out is still counted here, which only
// leaves spare room at the end of the block.
uint64_t OptionsSize(const FeatureNode* feature) {
  uint64_t bytes = 0;
  switch (ModelBaseType(feature->type)) {
    case kUiBoolean: {
      const auto* record = static_cast<const BooleanValueRecord*>(feature->options);
      return ImgBoolean::kBytes + TextSize(record->trueText) + TextSize(record->falseText);
    }
    case kUiNumeric:
      return ImgNumeric::kBytes;
    case kUiString:
      return ImgString::kBytes;
    case kUiPickPage:
      // The chain links point at the base part of the next record, so the cast back to the full
      // record relies on base standing at its very start.
      for (auto* o = static_cast<const PaperOption*>(feature->options); o != nullptr;
           o = reinterpret_cast<const PaperOption*>(o->base.next)) {
        bytes += ImgOption::kPaperBytes + TextSize(o->base.text);
        for (const PageValueRow* row = o->rows; row != nullptr; row = row->next) bytes += ImgPageRow::kBytes;
      }
      return bytes;
    case kUiPickSlot:
      for (auto* o = static_cast<const SlotOption*>(feature->options); o != nullptr;
           o = reinterpret_cast<const SlotOption*>(o->base.next)) {
        bytes += ImgOption::kSlotBytes + TextSize(o->base.text);
        // Two bytes for each paper code, without padding, under the same condition that
        // LayoutOptions uses before it writes the array.
        if (o->count > 0 && o->papers != nullptr) bytes += 2 * static_cast<uint64_t>(o->count);
      }
      return bytes;
    case kUiFontTbl:
      for (auto* o = static_cast<const FontTableOption*>(feature->options); o != nullptr;
           o = reinterpret_cast<const FontTableOption*>(o->base.next)) {
        bytes += ImgOption::kFontBytes + TextSize(o->base.text);
        // Two arrays of 8-byte offsets cost 16 bytes an entry, so 3 fonts take 48 bytes besides
        // their texts. A null name inside an array still counts as an empty text.
        if (o->count > 0 && o->trueTypeNames != nullptr && o->deviceNames != nullptr) {
          bytes += 16 * static_cast<uint64_t>(o->count);
          for (int32_t i = 0; i < o->count; ++i) bytes += TextSize(o->trueTypeNames[i]) + TextSize(o->deviceNames[i]);
        }
      }
      return bytes;
    default:  // PickOne, PickMany and any other word with options
      for (auto* o = static_cast<const OptionRecord*>(feature->options); o != nullptr; o = o->next) {
        bytes += ImgOption::kBytes + TextSize(o->text);
      }
      return bytes;
  }
}

// Declared ahead because nodes and lists size each other: a nested node holds a list, and a list
// holds nodes.
uint64_t CommandListSize(const CommandList* list);

uint64_t CommandNodesSize(const CommandNode* node) {
  uint64_t bytes = 0;
  for (; node != nullptr; node = node->next) {
    switch (node->kind) {
      case kCommandGroup: bytes += ImgCommandNode::kGroupBytes; break;
      case kCommandString: bytes += ImgCommandNode::kStringBytes; break;
      // The nested list is counted together with the node that owns it. A null one adds 0, so the
      // node alone remains.
      case kCommandNested: bytes += ImgCommandNode::kNestedBytes + CommandListSize(node->nested); break;
      case kCommandFont: bytes += ImgCommandNode::kFontBytes; break;
      default: break;  // never made by the compiler; not laid out
    }
  }
  return bytes;
}

// The list's condition program is not counted here, as ModelSizeRules already counts the programs
// and the list only refers to one.
uint64_t CommandListSize(const CommandList* list) {
  if (list == nullptr) return 0;
  return ImgCommandList::kBytes + CommandNodesSize(list->taken) + CommandNodesSize(list->other);
}

uint64_t FontListSize(FontEntry* const* entries, int32_t count) {
  if (entries == nullptr || count <= 0) return 0;
  // Each entry has a slot in the offset array, also a null one. Only the entries that exist add a
  // record and a name.
  uint64_t bytes = 8 * static_cast<uint64_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i] != nullptr) bytes += ImgFontEntry::kBytes + TextSize(entries[i]->name);
  }
  return bytes;
}

// ---------------------------------------------------------------------------
// Layout pass

// Bounded writer over the zero-filled block: every record is reserved at the
// current end, and nothing is written past the block.
class ImageWriter {
 public:
  // Records start behind the header, so no record can have offset 0. That leaves 0 free to mean
  // both "no reference" and "did not fit".
  ImageWriter(uint8_t* block, uint32_t size) : block_(block), size_(size), end_(kModelHeaderSize) {}

  bool ok() const { return ok_; }
  uint32_t end() const { return end_; }

  // Offset of n fresh bytes, or 0 (and the writer fails) when they do not fit.
  uint32_t Reserve(uint64_t n) {
    // The sum is formed in 64 bits, so a large n cannot wrap round and seem to fit. Once a request
    // has failed, later ones fail as well, even small ones that would fit; a single look at ok()
    // at the end therefore covers a whole layout.
    if (!ok_ || end_ + n > size_) {
      ok_ = false;
      return 0;
    }
    const uint32_t at = end_;
    end_ += static_cast<uint32_t>(n);
    return at;
  }
  template <class T>
  void Put(uint32_t at, size_t field, T value) {
    // A write to offset 0 or on a failed writer is dropped. Callers can thus fill in a record
    // straight after Reserve without testing its result, and a failed reservation never damages
    // the header.
    if (!ok_ || at == 0 || at + field + sizeof value > size_) return;
    // Copied bytewise because a field may stand at an offset that does not suit its type's
    // alignment.
    std::memcpy(block_ + at + field, &value, sizeof value);
  }
  // Writes 8 bytes without a bounds test. The caller must have made sure that the block holds the
  // whole header, and must not use it for narrower fields.
  void PutHeader(size_t field, uint64_t value) { std::memcpy(block_ + field, &value, sizeof value); }
  // bytes bytes copied (NUL included) into a padded slot for a text of n bytes.
  uint32_t Bytes(const void* data, size_t bytes, uint32_t padded) {
    const uint32_t at = Reserve(padded);
    // Copies no more than the slot holds. Padding behind a shorter text is not written and keeps
    // the zeros of the block.
    if (at != 0) std::memcpy(block_ + at, data, std::min<size_t>(bytes, padded));
    return at;
  }
  uint32_t Text(const char* text) {
    // Storing an empty text gives the field a real offset, so a reader of the image finds a
    // terminated text and not null.
    if (text == nullptr) text = "";
    const size_t n = std::strlen(text);
    return Bytes(text, n + 1, ModelPaddedText(n));
  }
  uint32_t WideText(const char16_t* text) {
    if (text == nullptr) return 0;
    // The copy below takes 2 * (n + 1) bytes: a name of 5 units moves 12 bytes, its terminator
    // included.
    const uint64_t n = WideLength(text);
    return Bytes(text, 2 * (n + 1), ModelPaddedWideText(n));
  }
  void Fail() { ok_ = false; }

 private:
  uint8_t* block_;
  uint32_t size_;
  uint32_t end_;
  bool ok_ = true;
};

// Marks a reference by moving the offset up four bits and setting the lowest one: offset 0x120
// becomes 0x1201. The widening to 64 bits comes first, so the top bits of a large offset survive
// the shift. Offset 0 stays 0 and remains a null reference.
uint64_t Tagged(uint32_t offset) { return offset != 0 ? (static_cast<uint64_t>(offset) << 4) | 1 : 0; }

// The references of one layout, by number.
struct LayoutMaps {
  // LayoutRules fills these maps; the later layouts only read them.
  std::map<uint16_t, uint64_t> judges;  // tagged program
  std::map<uint16_t, uint64_t> items, actions, transacts, alertActions, alerts;  // tagged first row
  // A vector and not a map, because several rules may have the same keyword and LayoutFeatures
  // needs the earliest one.
  std::vector<std::pair<int16_t, uint32_t>> exclusives;  // keywordId, offset in statement order
};

// Only the low 16 bits of a number count, so 0x10005 looks up 5, matching the 16-bit keys under
// which blocks are stored. A number without an entry gives 0, so a reference to something that was
// never laid out becomes a null reference and not a failure.
uint64_t Resolve(const std::map<uint16_t, uint64_t>& map, uint64_t number) {
  auto it = map.find(static_cast<uint16_t>(number & 0xFFFF));
  return it != map.end() ? it->second : 0;
}

// Lays out the rows of every block of one kind; fill writes a row's fields.
template <class Row, class Fill>
void LayoutBlocks(ImageWriter& w, const CompileList<RuleBlock<Row>>& blocks, size_t rowBytes,
                  std::map<uint16_t, uint64_t>& refs, Fill fill) {
  // Rows are written in list order, which gives each a higher offset than the row before it.
  // ImageChecker::RowChain depends on this, as it refuses a link that does not run forwards.
  for (const RuleBlock<Row>* block = blocks.head; block != nullptr; block = block->next) {
    uint32_t previous = 0;
    uint32_t first = 0;
    for (const Row* row = block->rows; row != nullptr; row = row->next) {
      const uint32_t at = w.Reserve(rowBytes);
      // Leaving early is enough here: the writer has already failed, and the serializer reports
      // that at the end.
      if (at == 0) return;
      fill(at, row);
      // The link is the first field of every row kind. It goes into the previous row once this
      // row's offset is known; the last row's link keeps the zero of the block.
      if (previous != 0) w.Put<uint64_t>(previous, 0, Tagged(at));
      if (first == 0) first = at;
      previous = at;
    }
    // A block without rows registers 0 and still occupies its number, so a later block with the
    // same number is not reachable.
    refs.emplace(static_cast<uint16_t>(block->number), Tagged(first));  // the first block of a number wins
  }
}

// The order of the steps matters, since Resolve knows only what has been laid out already.
// Programs come first, then items and actions, transacts (which name actions), alert actions
// (which name transacts), alerts (which name alert actions) and last the rules, which name most of
// them. Swapping two dependent steps would turn references into nulls without an error.
void LayoutRules(ImageWriter& w, const CompileContext* c, LayoutMaps& m) {
  for (const JudgeEntry* judge = c->judges.head; judge != nullptr; judge = judge->next) {
    // ModelSizeRules skips the same entries. A number whose program is skipped resolves to 0, that
    // is, to no condition.
    if (judge->length <= 0 || judge->program == nullptr) continue;
    // Programs are stored unpadded. The checker wants programs, rows and rules at offsets
    // divisible by 4, so the lengths have to be multiples of 4 to keep whatever follows aligned.
    const uint32_t at = w.Bytes(judge->program, static_cast<size_t>(judge->length), static_cast<uint32_t>(judge->length));
    if (at == 0) return;
    m.judges.emplace(static_cast<uint16_t>(judge->number), Tagged(at));
  }
  // The row's conditions are given by number and are stored as tagged references to the programs
  // laid out above.
  LayoutBlocks(w, c->items, ImgOptionCondition::kBytes, m.items, [&](uint32_t at, const OptionCondition* row) {
    w.Put<uint64_t>(at, ImgOptionCondition::kHidden, Resolve(m.judges, row->hiddenJudge));
    w.Put<uint64_t>(at, ImgOptionCondition::kDisabled, Resolve(m.judges, row->disabledJudge));
    w.Put<uint64_t>(at, ImgOptionCondition::kThird, Resolve(m.judges, row->thirdJudge));
    w.Put<uint16_t>(at, ImgOptionCondition::kOptionCode, row->optionCode);
  });
  LayoutBlocks(w, c->actions, ImgAction::kBytes, m.actions, [&](uint32_t at, const ActionEntry* row) {
    w.Put<uint16_t>(at, ImgAction::kTarget, row->target);
    w.Put<uint16_t>(at, ImgAction::kKind, row->kind);
    w.Put<int32_t>(at, ImgAction::kValue, row->value);
  });
  LayoutBlocks(w, c->transacts, ImgTransact::kBytes, m.transacts, [&](uint32_t at, const TransactEntry* row) {
    w.Put<uint64_t>(at, ImgTransact::kJudge, Resolve(m.judges, row->judge));
    w.Put<uint64_t>(at, ImgTransact::kActions, Resolve(m.actions, row->actionBlock));
  });
  LayoutBlocks(w, c->alertActions, ImgAlertAction::kBytes, m.alertActions,
               [&](uint32_t at, const AlertActionEntry* row) {
                 w.Put<uint16_t>(at, ImgAlertAction::kKeywordId, row->keywordId);
                 w.Put<uint64_t>(at, ImgAlertAction::kTransacts, Resolve(m.transacts, row->transactBlock));
                 w.Put<uint16_t>(at, ImgAlertAction::kDialogId, row->dialogId);
                 w.Put<uint16_t>(at, ImgAlertAction::kControlId, row->controlId);
               });
  LayoutBlocks(w, c->alerts, ImgAlert::kBytes, m.alerts, [&](uint32_t at, const AlertEntry* row) {
    w.Put<uint64_t>(at, ImgAlert::kJudge, Resolve(m.judges, row->judge));
    w.Put<uint16_t>(at, ImgAlert::kMessage, row->message);
    w.Put<uint16_t>(at, ImgAlert::kIcon, row->icon);
    w.Put<uint16_t>(at, ImgAlert::kButtons, row->buttons);
    w.Put<uint16_t>(at, ImgAlert::kWhen, row->when);
    w.Put<uint64_t>(at, ImgAlert::kAlertActions, Resolve(m.alertActions, row->alertActionBlock));
  });
  // Rules are chained by hand and not through LayoutBlocks, because their link is not the first
  // field and holds a plain offset.
  uint32_t previous = 0;
  for (const ExclusiveRule* rule = c->exclusives.head; rule != nullptr; rule = rule->next) {
    const uint32_t at = w.Reserve(ImgRule::kBytes);
    if (at == 0) return;
    w.Put<uint64_t>(at, ImgRule::kHidden, Resolve(m.judges, rule->hiddenJudge));
    w.Put<uint64_t>(at, ImgRule::kDisabled, Resolve(m.judges, rule->disabledJudge));
    w.Put<uint64_t>(at, ImgRule::kItems, Resolve(m.items, rule->itemBlock));
    w.Put<uint64_t>(at, ImgRule::kAlerts, Resolve(m.alerts, rule->alertBlock));
    w.Put<uint64_t>(at, ImgRule::kTransacts, Resolve(m.transacts, rule->transactBlock));
    w.Put<uint64_t>(at, ImgRule::kTransacts2, Resolve(m.transacts, rule->transactBlock2));
    w.Put<uint64_t>(at, ImgRule::kThird, Resolve(m.judges, rule->thirdJudge));
    w.Put<int16_t>(at, ImgRule::kKeywordId, rule->keywordId);
    // This link is not tagged, as ImageChecker::Rules reads it as a plain offset. The rule's
    // references to rows and programs are tagged.
    if (previous != 0) w.Put<uint64_t>(previous, ImgRule::kNext, at);
    previous = at;
    // Each rule is noted, also one whose keyword has occurred before, so the order in the vector
    // is the order in the image.
    m.exclusives.emplace_back(rule->keywordId, at);
  }
  // The header names the first rule, from which the whole chain can be walked. With no rules it
  // gets 0.
  w.PutHeader(ImgHeader::kExclusive, m.exclusives.empty() ? 0 : m.exclusives.front().second);
}

// Turns a chain round so that the last record is written first. Each record then knows its
// successor's offset when it is written, and every link points to a lower offset, which is what
// ImageChecker::Options demands.
template <class T>
std::vector<const T*> Reversed(const T* first) {
  std::vector<const T*> list;
  for (const T* e = first; e != nullptr; e = reinterpret_cast<const T*>(e->base.next)) list.push_back(e);
  std::reverse(list.begin(), list.end());
  return list;
}

// The same turn for plain options, whose link is a member of the record itself and not of a base
// part.
std::vector<const OptionRecord*> ReversedOptions(const OptionRecord* first) {
  std::vector<const OptionRecord*> list;
  for (const OptionRecord* e = first; e != nullptr; e = e->next) list.push_back(e);
  std::reverse(list.begin(), list.end());
  return list;
}

// Lays out the options or value record of a feature with instance 0; the
// offset of its first option or record, or 0.
uint32_t LayoutOptions(ImageWriter& w, const FeatureNode* f) {
  // Without options nothing is reserved; ModelSizeFeatures skips this case too.
  if (f->options == nullptr) return 0;
  uint32_t next = 0;
  switch (ModelBaseType(f->type)) {
    case kUiPickOne:
    case kUiPickMany:
      // For options A, B, C the order of writing is C with link 0, then B linked to C, then A
      // linked to B. After the loop next is the offset of A, the first option again.
      for (const OptionRecord* o : ReversedOptions(static_cast<const OptionRecord*>(f->options))) {
        const uint32_t text = w.Text(o->text);
        const uint32_t at = w.Reserve(ImgOption::kBytes);
        w.Put<uint64_t>(at, ImgOption::kNext, next);
        w.Put<uint64_t>(at, ImgOption::kCode, o->code);
        w.Put<uint64_t>(at, ImgOption::kText, text);
        next = at;
      }
      return next;
    case kUiPickPage:
      for (const PaperOption* o : Reversed(static_cast<const PaperOption*>(f->options))) {
        // The page rows of a paper are turned round in the same way, and they go in before the
        // option itself, since the checker accepts only rows that lie below their option.
        std::vector<const PageValueRow*> rows;
        for (const PageValueRow* r = o->rows; r != nullptr; r = r->next) rows.push_back(r);
        uint32_t nextRow = 0;
        // Each paper starts its own row chain: nextRow begins at 0 and ends as the offset of the
        // first row, or stays 0 for a paper without rows.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
          const PageValueRow* r = *it;
          const uint32_t at = w.Reserve(ImgPageRow::kBytes);
          w.Put<uint64_t>(at, ImgPageRow::kNext, nextRow);
          w.Put<uint16_t>(at, ImgPageRow::kResolution, r->resolution);
          w.Put<uint16_t>(at, ImgPageRow::kOrientation, r->orientation);
          w.Put<uint16_t>(at, ImgPageRow::kConditionKeyword, r->conditionKeywordId);
          w.Put<uint16_t>(at, ImgPageRow::kConditionValue, r->conditionValue);
          w.Put<int32_t>(at, ImgPageRow::kLeft, r->left);
          w.Put<int32_t>(at, ImgPageRow::kTop, r->top);
          w.Put<int32_t>(at, ImgPageRow::kWidth, r->width);
          w.Put<int32_t>(at, ImgPageRow::kHeight, r->height);
          w.Put<int32_t>(at, ImgPageRow::kPaperWidth, r->paperWidth);
          w.Put<int32_t>(at, ImgPageRow::kPaperLength, r->paperLength);
          nextRow = at;
        }
        const uint32_t text = w.Text(o->base.text);
        const uint32_t at = w.Reserve(ImgOption::kPaperBytes);
        w.Put<uint64_t>(at, ImgOption::kNext, next);
        w.Put<uint64_t>(at, ImgOption::kCode, o->base.code);
        w.Put<uint64_t>(at, ImgOption::kText, text);
        w.Put<int32_t>(at, ImgOption::kPaperWidth, o->widthMm);
        w.Put<int32_t>(at, ImgOption::kPaperLength, o->lengthMm);
        w.Put<uint64_t>(at, ImgOption::kPaperRows, nextRow);
        next = at;
      }
      return next;
    case kUiPickSlot:
      for (const SlotOption* o : Reversed(static_cast<const SlotOption*>(f->options))) {
        // The count drops to 0 when there is no array, so the image never promises papers it does
        // not hold. The checker refuses a positive count with a null array.
        const int32_t count = (o->count > 0 && o->papers != nullptr) ? o->count : 0;
        uint32_t papers = 0;
        // The codes are copied as one run before the option is reserved, which puts them below it
        // as the checker requires.
        if (count > 0) papers = w.Bytes(o->papers, 2 * static_cast<size_t>(count), 2 * static_cast<uint32_t>(count));
        const uint32_t text = w.Text(o->base.text);
        const uint32_t at = w.Reserve(ImgOption::kSlotBytes);
        w.Put<uint64_t>(at, ImgOption::kNext, next);
        w.Put<uint64_t>(at, ImgOption::kCode, o->base.code);
        w.Put<uint64_t>(at, ImgOption::kText, text);
        w.Put<int32_t>(at, ImgOption::kSlotCount, count);
        w.Put<uint64_t>(at, ImgOption::kSlotPapers, papers);
        next = at;
      }
      return next;
    case kUiFontTbl:
      for (const FontTableOption* o : Reversed(static_cast<const FontTableOption*>(f->options))) {
        // Both name arrays must exist; with only one of them the table is stored as empty.
        // OptionsSize applies the same test.
        const bool has = o->count > 0 && o->trueTypeNames != nullptr && o->deviceNames != nullptr;
        const int32_t count = has ? o->count : 0;
        // Offsets of both names are kept in pairs, the TrueType name of font i at 2 * i and its
        // device name right behind it. With 3 fonts the device array below picks up the elements
        // 1, 3 and 5.
        std::vector<uint32_t> names(2 * static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
          names[2 * i] = w.Text(o->trueTypeNames[i]);
          names[2 * i + 1] = w.Text(o->deviceNames[i]);
        }
        uint32_t arrays[2] = {0, 0};
        // With no fonts the loop does not run and both array offsets stay 0.
        for (int a = 0; a < 2 && count > 0; ++a) {
          arrays[a] = w.Reserve(8 * static_cast<uint64_t>(count));
          for (int32_t i = 0; i < count; ++i) w.Put<uint64_t>(arrays[a], 8 * i, names[2 * i + a]);
        }
        const uint32_t text = w.Text(o->base.text);
        const uint32_t at = w.Reserve(ImgOption::kFontBytes);
        w.Put<uint64_t>(at, ImgOption::kNext, next);
        w.Put<uint64_t>(at, ImgOption::kCode, o->base.code);
        w.Put<uint64_t>(at, ImgOption::kText, text);
        w.Put<int32_t>(at, ImgOption::kFontCount, count);
        w.Put<uint64_t>(at, ImgOption::kFontTrueType, arrays[0]);
        w.Put<uint64_t>(at, ImgOption::kFontDevice, arrays[1]);
        next = at;
      }
      return next;
    case kUiBoolean: {
      const auto* r = static_cast<const BooleanValueRecord*>(f->options);
      // The two texts are written before the record so that their offsets are at hand. A missing
      // text becomes an empty one and not a null field.
      const uint32_t t = w.Text(r->trueText);
      const uint32_t fa = w.Text(r->falseText);
      const uint32_t at = w.Reserve(ImgBoolean::kBytes);
      w.Put<int64_t>(at, ImgBoolean::kDefault, r->defaultValue);
      w.Put<uint64_t>(at, ImgBoolean::kTrueText, t);
      w.Put<uint64_t>(at, ImgBoolean::kFalseText, fa);
      return at;
    }
    case kUiNumeric: {
      const auto* r = static_cast<const NumericValueRecord*>(f->options);
      // Field by field and not as one copy, so the image follows its own offsets whatever padding
      // the compiler gives the record in memory.
      const uint32_t at = w.Reserve(ImgNumeric::kBytes);
      w.Put<int16_t>(at, ImgNumeric::kNumber1, r->number1);
      w.Put<int16_t>(at, ImgNumeric::kNumber2, r->number2);
      w.Put<int16_t>(at, ImgNumeric::kNumber6, r->number6);
      w.Put<int16_t>(at, ImgNumeric::kNumber7, r->number7);
      w.Put<int16_t>(at, ImgNumeric::kMultiplier, r->multiplier);
      w.Put<int16_t>(at, ImgNumeric::kDivisor, r->divisor);
      w.Put<int32_t>(at, ImgNumeric::kDefault, r->defaultValue);
      w.Put<int32_t>(at, ImgNumeric::kMinimum, r->minimum);
      w.Put<int32_t>(at, ImgNumeric::kMaximum, r->maximum);
      return at;
    }
    case kUiString: {
      const auto* r = static_cast<const StringValueRecord*>(f->options);
      const uint32_t at = w.Reserve(ImgString::kBytes);
      w.Put<uint16_t>(at, ImgString::kDefault, r->defaultValue);
      w.Put<int16_t>(at, ImgString::kNumber, r->number);
      w.Put<uint16_t>(at, ImgString::kCharType, r->charType);
      w.Put<uint16_t>(at, ImgString::kFlags, r->flags);
      return at;
    }
    default:  // a type without a layout keeps no options
      return 0;
  }
}

// The image's feature list: every feature with a nonzero instance field that
// follows a feature with instance 0 moves to the head.
std::vector<const FeatureNode*> ImageFeatureOrder(const CompileContext* c) {
  // Example: base A, its copies A1 and A2, then base B. A1 and A2 move, rest is A, B, and the
  // result is A2, A1, A, B. LayoutFeatures walks this from the end, so it writes B, A, A1, A2 and
  // meets A before the copies that share its options.
  std::vector<const FeatureNode*> rest;
  std::vector<const FeatureNode*> moved;  // in the order they were moved
  const FeatureNode* previous = nullptr;
  for (const FeatureNode* f = c->features.head; f != nullptr; f = f->next) {
    // previous is not advanced for a feature that moves. A whole run of copies behind one base is
    // therefore compared with that base and moves entirely. A copy at the very start of the list
    // has nothing before it and stays.
    if (previous != nullptr && previous->instance == 0 && f->instance != 0) {
      moved.push_back(f);
      continue;
    }
    rest.push_back(f);
    previous = f;
  }
  // Moving to the head one at a time leaves the last one moved in front, hence the reverse order.
  std::vector<const FeatureNode*> order(moved.rbegin(), moved.rend());
  order.insert(order.end(), rest.begin(), rest.end());
  return order;
}

// Header offset of the 8-byte slot for an item id, or 0 for an id outside the three ranges, which
// the caller takes as "no slot". Id 3 gives kItems1 + 16, id 10002 gives kItems2 + 8 and id 697
// gives kItems3 itself.
size_t ItemTableField(uint16_t itemId) {
  if (itemId >= 1 && itemId <= kItemTable1Count) return ImgHeader::kItems1 + 8 * (itemId - 1);
  if (itemId >= 10001 && itemId < 10001 + kItemTable2Count) return ImgHeader::kItems2 + 8 * (itemId - 10001);
  if (itemId >= 697 && itemId < 697 + kItemTable3Count) return ImgHeader::kItems3 + 8 * (itemId - 697);
  return 0;
}

// Writes the features from the end of the list to its head, each after the options, command and
// texts it names. Links and references then point to lower offsets, the direction the checker
// accepts. LayoutRules must have run before, as the rule references come from its results.
void LayoutFeatures(ImageWriter& w, uint8_t* block, const CompileContext* c, const LayoutMaps& m) {
  const std::vector<const FeatureNode*> order = ImageFeatureOrder(c);
  // Options of the base features written so far. A later base with the same keyword replaces the
  // earlier entry.
  std::map<int16_t, uint32_t> optionsByKeyword;
  uint32_t next = 0;
  for (auto it = order.rbegin(); it != order.rend() && w.ok(); ++it) {
    const FeatureNode* f = *it;
    uint32_t options = 0;
    if (f->instance == 0) {
      options = LayoutOptions(w, f);
      optionsByKeyword[f->keywordId] = options;
    } else {
      // An Identity feature names its base by the keyword held in its instance field; any other
      // copy has the keyword of its base. With keyword 7 and instance 3 the key is thus 3 for an
      // Identity feature and 7 otherwise.
      const int16_t key = (f->type & kUiIdentity) ? static_cast<int16_t>(f->instance) : f->keywordId;
      auto found = optionsByKeyword.find(key);
      // If no base has been written under that key, the feature is stored without options.
      options = found != optionsByKeyword.end() ? found->second : 0;
    }
    uint32_t command = 0;
    if (f->command != nullptr) {
      // Every feature gets its own record, also an instance copy that shares
      // its base's command texts.
      const uint32_t before = w.Text(f->command->before);
      const uint32_t after = w.Text(f->command->after);
      command = w.Reserve(ImgFeatureCommand::kBytes);
      w.Put<uint64_t>(command, ImgFeatureCommand::kBefore, before);
      w.Put<uint64_t>(command, ImgFeatureCommand::kAfter, after);
    }
    uint32_t rule = 0;
    // The first rule for the keyword is taken, so with several of them the feature points at the
    // earliest in the chain.
    for (const auto& [keywordId, offset] : m.exclusives) {
      if (keywordId == f->keywordId) {
        rule = offset;
        break;
      }
    }
    const uint32_t at = w.Reserve(ImgFeature::kBytes);
    w.Put<uint64_t>(at, ImgFeature::kNext, next);
    w.Put<uint64_t>(at, ImgFeature::kCommand, command);
    w.Put<uint64_t>(at, ImgFeature::kRule, rule);
    w.Put<uint64_t>(at, ImgFeature::kOptions, options);
    w.Put<int16_t>(at, ImgFeature::kKeywordId, f->keywordId);
    w.Put<uint16_t>(at, ImgFeature::kInstance, f->instance);
    w.Put<uint16_t>(at, ImgFeature::kItemId, f->itemId);
    w.Put<uint16_t>(at, ImgFeature::kType, f->type);
    w.Put<int16_t>(at, ImgFeature::kDefault, f->defaultValue);
    // Stops before the header tables are touched: after a failure the offset is 0 and must not be
    // entered as a feature.
    if (!w.ok()) return;
    if (const size_t field = ItemTableField(f->itemId); field != 0) {
      // A base feature always takes the slot, while a copy takes it only when it is still empty,
      // so a copy never displaces a base. Since writing runs towards the head, the base nearest
      // the head wins among several with one item id. The test for empty relies on the block being
      // zero-filled.
      uint64_t current = 0;
      std::memcpy(&current, block + field, 8);
      if (f->instance == 0 || current == 0) w.PutHeader(field, at);
    }
    next = at;
  }
  // The feature written last is the head of the list; an empty list leaves 0 here.
  w.PutHeader(ImgHeader::kFeatures, next);
}

uint32_t LayoutCommandList(ImageWriter& w, const CommandList* list, const LayoutMaps& m,
                           const std::map<int32_t, std::pair<uint32_t, int32_t>>& strings);

uint32_t LayoutCommandNodes(ImageWriter& w, const CommandNode* first, const LayoutMaps& m,
                            const std::map<int32_t, std::pair<uint32_t, int32_t>>& strings) {
  std::vector<const CommandNode*> nodes;
  // Nodes are only linked forwards in memory, so they are gathered first and then written from the
  // last to the first.
  for (const CommandNode* n = first; n != nullptr; n = n->next) nodes.push_back(n);
  uint32_t next = 0;
  for (auto it = nodes.rbegin(); it != nodes.rend() && w.ok(); ++it) {
    const CommandNode* n = *it;
    uint32_t at = 0;
    switch (n->kind) {
      case kCommandGroup:
        at = w.Reserve(ImgCommandNode::kGroupBytes);
        w.Put<uint16_t>(at, ImgCommandNode::kKeywordId, n->group.keywordId);
        w.Put<uint16_t>(at, ImgCommandNode::kInstance, n->group.instance);
        break;
      case kCommandString: {
        at = w.Reserve(ImgCommandNode::kStringBytes);
        auto found = strings.find(static_cast<int32_t>(n->stringNumber));
        // The node gets the string's length in bytes and its offset.
        if (found != strings.end()) {
          w.Put<int64_t>(at, ImgCommandNode::kLength, found->second.second);
          w.Put<uint64_t>(at, ImgCommandNode::kText, found->second.first);
        } else {
          // An unknown string number is kept in the length field while the text stays null. The
          // checker looks at the length only when there is a text, so such a node passes.
          w.Put<int64_t>(at, ImgCommandNode::kLength, n->stringNumber);
        }
        break;
      }
      case kCommandNested: {
        // The nested list is written in full before its node is reserved, because the checker
        // requires it to lie below the node.
        const uint32_t nested = LayoutCommandList(w, n->nested, m, strings);
        at = w.Reserve(ImgCommandNode::kNestedBytes);
        w.Put<uint64_t>(at, ImgCommandNode::kNested, nested);
        break;
      }
      case kCommandFont:
        // A font node has nothing beyond the link and the kind, which are written for all kinds
        // after the switch.
        at = w.Reserve(ImgCommandNode::kFontBytes);
        break;
      default:
        // Skips the rest of the loop body, so next is unchanged and the neighbours are linked past
        // this node. CommandNodesSize counts no bytes for it either.
        continue;
    }
    w.Put<uint64_t>(at, ImgCommandNode::kNext, next);
    w.Put<int64_t>(at, ImgCommandNode::kKind, n->kind);
    next = at;
  }
  return next;
}

uint32_t LayoutCommandList(ImageWriter& w, const CommandList* list, const LayoutMaps& m,
                           const std::map<int32_t, std::pair<uint32_t, int32_t>>& strings) {
  if (list == nullptr) return 0;
  // Both branches come before the list record, again so that everything a record names lies below
  // it.
  const uint32_t taken = LayoutCommandNodes(w, list->taken, m, strings);
  const uint32_t other = LayoutCommandNodes(w, list->other, m, strings);
  const uint32_t at = w.Reserve(ImgCommandList::kBytes);
  // Number 0 means that the list has no condition. It is tested here because Resolve would look up
  // 0 like any other number.
  w.Put<uint64_t>(at, ImgCommandList::kJudge, list->judge != 0 ? Resolve(m.judges, static_cast<uint64_t>(list->judge)) : 0);
  w.Put<uint64_t>(at, ImgCommandList::kTaken, taken);
  w.Put<uint64_t>(at, ImgCommandList::kOther, other);
  return at;
}

void LayoutFontList(ImageWriter& w, FontEntry* const* entries, int32_t count, size_t field, size_t countField,
                    uint8_t* block) {
  // A missing array and a negative count are both stored as count 0 with a null array, the form in
  // which the checker accepts an empty list.
  if (entries == nullptr || count <= 0) count = 0;
  std::vector<uint32_t> offsets(static_cast<size_t>(count), 0);
  for (int32_t i = 0; i < count; ++i) {
    // A null entry keeps its place in the array with offset 0, so the positions of the entries
    // after it do not shift.
    if (entries[i] == nullptr) continue;
    const uint32_t name = w.Text(entries[i]->name);
    const uint32_t at = w.Reserve(ImgFontEntry::kBytes);
    w.Put<int32_t>(at, ImgFontEntry::kId, entries[i]->id);
    w.Put<uint64_t>(at, ImgFontEntry::kName, name);
    offsets[i] = at;
  }
  uint32_t array = 0;
  if (count > 0) {
    array = w.Reserve(8 * static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i) w.Put<uint64_t>(array, 8 * i, offsets[i]);
  }
  w.PutHeader(field, array);
  // The count is a 4-byte field. PutHeader always writes 8 bytes and would run over the four bytes
  // behind it.
  std::memcpy(block + countField, &count, sizeof count);
}

void LayoutStrings(ImageWriter& w, uint8_t* block, const CompileContext* c, const LayoutMaps& m) {
  const CompileHeader* h = c->header;
  // Command strings must be in place before the command lists, whose string nodes look up offset
  // and length here.
  std::map<int32_t, std::pair<uint32_t, int32_t>> strings;  // number -> offset, length
  for (const CommandStringEntry* e = c->commandStrings.head; e != nullptr; e = e->next) {
    if (e->text == nullptr || e->length <= 0) continue;
    // The entry's length includes the last byte of the text, but ModelPaddedText takes a length
    // without the terminator, hence the minus 1: an entry of length 6 takes ModelPaddedText(5)
    // bytes. ModelSizeStrings uses the same expression.
    const uint32_t at = w.Bytes(e->text, static_cast<size_t>(e->length), ModelPaddedText(static_cast<size_t>(e->length) - 1));
    // The first entry of a number wins. A repeated one still occupies its bytes, as the size pass
    // counted them.
    strings.emplace(e->number, std::make_pair(at, e->length));
  }
  w.PutHeader(ImgHeader::kUiResDll, w.WideText(h->uiResDllName));
  w.PutHeader(ImgHeader::kExcDepDll, w.WideText(h->excDepDllName));
  const std::pair<const CommandList*, size_t> lists[] = {{h->jobStart, ImgHeader::kJobStart},
                                                         {h->jobEnd, ImgHeader::kJobEnd},
                                                         {h->docReset, ImgHeader::kDocReset},
                                                         {h->pageStart, ImgHeader::kPageStart},
                                                         {h->pageEnd, ImgHeader::kPageEnd}};
  // A list that is null gives offset 0, so its header field reads as "no list".
  for (const auto& [list, field] : lists) w.PutHeader(field, LayoutCommandList(w, list, m, strings));
  LayoutFontList(w, h->deviceFonts, h->deviceFontCount, ImgHeader::kDeviceFonts, ImgHeader::kDeviceFontCount, block);
  LayoutFontList(w, h->fontCartridge, h->fontCartridgeCount, ImgHeader::kFontCartridge,
                 ImgHeader::kFontCartridgeCount, block);
}

}  // namespace

// Counts what LayoutRules will write. A condition for skipping an entry has to be changed in both
// places together.
uint64_t ModelSizeRules(const CompileContext* c) {
  uint64_t bytes = 0;
  for (const JudgeEntry* judge = c->judges.head; judge != nullptr; judge = judge->next) {
    if (judge->length > 0 && judge->program != nullptr) bytes += static_cast<uint64_t>(judge->length);
  }
  bytes += ImgOptionCondition::kBytes * RowCount(c->items);
  bytes += ImgAction::kBytes * RowCount(c->actions);
  bytes += ImgTransact::kBytes * RowCount(c->transacts);
  bytes += ImgAlertAction::kBytes * RowCount(c->alertActions);
  bytes += ImgAlert::kBytes * RowCount(c->alerts);
  for (const ExclusiveRule* rule = c->exclusives.head; rule != nullptr; rule = rule->next) bytes += ImgRule::kBytes;
  return bytes;
}

uint64_t ModelSizeFeatures(const CompileContext* c) {
  uint64_t bytes = 0;
  for (const FeatureNode* f = c->features.head; f != nullptr; f = f->next) {
    bytes += ImgFeature::kBytes;
    if (f->command != nullptr) {
      bytes += ImgFeatureCommand::kBytes + TextSize(f->command->before) + TextSize(f->command->after);
    }
    // Only base features own options. A copy stores just the offset of its base's options, so
    // counting them again would waste room.
    if (f->instance == 0 && f->options != nullptr) bytes += OptionsSize(f);
  }
  return bytes;
}

// The counterpart of LayoutStrings. It covers the command strings, the two wide names, the five
// command lists and both font lists, whose array slots and names are included.
uint64_t ModelSizeStrings(const CompileContext* c) {
  const CompileHeader* h = c->header;
  uint64_t bytes = 0;
  for (const CommandStringEntry* e = c->commandStrings.head; e != nullptr; e = e->next) {
    if (e->text != nullptr && e->length > 0) bytes += ModelPaddedText(static_cast<size_t>(e->length) - 1);
  }
  bytes += WideSize(h->uiResDllName) + WideSize(h->excDepDllName);
  for (const CommandList* list : {h->jobStart, h->jobEnd, h->docReset, h->pageStart, h->pageEnd}) {
    bytes += CommandListSize(list);
  }
  bytes += FontListSize(h->deviceFonts, h->deviceFontCount) + FontListSize(h->fontCartridge, h->fontCartridgeCount);
  return bytes;
}

// Returns the number of bytes to allocate for ModelSerializeImage, or 0 when there is no context
// or header to size.
uint32_t ModelSizeImage(const CompileContext* context) {
  if (context == nullptr || context->header == nullptr) return 0;
  const uint64_t total =
      kModelHeaderSize + ModelSizeRules(context) + ModelSizeFeatures(context) + ModelSizeStrings(context);
  // The parts are added in 64 bits, so a model too big for 32-bit offsets shows up as 0 and not as
  // a small wrapped size.
  return total <= 0xFFFFFFFFu ? static_cast<uint32_t>(total) : 0;
}

// Fills a block that the caller has zeroed and in whose header the size already stands. The
// context belongs to this call: it is given up on every path, also on failure, and must not be
// used afterwards. Returns 1 only if everything fitted.
int ModelSerializeImage(uint8_t* block, CompileContext* context) {
  if (block == nullptr || context == nullptr || context->header == nullptr) {
    ModelFreeCompileContext(context);
    return 0;
  }
  uint32_t size = 0;
  // The size comes from the block itself, so it must be stored before the call. It is the limit
  // for everything the writer does.
  std::memcpy(&size, block + ImgHeader::kSize, sizeof size);
  int result = 0;
  // The maps and vectors of the layout may throw when memory runs out. Catching here keeps
  // exceptions from the caller and lets the release of the context below still happen.
  try {
    ImageWriter w(block, size);
    LayoutMaps maps;
    // This one test covers the unchecked header writes in PutHeader and in the copies below. A
    // smaller block leaves the result at 0.
    if (size >= kModelHeaderSize) {
      std::memcpy(block + ImgHeader::kFileVersion, context->header->fileVersion, sizeof context->header->fileVersion);
      // Bytes 30 and 31 are the last of the field's 16 two-byte units. Clearing them guarantees
      // the terminator that ImageChecker::Run looks for, even if the source text fills the field.
      block[ImgHeader::kFileVersion + 30] = 0;
      block[ImgHeader::kFileVersion + 31] = 0;
      const uint32_t digest = DialogControlIdDigest();
      std::memcpy(block + ImgHeader::kControlIds, &digest, sizeof digest);
      // Rules come first, because features and command lists refer to what is recorded in maps.
      LayoutRules(w, context, maps);
      LayoutFeatures(w, block, context, maps);
      LayoutStrings(w, block, context, maps);
      // Failure of the writer is permanent, so one test here speaks for all three layouts.
      result = w.ok() ? 1 : 0;
    }
  } catch (...) {
    result = 0;
  }
  ModelFreeCompileContext(context);
  return result;
}

// ---------------------------------------------------------------------------
// Check and fix-up

namespace {

// Kinds of the 2-byte units of a block, for the overlap test. Data (texts,
// programs, paper arrays) may be shared; records may not.
enum : uint8_t {
  kUnitFree = 0,
  // Kinds above this value are records. ClaimData tests with a plain comparison, so new record
  // kinds must stay above it and below kUnitInside.
  kUnitData = 1,
  kUnitRule,
  kUnitItemRow,
  kUnitActionRow,
  kUnitTransactRow,
  kUnitAlertActionRow,
  kUnitAlertRow,
  kUnitFeature,
  kUnitCommand,
  kUnitOption,
  kUnitPageRow,
  kUnitValue,
  // Offset arrays and the paper lists of slot options are claimed like records, so no two options
  // can name the same one.
  kUnitArray,
  kUnitCommandList,
  kUnitCommandNode,
  kUnitFontEntry,
  // Because of this bit a unit equals a plain kind only at the start of a record. A reference into
  // the middle of a feature or rule therefore fails the UnitAt comparison.
  kUnitInside = 0x80,  // added to every unit of a record after its first
};

// Limits the recursion between CommandList and CommandNodes, and with it the stack a deeply nested
// image can use. The lists named by the header have depth 0, so depth 64 is still accepted and 65
// is refused.
constexpr int kMaxCommandNesting = 64;

// Walks the image without changing it, claims the bytes of everything it reaches and notes each
// field that holds an offset. Overlapping records and links in the wrong direction end the walk
// with a failure.
class ImageChecker {
 public:
  // The map has one byte for every two bytes of the block, which suffices because every accepted
  // offset is even.
  ImageChecker(const uint8_t* block, uint32_t size) : b_(block), size_(size), units_((size + 1) / 2, kUnitFree) {
    // Every fix-up field is an 8-byte field of a record of at least 16 bytes.
    fixes_.reserve(size / 16);
  }

  // Meant to be called once for each checker, since claims stay in place. The fix-ups are complete
  // only when it returns true; after a failure they end at the point where the walk stopped.
  bool Run();
  const std::vector<std::pair<uint32_t, bool>>& fixes() const { return fixes_; }

 private:
  // The readers do not test bounds. A field may be read only after Inside has accepted its record,
  // or in the header once Run has compared the size.
  uint64_t U64(uint64_t at) const {
    uint64_t v;
    std::memcpy(&v, b_ + at, 8);
    return v;
  }
  int32_t I32(uint64_t at) const {
    int32_t v;
    std::memcpy(&v, b_ + at, 4);
    return v;
  }
  uint16_t U16(uint64_t at) const {
    uint16_t v;
    std::memcpy(&v, b_ + at, 2);
    return v;
  }
  bool Inside(uint64_t at, uint64_t bytes, uint64_t align) const {
    // The test at <= size_ must come before the subtraction, which would otherwise wrap to a huge
    // value. With a size of 1000, 16 bytes at 990 fail because only 10 are left. Comparing with
    // the remainder also avoids the overflow that at + bytes could have.
    return at >= kModelHeaderSize && at % align == 0 && at <= size_ && bytes <= size_ - at;
  }
  uint8_t UnitAt(uint64_t at) const { return units_[at / 2]; }
  // Claims the record's units; fails when any is taken.
  bool Claim(uint64_t at, uint64_t bytes, uint8_t kind) {
    const uint64_t first = at / 2;
    // Rounds up, so an odd last byte claims its whole unit: 5 bytes at offset 100 cover the units
    // 50 to 52.
    const uint64_t end = (at + bytes + 1) / 2;
    if (end <= first) return true;
    uint8_t* u = units_.data() + first;
    const size_t n = static_cast<size_t>(end - first);
    // All free: the first unit is free and every unit equals the one before.
    if (u[0] != kUnitFree || (n > 1 && std::memcmp(u, u + 1, n - 1) != 0)) return false;
    u[0] = kind;
    // Marking the rest as inside makes a later claim fail wherever it overlaps, while the start
    // stays recognizable by its bare kind.
    if (n > 1) std::memset(u + 1, kind | kUnitInside, n - 1);
    return true;
  }
  bool ClaimData(uint64_t at, uint64_t bytes) {
    const uint64_t first = at / 2;
    const uint64_t end = (at + bytes + 1) / 2;
    if (end <= first) return true;
    uint8_t* u = units_.data() + first;
    const size_t n = static_cast<size_t>(end - first);
    uint8_t taken = 0;
    // Units that are free or already data pass, so two fields may name the same text or the tail
    // of one. A single unit that belongs to a record is enough to refuse.
    for (size_t i = 0; i < n; ++i) taken |= static_cast<uint8_t>(u[i] > kUnitData);
    if (taken != 0) return false;
    std::memset(u, kUnitData, n);
    return true;
  }
  // A field must be noted only once, because a second pass over it would treat the finished
  // address as an offset. Claiming each record before its fields are visited ensures this.
  void Fix(uint64_t field, bool tagged) { fixes_.emplace_back(static_cast<uint32_t>(field), tagged); }

  // A plain pointer field naming a text (0: none).
  bool Text(uint64_t field) {
    const uint64_t at = U64(field);
    if (at == 0) return true;
    // Only the first byte has to lie inside at this point; the search for the terminator finds the
    // real length.
    if (!Inside(at, 1, 2)) return false;
    // The search stops at the end of the block, so an unterminated text is refused and not read
    // beyond it.
    const void* end = std::memchr(b_ + at, 0, size_ - at);
    if (end == nullptr) return false;
    const uint64_t bytes = static_cast<const uint8_t*>(end) - (b_ + at) + 1;
    if (!ClaimData(at, bytes)) return false;
    Fix(field, false);
    return true;
  }
  bool WideText(uint64_t field) {
    const uint64_t at = U64(field);
    if (at == 0) return true;
    if (!Inside(at, 2, 2)) return false;
    // Looks at whole units only, so an odd byte at the end of the block is never read as half of a
    // unit.
    for (uint64_t p = at; p + 2 <= size_; p += 2) {
      if (U16(p) == 0) {
        if (!ClaimData(at, p + 2 - at)) return false;
        Fix(field, false);
        return true;
      }
    }
    return false;
  }
  // A tagged reference to a condition program (0: none).
  bool Judge(uint64_t field) {
    const uint64_t v = U64(field);
    if (v == 0) return true;
    // The low four bits must be exactly the mark set by Tagged. 0x1201 is accepted and leads to
    // offset 0x120; a plain 0x1200 is refused.
    if ((v & 0xF) != 1) return false;
    const uint64_t at = v >> 4;
    if (!Inside(at, 4, 4)) return false;
    // The number of steps that fit between the program and the end of the block, which keeps both
    // program functions inside it.
    const size_t maxSteps = (size_ - at) / sizeof(ConditionStep);
    // Many rows name the same program: each is checked once.
    if (checkedPrograms_.count(at) == 0) {
      const auto* program = reinterpret_cast<const ConditionStep*>(b_ + at);
      // The program is checked before its length is taken, and only then claimed as data. A
      // program that would run into a record is refused here.
      if (!ModelCheckProgram(program, maxSteps)) return false;
      const int32_t bytes = ModelProgramLength(program, maxSteps);
      if (bytes <= 0 || !ClaimData(at, static_cast<uint64_t>(bytes))) return false;
      checkedPrograms_.insert(at);
    }
    // Each field needs its own fix-up, also when the program it names was checked for an earlier
    // field.
    Fix(field, true);
    return true;
  }
  // A tagged reference to the first of a chain of rule rows (0: none). The
  // rows of a block may be named by several fields; each is checked once.
  // Links run forwards, so every chain ends.
  template <class Rows>
  bool RowChain(uint64_t field, uint8_t kind, uint64_t rowBytes, Rows checkRow) {
    uint64_t v = U64(field);
    if (v == 0) return true;
    uint64_t linkField = field;
    uint64_t previous = 0;
    for (;;) {
      if ((v & 0xF) != 1) return false;
      const uint64_t at = v >> 4;
      // Demanding a higher offset than the previous row refuses a row that links to itself or back
      // into the chain, so no loop can form. For the first row previous is 0 and the test passes.
      if (!Inside(at, rowBytes, 4) || at <= previous) return false;
      Fix(linkField, true);
      // The rows behind a checked row were followed when that row was first reached, so the walk
      // can stop. The field that led here has been noted just above, as it still needs its
      // address.
      if (UnitAt(at) == kind) return true;  // already checked
      // The row is claimed before its contents are visited, so its own references cannot lead to
      // anything that overlaps it.
      if (!Claim(at, rowBytes, kind) || !checkRow(at)) return false;
      linkField = at;  // the next link is the row's first field
      previous = at;
      v = U64(at);
      if (v == 0) return true;
    }
  }
  bool ItemRows(uint64_t field) {
    return RowChain(field, kUnitItemRow, ImgOptionCondition::kBytes, [&](uint64_t at) {
      return Judge(at + ImgOptionCondition::kHidden) && Judge(at + ImgOptionCondition::kDisabled) &&
             Judge(at + ImgOptionCondition::kThird);
    });
  }
  // Action rows refer to nothing but their next row, so there is no further content to follow.
  bool ActionRows(uint64_t field) {
    return RowChain(field, kUnitActionRow, ImgAction::kBytes, [](uint64_t) { return true; });
  }
  bool TransactRows(uint64_t field) {
    return RowChain(field, kUnitTransactRow, ImgTransact::kBytes, [&](uint64_t at) {
      return Judge(at + ImgTransact::kJudge) && ActionRows(at + ImgTransact::kActions);
    });
  }
  bool AlertActionRows(uint64_t field) {
    return RowChain(field, kUnitAlertActionRow, ImgAlertAction::kBytes,
                    [&](uint64_t at) { return TransactRows(at + ImgAlertAction::kTransacts); });
  }
  // Row kinds name one another in one direction only: alerts, alert actions, transacts, actions.
  // The nested calls are therefore at most four chains deep and cannot come back to a kind that is
  // still being walked.
  bool AlertRows(uint64_t field) {
    return RowChain(field, kUnitAlertRow, ImgAlert::kBytes, [&](uint64_t at) {
      return Judge(at + ImgAlert::kJudge) && AlertActionRows(at + ImgAlert::kAlertActions);
    });
  }
  bool Rules();
  bool Features();
  bool Options(uint64_t field, uint16_t type, uint64_t below);
  bool CommandList(uint64_t field, uint64_t below, int depth);
  bool CommandNodes(uint64_t field, uint64_t below, int depth);
  bool FontList(size_t field, size_t countField);

  const uint8_t* b_;
  uint32_t size_;
  std::vector<uint8_t> units_;
  std::vector<std::pair<uint32_t, bool>> fixes_;  // field offset, tagged
  std::unordered_map<uint64_t, uint16_t> optionHeads_;  // first option of a base feature -> its base type
  std::unordered_set<uint64_t> checkedPrograms_;          // programs already checked and claimed
};

bool ImageChecker::Rules() {
  uint64_t at = U64(ImgHeader::kExclusive);
  if (at == 0) return true;
  uint64_t linkField = ImgHeader::kExclusive;
  uint64_t previous = 0;
  while (at != 0) {
    // Unlike the rows, a rule may be reached through the chain once only, so a rule already
    // claimed is an error. Offsets have to rise, as LayoutRules writes them.
    if (!Inside(at, ImgRule::kBytes, 4) || at <= previous || !Claim(at, ImgRule::kBytes, kUnitRule)) return false;
    Fix(linkField, false);
    if (!Judge(at + ImgRule::kHidden) || !Judge(at + ImgRule::kDisabled) || !Judge(at + ImgRule::kThird) ||
        !ItemRows(at + ImgRule::kItems) || !AlertRows(at + ImgRule::kAlerts) ||
        !TransactRows(at + ImgRule::kTransacts) || !TransactRows(at + ImgRule::kTransacts2)) {
      return false;
    }
    linkField = at + ImgRule::kNext;
    previous = at;
    at = U64(at + ImgRule::kNext);
  }
  return true;
}

// A chain of option records below the feature that owns it; links run
// backwards, so every chain ends.
bool ImageChecker::Options(uint64_t field, uint16_t type, uint64_t below) {
  // For a base feature only. below is the offset of the feature itself, and whatever the chain
  // names as a record must lie beneath it.
  const uint64_t first = U64(field);
  if (first == 0) return true;
  const uint16_t base = ModelBaseType(type);
  switch (base) {
    case kUiBoolean:
      if (!Inside(first, ImgBoolean::kBytes, 2) || first >= below || !Claim(first, ImgBoolean::kBytes, kUnitValue)) return false;
      Fix(field, false);
      // Remembers the start and kind of the options, so that Features can later match the copies
      // that share them.
      optionHeads_[first] = base;
      return Text(first + ImgBoolean::kTrueText) && Text(first + ImgBoolean::kFalseText);
    case kUiNumeric:
    case kUiString: {
      const uint64_t bytes = base == kUiNumeric ? ImgNumeric::kBytes : ImgString::kBytes;
      if (!Inside(first, bytes, 2) || first >= below || !Claim(first, bytes, kUnitValue)) return false;
      Fix(field, false);
      optionHeads_[first] = base;
      return true;
    }
    case kUiPickOne:
    case kUiPickMany:
    case kUiPickPage:
    case kUiPickSlot:
    case kUiFontTbl:
      break;
    default:
      return false;  // a type without a layout keeps no options
  }
  const uint64_t bytes = base == kUiPickPage || base == kUiPickSlot ? ImgOption::kPaperBytes
                         : base == kUiFontTbl                     ? ImgOption::kFontBytes
                                                                  : ImgOption::kBytes;
  // Only the first option is remembered; a copy that names an option further down the chain is
  // refused.
  optionHeads_[first] = base;
  uint64_t linkField = field;
  uint64_t at = first;
  while (at != 0) {
    // Every option must lie below the one before it, which also rules out loops. below falls with
    // each step.
    if (!Inside(at, bytes, 2) || at >= below || !Claim(at, bytes, kUnitOption)) return false;
    Fix(linkField, false);
    if (!Text(at + ImgOption::kText)) return false;
    if (base == kUiPickPage) {
      uint64_t rowField = at + ImgOption::kPaperRows;
      uint64_t row = U64(rowField);
      // The rows have a limit of their own that starts at the option and falls with each row.
      uint64_t rowBelow = at;
      while (row != 0) {
        if (!Inside(row, ImgPageRow::kBytes, 2) || row >= rowBelow || !Claim(row, ImgPageRow::kBytes, kUnitPageRow)) {
          return false;
        }
        Fix(rowField, false);
        rowField = row + ImgPageRow::kNext;
        rowBelow = row;
        row = U64(rowField);
      }
    } else if (base == kUiPickSlot) {
      const int32_t count = I32(at + ImgOption::kSlotCount);
      const uint64_t papers = U64(at + ImgOption::kSlotPapers);
      // A positive count needs an array. The opposite, an array with count 0, is accepted and
      // claims no bytes.
      if (count < 0 || (count > 0 && papers == 0)) return false;
      if (papers != 0) {
        if (!Inside(papers, 2 * static_cast<uint64_t>(count), 2) || papers >= at ||
            !Claim(papers, 2 * static_cast<uint64_t>(count), kUnitArray)) {
          return false;
        }
        Fix(at + ImgOption::kSlotPapers, false);
      }
    } else if (base == kUiFontTbl) {
      const int32_t count = I32(at + ImgOption::kFontCount);
      if (count < 0) return false;
      for (size_t which : {ImgOption::kFontTrueType, ImgOption::kFontDevice}) {
        const uint64_t array = U64(at + which);
        // Both name arrays must be there when the table has fonts; without fonts either may be
        // null.
        if (count > 0 && array == 0) return false;
        if (array == 0) continue;
        const uint64_t arrayBytes = 8 * static_cast<uint64_t>(count);
        if (!Inside(array, arrayBytes, 2) || array >= at || !Claim(array, arrayBytes, kUnitArray)) return false;
        Fix(at + which, false);
        // Each slot of the array is itself a text field, so Text checks the name and notes the
        // slot for its address.
        for (int32_t i = 0; i < count; ++i) {
          if (!Text(array + 8 * static_cast<uint64_t>(i))) return false;
        }
      }
    }
    linkField = at + ImgOption::kNext;
    const uint64_t next = U64(linkField);
    // The next option has to lie below this one, and the link is followed only after this option
    // has been checked in full.
    below = at;
    at = next;
  }
  return true;
}

// Follows the list from its head, where each next feature lies lower. Rules must have run before,
// because rule references are checked against the units it claimed.
bool ImageChecker::Features() {
  struct Shared {
    uint64_t field;
    uint16_t type;
  };
  // Copies stand before their base in the list, so the options they name are not known yet when
  // they are met. They are set aside until the whole list has been walked.
  std::vector<Shared> shared;
  uint64_t linkField = ImgHeader::kFeatures;
  uint64_t at = U64(linkField);
  uint64_t below = size_;
  while (at != 0) {
    if (!Inside(at, ImgFeature::kBytes, 2) || at >= below || !Claim(at, ImgFeature::kBytes, kUnitFeature)) return false;
    Fix(linkField, false);
    const uint64_t command = U64(at + ImgFeature::kCommand);
    if (command != 0) {
      if (!Inside(command, ImgFeatureCommand::kBytes, 2) || command >= at ||
          !Claim(command, ImgFeatureCommand::kBytes, kUnitCommand)) {
        return false;
      }
      Fix(at + ImgFeature::kCommand, false);
      if (!Text(command + ImgFeatureCommand::kBefore) || !Text(command + ImgFeatureCommand::kAfter)) return false;
    }
    const uint64_t rule = U64(at + ImgFeature::kRule);
    if (rule != 0) {
      // The reference must hit the first unit of a rule that is part of the rule chain; an offset
      // that merely lies inside the block is not enough.
      if (!Inside(rule, ImgRule::kBytes, 4) || UnitAt(rule) != kUnitRule) return false;
      Fix(at + ImgFeature::kRule, false);
    }
    const uint16_t type = U16(at + ImgFeature::kType);
    // A feature whose kind cannot hold its item's value (as the compiler
    // refuses it) would hand the item a value of the wrong kind.
    if (!ModelFeatureFitsItem(type, U16(at + ImgFeature::kItemId), U64(at + ImgFeature::kOptions) != 0)) return false;
    if (U16(at + ImgFeature::kInstance) == 0) {
      if (!Options(at + ImgFeature::kOptions, type, at)) return false;
    } else if (U64(at + ImgFeature::kOptions) != 0) {
      shared.push_back({at + ImgFeature::kOptions, type});
    }
    linkField = at + ImgFeature::kNext;
    below = at;
    at = U64(linkField);
  }
  // Instance and Identity features name the options of a base feature of
  // the same base type.
  for (const Shared& s : shared) {
    auto found = optionHeads_.find(U64(s.field));
    // Matching the base type matters because it decides how the options are laid out: a pick list
    // read as a numeric record would give the wrong fields.
    if (found == optionHeads_.end() || found->second != ModelBaseType(s.type)) return false;
    Fix(s.field, false);
  }
  // The item-id tables name features of the list.
  for (uint64_t field = ImgHeader::kItems1; field < ImgHeader::kUiResDll; field += 8) {
    const uint64_t feature = U64(field);
    if (feature == 0) continue;
    // Only features that were reached through the list carry this unit, so a table cannot name a
    // feature outside it.
    if (!Inside(feature, ImgFeature::kBytes, 2) || UnitAt(feature) != kUnitFeature) return false;
    Fix(field, false);
  }
  return true;
}

// depth is that of the list owning these nodes. Neighbours share it, so a long chain costs no
// depth; only nesting raises it.
bool ImageChecker::CommandNodes(uint64_t field, uint64_t below, int depth) {
  uint64_t linkField = field;
  uint64_t at = U64(field);
  while (at != 0) {
    // The size of a font node covers the link and the kind, so the kind can be read before the
    // node's full size is known. The full size is tested again after the switch.
    if (!Inside(at, ImgCommandNode::kFontBytes, 2) || at >= below) return false;
    uint64_t bytes = 0;
    const int64_t kind = static_cast<int64_t>(U64(at + ImgCommandNode::kKind));
    switch (kind) {
      case kCommandGroup: bytes = ImgCommandNode::kGroupBytes; break;
      case kCommandString: bytes = ImgCommandNode::kStringBytes; break;
      case kCommandNested: bytes = ImgCommandNode::kNestedBytes; break;
      case kCommandFont: bytes = ImgCommandNode::kFontBytes; break;
      default: return false;
    }
    if (!Inside(at, bytes, 2) || !Claim(at, bytes, kUnitCommandNode)) return false;
    Fix(linkField, false);
    if (kind == kCommandString) {
      const uint64_t text = U64(at + ImgCommandNode::kText);
      if (text != 0) {
        // The length counts bytes, and the string need not end in a NUL, since it is limited by
        // this length alone. It is read only when there is a text, as it may hold a string number
        // otherwise.
        const int64_t length = static_cast<int64_t>(U64(at + ImgCommandNode::kLength));
        if (length < 1 || !Inside(text, static_cast<uint64_t>(length), 2) ||
            !ClaimData(text, static_cast<uint64_t>(length))) {
          return false;
        }
        Fix(at + ImgCommandNode::kText, false);
      }
    } else if (kind == kCommandNested) {
      // The node's own offset is the limit for the nested list, so nesting always leads downwards
      // in the block.
      if (!CommandList(at + ImgCommandNode::kNested, at, depth + 1)) return false;
    }
    linkField = at + ImgCommandNode::kNext;
    below = at;
    at = U64(linkField);
  }
  return true;
}

bool ImageChecker::CommandList(uint64_t field, uint64_t below, int depth) {
  const uint64_t at = U64(field);
  if (at == 0) return true;
  // An absent list has already been accepted above, so the limit applies only to lists that exist.
  if (depth > kMaxCommandNesting) return false;
  if (!Inside(at, ImgCommandList::kBytes, 2) || at >= below || !Claim(at, ImgCommandList::kBytes, kUnitCommandList)) {
    return false;
  }
  Fix(field, false);
  // Both branches start with the list's offset as their limit. They may lie in any order to each
  // other, but not overlap.
  return Judge(at + ImgCommandList::kJudge) && CommandNodes(at + ImgCommandList::kTaken, at, depth) &&
         CommandNodes(at + ImgCommandList::kOther, at, depth);
}

bool ImageChecker::FontList(size_t field, size_t countField) {
  const int32_t count = I32(countField);
  const uint64_t array = U64(field);
  // Negative counts are refused before the count is widened to an unsigned size below.
  if (count < 0 || (count > 0 && array == 0)) return false;
  if (array == 0) return true;
  const uint64_t bytes = 8 * static_cast<uint64_t>(count);
  if (!Inside(array, bytes, 2) || !Claim(array, bytes, kUnitArray)) return false;
  Fix(field, false);
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t slot = array + 8 * static_cast<uint64_t>(i);
    const uint64_t entry = U64(slot);
    // An empty slot stays null and gets no fix-up. Entries have no required order, as they form no
    // chain that could loop.
    if (entry == 0) continue;
    if (!Inside(entry, ImgFontEntry::kBytes, 2) || !Claim(entry, ImgFontEntry::kBytes, kUnitFontEntry)) return false;
    Fix(slot, false);
    if (!Text(entry + ImgFontEntry::kName)) return false;
  }
  return true;
}

bool ImageChecker::Run() {
  // Everything below reads header fields without a bounds test, so this comes first.
  if (b_ == nullptr || size_ < kModelHeaderSize) return false;
  uint32_t stored = 0;
  std::memcpy(&stored, b_ + ImgHeader::kSize, sizeof stored);
  // The block must be exactly as long as its header says; a truncated file or one with bytes
  // appended fails here.
  if (stored != size_) return false;
  // The FileVersion text ends inside its field.
  bool terminated = false;
  // Looks at the 16 units of the field. The bit of work the serializer does on the last unit makes
  // its own images pass.
  for (size_t i = 0; i < 16 && !terminated; ++i) terminated = U16(ImgHeader::kFileVersion + 2 * i) == 0;
  if (!terminated) return false;
  // Rules goes before Features, which compares rule references with the units claimed here.
  if (!Rules() || !Features()) return false;
  if (!WideText(ImgHeader::kUiResDll) || !WideText(ImgHeader::kExcDepDll)) return false;
  for (size_t field : {ImgHeader::kJobStart, ImgHeader::kJobEnd, ImgHeader::kDocReset, ImgHeader::kPageStart,
                       ImgHeader::kPageEnd}) {
    // The header's lists belong to no record, so their limit is the end of the block and their
    // depth is 0.
    if (!CommandList(field, size_, 0)) return false;
  }
  return FontList(ImgHeader::kDeviceFonts, ImgHeader::kDeviceFontCount) &&
         FontList(ImgHeader::kFontCartridge, ImgHeader::kFontCartridgeCount);
}

}  // namespace

// Answers 1 or 0 and leaves the block with its offsets. The result is not remembered, so a later
// fix-up of the same bytes still walks them unless they are in the table.
int ModelCheckImage(const uint8_t* block, uint32_t size) {
  // Drops any note on this thread, so that an earlier copy cannot be taken for the source of a
  // later fix-up.
  ModelNoteCopiedBlock(nullptr, 0, 0);
  try {
    ImageChecker checker(block, size);
    return checker.Run() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

namespace {

using ImageFixes = std::vector<std::pair<uint32_t, bool>>;

// Blocks that passed the check, by their stored bytes, with the fix-ups the
// check found. The check reads nothing but the bytes, so a block with the
// same bytes passes it with the same fix-ups: a process that loads one
// cache file again (a DLL loaded anew, a second image list) pays for the
// walk once. A few images, the oldest forgotten first.
class CheckedImages {
 public:
  // `source` names the bytes the block is a copy of (0: unknown); bytes
  // that compared equal to an entry once need not be compared again.
  std::shared_ptr<const ImageFixes> Find(const uint8_t* block, uint32_t size, uint64_t source) {
    // Held during the comparison as well, because another thread could otherwise remove the entry
    // being compared.
    std::lock_guard<std::mutex> hold(lock_);
    if (source != 0) {
      for (const Entry& e : entries_) {
        // This path does not look at the bytes. It relies on the caller using one source number
        // only for the same bytes; the size is compared as well.
        if (e.sameAs == source && e.bytes.size() == size) return e.fixes;
      }
    }
    for (Entry& e : entries_) {
      if (e.bytes.size() == size && std::memcmp(e.bytes.data(), block, size) == 0) {
        // An entry keeps only the latest source. Two sources with equal bytes used in turn are
        // therefore compared each time.
        if (source != 0) e.sameAs = source;
        // The shared pointer keeps the fix-ups alive for the caller even if another thread removes
        // the entry meanwhile.
        return e.fixes;
      }
    }
    return nullptr;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
  }
  // Has to be called while the block still holds its offsets, since Find compares with blocks that
  // have not been fixed up.
  void Add(const uint8_t* block, uint32_t size, ImageFixes fixes, uint64_t source) {
    // An image over 16 MiB, a quarter of the limit, is not kept, so that no single one can crowd
    // out the others.
    if (size > kMaxBytes / 4) return;
    // The bytes are copied before the lock is taken, so other threads do not wait for it. Two
    // threads that both missed may each add the same image; it then simply stands twice.
    Entry e{std::vector<uint8_t>(block, block + size), std::make_shared<const ImageFixes>(std::move(fixes)), source};
    std::lock_guard<std::mutex> hold(lock_);
    entries_.push_back(std::move(e));
    size_t total = 0;
    for (const Entry& k : entries_) total += k.bytes.size();
    // Removes from the front until both limits hold. Five images of 16 MiB make 80 MiB, so the
    // oldest goes and 64 MiB remain, which is allowed.
    while (entries_.size() > kMaxEntries || (total > kMaxBytes && entries_.size() > 1)) {
      total -= entries_.front().bytes.size();
      entries_.erase(entries_.begin());
    }
  }

 private:
  static constexpr size_t kMaxEntries = 8;
  static constexpr size_t kMaxBytes = 64u << 20;
  struct Entry {
    std::vector<uint8_t> bytes;
    std::shared_ptr<const ImageFixes> fixes;
    uint64_t sameAs = 0;  // the source last found to hold these bytes
  };
  // The process's instances share the table, and those of two callers
  // (a spooler thread and an application's thread) may load at once.
  std::mutex lock_;
  // In order of arrival. Find does not move an entry it hits, so age and not use decides what is
  // removed.
  std::vector<Entry> entries_;
};

// Destroyed with the module (a DLL unloaded leaves nothing behind); a static
// destructor that fixes up afterwards checks in full.
bool g_checkedGone = false;
// Its destructor sets the flag so that Checked can tell a table that has been destroyed from one
// that was not yet built.
struct CheckedImagesHolder {
  CheckedImages images;
  ~CheckedImagesHolder() { g_checkedGone = true; }
};
// Builds the table on first use. A null result means it is already gone, and callers then have to
// manage without it.
CheckedImages* Checked() {
  if (g_checkedGone) return nullptr;
  static CheckedImagesHolder holder;
  return &holder.images;
}

// The block the load on this thread last copied from known bytes, until the
// next fix-up or check on the thread.
struct CopiedBlock {
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  uint64_t source = 0;
};
// One note for each thread, so a load on one thread cannot supply the source for a block fixed up
// on another.
thread_local CopiedBlock g_copied;

// The list must come from a check of these very bytes and be applied once. Field offsets are not
// tested again here.
void ApplyFixes(uint8_t* block, const ImageFixes& fixes) {
  const auto base = reinterpret_cast<uintptr_t>(block);
  // Without branches: which fields are tagged or null follows no pattern a
  // processor could guess.
  for (const auto& [field, tagged] : fixes) {
    uint64_t v = 0;
    std::memcpy(&v, block + field, 8);
    // Shifts by 4 for a tagged field and by 0 for a plain one. With the block at 0x10000, the
    // tagged value 0x1201 gives offset 0x120 and address 0x10120.
    const uint64_t offset = v >> (static_cast<unsigned>(tagged) * 4);
    // The mask is all ones when the field is nonzero and 0 otherwise, so a null field stays null
    // and does not become the address of the block.
    const uint64_t address = (base + offset) & (0 - static_cast<uint64_t>(v != 0));
    std::memcpy(block + field, &address, 8);
  }
}

}  // namespace

void ModelForgetCheckedImages() {
  if (CheckedImages* checked = Checked()) checked->Clear();
}

// Keeps only the address, size and source number without reading the block. A new note replaces
// the previous one, and a source of 0 means the bytes are of unknown origin.
void ModelNoteCopiedBlock(const uint8_t* block, uint32_t size, uint64_t source) {
  g_copied = CopiedBlock{block, size, source};
}

// Turns the offsets of a block into addresses in place. On 0 the block is unchanged, as everything
// that can fail or throw happens before the first address is written.
int ModelFixupImage(uint8_t* block, uint32_t size) {
  // The note is for this call only.
  const uint64_t source = g_copied.block == block && g_copied.size == size ? g_copied.source : 0;
  // Cleared before anything can fail, so a note never outlives this call and cannot match a new
  // block at a reused address.
  g_copied = CopiedBlock{};
  try {
    if (block == nullptr) return 0;
    CheckedImages* checked = Checked();
    // A hit skips the walk, and the stored list applies as it is because it holds offsets and not
    // addresses.
    if (const auto known = checked != nullptr ? checked->Find(block, size, source) : nullptr) {
      ApplyFixes(block, *known);
      return 1;
    }
    ImageChecker checker(block, size);
    if (!checker.Run()) return 0;
    // Must stand before ApplyFixes: the table has to keep the stored bytes, and after the fix-up
    // the block holds addresses that differ from one load to the next.
    if (checked != nullptr) checked->Add(block, size, checker.fixes(), source);
    ApplyFixes(block, checker.fixes());
    return 1;
  } catch (...) {
    return 0;
  }
}
