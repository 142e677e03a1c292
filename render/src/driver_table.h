// The table of the 30 graphics entries that DrvEnableDriver hands the
// engine, in its fixed order, each with its DDI index.
#pragma once

#include "platform/gdi/ddi_types.h"

constexpr ULONG kDriverTableRows = 30;

const DRVFN* GrDriverTable();
ULONG GrDriverTableSize();
