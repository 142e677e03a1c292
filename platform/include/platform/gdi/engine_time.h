// The graphics engine's clock: the local time as a graphics DLL reads it.
#pragma once

#include "platform/types.h"

struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 Sunday
};
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

extern "C" {
// The local time of the host clock (GetLocalTime; a test can stop it with
// HostStopLocalTime). A null pointer is ignored.
ZELT_PLATFORM_API void EngQueryLocalTime(ENG_TIME_FIELDS* ptf);
}
