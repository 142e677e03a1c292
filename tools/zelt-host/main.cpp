// The host program: plays the machine, the spooler and the application
// around the driver. Its commands are the rows of the command table
// (common/host_commands.cpp), each group's rows in its own folder.
#include "tools/zelt-host/common/host_commands.h"

int main(int argc, char** argv) { return HostMain(argc, argv); }
