// Until the printer-picture code is in the tree: no clickable areas on the
// printer picture.
#include "ui/engine/control_pending_ui10.h"

#include "ui/engine/control_wndproc.h"

namespace {
constexpr PreviewHitArea kNoAreas[] = {{}};
}  // namespace

const PreviewHitArea* PreviewTrayHitTable(SettingsInstance*) { return kNoAreas; }
const PreviewHitArea* PreviewOutputHitTable(SettingsInstance*) { return kNoAreas; }
