// The settings API services used by the settings library.
#include "settings/model/api_services.h"

#include "settings/model/model_query.h"

int ApiBuildSwitchApi() { return 1; }

int CapsIsItemSupported(SettingsInstance* instance, uint32_t, uint16_t item) {
  return ModelGetFeature(item, instance) != nullptr ? 1 : 0;
}
