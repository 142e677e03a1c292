// Stand-in until the path services of the user interface land: the bitmap
// library's name rule on the instance's driver directory.
#include "platform/text.h"
#include "settings/model/instance_state.h"
#include "settings/model/model_query.h"
#include "settings/model/settings_instance.h"
#include "settings/storage/paths.h"
#include "ui/engine/bitmap_library_pending.h"

WCHAR* ResGetBitmapLibraryPath(SettingsInstance* inst) {
  if (inst == nullptr || inst->state == nullptr) return nullptr;
  WCHAR* out = inst->state->driverDir;
  const WCHAR* name = ModelUiResDllName(inst);
  if (PathGetDriverDir(inst) <= 0 || name == nullptr || name[0] == 0 || !StrCatW(out, MAX_PATH, name)) {
    out[0] = 0;
    return out;
  }
  const size_t len = StrLenW(out, MAX_PATH);
  if (len < 8) {
    out[0] = 0;
    return out;
  }
  out[len - 8] = u'C';
  out[len - 6] = u'X';
  out[len - 5] = u'X';
  return out;
}
