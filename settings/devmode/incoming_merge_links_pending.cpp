// Until the incoming devmode merge and the region defaults land, the merge
// leaves the settings as they are, no conversion rule runs and the region
// defaults change nothing. The version comparison is the real one. Replaced
// by the devmode defaults and merge code (delete this file then).
#include "settings/devmode/incoming_merge_links.h"

int DevmodeMergeIncoming(SettingsInstance*, const uint8_t*, uint32_t) { return 1; }

int DevmodeCompareVersions(uint32_t a, uint32_t b) {
  const uint32_t majorA = a / 100, majorB = b / 100;
  if (majorA < 3 && majorB < 3) return 2;
  if (majorA == majorB) return a % 100 < b % 100 ? 1 : 0;
  return majorA > majorB ? 0 : 2;
}

int DevmodeRunConvertRule(uint32_t, uint32_t, SettingsInstance*) { return 0; }

void DevmodeApplyRegionDefaults(SettingsInstance*) {}
