// A full settings instance of the sample printer for one host job: the
// printer is opened, the instance made, the job run, and both closed again.
#pragma once

#include <functional>

struct SettingsInstance;

// The job's answer, or 1 when the printer or its settings cannot be had
// (the reason is printed on stderr).
int HostWithSampleInstance(const std::function<int(SettingsInstance*)>& job);
// The same with the printer opened with full access (the right to change
// its printer data) and the instance made by the printer-interface DLL's
// own creation, as set-up does.
int HostWithSampleInstanceForChange(const std::function<int(SettingsInstance*)>& job);
