/*
 * Runs CtrlInit again on fixed sets of controls, so that open pages pick up lists that have
 * changed behind them. Each set is an array of dialog and control ids that ends at a zero dialog
 * id, and a row whose page has no window or whose control is not found is passed over. The preset
 * walk first corrects the value of its icon lists, and the watermark call empties its window
 * before the CtrlInit.
 */
#include "ui/engine/page_reinit.h"

#include "platform/user.h"
#include "platform/user_controls.h"
#include "settings/devmode/field_sync.h"
#include "settings/model/dialog_table.h"
#include "settings/storage/preset_list.h"
#include "ui/engine/control_state.h"
#include "ui/engine/page_init.h"

namespace {

// Preset codes count up from here, so a code minus 119 is the zero-based index of its preset.
constexpr uint64_t kFirstPresetCode = 119;

constexpr ControlListEntry kTrayChoices[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
constexpr ControlListEntry kPaperChoices[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
constexpr ControlListEntry kOutputChoices[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
constexpr ControlListEntry kLayoutChoices[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
// The two icon lists first, then the preset-name choice and edit of each page.
constexpr ControlListEntry kPresetLists[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0},
};
// The walk tells the icon lists by their row number alone, so rows 0 and 1 of kPresetLists have to
// stay in front.
constexpr int kIconLists = 2;

// The listed control of an open page, or none.
ControlDescriptor* OpenControl(SettingsInstance* inst, const ControlListEntry& entry, DialogDescriptor** page) {
  *page = DialogFindById(inst, entry.dialogId);
  if (*page == nullptr || (*page)->hwnd == nullptr) return nullptr;
  return DialogFindControlById(inst, *page, entry.controlId);
}

}  // namespace

void PageReinitControls(SettingsInstance* inst, const ControlListEntry* list) {
  if (inst == nullptr || list == nullptr) return;
  for (const ControlListEntry* e = list; e->dialogId != 0; ++e) {
    DialogDescriptor* page = nullptr;
    if (ControlDescriptor* control = OpenControl(inst, *e, &page)) CtrlInit(inst, page, control);
  }
}

void PageReinitTrayChoices(SettingsInstance* inst) { PageReinitControls(inst, kTrayChoices); }
void PageReinitPaperChoices(SettingsInstance* inst) { PageReinitControls(inst, kPaperChoices); }
void PageReinitOutputChoices(SettingsInstance* inst) { PageReinitControls(inst, kOutputChoices); }
void PageReinitLayoutChoices(SettingsInstance* inst) { PageReinitControls(inst, kLayoutChoices); }

void PageReinitPresetLists(SettingsInstance* inst) {
  if (inst == nullptr) return;
  for (int i = 0; kPresetLists[i].dialogId != 0; ++i) {
    DialogDescriptor* page = nullptr;
    ControlDescriptor* control = OpenControl(inst, kPresetLists[i], &page);
    if (control == nullptr) continue;
    if (i < kIconLists) {
      // Codes below the first preset (118, no preset) are left as they are.
      const uint64_t code = CtrlGetValue(inst, control);
      // The lower bound is tested first because the subtraction is unsigned: 118 - 119 would wrap
      // to a huge index and be reset. With 3 presets, 122 gives index 3 and becomes 119, while 121
      // gives 2 and stays.
      if (code >= kFirstPresetCode && code - kFirstPresetCode >= ListGetPresetCount(inst)) {
        CtrlSetValue(inst, control, kFirstPresetCode);
      }
    }
    // Runs after the correction, so the control is initialised with the value it keeps.
    CtrlInit(inst, page, control);
  }
}

void PageReinitWatermarkList(SettingsInstance* inst) {
  if (inst == nullptr || DevmodeWatermarkIdOrNone(inst) == -1) return;
  DialogDescriptor* page = DialogFindById(inst, 1003);
  if (page == nullptr) return;
  ControlDescriptor* control = DialogFindControlById(inst, page, 2089);
  if (control == nullptr) return;
  // Emptied before CtrlInit, so that entries added there cannot land behind the old ones.
  SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
  CtrlInit(inst, page, control);
}
