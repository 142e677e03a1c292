// The statement compiler: reads a model description statement by statement
// and builds the CompileContext (features, options, value records, command
// templates, fonts, command strings and rule blocks) that the image layout
// turns into a model image.
#pragma once

#include <cstdint>
#include <span>

#include "settings/model/compile_context.h"
#include "settings/model/model_reader.h"

// The vocabulary of the settings library's own tables.
const ModelVocabulary* ModelDefaultVocabulary();

// What a compile saw of one statement. The driver reports nothing of it; a
// model checker (the host program's) turns these into messages.
struct ModelCompileEvent {
  int32_t status;           // the reader's: 0 read, 3 refused by the reader, 1 lost at the end of the text
  int32_t answer;           // status 0: the dispatcher's, 0 taken or 3 refused
  int32_t fault;            // statuses 3 and 1: the reader's ModelReadFault
  uint32_t offset;          // byte offset of the statement's asterisk in the text
  const Statement* statement;  // the parts read (for status 3, those read before the fault)
  const char* openFeature;  // keyword of the feature block open before the statement, or null
};
struct ModelCompileObserver {
  void* user;
  void (*Seen)(void* user, const ModelCompileEvent& event);
};

// Compiles the text; the context only when the read ended at the end of the
// text, null when out of memory. The caller frees it with ModelFreeCompileContext.
// An observer, when given, hears of every statement read, refused or lost.
CompileContext* ModelCompileMemory(std::span<const uint8_t> text, const ModelLeadBytes& leadBytes,
                                   const ModelVocabulary* vocabulary, const ModelCompileObserver* observer = nullptr);

// 0 when a handler took the statement, 3 when none did.
int32_t ModelDispatchStatement(CompileContext* context, Statement* statement);

// The type word of an OpenUI value; for Identity the source keyword goes to
// node->instance.
uint16_t ModelParseUiType(const char* value, FeatureNode* node, const ModelVocabulary* vocabulary);

// Keyword table of the statements: 23 rows in dispatch order.
struct ModelKeywordRow {
  const char* keyword;
  int (*handler)(CompileContext*, Statement*);
};
std::span<const ModelKeywordRow> ModelKeywordRows();

// Limit of nested Command blocks in a template (deeper ones are ignored).
constexpr int kTemplateMaxNesting = 32;

int ModelParseFileVersion(CompileContext* context, Statement* statement);
int ModelParseOpenUI(CompileContext* context, Statement* statement);
int ModelParseCloseUI(CompileContext* context, Statement* statement);
int ModelParseOption(CompileContext* context, Statement* statement);
int ModelParseDefault(CompileContext* context, Statement* statement);
int ModelParseNumericValue(CompileContext* context, Statement* statement);
int ModelParseStringValue(CompileContext* context, Statement* statement);
int ModelParsePageValue(CompileContext* context, Statement* statement);
int ModelParsePageMmValue(CompileContext* context, Statement* statement);
int ModelParseSlotPaper(CompileContext* context, Statement* statement);
int ModelParseOptionCommand(CompileContext* context, Statement* statement);
int ModelParseCommandGroup(CompileContext* context, Statement* statement);
int ModelParseDeviceFonts(CompileContext* context, Statement* statement);
int ModelParseFontCartridge(CompileContext* context, Statement* statement);
int ModelParseTtfs(CompileContext* context, Statement* statement);
int ModelParseCommandString(CompileContext* context, Statement* statement);
int ModelParseUiResDll(CompileContext* context, Statement* statement);
int ModelParseExcDepDll(CompileContext* context, Statement* statement);

// Reading the data file itself.
// Maps the whole file read-only; both out pointers get the view's address,
// which the caller releases with UnmapViewOfFile. 1 on success, 0 on failure.
int FileMapReadOnly(const char16_t* path, const void** view, const uint8_t** data, uint32_t* size);
ModelReader* ModelOpenReader(const char16_t* path);
// Compiles the data file with the default vocabulary; null when it cannot be
// read to its end.
CompileContext* ModelCompile(const char16_t* path, const ModelCompileObserver* observer = nullptr);
// The value of the first FileVersion statement, at most 14 characters; out
// stays unchanged when there is none. Returns 1.
int ModelProbeFileVersion(const char16_t* path, char16_t out[16]);
