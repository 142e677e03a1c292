// Until the item and public-field synchronisation lands, no paper geometry
// is derived: the geometry items and the devmode's paper length and width
// stay as they are, as for a paper that the model does not know. Replaced by
// that code.
#include "settings/devmode/paper_geometry.h"

void DevmodeSetPaperGeometrySwapped(int32_t, SettingItem*, SettingsInstance*, uint8_t*) {}
void DevmodeSetOutputPaperGeometrySwapped(int32_t, SettingItem*, SettingsInstance*, uint8_t*) {}
