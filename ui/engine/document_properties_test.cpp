// Whether a printer name is a connection to a remote server.
#include "ui/engine/document_properties.h"

#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/spooler.h"
#include "testsupport/sample_printer.h"

namespace {

class RemoteByNameTest : public SamplePrinterTest {};

// The table crosses a null name, an unknown name, the local sample printer and one with a server,
// so an answer of FALSE is checked both for a printer that opens and for names that do not.
TEST_F(RemoteByNameTest, OpensForReadingAndAsksTheHandle) {
  HostPrinterSpec spec;
  spec.name = u"\\\\SERVER\\Zelt Shared";
  spec.serverName = u"\\\\SERVER";
  spec.driverName = kHostSampleDriverName;
  ASSERT_TRUE(HostAddPrinter(spec));
  struct Case {
    const char16_t* name;
    BOOL remote;
  } const cases[] = {{nullptr, FALSE}, {u"No Such Printer", FALSE}, {kHostSamplePrinterName, FALSE},
                     {u"\\\\SERVER\\Zelt Shared", TRUE}};
  // Taken before the loop, so a handle left open in any of the four cases shows in the comparison
  // after it.
  const int open = HostOpenPrinterCount();
  for (const Case& c : cases) EXPECT_EQ(PrnIsRemoteByName(c.name), c.remote) << (c.name ? "named" : "null");
  EXPECT_EQ(HostOpenPrinterCount(), open) << "every handle closed again";
  // Read access is all it asks for.
  ASSERT_TRUE(HostSetPrinterAdministerAllowed(u"\\\\SERVER\\Zelt Shared", false));
  EXPECT_EQ(PrnIsRemoteByName(u"\\\\SERVER\\Zelt Shared"), TRUE);
  // The fault fails the open itself, so the same name that just answered TRUE now answers FALSE.
  HostFaultSet("OpenPrinterW", 1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(PrnIsRemoteByName(u"\\\\SERVER\\Zelt Shared"), FALSE);
  HostFaultClear();
}

}  // namespace
