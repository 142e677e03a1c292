// Records of a model-description compile: the features with their options or
// value records, the command templates, the font lists, the command strings
// and the rule blocks, all owned by one CompileContext. Feature, option and
// rule-row records have the field order and sizes of the compiled image, with
// pointers where the image stores offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/model/condition_program.h"
#include "settings/model/model_reader.h"

// ---- Features ----------------------------------------------------------

// UI type words.
enum : uint16_t {
  kUiPickOne = 1,
  kUiPickMany = 2,
  kUiBoolean = 4,
  kUiNumeric = 8,
  kUiString = 0x10,
  kUiPickPage = 0x101,
  kUiPickSlot = 0x201,
  kUiFontTbl = 0x401,
  kUiIdentity = 0x1000,
  kUiTypeUnknown = 0x2000,
};
// The type without its Identity and TypeUnknown bits.
inline uint16_t ModelBaseType(uint16_t type) { return static_cast<uint16_t>(type & ~(kUiIdentity | kUiTypeUnknown)); }

// What an item holds, for the kinds of feature that fit it: an option list,
// a Boolean and a Numeric feature give it numbers (option codes, 0 or 1,
// numbers), a String feature text. None for an id that is no item.
enum class ItemValueKind { None, Number, Text, Bytes };
ItemValueKind ModelItemValueKind(uint16_t itemId);
// Whether a feature of this type fits its item. A feature of a list type on
// a text or byte item fits only without options (a bare reference that a
// command template names); withOptions says whether it has any.
bool ModelFeatureFitsItem(uint16_t type, uint16_t itemId, bool withOptions);

struct FeatureCommand {
  char* before;  // text written before the value
  char* after;   // text written after it
};
static_assert(sizeof(FeatureCommand) == 16);

struct ExclusiveRule;

struct FeatureNode {
  FeatureNode* next;
  FeatureCommand* command;
  ExclusiveRule* rule;  // set when the image is laid out
  void* options;        // first option record, or the value record, by type
  int16_t keywordId;
  uint16_t instance;  // instance number, or for Identity the source keywordId
  uint16_t itemId;
  uint16_t type;
  int16_t defaultValue;  // option code while the block is open, index after CloseUI
  uint8_t reserved[6];
};
static_assert(sizeof(FeatureNode) == 48);
static_assert(offsetof(FeatureNode, options) == 24);
static_assert(offsetof(FeatureNode, keywordId) == 32);
static_assert(offsetof(FeatureNode, instance) == 34);
static_assert(offsetof(FeatureNode, itemId) == 36);
static_assert(offsetof(FeatureNode, type) == 38);
static_assert(offsetof(FeatureNode, defaultValue) == 40);

struct OptionRecord {
  OptionRecord* next;
  uint64_t code;
  char* text;
};
static_assert(sizeof(OptionRecord) == 24);

struct PageValueRow {
  PageValueRow* next;
  uint16_t resolution;
  uint16_t orientation;
  uint16_t conditionKeywordId;
  uint16_t conditionValue;
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  int32_t paperWidth;
  int32_t paperLength;
};
static_assert(sizeof(PageValueRow) == 40);
static_assert(offsetof(PageValueRow, left) == 16);
static_assert(offsetof(PageValueRow, paperLength) == 36);

struct PaperOption {
  OptionRecord base;
  int32_t widthMm;
  int32_t lengthMm;
  PageValueRow* rows;
};
static_assert(sizeof(PaperOption) == 40);
static_assert(offsetof(PaperOption, widthMm) == 24);
static_assert(offsetof(PaperOption, rows) == 32);

struct SlotOption {
  OptionRecord base;
  int32_t count;
  uint32_t reserved;
  uint16_t* papers;
};
static_assert(sizeof(SlotOption) == 40);
static_assert(offsetof(SlotOption, papers) == 32);

struct FontTableOption {
  OptionRecord base;
  int32_t count;
  uint32_t reserved;
  char** trueTypeNames;
  char** deviceNames;
};
static_assert(sizeof(FontTableOption) == 48);
static_assert(offsetof(FontTableOption, trueTypeNames) == 32);
static_assert(offsetof(FontTableOption, deviceNames) == 40);

struct BooleanValueRecord {
  int64_t defaultValue;
  char* trueText;
  char* falseText;
};
static_assert(sizeof(BooleanValueRecord) == 24);

