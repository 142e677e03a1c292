// The dialog templates of the user-interface resource modules (one set for
// every language): the status window and the settings-file page.
#pragma once

#include "platform/resources.h"

const ZeltDialogResource* ZeltUiDialogs(DWORD* count);
