// The shape of the settings library, read from its sources: the folders form
// a line (each includes only itself and the folders below it), no forwarding
// "_links" header is left, and every function is declared in one header.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Bottom up: a folder may include itself and the folders before it.
const std::vector<std::string> kLayers = {"model", "storage", "devmode", "instance"};

fs::path SettingsRoot() { return fs::path(ZELT_SOURCE_DIR) / "settings"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsTestFile(const fs::path& path) {
  const std::string stem = path.stem().string();
  return stem.size() > 5 && stem.compare(stem.size() - 5, 5, "_test") == 0;
}

// Every source file of settings/ (relative path, folder), tests included.
struct SourceFile {
  fs::path path;
  std::string folder;  // empty for the files at the top of settings/
};
std::vector<SourceFile> SourceFiles() {
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(SettingsRoot())) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".def") continue;
    const fs::path relative = fs::relative(entry.path(), SettingsRoot());
    const std::string folder = std::distance(relative.begin(), relative.end()) > 1 ? relative.begin()->string() : "";
    files.push_back({entry.path(), folder});
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

int LayerOf(const std::string& folder) {
  const auto it = std::find(kLayers.begin(), kLayers.end(), folder);
  return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

// The text without comments, so that no declaration is found inside one.
std::string StripComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
      out += ' ';
    } else if (text[i] == '"') {
      // A literal is copied whole, so that no comment starts inside it.
      const size_t from = i;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      out.append(text, from, i - from + 1);
    } else {
      out += text[i];
    }
  }
  return out;
}

// The names of the functions a header declares at namespace scope: the text
// outside every brace pair other than a namespace or extern "C" block, split
// into statements, each of the shape "type name(".
std::set<std::string> DeclaredFunctions(const std::string& header) {
  std::string text = StripComments(header);
  std::string top;
  std::vector<bool> open;  // per open brace: does its body count as top level
  static const std::regex kScope(R"((namespace(\s+\w+)?|extern\s+"C")\s*$)");
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool atTop = std::all_of(open.begin(), open.end(), [](bool b) { return b; });
    if (c == '{') {
      const size_t from = top.size() > 64 ? top.size() - 64 : 0;
      open.push_back(atTop && std::regex_search(top.substr(from), kScope));
      // A namespace or extern "C" block starts a statement of its own.
      if (atTop) top += open.back() ? ";" : "{}";
    } else if (c == '}') {
      if (!open.empty()) open.pop_back();
      if (std::all_of(open.begin(), open.end(), [](bool b) { return b; })) top += ';';
    } else if (atTop) {
      top += c;
    }
  }
  std::set<std::string> names;
  static const std::regex kDeclaration(R"(^\s*(?:(?:inline|extern\s+"C"|extern|static|constexpr|\[\[\w+\]\])\s+)*)"
                                       R"([A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\s*\((?!\s*\*))");
  std::istringstream statements(top);
  for (std::string statement; std::getline(statements, statement, ';');) {
    std::string line;
    std::istringstream lines(statement);
    std::string joined;
    for (std::string l; std::getline(lines, l);) {
      if (!l.empty() && l.find_first_not_of(" \t") != std::string::npos && l[l.find_first_not_of(" \t")] == '#')
        continue;
      joined += l + ' ';
    }
    if (std::regex_search(joined, std::regex(R"(^\s*(typedef|using|static_assert|template|struct|class|enum|union|namespace)\b)")))
      continue;
    std::smatch match;
    if (!std::regex_search(joined, match, kDeclaration)) continue;
    const std::string name = match[1];
    if (name == "operator" || name == "sizeof" || name == "decltype" || name == "alignof") continue;
    if (joined.find('=') < static_cast<size_t>(match.position(1))) continue;
    names.insert(name);
  }
  return names;
}

TEST(SettingsLibraryShape, EveryFolderHasAPlaceInTheLine) {
  for (const auto& entry : fs::directory_iterator(SettingsRoot())) {
    if (entry.is_directory()) EXPECT_GE(LayerOf(entry.path().filename().string()), 0) << entry.path();
  }
}

