// Stand-in until the document events land with their own code.
#include "platform/wingdi_types.h"
#include "ui/engine/entry_bodies.h"

INT DocumentEventImpl(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }
