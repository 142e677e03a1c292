// The standard controls of the window system: class names, styles,
// notification codes and control messages. Filled in with the controls.
#pragma once

#include "platform/types.h"
