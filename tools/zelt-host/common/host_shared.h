// What the host program's command groups share: where the build put the
// DLLs and stand-in modules, how a step's refusal of its words becomes the
// command's misuse message, and the steps several commands run before
// their own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/zelt-host/common/command_table.h"

// The build folder this program was built in (<build>/tools/zelt-host/ is
// where the program lies).
std::string HostBuildDir();
// Folder of the stand-in modules built beside this program.
std::string HostBuiltModulesDir();
// The host root when ZELT_HOST_ROOT is unset: build/host-root of the
// source tree the program was built from.
std::string HostDefaultRoot();

// Installs the printer-interface DLL as ZELTUI.DLL; false, said on
// standard error, when it is not built.
bool HostNeedInterfaceDll();

// Writes a devmode the command was handed to FILE, and says so; answers
// rc, or 1 when nothing came back or the file cannot be written.
int HostWriteDevmodeFile(const std::string& file, const std::vector<uint8_t>& devmode, int rc);

// Runs a step that tells a wrong word on standard error and answers 2 (an
// option parser, a job that checks its words first). Such an answer
// becomes the command's misuse message: what the step said on one line,
// then the usage line. Anything else it wrote to standard error goes on as
// written. Only for steps without a page counter: standard error is a file
// while they run.
int HostMisuseOnStderr(const HostCall& c, const std::function<int()>& step);

// The sample printer's settings instance with its default settings, and
// the devmode of a file merged into it when one is given, printed.
int HostShowSampleSettings(const char* devmodeFile);
