// A generated model description far larger than the sample: for scale s,
// 250 s features (most of them PickOne lists of 16 options, with their
// option commands), 1000 s judges with conditions, an Item block per
// feature, 125 s actions and transactions, one Exclusive row per feature and
// 100 s command strings, about 250 s kilobytes of text in all. Names come
// from the library's own keyword and constant tables, so the whole text
// compiles. The benchmarks write it once, at their start.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model/constant_table.h"
#include "settings/model/compile_context.h"
#include "settings/model/keyword_table.h"

namespace largemodel {

inline bool PlainName(const char* name) {
  if (name == nullptr || name[0] == 0) return false;
  for (const char* c = name; *c != 0; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
  return true;
}

// Keywords that may open a feature: plain names that are found by their
// name, are no statement word and do not start like a default statement.
inline std::vector<const KeywordEntry*> FeatureKeywords(bool withItem) {
  static const char* const kStatementWords[] = {
      "FileVersion", "OpenUI",        "CloseUI",      "NumericValue", "StringValue", "PageValue",
      "PageMMValue", "SlotPaper",     "OptionCommand", "CommandGroup", "DeviceFonts", "FontCartridge",
      "TTFS",        "CommandString", "Judge",        "Item",         "Action",      "Transact",
      "AlertAction", "Alert",         "Exclusive",    "UIResDLLName", "ExcDepDLLName"};
  std::vector<const KeywordEntry*> out;
  for (const KeywordEntry& row : KeywordTableRows()) {
    if (!PlainName(row.name) || KeywordFindByName(row.name) != &row) continue;
    if (withItem && row.itemId == 0) continue;
    // A list or Boolean feature does not fit an item that holds text or bytes.
    const ItemValueKind holds = ModelItemValueKind(row.itemId);
    if (holds == ItemValueKind::Text || holds == ItemValueKind::Bytes) continue;
    if (std::strncmp(row.name, "Default", 7) == 0) continue;
    bool word = false;
    for (const char* w : kStatementWords) word = word || std::strcmp(w, row.name) == 0;
    if (!word) out.push_back(&row);
  }
  return out;
}

// Constant names with distinct option codes, as a lookup by name finds them.
inline std::vector<const char*> OptionConstants() {
  std::vector<const char*> out;
  std::set<uint16_t> codes;
  for (const ConstantTable* table : {ConstantPrimaryTable(), ConstantSecondaryTable()}) {
    for (int i = 0; i < table->count; ++i) {
      const ConstantEntry& row = table->rows[i];
      if (!PlainName(row.name) || ConstantFindByName(row.name) != &row) continue;
      if (codes.insert(row.code).second) out.push_back(row.name);
    }
  }
  return out;
}

inline std::string Text(std::string_view prefix, int a, int b, size_t width) {
  char head[64];
  std::snprintf(head, sizeof head, "%.*s %d.%d ", static_cast<int>(prefix.size()), prefix.data(), a, b);
  std::string out = head;
  while (out.size() < width) out += "lorem ipsum dolor sit amet ";
  out.resize(width);
  return out;
}

// The model description text at the given scale (1, 2, 4 ...); empty when
// the tables cannot supply enough names.
inline std::string Generate(int scale) {
  const int features = 250 * scale;
  const int judges = 1000 * scale;
  const int actions = 125 * scale;
  const int strings = 100 * scale;
  constexpr int kOptions = 16;
  const auto keywords = FeatureKeywords(false);
  const auto itemKeywords = FeatureKeywords(true);
  const auto constants = OptionConstants();
  if (static_cast<int>(keywords.size()) < features || itemKeywords.empty() || constants.size() < 64) return {};
  const auto constant = [&](long n) { return constants[static_cast<size_t>(n) % constants.size()]; };
  const auto item = [&](long n) { return itemKeywords[static_cast<size_t>(n) % itemKeywords.size()]->name; };

  std::string t;
  t.reserve(static_cast<size_t>(scale) * 400000);
  t += "*% Generated model description, scale " + std::to_string(scale) + ".\n";
  t += "*FileVersion: 7.70\n*UIResDLLName: \"ZELTRSEN.DLL\"\n*ExcDepDLLName: \"ZELTDEP.DLL\"\n\n";

  // Features: the options of feature f are 16 consecutive constants.
  for (int f = 0; f < features; ++f) {
    const char* kw = keywords[static_cast<size_t>(f)]->name;
    const long first = static_cast<long>(f) * kOptions;
    if (f % 10 == 9) {
      t += std::string("*OpenUI *") + kw + ": Boolean\n";
      t += std::string("*") + kw + " True: \"" + Text("ON", f, 1, 24) + "\"\n";
      t += std::string("*") + kw + " False: \"" + Text("OFF", f, 0, 24) + "\"\n";
      t += std::string("*Default") + kw + ": False\n";
    } else {
      t += std::string("*OpenUI *") + kw + ": PickOne\n";
      for (int o = 0; o < kOptions; ++o)
        t += std::string("*") + kw + " " + constant(first + o) + ": \"" + Text("OPTION", f, o, 44) + "\"\n";
      t += std::string("*Default") + kw + ": " + constant(first) + "\n";
    }
    t += "*OptionCommand: { \"@PJL SET " + Text("FEATURE", f, 0, 40) + "=\" \"<0D0A>\" }\n";
    t += std::string("*CloseUI: *") + kw + "\n\n";
  }

  for (int s = 1; s <= strings; ++s)
    t += "*CommandString " + std::to_string(s) + ": \"@PJL COMMENT " + Text("STRING", s, 0, 160) + "<0D0A>\"\n";
  t += "*CommandGroup: JobStart {\n   Type : StringType 1\n";
  for (int f = 0; f < features; f += 25) t += std::string("   Type : GroupType ") + keywords[static_cast<size_t>(f)]->name + "\n";
  t += "   Command : Judge1 {\n      Type : StringType 2\n   }\n}\n";
  t += "*CommandGroup: JobEnd {\n   Type : StringType 3\n}\n";
  t += "*CommandGroup: PageStart {\n   Type : StringType 4\n}\n";
  t += "*CommandGroup: PageEnd {\n   Type : StringType 5\n}\n\n";

  // Judges: every fifth one builds on the judge before it.
  for (int j = 1; j <= judges; ++j) {
    const std::string name = "J" + std::to_string(j);
    t += "*Judge " + std::to_string(j) + "=" + name + ": ";
    if (j % 5 == 0) {
      t += "J" + std::to_string(j - 1) + " || " + item(j) + " == " + constant(j * 7L);
    } else {
      t += std::string(item(j)) + " == " + constant(j * 3L) + " && (" + item(j + 1) + " != " +
           constant(j * 5L) + " || " + item(j + 2) + " == " + constant(j * 11L) + ")";
    }
    t += "\n";
  }
  const auto judge = [&](long n) { return "J" + std::to_string(1 + n % judges); };

  // An Item block per feature over three of its options.
  for (int f = 0; f < features; ++f) {
    const long first = static_cast<long>(f) * kOptions;
    t += "*Item " + std::to_string(f + 1) + "=It" + std::to_string(f + 1) + ": {\n";
    t += std::string("   { ") + constant(first + 1) + " " + judge(f) + " NULL NULL }\n";
    t += std::string("   { ") + constant(first + 2) + " NULL " + judge(f + 1) + " NULL }\n";
    t += std::string("   { ") + constant(first + 3) + " " + judge(f + 2) + " " + judge(f + 3) + " NULL }\n}\n";
  }
  for (int a = 1; a <= actions; ++a)
    t += "*Action " + std::to_string(a) + "=A" + std::to_string(a) + ": { " + item(a * 13L) + " 1 }\n";
  for (int a = 1; a <= actions; ++a)
    t += "*Transact " + std::to_string(a) + "=T" + std::to_string(a) + ": { " + judge(a * 17L) + " A" +
         std::to_string(a) + " }\n";

  t += "\n*Exclusive: {\n";
  for (int f = 0; f < features; ++f) {
    t += std::string("   { ") + keywords[static_cast<size_t>(f)]->name + " NULL " + judge(f * 3L) + " It" +
         std::to_string(f + 1) + " NULL T" + std::to_string(1 + f % actions) + " NULL NULL }\n";
  }
  t += "}\n";
  return t;
}

}  // namespace largemodel
