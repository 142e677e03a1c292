// The settings API's command table: the PJL command names outside programs
// write, the setting item behind each, which calls may use it, and for table
// commands the value texts with their stored values, conditions and linked
// items. All three DLLs carry it; the value queries here serve the property
// sheets, the device capabilities and the collation check as well.
#pragma once

#include <cstdint>

struct SettingsInstance;

// One term of a condition list, or of an option's linked-item list (there an
// assignment item := value, the connector ignored). A term holds when the
// item's stored value equals value. Connectors: 0 closes an alternative of a
// clause, 1 closes a clause, 2 joins terms of one alternative.
struct ConditionTerm {
  uint32_t connector;
  uint32_t item;  // only the low 16 bits are used
  uint32_t value;
};

// A condition or link list: terms in order; an empty list holds.
struct ConditionList {
  const ConditionTerm* terms = nullptr;
  uint32_t count = 0;
};

// Option row flags.
constexpr uint64_t kOptionAnyValue = 0x1;  // the fallback row, written for any value
constexpr uint64_t kOptionAlias = 0x10;    // a further stored value of an earlier text

struct OptionRow {
  uint64_t flags;
  uint64_t value;  // the item's stored value
  const char* text;
  ConditionList links;      // items assigned along with this value
  ConditionList condition;  // must hold for the value to be offered
};

struct OptionList {
  int32_t count;
  const OptionRow* rows;
};

// The range of a numeric scale command: bounds carried but not used, and the
// condition under which its values are listed when only enabled ones are asked.
struct NumericRange {
  int32_t low;
  int32_t high;
  ConditionList condition;
};

// Command row flags.
constexpr uint64_t kCommandTable = 0x1;         // values from its option rows
constexpr uint64_t kCommandModelFeature = 0x2;  // values from the model's feature of the item
constexpr uint64_t kCommandBinding = 0x10800;   // binding side, combined into the duplex type
constexpr uint64_t kCommandBooklet = 0x11000;   // booklet kind, combined into the duplex type

// Lookup masks.
constexpr uint64_t kLookupJob = 1;            // job command
constexpr uint64_t kLookupPrinterOption = 2;  // installed printer option
constexpr uint64_t kLookupPrinterValue = 4;   // printer-side value

// Option types of a command.
constexpr uint64_t kOptionPickOne = 1;
constexpr uint64_t kOptionBoolean = 4;
constexpr uint64_t kOptionNumeric = 8;
constexpr uint64_t kOptionString = 16;

// The session-only position of the booklet kind (never a setting item).
constexpr int32_t kCommandBookletPosition = 724;

struct CommandRow {
  uint64_t id;  // setting item, or the booklet position
  uint64_t featureInstance;
  uint64_t flags;
  uint64_t lookupMask;
  uint64_t optionType;
  const char* name;
  const OptionList* options;  // table commands
  const NumericRange* range;  // numeric scale commands
};

struct CommandTable {
  int32_t count;
  const CommandRow* rows;
};

// The table the lookups read: the compiled-in one unless a test installed
// another (null puts the compiled-in one back).
const CommandTable* ExcGetCommandTable();
const CommandTable* ExcCompiledCommandTable();
void ExcInstallCommandTable(const CommandTable* table);

struct RequiredCommands {
  int32_t count;
  const uint16_t* ids;
};
// The commands a base text must set: paper size, orientation, output paper, tray.
RequiredCommands ExcGetRequiredCommands();

// An administrator lock tied to a command: while the lock-bit item is set,
// the command's only value is the option equal to the locked-value item.
struct ExcLockLinkRow {
  uint16_t command;
  uint16_t lockBit;
  uint16_t lockedValue;
};
struct ExcLockLinks {
  int32_t count;
  const ExcLockLinkRow* rows;
};
ExcLockLinks ExcLockLink();

// The first row of that id (low 16 bits) whose lookup mask shares a bit with
// mask, or none.
const CommandRow* ExcFindCommandEntry(SettingsInstance* instance, uint16_t id, int32_t mask);
// The first row of that name (byte compare); none when its mask shares no
// bit with mask.
const CommandRow* ExcFindCommandByName(const char* name, int32_t mask);

// 1 when the list holds over the current values (clauses of alternatives of
// terms, by the connectors), else 0.
int ExcCheckConstraintList(SettingsInstance* instance, ConditionList list);
// The same over the installed printer options, each mapped onto the
// devmode's option-support item; terms of other items are passed over.
int ExcCheckOptionSupport(SettingsInstance* instance, ConditionList list);
// The devmode's option-support item of an installed-option item, or 0.
uint32_t ExcOptionSupportItem(uint32_t item);

// 1 when the option may be listed: its condition holds and the N-up lock
// does not refuse it.
int ExcIsListValueAllowed(SettingsInstance* instance, const CommandRow* row, const OptionRow* option);

// The stored values of a job command that the current settings allow, in
// table order (an administrator lock narrows them to its one value). The
// count is set to 0 first. 0 when copied, or none allowed (also no such job
// command or no options); 1 when they do not fit or values is null (count
// set); -1 without working memory. dropAnyValueRows leaves out the
// fallback rows.
int ExcListCommandValuesEx(SettingsInstance* instance, int32_t commandId, int32_t capacity, uint32_t* values,
                           int32_t* count, int32_t dropAnyValueRows);
int ExcListCommandValues(SettingsInstance* instance, int32_t commandId, int32_t capacity, uint32_t* values,
                         int32_t* count);

// The allowed value texts of a job command or printer option, each with its
// NUL, then one more NUL. *pcbNeeded := 0, then the size when any is
// allowed. 0 copied or none; 1 buf null or smaller than the size; -1
// without working memory.
int ExcListCommandValueTexts(SettingsInstance* instance, uint16_t commandId, int32_t cbBuf, char* buf,
                             int32_t* pcbNeeded);

// 1 when the values allowed for command 119 (sort) are more than one or
// exactly one non-zero value, else 0.
int ItemIsCollateAllowed(SettingsInstance* instance);
