// Keeping a page in step with the settings and the model's rules, and the
// first layout of a fresh page.
#pragma once

#include "platform/user.h"

struct SettingsInstance;
struct DialogDescriptor;
struct ControlDescriptor;

// Re-initialises the controls whose content depends on changed settings,
// works out each control's hidden and disabled state, shows, hides, enables
// and disables the windows, places or removes the information icons and
// lets each kind show its value. With force every item counts as changed.
// Nothing while the page initialises or when entered from itself.
void PageRefresh(SettingsInstance* instance, DialogDescriptor* page, int force);
// Fits a fresh page's children into its client area, shows what is not a
// control, enables the page and runs its first forced refresh.
void PageLayoutChildren(SettingsInstance* instance, HWND pageWindow);

// 1 when any setting item was written since the changes were last cleared.
int PageAnyItemChanged(SettingsInstance* instance);
void PageClearItemChanges(SettingsInstance* instance);

// The information icon beside a control, or none.
HWND PageFindInfoIcon(DialogDescriptor* page, const ControlDescriptor* control);