// Numbers 1 to 9 in the order a NumericValue statement gives them.
struct NumericValueRecord {
  int16_t number1;
  int16_t number2;
  int16_t number6;
  int16_t number7;
  int16_t multiplier;  // number 8
  int16_t divisor;     // number 9
  int32_t defaultValue;  // number 3
  int32_t minimum;       // number 4
  int32_t maximum;       // number 5
};
static_assert(sizeof(NumericValueRecord) == 24);
static_assert(offsetof(NumericValueRecord, multiplier) == 8);
static_assert(offsetof(NumericValueRecord, defaultValue) == 12);
static_assert(offsetof(NumericValueRecord, maximum) == 20);

struct StringValueRecord {
  uint16_t defaultValue;  // option code
  int16_t number;
  uint16_t charType;
  uint16_t flags;
};
static_assert(sizeof(StringValueRecord) == 8);

// Bytes of one option or value record for a UI type.
size_t ModelOptionRecordSize(uint16_t type);

// ---- Command templates -------------------------------------------------

enum : int64_t {
  kCommandGroup = 1,   // a feature's command for its current setting
  kCommandString = 2,  // a numbered command string
  kCommandNested = 3,  // a nested, possibly conditional, list
  kCommandFont = 4,    // the device-font line
};

struct CommandList;

struct CommandNode {
  CommandNode* next;
  int64_t kind;
  union {
    struct {
      uint16_t keywordId;
      uint16_t instance;
    } group;              // kind 1
    int64_t stringNumber;  // kind 2: the command-string number
    CommandList* nested;   // kind 3
  };
  char* text;  // kind 2: filled when the image is laid out
};
static_assert(sizeof(CommandNode) == 32);
static_assert(offsetof(CommandNode, group) == 16);
static_assert(offsetof(CommandNode, text) == 24);

struct CommandList {
  int64_t judge;        // Judge number, 0 = unconditional
  CommandNode* taken;   // when the judge is 0 or holds
  CommandNode* other;   // otherwise
};
static_assert(sizeof(CommandList) == 24);

struct CommandStringEntry {
  CommandStringEntry* next;
  int32_t number;
  int32_t length;  // decoded bytes with the closing NUL
  char* text;
};

struct FontEntry {
  int32_t id;
  uint32_t reserved;
  char* name;
};
static_assert(sizeof(FontEntry) == 16);

// ---- Rule blocks -------------------------------------------------------

// While compiling, judge and block fields hold the referenced number (0 = none).
struct JudgeEntry {
  JudgeEntry* next;
  int32_t number;
  int32_t length;  // bytes of the program, end step included
  ConditionStep* program;
};

struct OptionCondition {  // Item row
  OptionCondition* next;
  uint64_t hiddenJudge;
  uint64_t disabledJudge;
  uint64_t thirdJudge;
  uint16_t optionCode;
  uint8_t reserved[6];
};
static_assert(sizeof(OptionCondition) == 40);

enum : uint16_t { kActionItem = 0, kActionDialog = 1 };

struct ActionEntry {
  ActionEntry* next;
  uint16_t target;
  uint16_t kind;
  uint32_t reserved0;
  int32_t value;
  uint32_t reserved1;
};
static_assert(sizeof(ActionEntry) == 24);
static_assert(offsetof(ActionEntry, value) == 16);

struct TransactEntry {
  TransactEntry* next;
  uint64_t judge;
  uint64_t actionBlock;
};
static_assert(sizeof(TransactEntry) == 24);

struct AlertActionEntry {
  AlertActionEntry* next;
  uint16_t keywordId;
  uint8_t reserved0[6];
  uint64_t transactBlock;
  uint16_t dialogId;
  uint16_t controlId;
  uint32_t reserved1;
};
static_assert(sizeof(AlertActionEntry) == 32);
static_assert(offsetof(AlertActionEntry, dialogId) == 24);

struct AlertEntry {
  AlertEntry* next;
  uint64_t judge;
  uint16_t message;  // keywordId of a rule message
  uint16_t icon;
  uint16_t buttons;
  uint16_t when;
  uint64_t alertActionBlock;
};
static_assert(sizeof(AlertEntry) == 32);
static_assert(offsetof(AlertEntry, message) == 16);
static_assert(offsetof(AlertEntry, alertActionBlock) == 24);

