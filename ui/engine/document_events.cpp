// GDI's document events in the application's process: every start of a
// document or a page brings the printer's installed settings up to date,
// and the start of a document hands the graphics DLL its localized texts.
// The event's input and output buffers are never read.
#include "platform/winddiui.h"
#include "ui/engine/entry_bodies.h"
#include "ui/engine/entry_preamble.h"
#include "ui/engine/localized_texts.h"

INT DocumentEventImpl(HANDLE printer, HDC dc, INT event, ULONG, PVOID, ULONG, PVOID) {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_STARTDOCPOST:
      return DOCUMENTEVENT_SUCCESS;
    case DOCUMENTEVENT_STARTDOC: {
      // The catch-up's answer does not stop the document.
      EntryPreamble preamble(printer, EntryKind::Plain);
      SendLocalizedStrings(printer, dc);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_STARTPAGE: {
      EntryPreamble preamble(printer, EntryKind::Plain);
      return DOCUMENTEVENT_SUCCESS;
    }
    default:
      return DOCUMENTEVENT_UNSUPPORTED;
  }
}
