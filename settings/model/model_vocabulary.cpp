// Names of the model description resolved through the settings library's
// own keyword, constant, dialog and rule-message tables.
#include <cstring>

#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_compiler.h"

#if __has_include("settings/model/dialog_table.h")
#include "settings/model/dialog_table.h"
#define ZELT_MODEL_HAVE_DIALOGS 1
#endif
#if __has_include("settings/model/rule_messages.h")
#include "settings/model/rule_messages.h"
#define ZELT_MODEL_HAVE_MESSAGES 1
#endif

namespace {

int FindKeyword(const char* name, uint16_t* keywordId, uint16_t* itemId) {
  const KeywordEntry* entry = KeywordFindByName(name);
  if (entry == nullptr) return 0;
  *keywordId = entry->keywordId;
  *itemId = entry->itemId;
  return 1;
}

int FindConstant(const char* name, uint16_t* code) {
  const ConstantEntry* entry = ConstantFindByName(name);
  if (entry == nullptr) return 0;
  *code = entry->code;
  return 1;
}

// Dialogs, controls and rule messages answer nothing until their tables are
// part of the library.
int FindDialog(const char*, uint16_t*) { return 0; }
int FindControl(const char*, uint16_t*) { return 0; }
int FindMessage(const char*, uint16_t*) { return 0; }

constexpr ModelVocabulary kDefault{FindKeyword, FindConstant, FindDialog, FindControl, FindMessage};

}  // namespace

const ModelVocabulary* ModelDefaultVocabulary() { return &kDefault; }
