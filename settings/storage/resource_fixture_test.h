// Helpers of the resource-string tests: the project's resource modules put
// into the sample printer's driver folder, and strings loaded through the
// caption code with a check of the returned count.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/modules.h"
#include "platform/spooler.h"
#include "settings/storage/resource_strings.h"
#include "testsupport/host_fixture.h"

// Installs the built module (e.g. "ZELTRSUS") into the driver folder as name.
inline void InstallResourceModule(const std::string& module, const std::u16string& name) {
  ASSERT_TRUE(HostInstallModule(TestBuildDir() + "/modules/" + module + ".so", HostDriverFolder(), name));
}

// ResLoadString into a buffer of size characters (one guard character more).
inline std::u16string LoadResourceText(SettingsInstance* inst, uint32_t id, int size, int decorate) {
  std::vector<WCHAR> out(static_cast<size_t>(size) + 1, u'#');
  const int n = ResLoadString(inst, id, out.data(), size, decorate);
  EXPECT_EQ(static_cast<size_t>(n), std::u16string(out.data()).size());
  return out.data();
}
