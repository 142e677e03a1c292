// The dialog templates of the user-interface resource modules (one set for
// every language): one template per row of the driver's dialog table.
#pragma once

#include "platform/resources.h"

const ZeltDialogResource* ZeltUiDialogs(DWORD* count);
// The menu templates of the same modules.
const ZeltMenuResource* ZeltUiMenus(DWORD* count);