TEST(SettingsLibraryShape, FoldersIncludeOnlyThemselvesAndTheFoldersBelow) {
  static const std::regex kInclude(R"(^\s*#\s*include\s+"settings/(\w+)/[^"]+")");
  int checked = 0;
  for (const SourceFile& file : SourceFiles()) {
    // Tests exercise the assembled library and may include any folder.
    if (IsTestFile(file.path)) continue;
    const int layer = file.folder.empty() ? -1 : LayerOf(file.folder);
    std::istringstream lines(ReadFile(file.path));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      ++checked;
      const int target = LayerOf(match[1]);
      EXPECT_TRUE(target >= 0 && target <= layer)
          << fs::relative(file.path, SettingsRoot()) << ":" << number << " includes " << line;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(SettingsLibraryShape, NoForwardingLinksHeaders) {
  for (const SourceFile& file : SourceFiles()) {
    const std::string stem = file.path.stem().string();
    EXPECT_EQ(stem.find("_links"), std::string::npos) << file.path;
  }
}

TEST(SettingsLibraryShape, EveryFunctionIsDeclaredInOneHeader) {
  std::map<std::string, std::vector<std::string>> headersOf;
  for (const SourceFile& file : SourceFiles()) {
    if (file.path.extension() != ".h" || IsTestFile(file.path)) continue;
    for (const std::string& name : DeclaredFunctions(ReadFile(file.path)))
      headersOf[name].push_back(fs::relative(file.path, SettingsRoot()).string());
  }
  EXPECT_GT(headersOf.size(), 500u);
  for (const auto& [name, headers] : headersOf) {
    EXPECT_EQ(headers.size(), 1u) << name << " is declared in " << headers.front() << " and " << headers.back();
  }
}

// Ids that have a name in settings/model/item_names.def.
std::set<int> NamedItemIds() {
  std::set<int> ids;
#define ZELT_ITEM_NAME(name, itemId, fromKeyword) ids.insert(itemId);
#include "settings/model/item_names.def"
#undef ZELT_ITEM_NAME
  return ids;
}

TEST(SettingsLibraryShape, TheLibraryCallsTheItemStoreWithNames) {
  // An item argument written as a number, where the item has a name.
  static const std::regex kNumberedCall(
      R"(\b(ItemGetValue|ItemSetValue|ItemGetCodeById|ItemSetCodeById|ItemFind|ItemGetSnapshotValue|)"
      R"(ItemSetSnapshotValue|ItemGetLockDefaultById|ItemSetCodeOrString|ItemKeyName)\s*\(\s*[^,()]+,\s*(\d+)\s*[,)])");
  static const std::regex kNumberedFeature(
      R"(\b(ModelFeatureDefault|ModelFindFeature|ModelFeatureType|ModelFeatureOptions|ModelFeatureOptionCount)\s*\(\s*(\d+)\s*,)");
  const std::set<int> named = NamedItemIds();
  ASSERT_GT(named.size(), 1000u);
  int files = 0;
  for (const SourceFile& file : SourceFiles()) {
    if (file.path.extension() != ".cpp" || IsTestFile(file.path)) continue;
    ++files;
    const std::string text = StripComments(ReadFile(file.path));
    for (const std::regex* pattern : {&kNumberedCall, &kNumberedFeature}) {
      for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it) {
        const int id = std::stoi((*it)[2]);
        EXPECT_EQ(named.count(id), 0u) << fs::relative(file.path, SettingsRoot()) << ": " << (*it)[0];
      }
    }
  }
  EXPECT_GT(files, 50);
}

// The index of the brace that closes the one at open (or the end).
size_t MatchingBrace(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return text.size();
}

// The bare numbers a text uses as event, command or judge-hook codes: the
// code argument of the senders, and inside a module's event, command or
// judge-hook function the case labels of the switch on its code and the
// comparisons of the code with a number other than 0.
std::vector<std::string> NumberedCodes(const std::string& source) {
  const std::string text = StripComments(source);
  std::vector<std::string> found;
  static const std::regex kSender(R"(\b(UcfSendEvent|UcfSendCommand|PageRunCommand)\s*\(\s*[^,()]+,\s*(\d+)\s*[,)])");
  for (std::sregex_iterator it(text.begin(), text.end(), kSender), end; it != end; ++it) found.push_back((*it)[0]);
  static const std::regex kHandler(
      R"(\b(\w+)\s*\(\s*(?:const\s+)?SettingsInstance\s*\*\s*\w*\s*,\s*uint(?:16|32)_t\s+(\w+)\s*(?:,\s*(?:const\s+)?void\s*\*\s*\w*\s*)*\)\s*\{)");
  for (std::sregex_iterator it(text.begin(), text.end(), kHandler), end; it != end; ++it) {
    const std::string function = (*it)[1];
    const std::string code = (*it)[2];
    const bool isHandler = function.find("Event") != std::string::npos || function.find("Command") != std::string::npos ||
                           function.find("JudgeHook") != std::string::npos;
    if (!isHandler) continue;
    const size_t open = static_cast<size_t>(it->position(0) + it->length(0) - 1);
    const std::string body = text.substr(open, MatchingBrace(text, open) - open + 1);
    const std::regex compare("\\b" + code + R"(\s*(==|!=|<=|>=|<|>)\s*([1-9]\d*)\b)");
    for (std::sregex_iterator c(body.begin(), body.end(), compare), e; c != e; ++c) found.push_back(function + ": " + (*c)[0].str());
    const std::regex onCode("\\bswitch\\s*\\(\\s*" + code + R"(\s*\)\s*\{)");
    for (std::sregex_iterator sw(body.begin(), body.end(), onCode), e; sw != e; ++sw) {
      const size_t from = static_cast<size_t>(sw->position(0) + sw->length(0) - 1);
      const size_t to = MatchingBrace(body, from);
      int depth = 0;
      for (size_t i = from; i < to; ++i) {
        if (body[i] == '{') ++depth;
        if (body[i] == '}') --depth;
        static const std::regex kCase(R"(^case\s+(\d+)\s*:)");
        std::smatch label;
        const std::string rest = body.substr(i, 24);
        if (depth == 1 && std::regex_search(rest, label, kCase) && (i == 0 || !std::isalnum(static_cast<unsigned char>(body[i - 1]))))
          found.push_back(function + ": " + label[0].str());
      }
    }
  }
  return found;
}

TEST(SettingsLibraryShape, EventsCommandsAndJudgeHooksByName) {
  int files = 0;
  for (const SourceFile& file : SourceFiles()) {
    if (file.path.extension() != ".cpp" || IsTestFile(file.path)) continue;
    ++files;
    for (const std::string& use : NumberedCodes(ReadFile(file.path)))
      ADD_FAILURE() << fs::relative(file.path, SettingsRoot()) << ": " << use;
  }
  EXPECT_GT(files, 50);
}

// Event and command codes are named in settings/model/module_codes.h only,
// one name per code.
TEST(SettingsLibraryShape, EventAndCommandNamesLiveInOneHeader) {
  static const std::regex kCodeName(R"(\bconstexpr\s+uint\d+_t\s+(kUcf(Event|Command)\w*)\s*=\s*(\d+)\s*;)");
  std::map<std::string, std::string> nameOfCode;
  for (const SourceFile& file : SourceFiles()) {
    const std::string relative = fs::relative(file.path, SettingsRoot()).string();
    const std::string text = StripComments(ReadFile(file.path));
    for (std::sregex_iterator it(text.begin(), text.end(), kCodeName), end; it != end; ++it) {
      const std::string name = (*it)[1];
      EXPECT_EQ(relative, "model/module_codes.h") << name << " is defined in " << relative;
      if (relative != "model/module_codes.h" || name.size() < 4) continue;
      // A range's first and last names may share a code with nothing else.
      if (name.compare(name.size() - 4, 4, "Last") == 0) continue;
      const std::string key = std::string((*it)[2]) + " " + std::string((*it)[3]);
      EXPECT_TRUE(nameOfCode.emplace(key, name).second) << name << " and " << nameOfCode[key] << " name " << key;
    }
  }
  EXPECT_GT(nameOfCode.size(), 60u);
}

// The finder of numbered codes itself, on a small source.
TEST(SettingsLibraryShape, NumberedCodeFinderSeesSendersAndHandlers) {
  const std::string source = R"(
int UcfDemoEvent(SettingsInstance* inst, uint32_t event, void* data, void*) {
  UcfSendEvent(inst, 36, nullptr);        // found
  UcfSendEvent(inst, kUcfEventEnd, nullptr);
  if (event == 59) return 1;              // found
  if (event != 0) return 0;
  switch (event) {
    case 12: {                            // found
      switch (ItemGetValue(inst, Item::zdmAdjustObject)) {
        case 0: return 961;
      }
      return 1;
    }
    case kUcfEventLoadChapters: return 1;
  }
  return 0;
}
int Other(SettingsInstance* inst, uint32_t count) { return count == 3; }
void Send(SettingsInstance* inst) { UcfSendCommand(inst, 113); }  // found
)";
  const std::vector<std::string> found = NumberedCodes(source);
  ASSERT_EQ(found.size(), 4u) << ::testing::PrintToString(found);
  EXPECT_NE(found[0].find("36"), std::string::npos);
  EXPECT_NE(found[1].find("113"), std::string::npos);
  EXPECT_NE(found[2].find("event == 59"), std::string::npos);
  EXPECT_NE(found[3].find("case 12"), std::string::npos);
}

// The reader of declarations itself, on a small header.
TEST(SettingsLibraryShape, DeclarationReaderFindsFunctionsOnly) {
  const std::string header = R"(
#pragma once
#include "platform/types.h"
struct Thing { int Member(int); };
// int Commented(int);
constexpr int kValue = Twice(3);
using Callback = int (*)(int);
namespace Inner {
int InNamespace(const char* text);
}
inline int Inline(int a) { return a; }
uint8_t* Pointer(SettingsInstance* instance,
                 int n);
extern "C" BOOL WINAPI Exported(HANDLE h);
)";
  EXPECT_EQ(DeclaredFunctions(header),
            (std::set<std::string>{"InNamespace", "Inline", "Pointer", "Exported"}));
}

}  // namespace
