// The model queries and rule judgements of the compiled image, until the
// image loader and the condition evaluator land: an instance has no model, so
// no feature, option, paper or rule is found. Replaced by that code.
#include "settings/devmode/devmode_model_links.h"

const uint8_t* ModelFindFeature(uint16_t, const SettingsInstance*) { return nullptr; }
uint16_t ModelFeatureType(uint16_t, const SettingsInstance*) { return 0; }
int64_t ModelFeatureDefault(uint16_t, const SettingsInstance*) { return 0; }
const uint8_t* ModelFeatureOptions(uint16_t, const SettingsInstance*, int32_t*) { return nullptr; }
const uint8_t* ModelFindOption(const uint8_t*, uint16_t) { return nullptr; }
int ModelPaperMetrics(SettingsInstance*, ModelRect*, int32_t*, uint16_t) { return 0; }
int ModelGetPaperExtent(SettingsInstance*, int32_t*, uint16_t) { return 0; }
int ModelGetOutputPaperExtent(SettingsInstance*, int32_t*) { return 0; }
int CondIsOptionHidden(const uint8_t*, uint16_t, SettingsInstance*) { return 0; }
int CondIsOptionDisabled(const uint8_t*, uint16_t, SettingsInstance*) { return 0; }
uint16_t ModelRunFeatureActions(const uint8_t*, SettingsInstance*) { return 0; }
