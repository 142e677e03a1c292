// The library steps of the printer-interface DLL.
#include "ui/services/library_hooks.h"

#include "settings/devmode/driver_devmode.h"
#include "settings/model/condition_eval.h"
#include "settings/storage/font_tables.h"
#include "settings/storage/setting_files.h"
#include "ui/engine/rule_apply.h"
#include "ui/services/common_block.h"
#include "ui/services/printer_items.h"
#include "ui/services/setting_file_ui.h"

void UiInstallLibraryHooks() {
  PrnSetFontPairWriter(&FontWriteSubstTable);
  DevmodeSetCommonBlockWriter(&DevmodeInitCommonBlockUi);
  SetFileSetInterfaceHooks(&SetFileLoadUi, &SetFileTransferSectionUi);
  // A rule action that assigns the built-in function item runs that page
  // command.
  CondSetBuiltInFunctionRunner(&PageRunCommand);
}

void UiRemoveLibraryHooks() {
  PrnSetFontPairWriter(nullptr);
  DevmodeSetCommonBlockWriter(nullptr);
  SetFileSetInterfaceHooks(nullptr, nullptr);
  CondSetBuiltInFunctionRunner(nullptr);
}
