// A small vocabulary for compiler tests: a handful of features, constants,
// dialogs, controls and messages with numbers that are easy to read back.
#pragma once

#include <cstring>
#include <string>

#include "settings/model/compile_context.h"
#include "settings/model/model_compiler.h"

namespace compile_test {

// Gives compiler tests fixed name tables and compiles a text against them. Compile passes the text
// and kVocabulary to ModelCompileMemory, and the five functions in kVocabulary each search one
// table through Find. A hit copies numbers from the row to the out parameters and returns 1; a
// miss returns 0 and leaves them unwritten.
struct Named {
  const char* name;
  uint16_t a;
  uint16_t b;
};

// Here a is the keyword id and b the item id, so "Paper" gives 100 and 8. "CtlPaper" has item id 0
// and is also a control, with its own id in kControls.
inline constexpr Named kKeywords[] = {
    {"a", 901, 1001},     {"b", 902, 1002},      {"c", 903, 1003},       {"Paper", 100, 8},
    {"Tray", 101, 13},    {"Duplex", 102, 16},   {"Copies", 103, 12},    {"Collate", 104, 15},
    {"UserName", 105, 10300}, {"Fonts", 106, 700}, {"Quality", 107, 14}, {"Other", 108, 2000},
    {"CtlPaper", 110, 0}, {"Finish", 111, 10001}};
// Codes repeat between names, such as 1 for Letter, Tray1, Off and PORTRAIT, so a code alone does
// not lead back to one name.
inline constexpr Named kConstants[] = {
    {"A4", 9, 0},      {"A3", 8, 0},   {"Letter", 1, 0}, {"Tray1", 1, 0},     {"Tray2", 3, 0},
    {"Auto", 7, 0},    {"On", 2, 0},   {"Off", 1, 0},    {"PORTRAIT", 1, 0},  {"LANDSCAPE", 2, 0},
    {"R600", 600, 0},  {"Arial", 11, 0}, {"Name1", 21, 0}};
inline constexpr Named kDialogs[] = {{"DlgMain", 1001, 0}};
inline constexpr Named kControls[] = {{"CtlPaper", 2017, 0}};
inline constexpr Named kMessages[] = {{"MsgDuplex", 283, 0}};

template <size_t N>
const Named* Find(const Named (&table)[N], const char* name) {
  for (const Named& row : table) {
    if (std::strcmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

inline int Keyword(const char* name, uint16_t* keywordId, uint16_t* itemId) {
  const Named* row = Find(kKeywords, name);
  if (row == nullptr) return 0;
  *keywordId = row->a;
  *itemId = row->b;
  return 1;
}
inline int Constant(const char* name, uint16_t* code) {
  const Named* row = Find(kConstants, name);
  // The comma expression stores the code and then yields 1, so "A3" writes 8 and an unknown name
  // writes nothing.
  return row != nullptr ? (*code = row->a, 1) : 0;
}
inline int Dialog(const char* name, uint16_t* id) {
  const Named* row = Find(kDialogs, name);
  return row != nullptr ? (*id = row->a, 1) : 0;
}
inline int Control(const char* name, uint16_t* id) {
  const Named* row = Find(kControls, name);
  return row != nullptr ? (*id = row->a, 1) : 0;
}
inline int Message(const char* name, uint16_t* id) {
  const Named* row = Find(kMessages, name);
  return row != nullptr ? (*id = row->a, 1) : 0;
}

inline constexpr ModelVocabulary kVocabulary{Keyword, Constant, Dialog, Control, Message};

inline CompileContext* Compile(const std::string& text) {
  return ModelCompileMemory({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, ModelLeadBytes{},
                            &kVocabulary);
}

}  // namespace compile_test
