// Until the control kinds exist, initialising a control shows nothing and
// reports nothing done.
#include "ui/engine/page_init.h"

int CtrlInit(SettingsInstance*, DialogDescriptor*, ControlDescriptor*) { return 0; }
