// The library steps of the printer-interface DLL.
#include "ui/services/library_hooks.h"

#include "settings/storage/font_tables.h"
#include "ui/services/printer_items.h"

void UiInstallLibraryHooks() { PrnSetFontPairWriter(&FontWriteSubstTable); }

void UiRemoveLibraryHooks() { PrnSetFontPairWriter(nullptr); }
