// Names the control window procedure and the button kinds call that the
// printer-picture code provides. Until that code is in the tree,
// control_pending_ui10.cpp stands in for it; this header goes with it.
#pragma once

#include "platform/user.h"
#include "ui/engine/kind_pictures.h"
#include "ui/engine/kind_scroll.h"
#include "ui/engine/picture_draw.h"

struct SettingsInstance;
struct PreviewHitArea;

// The printer picture's clickable paper sources and output trays.
const PreviewHitArea* PreviewTrayHitTable(SettingsInstance* instance);
const PreviewHitArea* PreviewOutputHitTable(SettingsInstance* instance);
