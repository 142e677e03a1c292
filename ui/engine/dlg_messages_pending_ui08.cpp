// Until the message-box services exist, a styled message is the resource
// string in a plain box captioned with the printer's name.
#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/printer_names.h"
#include "settings/storage/resource_strings.h"
#include "ui/engine/page_externals.h"

int DlgMessageStyled(SettingsInstance* instance, HWND window, uint16_t textId, UINT icon, UINT buttons) {
  WCHAR text[kInstTextChars] = {};
  ResLoadString(instance, textId, text, kInstTextChars, 0);
  return MessageBoxW(window != nullptr ? window : GetActiveWindow(), text, IniGetPrinterSection(instance),
                     icon | buttons);
}
