// The rows of each command group, each defined beside the group's jobs
// folder (the file named at each); HostCommands() lists
// them in the order of HostCommandGroups().
#pragma once

#include <vector>

#include "tools/zelt-host/common/command_table.h"

std::vector<HostCommand> HostPrintCommands();     // print/print_commands.cpp
std::vector<HostCommand> HostSheetCommands();     // sheets/sheet_commands.cpp
std::vector<HostCommand> HostApiCommands();       // api/api_commands.cpp
std::vector<HostCommand> HostSettingsCommands();  // settings/settings_commands.cpp
std::vector<HostCommand> HostSetupCommands();     // setup/setup_commands.cpp
std::vector<HostCommand> HostModelCommands();     // model/model_commands.cpp
