#include "api/src/caps_job.h"

#include "api/src/caps_lists.h"
#include "api/src/drv_session.h"
#include "settings/model/item_names.h"
#include "settings/model/model_tables.h"
#include "settings/model/settings_instance.h"

namespace {
// Last error of a capability this model family does not have.
constexpr int32_t kApiErrorNotInFamily = 3;
}  // namespace

bool CapsEmulationUnsupported(SettingsInstance* session) {
  const ModelRecord* model = session != nullptr && session->model != nullptr ? session->model : ModelGetRecord();
  return model->driverType == 1;
}

int32_t CapsGetEmulations(SettingsInstance* session, int32_t, void* data, size_t capacity) {
  if (CapsEmulationUnsupported(session)) {
    ApiSetLastError(session, kApiErrorNotInFamily);
    return -1;
  }
  return CapsListItemValuesIn(session, static_cast<uint32_t*>(data), Item::zdmEmulation, capacity / sizeof(uint32_t));
}
