// The PJL command engine behind the exclusive sessions: the "@PJL SET" line
// grammar, command lookups, value conversions between texts and settings,
// the session's records of set positions, the rules' follow-up, the
// emission of the current lines, the change list and the rewritten base
// text, and the value lists of a command.
#pragma once

#include <cstdint>
#include <string>

#include "api/src/exc_text.h"
#include "platform/types.h"
#include "settings/model/command_table.h"

struct SettingsInstance;

// Record positions: 1-722 setting items, 723 and 724 session-only (724 the
// booklet kind).
constexpr int32_t kExcPositions = 724;
constexpr int32_t kExcItemPositions = 722;
// Name and value tokens are copied into buffers of this size.
constexpr int32_t kExcTokenBytes = 272;

// The session record of an exclusive session; zero-filled at allocation.
struct ExcHandle {
  SettingsInstance* instance;
  HANDLE printer;
  int32_t recordedCount;
  uint8_t* recorded;        // 1 at p - 1 when position p was set
  int32_t* recordedValues;  // the value recorded for p at p - 1
  int32_t baseSize;         // with the NUL; 0 = no base text
  char* baseText;
  int32_t changeSize;  // with the NUL; 0 = none waiting
  char* changeList;
};

// ---- Lines and lookups ------------------------------------------------------

// Parses one "@PJL SET name = value" line ended by CR LF into the two
// 272-byte buffers: bytes consumed through the LF, 0 when only blanks remain,
// -1 on a syntax error (also a token above 271 characters).
int ExcParseSetLine(const char* text, char* name, char* value);
// The value of the first line of text naming the command; empty at the end
// or at a line that does not parse.
void ExcFindLineValue(const char* text, const char* name, char* value);
const CommandRow* ExcFindCommand(ExcHandle* handle, const char* name, int32_t mask);
const CommandRow* ExcFindCommandById(int32_t id, int32_t mask, SettingsInstance* instance);
int ExcIsCommandEnabled(ExcHandle* handle, const CommandRow* row);
// The feature of the item with that instance number that carries command
// texts, else the last of that instance, else the item's first; or none.
const uint8_t* ExcFindFeature(SettingsInstance* instance, int32_t item, int32_t featureInstance);
// The first option of that text whose condition holds, else the first of
// that text; none when no option has it.
const OptionRow* ExcFindOptionByText(SettingsInstance* instance, const CommandRow* row, const char* text);

// ---- Conversions ------------------------------------------------------------

// The value text of a model feature's value by option type (1 PickOne by
// option code, 4 Boolean, 8 Numeric, 16 String of the item in quotes):
// false when there is none.
bool ExcFeatureValueText(SettingsInstance* instance, const uint8_t* feature, uint64_t type, int32_t item,
                         uint64_t value, std::string* out);
// The text of a table command's value: the first option of that value, or
// the fallback row, whose links agree with the session's records (no
// records asked without a handle).
bool ExcTableValueText(ExcHandle* handle, const CommandRow* row, uint64_t value, std::string* out);
// A numeric text as the value to store: false for a text that is not 1 to
// 10 decimal digits or whose value does not fit in 32 bits.
bool ExcNumericTextToValue(SettingsInstance* instance, const uint8_t* feature, const char* text, uint64_t* value);

// ---- Records and assignment -----------------------------------------------

void ExcRecordValue(ExcHandle* handle, int32_t position, int32_t value);
int ExcIsRecorded(const ExcHandle* handle, int32_t position);
int ExcIsNewValue(const ExcHandle* handle, int32_t position, int32_t value);
void ExcAssignItem(ExcHandle* handle, int32_t position, int32_t value, int update);
void ExcRefreshRecordedValues(ExcHandle* handle);
int ExcApplyLine(ExcHandle* handle, const CommandRow* row, const char* value, int update);
int ExcCheckRequired(ExcHandle* handle);
// The rules' follow-up before every emission: resolution limit, resolution
// and paper geometry, every item rule.
void ExcResolveDependents(SettingsInstance* instance);
// The recorded commands as lines in position order, into text.
void ExcEmitChangedCommands(ExcHandle* handle, ExcText* text);
// The change list of current against base and the update line (null: none).
void ExcBuildChangeList(const char* base, const char* current, const char* line, ExcText* out);
void ExcRebuildBaseText(const char* base, const char* current, const char* line, ExcText* out);
// Resolves, emits, builds the change list and rewrites the base text: 0 no
// change list, 1 change list waiting, -1 no memory.
int ExcUpdateCommandText(ExcHandle* handle, const char* line, int32_t reserved);

// ---- Value lists, trials and printer values -------------------------------

int ExcIsOptionAvailable(SettingsInstance* instance, const CommandRow* row, const OptionRow* option);
int ExcTryCommandValue(ExcHandle* handle, const CommandRow* row, const OptionRow* option);
int64_t ExcTrialValue(SettingsInstance* instance, const CommandRow* row, int64_t value);
int ExcListPickOneValues(ExcHandle* handle, const CommandRow* row, int32_t onlyIfEnabled, ExcText* text);
int ExcListNumericValues(ExcHandle* handle, const CommandRow* row, int32_t onlyIfEnabled, ExcText* text);
int ExcGetPrinterValueText(SettingsInstance* instance, const CommandRow* row, int32_t cbBuf, char* buf,
                           int32_t* pcbNeeded);
// One block of command lines of the current watermark, ended by a NUL when
// it received any text.
int ExcAppendWatermarkBlock(ExcText* text, SettingsInstance* instance, int32_t kind);
