// Fixture: a fresh host root holding the sample printer "Zelt Sample
// Printer" (driver folder with its files, printer data, settings folder).
#pragma once

#include "testsupport/host_fixture.h"

class SamplePrinterTest : public HostTest {
 protected:
  void SetUp() override;
};
