#include "tools/zelt-host/sheets/sheet_trace.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "platform/commctrl.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/ui_script.h"
#include "platform/user.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "plugins/vrkjc/vrkjc_store.h"
#include "tools/zelt-host/common/error_names.h"
#include "tools/zelt-host/common/item_shown.h"

namespace {

std::string Hex(uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", bits);
  return text;
}

}  // namespace

const char* HostMessageBoxIconName(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "none";
  }
}

const char* HostMessageBoxAnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
  }
}


const char* SheetTrace::ItemName(uint32_t id) { return HostItemName(id); }

std::string SheetTrace::ItemShown(SettingsInstance* inst, uint32_t id) { return HostItemShown(inst, id); }

SettingsInstance* SheetTrace::Live() const {
  if (inst_ == nullptr || !IsWindow(page_)) return nullptr;
  return reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(page_, DWLP_USER)) == inst_ ? inst_ : nullptr;
}

std::map<uint32_t, std::string> SheetTrace::Values(SettingsInstance* inst) const {
  std::map<uint32_t, std::string> values;
  for (uint32_t i = 0; i < inst->itemCount; ++i) {
    const auto id = static_cast<uint32_t>(inst->items[i].id);
    values[id] = ItemShown(inst, id);
  }
  return values;
}

void SheetTrace::Start(HWND frame) {
  page_ = frame != nullptr ? reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr;
  inst_ = page_ != nullptr ? reinterpret_cast<SettingsInstance*>(GetWindowLongPtrW(page_, DWLP_USER)) : nullptr;
  if (inst_ == nullptr) return;
  flags_ = InstGetChangeFlags(inst_);
  values_ = Values(inst_);
}

std::string SheetTrace::LineShown(const std::string& line) {
  std::istringstream words(line);
  std::string verb, id;
  words >> verb >> id;
  if (verb != "type") return line;
  // What was typed may be a password: only its length is shown.
  std::string rest;
  std::getline(words, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return "type " + id + " <typed, " + std::to_string(HostToUtf16(rest).size()) + " chars>";
}

void SheetTrace::Look(const std::string& line) { LookUnder("after `" + LineShown(line) + "`"); }

void SheetTrace::LookUnder(const std::string& heading, bool closing) {
  SettingsInstance* inst = closing ? inst_ : Live();
  if (inst == nullptr) return;
  const uint32_t flags = InstGetChangeFlags(inst);
  std::string changes;
  if ((flags & ~flags_) != 0) changes += "    change flags set " + Hex(flags & ~flags_) + "\n";
  if ((flags_ & ~flags) != 0) changes += "    change flags cleared " + Hex(flags_ & ~flags) + "\n";
  flags_ = flags;
  std::map<uint32_t, std::string> values = Values(inst);
  for (const auto& [id, shown] : values) {
    auto before = values_.find(id);
    if (before != values_.end() && before->second == shown) continue;
    const char* name = ItemName(id);
    changes += "    item " + std::to_string(id) + (*name != 0 ? std::string(" ") + name : std::string()) + " := " +
               shown + "\n";
  }
  values_ = std::move(values);
  if (!changes.empty()) lines_.push_back("  " + heading + ":\n" + changes);
}

void SheetTrace::Print(FILE* out) const {
  if (inst_ == nullptr) return;
  std::fprintf(out, "driver changes:%s\n", lines_.empty() ? " none" : "");
  for (const std::string& l : lines_) std::fprintf(out, "%s", l.c_str());
}

void HostPrintJobPrinterData(HANDLE printer, FILE* out) {
  std::fprintf(out, "printer data:");
  for (const char16_t* name : {u"DiskLimit", u"YMFSave", u"YDFSave"}) {
    DWORD type = 0, value = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(name)), &type,
                                     reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
    const std::string n = HostToUtf8(name);
    if (rc == ERROR_FILE_NOT_FOUND) {
      std::fprintf(out, " %s absent;", n.c_str());
    } else if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
      std::fprintf(out, " %s unreadable (HostErrorLabel(error).c_str() %u);", n.c_str(), rc);
    } else if (type == REG_DWORD && needed == sizeof value) {
      std::fprintf(out, " %s REG_DWORD %u;", n.c_str(), value);
    } else {
      std::fprintf(out, " %s type %u, %u bytes;", n.c_str(), type, needed);
    }
  }
  std::fprintf(out, "\n");
}

void HostPrintJobControlCalls(FILE* out) {
  // Job items whose values are secrets: the job password (3), the stored
  // password (8), the log-in password (10) and the network key (11).
  const auto secret = [](uint32_t item) { return item == 3 || item == 8 || item == 10 || item == 11; };
  const std::vector<std::string> calls = vrkjc::ReadLog();
  const vrkjc::Store store = vrkjc::ReadStore();
  // The stand-in keeps the last value of each item: it goes beside the
  // last call that set it.
  std::map<uint32_t, size_t> lastSet;
  for (size_t i = 0; i < calls.size(); ++i) {
    std::istringstream words(calls[i]);
    std::string verb;
    uint32_t item = 0;
    if (words >> verb >> item && verb == "SetItem") lastSet[item] = i;
  }
  std::fprintf(out, "job-control calls: %zu\n", calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    std::string shown = calls[i];
    for (const auto& [item, at] : lastSet) {
      auto value = store.find(item);
      if (at != i || value == store.end() || value->second.type != 1) continue;
      std::u16string text = vrkjc::ValueText(value->second);
      shown += secret(item) ? ": <secret, " + std::to_string(text.size()) + " chars>" : ": \"" + HostToUtf8(text) + "\"";
      std::fill(text.begin(), text.end(), u'\0');
    }
    std::fprintf(out, "  %s\n", shown.c_str());
  }
}
