// Print notification capability and choice from "zeltnotice.dll".
#include "settings/storage/print_notice.h"

#include <array>

#include "platform/files.h"
#include "platform/modules.h"
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/settings_instance.h"
#include "settings/model/text_convert.h"
#include "settings/storage/printer_names.h"

namespace {

class Module {
 public:
  explicit Module(const WCHAR* path) : module_(LoadLibraryW(path)) {}
  ~Module() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

}  // namespace

void BidiLoadNotificationCaps(SettingsInstance* inst, uint32_t flags) {
  if (inst == nullptr) return;
  uint32_t caps = 0;
  bool answered = false;
  std::array<WCHAR, MAX_PATH> path{};
  const UINT n = GetSystemDirectoryW(path.data(), MAX_PATH);
  if (n > 0 && n < MAX_PATH && StrCatW(path.data(), path.size(), u"\\zeltnotice.dll")) {
    Module module(path.data());
    if (module.get() != nullptr) {
      auto capability = reinterpret_cast<NoticeCapabilityProc>(
          GetProcAddress(module.get(), "QMGetPrintNotificationCapability"));
      auto value = reinterpret_cast<NoticeValueProc>(GetProcAddress(module.get(), "QMGetPrintNotificationValue"));
      if (capability != nullptr && value != nullptr) {
        std::array<char, MAX_PATH> name{};
        std::array<WCHAR, kInstNameChars> section{};
        const WCHAR* printer = IniGetPrinterSection(inst);
        if (printer != nullptr) StrCopyW(section.data(), section.size(), printer);
        StrWideToAnsi(name.data(), section.data(), static_cast<int>(name.size()));
        name.back() = 0;
        if (capability(name.data(), &caps) == 0) {
          answered = true;
          ItemSetValue(inst, Item::zdmSupportFunc2SelectJobComplete, (caps & 0x1) ? 1 : 0);
          ItemSetValue(inst, Item::zdmSupportFunc2SelectJobErr, (caps & 0x2) ? 1 : 0);
          uint32_t chosen = 0;
          if (!(flags & kNoticeCapsOnly) && value(&chosen) == 0) {
            ItemSetValue(inst, Item::zdmFunc2SelectJobComplete, (chosen & 0x1) ? 1 : 0);
            ItemSetValue(inst, Item::zdmFunc2SelectJobErr, (chosen & 0x2) ? 1 : 0);
          }
        }
      }
    }
  }
  if (!answered) {
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobComplete, 0);
    ItemSetValue(inst, Item::zdmSupportFunc2SelectJobErr, 0);
  }
}
