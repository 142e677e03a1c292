// Until the custom paper size module lands it has a range for no control,
// so range checks use the control's own numeric record. Replaced by that
// module.
#include "settings/devmode/free_size_module.h"

int UcfFreeSizeControlRange(SettingsInstance*, const ControlDescriptor*, int32_t*, int32_t*) { return 0; }
