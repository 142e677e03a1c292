// Until the picture, slider and printer-picture code is in the tree: no
// placed pictures, nothing drawn, a slider never reversed and no clickable
// areas on the printer picture.
#include "ui/engine/control_pending_ui10.h"

#include "settings/devmode/feature_modules.h"
#include "settings/model/dialog_table.h"
#include "settings/model/module_codes.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/control_wndproc.h"

namespace {
constexpr PicturePlacement kNoPlacements[] = {{}};
constexpr PreviewHitArea kNoAreas[] = {{}};
}  // namespace

const PicturePlacement* PicturePlacementTable() { return kNoPlacements; }
const PicturePlacement* PictureFindPlacement(uint16_t) { return nullptr; }
void DrawControlPictures(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, HDC, const RECT*) {}
void CtrlKindTextUpdate(SettingsInstance*, DialogDescriptor*, ControlDescriptor*) {}
LRESULT CtrlKindScrollMessage(SettingsInstance*, DialogDescriptor*, ControlDescriptor*, UINT, WPARAM, LPARAM) {
  return 0;
}
void SliderDraw(SettingsInstance*, DialogDescriptor*, ControlDescriptor*) {}
void SliderDrawReversed(SettingsInstance*, DialogDescriptor*, ControlDescriptor*) {}
int SliderIsReversed(SettingsInstance* instance, DialogDescriptor*, ControlDescriptor* control) {
  struct {
    uint64_t control;
    uint64_t answer;
  } data{reinterpret_cast<uintptr_t>(control), 0};
  UcfSendEvent(instance, kUcfEventScrollReversed, &data);
  return data.answer != 0 ? 1 : 0;
}
int ScrollArrowWidth() { return GetSystemMetrics(SM_CXHSCROLL); }
const PreviewHitArea* PreviewTrayHitTable(SettingsInstance*) { return kNoAreas; }
const PreviewHitArea* PreviewOutputHitTable(SettingsInstance*) { return kNoAreas; }
