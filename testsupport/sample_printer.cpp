/*
 * Installs the sample printer before each test; if that fails, the test body is skipped.
 */
#include "testsupport/sample_printer.h"

#include "platform/spooler.h"

void SamplePrinterTest::SetUp() {
  HostTest::SetUp();
  ASSERT_TRUE(HostInstallSamplePrinter());
}
