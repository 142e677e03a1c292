// Device query wrappers and the sheet-start decision.
#include "ui/services/bidi_ui.h"

#include <new>
#include <vector>

#include "settings/model/instance_state.h"
#include "settings/model/item_names.h"
#include "settings/model/item_store.h"
#include "settings/model/item_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/bidi_query.h"
#include "settings/storage/bidi_results.h"
#include "settings/storage/env.h"
#include "ui/services/bidi_flags.h"
#include "ui/engine/message_boxes.h"

namespace {

// Event 17.
struct BidiAskEvent {
  // The window handle is widened to 64 bits, so the layout is the same in 32-bit and 64-bit
  // builds.
  uint64_t owner;
  uint64_t answer;
};
// Events travel as bare pointers, so receivers depend on this exact size.
static_assert(sizeof(BidiAskEvent) == 16);
// Event 65.
struct BidiRefuseEvent {
  uint64_t answer;
};
static_assert(sizeof(BidiRefuseEvent) == 8);

// An unknown item gives 0, which the caller's extra byte turns into a one-byte empty value.
uint32_t ItemBytes(SettingsInstance* inst, uint32_t id) {
  SettingItem* item = ItemFind(inst, id);
  return item != nullptr ? ItemLength(item) : 0;
}

// Runs one library query with the wait window up for its length.
class WaitWindow {
 public:
  WaitWindow(SettingsInstance* inst, HWND owner) : owner_(owner), window_(BidiShowWaitWindow(inst, owner)) {}
  ~WaitWindow() { BidiCloseWaitWindow(owner_, window_); }
  // A copy would close the same window twice.
  WaitWindow(const WaitWindow&) = delete;
  WaitWindow& operator=(const WaitWindow&) = delete;

 private:
  HWND owner_;
  HWND window_;
};

}  // namespace

HWND BidiShowWaitWindow(SettingsInstance* inst, HWND) { return DlgOpenStatusWindow(inst, nullptr, kBidiWaitText); }

void BidiCloseWaitWindow(HWND, HWND status) {
  // A window that failed to open arrives here as null and is skipped.
  if (status != nullptr) DlgCloseStatusWindow(nullptr, status);
}

int BidiQueryDeviceWithWait(SettingsInstance* inst, HWND owner) {
  // Lives until the query has returned, so the window closes on each way out.
  WaitWindow wait(inst, owner);
  return BidiQueryDevice(inst, nullptr, kBidiQueryWithWait);
}

int BidiQueryDeviceQuiet(SettingsInstance* inst) { return BidiQueryDevice(inst, nullptr, kBidiQueryQuiet); }

int BidiQueryPartialWithWait(SettingsInstance* inst, HWND owner) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  std::vector<uint8_t> zeroSystem, zeroEmulation;
  bool buffers = true;
  try {
    // One byte more than the item's length: a length of 10 gives 11 zero bytes. If memory runs
    // out, the query still runs and only the clearing is skipped.
    zeroSystem.assign(ItemBytes(inst, Item::zdmSystemVersion) + 1, 0);
    zeroEmulation.assign(ItemBytes(inst, Item::zdmEmulationVersion) + 1, 0);
  } catch (const std::bad_alloc&) {
    buffers = false;
  }
  if (!BidiIsSupportOn(inst)) return 1;
  int answer = 0;
  // The window appears only when a query will really run. If either test fails, the answer stays 0
  // and the versions are cleared as after a failed query.
  if (PrnIsBidiEnabled(inst) && BidiProbeLibrary(inst, kBidiQueryPartial)) {
    // The inner block closes the window before the items are changed.
    WaitWindow wait(inst, owner);
    answer = BidiRunQuery(InstGetOsKind(inst), kBidiQueryPartial, inst);
  }
  if (answer == 0 && buffers) {
    ItemSetValue(inst, Item::zdmSystemVersion, reinterpret_cast<uint64_t>(zeroSystem.data()));
    ItemSetValue(inst, Item::zdmEmulationVersion, reinterpret_cast<uint64_t>(zeroEmulation.data()));
  }
  return answer;
}

int BidiAskModules(SettingsInstance* inst, HWND owner) {
  BidiAskEvent ask{static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)), 0};
  UcfSendEvent(inst, kUcfEventBidiAsk, &ask);
  return static_cast<int>(ask.answer);
}

int BidiModulesRefuseStored(SettingsInstance* inst) {
  BidiRefuseEvent refuse{0};
  UcfSendEvent(inst, kUcfEventBidiRefuseStored, &refuse);
  return static_cast<int>(refuse.answer);
}

int BidiShowMessage(SettingsInstance* inst, HWND owner) { return DlgMessageOk(inst, owner, kBidiFailedText); }

int BidiSetupAtOpen(SettingsInstance* inst, HWND owner) {
  if (inst == nullptr || inst->state == nullptr) return 0;
  if (!BidiIsSupportOn(inst)) return 1;
  // A section with the key decides alone: if its flag is clear the modules are asked, and printer
  // data is not consulted.
  if (InstGetServerClientMode(inst) != 1 && BidiIniHasFlag(inst)) {
    if (BidiIniFlagIsSet(inst)) return BidiApplySupportSwitch(inst);
    return BidiAskModules(inst, owner);
  }
  // The refusal event goes out only when printer data holds the flag. A non-zero answer leads to
  // the question below instead of the stored answers.
  if (BidiPrinterFlagIsSet(inst->printer, inst) && BidiModulesRefuseStored(inst) == 0) {
    const int answer = BidiApplySupportSwitch(inst);
    uint8_t func = 0;
    // A failed read stores 0, so no earlier value stays in the instance.
    if (!BidiReadPrinterFunc(inst->printer, &func, inst)) func = 0;
    InstSetBidiFunc(inst, func);
    return answer;
  }
  return BidiAskModules(inst, owner);
}
