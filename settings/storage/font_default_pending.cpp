// Until the stamp and custom-size lists land with the default font face, no
// face is named: the buffer is left empty. Replaced by that code.
#include "settings/storage/font_default_links.h"

void FontGetDefaultFace(SettingsInstance*, WCHAR* buffer) {
  if (buffer != nullptr) buffer[0] = 0;
}
