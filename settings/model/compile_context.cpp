// Ownership and lookups of a compile's records.
#include "settings/model/compile_context.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "settings/model/item_table.h"

// Owns a compile's memory and answers its lookups. Blocks from the arena are recorded in one
// vector and released together with free when the context is deleted, so no destructor runs for a
// record placed in them. Features go into a linked list and three hash maps at once, and the
// finders read only the maps, so a change to a listed node's keys needs a reindex before the next
// lookup. The remaining functions map type words and item ids to record sizes, header slots and
// value kinds.
CompileArena::~CompileArena() {
  for (void* block : blocks_) std::free(block);
}

// Ownership passes in either case: if the vector cannot grow, the block is freed here, so a caller
// that gets null must not free it again.
void* CompileArena::Adopt(void* block) {
  if (block == nullptr) return nullptr;
  try {
    blocks_.push_back(block);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
  return block;
}

// A request for 0 bytes becomes 1, because calloc may answer null for 0 and that would read as a
// failure.
void* CompileArena::Alloc(size_t bytes) { return Adopt(std::calloc(bytes == 0 ? 1 : bytes, 1)); }

char* CompileArena::Strdup(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(Alloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// Flag bits are stripped first, so 0x1004 is sized as Boolean, 4. Pick-one, pick-many and unlisted
// types get the plain option record.
size_t ModelOptionRecordSize(uint16_t type) {
  switch (ModelBaseType(type)) {
    case kUiPickPage:
      return sizeof(PaperOption);
    case kUiPickSlot:
      return sizeof(SlotOption);
    case kUiFontTbl:
      return sizeof(FontTableOption);
    case kUiBoolean:
      return sizeof(BooleanValueRecord);
    case kUiNumeric:
      return sizeof(NumericValueRecord);
    case kUiString:
      return sizeof(StringValueRecord);
    default:
      return sizeof(OptionRecord);
  }
}

// Each range is rebased to its own array: 697 gives items3[0], 1543 gives items3[846] and 10434
// gives items2[433]. Id 0 and the gap from 1544 to 10000 give null.
FeatureNode** ModelItemSlot(CompileHeader* header, uint16_t itemId) {
  if (itemId >= 1 && itemId <= kItemTable1Count) return &header->items1[itemId - 1];
  if (itemId >= 10001 && itemId < 10001 + kItemTable2Count) return &header->items2[itemId - 10001];
  if (itemId >= 697 && itemId < 697 + kItemTable3Count) return &header->items3[itemId - 697];
  return nullptr;
}

CompileContext* ModelNewCompileContext(const ModelVocabulary* vocabulary) {
  // The empty braces also zero the members without an initializer, such as featureName and
  // keywordCache.
  auto* context = new (std::nothrow) CompileContext{};
  if (context == nullptr) return nullptr;
  context->header = context->arena.New<CompileHeader>();
  if (context->header == nullptr) {
    delete context;
    return nullptr;
  }
  context->vocabulary = vocabulary;
  return context;
}

void ModelFreeCompileContext(CompileContext* context) { delete context; }

namespace {

// Keyword 5 with instance 2 gives 0x00050002; the halves cannot overlap, so different pairs never
// share a key.
uint32_t InstanceKey(int16_t keywordId, uint16_t instance) {
  return static_cast<uint32_t>(static_cast<uint16_t>(keywordId)) << 16 | instance;
}

// emplace leaves an existing key alone, so the earliest node indexed stays the answer; nodes must
// therefore come in list order with their ids already set.
void IndexFeature(CompileContext* context, FeatureNode* node) {
  context->firstOfKeyword.emplace(static_cast<uint16_t>(node->keywordId), node);
  context->firstOfInstance.emplace(InstanceKey(node->keywordId, node->instance), node);
  context->firstOfItem.emplace(node->itemId, node);
}

template <class Map, class Key>
FeatureNode* FirstOf(const Map& map, Key key) {
  const auto it = map.find(key);
  return it != map.end() ? it->second : nullptr;
}

}  // namespace

void ModelAddCompiledFeature(CompileContext* context, FeatureNode* node) {
  context->features.Append(node);
  IndexFeature(context, node);
}

// The maps are emptied first because emplace would otherwise keep entries under keys the nodes no
// longer have.
void ModelReindexCompiledFeatures(CompileContext* context) {
  context->firstOfKeyword.clear();
  context->firstOfInstance.clear();
  context->firstOfItem.clear();
  for (FeatureNode* node = context->features.head; node != nullptr; node = node->next) IndexFeature(context, node);
}

FeatureNode* ModelFindCompiledFeature(int16_t keywordId, const CompileContext* context) {
  return FirstOf(context->firstOfKeyword, static_cast<uint16_t>(keywordId));
}

FeatureNode* ModelFindCompiledFeatureInstance(int16_t keywordId, uint16_t instance, const CompileContext* context) {
  return FirstOf(context->firstOfInstance, InstanceKey(keywordId, instance));
}

FeatureNode* ModelFindCompiledFeatureOfItem(uint16_t itemId, const CompileContext* context) {
  return FirstOf(context->firstOfItem, itemId);
}

ItemValueKind ModelItemValueKind(uint16_t itemId) {
  const std::span<const SettingItemRow> rows = SettingItemTableRows();
  const uint32_t index = ItemRowIndex(itemId);
  // The bounds test must precede the row access, and the id comparison rejects an index whose row
  // belongs to another id.
  if (itemId == 0 || index >= rows.size() || rows[index].id != itemId) return ItemValueKind::None;
  const uint32_t type = ItemAttrType(rows[index].attributes);
  // Tested before the attribute type, so an item with a pointer slot counts as bytes whatever its
  // type says.
  if (ItemPointerSlotIndex(itemId) >= 0) return ItemValueKind::Bytes;
  switch (type) {
    case kItemTypeAnsiTextAlt:
    case kItemTypeWideTextAlt:
    case kItemTypeAnsiText:
    case kItemTypeWideText: return ItemValueKind::Text;
    case kItemTypeBlockAlt:
    case kItemTypeBlock: return ItemValueKind::Bytes;
    default: return ItemValueKind::Number;
  }
}

bool ModelFeatureFitsItem(uint16_t type, uint16_t itemId, bool withOptions) {
  const ItemValueKind kind = ModelItemValueKind(itemId);
  // An id without a table row has no value kind to conflict with, so every feature type passes.
  if (kind == ItemValueKind::None) return true;
  const uint16_t base = ModelBaseType(type);
  switch (base) {
    case kUiBoolean:
    case kUiNumeric: return kind == ItemValueKind::Number;
    case kUiString: return kind == ItemValueKind::Text;
    default: break;
  }
  // The list types (low byte 1 or 2) write option codes; a type of none of
  // the eight keeps no options and writes nothing.
  const bool list = (base & 0xFF) == 1 || (base & 0xFF) == 2;
  return !list || kind == ItemValueKind::Number || !withOptions;
}
