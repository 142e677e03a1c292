// Until the preset-list texts, the last-file services and the colour
// matching's profile hook exist: every preset has no text,
// the last path is the instance's own buffer, and the profile dialog has no
// hook of its own.
#include <cstring>

#include "settings/model/instance_state.h"
#include "settings/model/settings_instance.h"
#include "ui/engine/dialog_services.h"

int PresetReadListText(SettingsInstance*, int, int, WCHAR* text, int chars) {
  if (text != nullptr && chars > 0) text[0] = 0;
  return 0;
}
WCHAR* DlgLastFilePath(SettingsInstance* instance) {
  static thread_local WCHAR none[kInstPathChars];
  return instance != nullptr && instance->state != nullptr ? instance->state->lastFilePath : none;
}
void DlgSetLastFileOffset(uint16_t) {}
UINT_PTR CmmProfileFileDialogHook(HWND, UINT, WPARAM, LPARAM) { return 0; }
