// Stand-in until the standard controls land: no control classes yet.
#include "window_internal.h"

void HostRegisterStandardControls() {}