struct ExclusiveRule {
  ExclusiveRule* next;
  uint64_t hiddenJudge;
  uint64_t disabledJudge;
  uint64_t itemBlock;
  uint64_t alertBlock;
  uint64_t transactBlock;
  uint64_t transactBlock2;
  uint64_t thirdJudge;
  int16_t keywordId;
  uint8_t reserved[6];
};
static_assert(sizeof(ExclusiveRule) == 72);
static_assert(offsetof(ExclusiveRule, thirdJudge) == 56);
static_assert(offsetof(ExclusiveRule, keywordId) == 64);

// A numbered block of rows of one kind.
template <class Row>
struct RuleBlock {
  RuleBlock* next;
  int32_t number;
  Row* rows;
};
using ItemBlock = RuleBlock<OptionCondition>;
using ActionBlock = RuleBlock<ActionEntry>;
using TransactBlock = RuleBlock<TransactEntry>;
using AlertActionBlock = RuleBlock<AlertActionEntry>;
using AlertBlock = RuleBlock<AlertEntry>;

// A list in statement order.
template <class T>
struct CompileList {
  T* head = nullptr;
  T* tail = nullptr;
  void Append(T* entry) {
    entry->next = nullptr;
    if (tail != nullptr) {
      tail->next = entry;
    } else {
      head = entry;
    }
    tail = entry;
  }
};

// Block kinds of the rule name lists.
enum : int {
  kNamesJudge = 0,
  kNamesItem = 1,
  kNamesAction = 2,
  kNamesTransact = 3,
  kNamesAlertAction = 4,
  kNamesAlert = 5,
  kNameListCount = 6,
};

struct BlockName {
  char* name;
  uint16_t number;
};

// ---- The image header under construction --------------------------------

constexpr uint32_t kModelHeaderSize = 15952;
constexpr uint32_t kItemTable1Count = 696;    // item ids 1 to 696
constexpr uint32_t kItemTable2Count = 434;    // item ids 10001 to 10434
constexpr uint32_t kItemTable3Count = 847;    // item ids 697 to 1543

// Same layout as the image header; pointer fields become offsets in the image.
struct CompileHeader {
  char16_t fileVersion[16];
  uint32_t totalSize;
  uint32_t reserved;
  FeatureNode* features;
  FeatureNode* items1[kItemTable1Count];
  FeatureNode* items2[kItemTable2Count];
  FeatureNode* items3[kItemTable3Count];
  char16_t* uiResDllName;
  char16_t* excDepDllName;
  CommandList* jobStart;
  CommandList* jobEnd;
  CommandList* docReset;
  CommandList* pageStart;
  CommandList* pageEnd;
  FontEntry** deviceFonts;
  FontEntry** fontCartridge;
  ExclusiveRule* exclusive;
  int32_t deviceFontCount;
  int32_t fontCartridgeCount;
};
static_assert(sizeof(CompileHeader) == kModelHeaderSize);
static_assert(offsetof(CompileHeader, totalSize) == 32);
static_assert(offsetof(CompileHeader, features) == 40);
static_assert(offsetof(CompileHeader, items1) == 48);
static_assert(offsetof(CompileHeader, items2) == 5616);
static_assert(offsetof(CompileHeader, items3) == 9088);
static_assert(offsetof(CompileHeader, uiResDllName) == 15864);
static_assert(offsetof(CompileHeader, excDepDllName) == 15872);
static_assert(offsetof(CompileHeader, jobStart) == 15880);
static_assert(offsetof(CompileHeader, jobEnd) == 15888);
static_assert(offsetof(CompileHeader, docReset) == 15896);
static_assert(offsetof(CompileHeader, pageStart) == 15904);
static_assert(offsetof(CompileHeader, pageEnd) == 15912);
static_assert(offsetof(CompileHeader, deviceFonts) == 15920);
static_assert(offsetof(CompileHeader, fontCartridge) == 15928);
static_assert(offsetof(CompileHeader, exclusive) == 15936);
static_assert(offsetof(CompileHeader, deviceFontCount) == 15944);
static_assert(offsetof(CompileHeader, fontCartridgeCount) == 15948);

// The header slot of a feature's item id, or null when the id is in none of
// the three tables.
FeatureNode** ModelItemSlot(CompileHeader* header, uint16_t itemId);

// ---- Name resolution ---------------------------------------------------

