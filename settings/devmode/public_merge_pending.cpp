// Until the public-field merge lands, an incoming devmode's public fields
// are not taken over (the instance keeps its own); the collate test already
// asks the item store's list of allowed sort values. Replaced by that code.
#include "settings/devmode/public_merge_links.h"

#include "settings/model/api_services.h"

void DevmodeMergePublicFields(uint8_t*, const uint8_t*, SettingsInstance*) {}

int DevmodeIsCollateSupported(SettingsInstance* instance) { return ItemIsCollateAllowed(instance) ? 1 : 0; }
