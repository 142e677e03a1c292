/*
 * Asks a capability getter straight through ApiCallCapsGetter, first with a null buffer for the
 * count, to tell whether anything is offered or whether one value is listed.
 */
#include "api/src/status_fields.h"

#include "api/src/drv_caps.h"
#include "api/src/drv_session.h"
#include "settings/model/settings_instance.h"

bool StatusCapsOffers(SettingsInstance* session, int32_t capsId) {
  const int32_t n = ApiCallCapsGetter(session, capsId, nullptr, 0);
  return n != -1 && n != 0;
}

int StatusCapsListHolds(SettingsInstance* session, int32_t capsId, uint32_t value) {
  const int32_t count = ApiCallCapsGetter(session, capsId, nullptr, 0);
  if (count <= 0) return 0;
  const size_t bytes = static_cast<size_t>(count) * sizeof(uint32_t);
  auto* list = static_cast<uint32_t*>(MemAllocZeroed(bytes));
  if (list == nullptr) {
    ApiSetLastError(session, kApiErrorInternal);
    return -1;
  }
  const int32_t got = ApiCallCapsGetter(session, capsId, list, bytes);
  int found = 0;
  // Both counts bound the walk: a second answer of -1 reads nothing, a larger one stays inside the
  // buffer.
  for (int32_t i = 0; i < got && i < count; ++i)
    if (list[i] == value) found = 1;
  MemFree(list);
  return found;
}