// The tables a compile resolves names through. Every lookup is exact and
// case-sensitive and answers 1 with the result, or 0.
struct ModelVocabulary {
  int (*keyword)(const char* name, uint16_t* keywordId, uint16_t* itemId);
  int (*constant)(const char* name, uint16_t* code);
  int (*dialog)(const char* name, uint16_t* dialogId);
  // The first control, in any dialog, whose keyword has this name.
  int (*control)(const char* keywordName, uint16_t* controlId);
  int (*message)(const char* name, uint16_t* keywordId);
};

// ---- The compile context ------------------------------------------------

// Owner of every block a compile allocates; all are freed with the context.
class CompileArena {
 public:
  CompileArena() = default;
  CompileArena(const CompileArena&) = delete;
  CompileArena& operator=(const CompileArena&) = delete;
  ~CompileArena();
  // A zero-filled block, or null.
  void* Alloc(size_t bytes);
  template <class T>
  T* New() {
    return static_cast<T*>(Alloc(sizeof(T)));
  }
  // Takes a block from malloc/calloc; on failure frees it and returns null.
  void* Adopt(void* block);
  char* Strdup(const char* text);

 private:
  std::vector<void*> blocks_;
};

struct CompileContext {
  CompileHeader* header;  // zero-filled at creation
  char* featureName;      // keyword of the open feature block, null outside one
  int16_t keywordId;
  uint16_t instance;
  int32_t keywordCache;  // 1 + row of the last dispatched keyword, 0 = none

  CompileList<FeatureNode> features;  // header->features is its head
  // The first listed feature of each keyword, of each keyword and instance
  // (keyword << 16 | instance) and of each item: ModelAddCompiledFeature
  // lists a feature and keeps these.
  std::unordered_map<uint16_t, FeatureNode*> firstOfKeyword;
  std::unordered_map<uint32_t, FeatureNode*> firstOfInstance;
  std::unordered_map<uint16_t, FeatureNode*> firstOfItem;

  CompileList<CommandStringEntry> commandStrings;
  CompileList<JudgeEntry> judges;
  CompileList<ItemBlock> items;
  CompileList<ActionBlock> actions;
  CompileList<TransactBlock> transacts;
  CompileList<AlertActionBlock> alertActions;
  CompileList<AlertBlock> alerts;
  CompileList<ExclusiveRule> exclusives;

  // Instance features compiled before any instance-0 feature of their
  // keyword: they take that feature's options, type, command texts and
  // default when it is closed, as if they had followed it.
  struct PendingInstance {
    FeatureNode* node;
    bool ownDefault;      // the block had a Default statement
    int16_t defaultCode;  // its option code
  };
  std::vector<PendingInstance> pendingInstances;

  // The six rule name lists, by kNames* kind; first entry of a name wins.
  // They live and die with the context, so two compiles never share them.
  std::vector<BlockName> names[kNameListCount];
  // Each list's names (the entries' own copies) to the number of their first entry.
  std::unordered_map<std::string_view, uint16_t> nameIndex[kNameListCount];
  // The first listed judge of each number.
  std::unordered_map<int32_t, JudgeEntry*> judgeByNumber;

  const ModelVocabulary* vocabulary;
  ModelLeadBytes leadBytes;  // of the text's code page, for decoding quoted strings
  CompileArena arena;

  // Statements that would hand an item a value of a kind it cannot hold (a
  // feature whose kind does not fit its item, an option or default of a
  // list feature on a text or byte item). Each is refused where it stands;
  // a description with any of them gives no image (ModelCompileImage).
  uint32_t misfits = 0;
};

// A zero-filled context with a zero-filled header, or null.
CompileContext* ModelNewCompileContext(const ModelVocabulary* vocabulary);
void ModelFreeCompileContext(CompileContext* context);

// Appends a feature to the list (its keyword, instance and item are set).
void ModelAddCompiledFeature(CompileContext* context, FeatureNode* node);
// Rebuilds the first-feature lookups after instances of listed features changed.
void ModelReindexCompiledFeatures(CompileContext* context);
// First feature of the list with that keywordId (and instance), or null.
FeatureNode* ModelFindCompiledFeature(int16_t keywordId, const CompileContext* context);
FeatureNode* ModelFindCompiledFeatureInstance(int16_t keywordId, uint16_t instance, const CompileContext* context);
// First feature of the list for that item, or null.
FeatureNode* ModelFindCompiledFeatureOfItem(uint16_t itemId, const CompileContext* context);
