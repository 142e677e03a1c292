// Names of the model description resolved through the settings library's
// own keyword, constant, dialog and rule-message tables.
#include <cstring>

#include "settings/model/constant_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_compiler.h"

#include "settings/model/dialog_table.h"
#include "settings/model/rule_messages.h"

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

// Dialogs, controls and messages come from the compiled-in tables (the same
// in every DLL), never from an instance's copy.
int FindDialog(const char* name, uint16_t* dialogId) {
  const DialogDescriptor* dialog = DialogFindByName(nullptr, name);
  if (dialog == nullptr) return 0;
  *dialogId = dialog->dialogId;
  return 1;
}

int FindControl(const char* keywordName, uint16_t* controlId) {
  const KeywordEntry* keyword = KeywordFindByName(keywordName);
  if (keyword == nullptr) return 0;
  const ControlDescriptor* control = DialogFindControlByKeyword(nullptr, nullptr, keyword->keywordId);
  if (control == nullptr) return 0;
  *controlId = control->controlId;
  return 1;
}

int FindMessage(const char* name, uint16_t* keywordId) {
  const RuleMessage* message = RuleMessageFindByName(nullptr, name);
  if (message == nullptr) return 0;
  *keywordId = message->keywordId;
  return 1;
}

constexpr ModelVocabulary kDefault{FindKeyword, FindConstant, FindDialog, FindControl, FindMessage};

}  // namespace

const ModelVocabulary* ModelDefaultVocabulary() { return &kDefault; }
