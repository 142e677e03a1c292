// The host program's entry: the command line checked against the command
// table and run on the sample printer of the host root (ZELT_HOST_ROOT,
// HostDefaultRoot() when it is unset).
#pragma once

int HostMain(int argc, char** argv);
