// Setting-file filters (disable, conditions, tint block), the filtered
// preset add and the import of one setting file into another.
#include "settings/storage/setting_filter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/profile.h"
#include "platform/text.h"
#include "settings/model/constant_table.h"
#include "settings/model/condition_eval.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/keyword_table.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/ini_files.h"
#include "settings/storage/preset_list.h"
#include "settings/storage/preset_lists.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/setting_files.h"
#include "settings/storage/setting_lists.h"
#include "settings/storage/shared_lock.h"

namespace {

// Decides whether a setting file may be offered for a printer, and copies one setting file into
// another. A filtered preset add runs the disable, condition and tint-block tests in turn, and the
// first refusal ends the check before the list is touched. Condition text goes from the INI key
// through the term parser into the expression evaluator, which asks a callback for the value of a
// term it needs, so the grammar does not depend on the printer model. The import holds the shared
// lock and borrows the instance's settings between an undo push and pop.
constexpr int kConditionTextBytes = 3072;
constexpr DWORD kImportChars = 30720;

bool Usable(const SettingsInstance* inst) { return inst != nullptr && inst->state != nullptr; }
bool HasDrive(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Travels through the void pointer of SetFileTermEval to ModelTerm. It lives on the stack of
// SetFileEvalConditions, so a term callback must not keep it.
struct TermContext {
  SettingsInstance* inst;
  const uint8_t* feature;
};

// A term holds when the option of that value's code is hidden by the rules;
// a name that is no option value is false.
int ModelTerm(const char* name, void* context) {
  auto* ctx = static_cast<TermContext*>(context);
  const ConstantEntry* constant = ConstantFindByName(name);
  if (constant == nullptr) return 0;
  return CondIsOptionHidden(ctx->feature, constant->code, ctx->inst) != 0 ? 1 : 0;
}

// A whole section of the source, or false when it does not fit the buffer.
bool ReadWholeSection(const WCHAR* section, const WCHAR* file, std::vector<WCHAR>& out, DWORD* chars) {
  *chars = GetPrivateProfileSectionW(section, out.data(), kImportChars, file);
  // GetPrivateProfileSectionW returns the buffer size minus 2 when it had to cut the section, here
  // 30718, so only a smaller count proves a complete read. A missing section gives 0 and counts as
  // read.
  return *chars < kImportChars - 2;
}

}  // namespace

// Parsing "!A & B" sets negate, stores "A", sets isAnd for the "&" and returns 4, which leaves the
// caller at " B". The name must follow "!" directly, because blanks are skipped before the mark
// but not after it.
int SetFileParseConditionTerm(const char* text, char* name, int* negate, int* isAnd) {
  if (name != nullptr) name[0] = 0;
  if (text == nullptr || name == nullptr || negate == nullptr || isAnd == nullptr) return 0;
  const char* p = text;
  *negate = 0;
  *isAnd = 0;
  while (Blank(*p)) ++p;
  if (*p == '!') {
    *negate = 1;
    ++p;
  }
  int n = 0;
  while (*p != 0 && !Blank(*p) && *p != '|' && *p != '&') {
    // Characters beyond the buffer are dropped but still consumed, so the next term starts at the
    // right place.
    if (n < kSetFileConditionNameBytes - 1) name[n++] = *p;
    ++p;
  }
  name[n] = 0;
  while (Blank(*p)) ++p;
  if (*p == '|' || *p == '&') {
    *isAnd = *p == '&' ? 1 : 0;
    ++p;
  }
  return static_cast<int>(p - text);
}

// The caller's *r is both input and output: text without a usable first term leaves it as it was.
void SetFileEvalExpression(const char* text, SetFileTermEval term, void* context, int* r) {
  if (text == nullptr || term == nullptr || r == nullptr) return;
  const char* p = text;
  // Starts as true so that the first term is evaluated even though the caller passes *r as 1. With
  // false it would be skipped like a term after "|".
  bool previousAnd = true;
  for (;;) {
    char name[kSetFileConditionNameBytes];
    int negate = 0, isAnd = 0;
    const int used = SetFileParseConditionTerm(p, name, &negate, &isAnd);
    if (used <= 0 || name[0] == 0) return;
    p += used;
    // Skipping a term still records the operator behind it. In "A | B & C" with A true, B is
    // skipped, its "&" is remembered, and C is then evaluated and replaces the result.
    if (!(*r == 1 && !previousAnd)) {
      const int value = term(name, context) != 0 ? 1 : 0;
      *r = negate != 0 ? 1 - value : value;
      // Ends the whole expression, not just the "&" part: with A false, "A & B | C" is 0 and C is
      // never asked.
      if (*r == 0 && isAnd != 0) return;
    }
    previousAnd = isAnd != 0;
  }
}

int SetFileIsEnabled(const WCHAR* file, SettingsInstance* inst) {
  if (!Usable(inst) || !HasDrive(file)) return 1;
  const WCHAR* driver = IniGetDriverSection(inst);
  if (driver == nullptr || driver[0] == 0) return 1;
  // The key is the driver's own section name, so one file can be disabled for some drivers only. A
  // missing key reads as 0 and leaves the file enabled.
  return IniReadInt(u"disable", driver, 0, file) == 0 ? 1 : 0;
}

int SetFileEvalConditionsWith(const WCHAR* file, SetFileTermEval term, void* context) {
  if (!HasDrive(file) || term == nullptr) return 1;
  int r = 1;
  // A group without keys leaves r at 1 and the search goes on, so ConditionOption1_0 counts even
  // when group 0 is empty. Each group is entered with r at 1.
  for (int c = 0; c <= 9 && r == 1; ++c) {
    for (int d = 0; d <= 9; ++d) {
      WCHAR key[40];
      StrFormatW(key, 40, u"ConditionOption%d_%d", c, d);
      WCHAR wide[260] = {};
      // The first missing or empty key ends the group.
      if (IniReadString(u"condition", key, u"", wide, 260, file) == 0 || wide[0] == 0) break;
      char text[kConditionTextBytes] = {};
      StrWideToAnsi(text, wide, kConditionTextBytes);
      text[kConditionTextBytes - 1] = 0;
      SetFileEvalExpression(text, term, context, &r);
      // One true alternative settles the group. After a false one r stays 0 and the next key may
      // still raise it.
      if (r == 1) break;
    }
    if (r == 0) return 0;
  }
  return r;
}

int SetFileEvalConditions(const WCHAR* file, SettingsInstance* inst) {
  if (!Usable(inst) || !HasDrive(file)) return 1;
  const KeywordEntry* keyword = KeywordFindByName("KVD_ConditionOption");
  // A model without the condition feature cannot judge the terms, so the file is accepted rather
  // than hidden.
  if (keyword == nullptr || keyword->keywordId == 0) return 1;
  const uint8_t* feature = ModelFeatureByKeyword(keyword->keywordId, inst);
  if (feature == nullptr) return 1;
  TermContext context{inst, feature};
  return SetFileEvalConditionsWith(file, ModelTerm, &context);
}

int SetFileAllowsTintBlock(const WCHAR* file, SettingsInstance* inst) {
  // With item 540 at 0 there is no restriction. Once it is set the test turns strict, and an
  // unknown extension, section or key name refuses the file.
  if (ItemGetValue(inst, 540) == 0) return 1;
  if (!Usable(inst) || !HasDrive(file)) return 0;
  const size_t length = StrLenW(file, MAX_PATH);
  // For "C:\d\a.ysr" the length is 10, so the dot is expected at index 6 and ext points at index
  // 7. The comparison below is case-sensitive.
  if (length < 4 || file[length - 4] != u'.') return 0;
  const WCHAR* ext = file + length - 3;
  const WCHAR* section = nullptr;
  if (ext[0] == u'y' && ext[1] == u's' && ext[2] == u'r' && ext[3] == 0) {
    section = IniGetPrinterSection(inst);
  } else if (ext[0] == u'y' && ext[1] == u's' && ext[2] == u'd' && ext[3] == 0) {
    section = IniGetLanguageSection(inst);
  } else {
    return 0;
  }
  const WCHAR* key = ItemKeyName(inst, 60);
  if (section == nullptr || section[0] == 0 || key == nullptr) return 0;
  return IniReadInt(section, key, 0, file) == 0 ? 1 : 0;
}

int SetFileHasPrinterVersion(const WCHAR* file, SettingsInstance* inst) {
  if (!Usable(inst) || !HasDrive(file)) return 0;
  const WCHAR* section = IniGetPrinterSectionCached(inst);
  if (section == nullptr || section[0] == 0) return 0;
  // The sentinel is passed as the default, so a version of 0 still counts as present.
  return IniReadInt(section, u"YstVersion", kSetFileMissing, file) != kSetFileMissing ? 1 : 0;
}

int SetFilePassesFilters(const WCHAR* file, SettingsInstance* inst) {
  return SetFileIsEnabled(file, inst) && SetFileEvalConditions(file, inst) && SetFileAllowsTintBlock(file, inst) ? 1
                                                                                                                 : 0;
}

int ListAddPresetIfAllowed(const WCHAR* file, const WCHAR* name, const WCHAR* comment, uint32_t flags,
                           SettingsInstance* inst) {
  if ((flags & kListAddFiltered) != 0 && !SetFilePassesFilters(file, inst)) return 0;
  return UcfPresetListAdd(inst, file, name != nullptr && name[0] != 0 ? name : u"NoName",
                          comment != nullptr ? comment : u"");
}

int ListAddPresetFiltered(const WCHAR* file, const WCHAR* name, const WCHAR* comment, uint32_t flags,
                          SettingsInstance* inst) {
  // The result is dropped on purpose of the contract: a caller that must know whether the file was
  // listed uses ListAddPresetIfAllowed or the preset count.
  ListAddPresetIfAllowed(file, name, comment, flags, inst);
  return 1;
}

int SetFileImport(const WCHAR* target, const WCHAR* source, uint32_t flags, SettingsInstance* inst) {
  if (!Usable(inst) || !HasDrive(target) || !HasDrive(source) || !PathFileExists(source)) return 0;
  SharedLockHold hold(inst);
  if (!hold.held()) return 0;
  std::vector<WCHAR> condition, disable;
  try {
    condition.assign(kImportChars, 0);
    disable.assign(kImportChars, 0);
  } catch (...) {
    return 0;
  }
  DWORD conditionChars = 0, disableChars = 0;
  // Both sections are read whole first: a section cut to the buffer would
  // leave the target with fewer conditions than its source.
  if (!ReadWholeSection(u"condition", source, condition, &conditionChars) ||
      !ReadWholeSection(u"disable", source, disable, &disableChars)) {
    return 0;
  }
  // Deleting the section first means that a source without conditions also leaves the target
  // without them. The disable section is handled the same way.
  WritePrivateProfileStringW(u"condition", nullptr, nullptr, target);
  if (conditionChars > 0) WritePrivateProfileSectionW(u"condition", condition.data(), target);
  WritePrivateProfileStringW(u"disable", nullptr, nullptr, target);
  if (disableChars > 0) WritePrivateProfileSectionW(u"disable", disable.data(), target);
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, target);

  // The load overwrites the instance's current settings. No return may be added between this push
  // and the pop below, or the caller would keep the source's values.
  InstPushUndo(inst);
  SetFileLoad(inst->printer, source, flags | kSetFileImportFlag, inst);
  SetFileSave(inst->printer, target, flags | kSetFileImportFlag, inst);
  WCHAR language[kInstNameChars] = {};
  const WCHAR* code = IniGetLanguageSection(inst);
  if (code != nullptr) StrCopyW(language, kInstNameChars, code);
  // The buffer is reused only because its condition text has already been written to the target.
  std::vector<WCHAR>& readOnly = condition;
  std::fill(readOnly.begin(), readOnly.end(), 0);
  // The mark is read from the source's language section but written to the target's printer
  // section. Without one in the source, nothing is written here.
  if (language[0] != 0 && IniReadString(language, u"Readonly", u"", readOnly.data(), kImportChars, source) > 0) {
    const WCHAR* section = IniGetPrinterSection(inst);
    if (section != nullptr && section[0] != 0) IniWriteString(section, u"Readonly", readOnly.data(), target);
  }
  InstPopUndo(inst, 1);
  return 1;
}
