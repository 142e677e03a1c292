/*
 * Value checks get a constant answer; custom paper ids are matched by number.
 */
#include "settings/devmode/pending_rule_links.h"

int DevmodeCheckItemValue(uint16_t, int64_t, SettingsInstance*) { return 2; }

int DevmodeIsCustomPaperId(int32_t paper) { return paper == 256 || (paper >= 384 && paper <= 393) || paper == 448; }
