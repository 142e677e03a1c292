// The host program's commands as one table: each row names a command, its
// group, its arguments and options, its help and an example, and the
// function that runs it. The dispatcher checks a command line against its
// row before the command runs, so every command is misused the same way.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Exit codes of the host program.
inline constexpr int kHostExitOk = 0;      // the command ran and found nothing wrong
inline constexpr int kHostExitFault = 1;   // the command ran and found a fault
inline constexpr int kHostExitMisuse = 2;  // the command line was wrong

// An option of a command: "--pages" with the name of its value ("N"), or a
// switch (value nullptr).
struct HostOption {
  const char* name;
  const char* value;
};

struct HostCommand;

// What a command's function gets: the whole command line (file arguments
// already resolved) and where the command's own words begin.
struct HostCall {
  int argc;
  char** argv;
  int first;
  const HostCommand* command;
};

struct HostCommand {
  const char* name;       // one word, or two for a command of a family ("api devmode")
  const char* group;      // one of HostCommandGroups()
  const char* arguments;  // what follows the name in the usage line
  const char* summary;    // one line
  const char* help;       // what it does and prints, its options
  std::vector<const char*> example;  // command lines (after "zelt-host"), run in turn on a fresh host root
  int minWords = 0;                  // words after the name that are no option nor an option's value
  int maxWords = 0;                  // -1: any number
  std::vector<HostOption> options;
  // File arguments: "1" for the first plain word, or an option's name.
  // Inputs must be readable; a Windows path names a file of the host
  // root's machine, any other path a file of this machine.
  std::vector<const char*> inputs;
  std::vector<const char*> outputs;
  int exampleExit = 0;     // what the example's last line answers
  bool needsRoot = true;  // false: runs without laying out the host root
  int (*run)(const HostCall& call) = nullptr;
};

struct HostCommandGroup {
  const char* id;
  const char* title;
};

const std::vector<HostCommandGroup>& HostCommandGroups();
const std::vector<HostCommand>& HostCommands();

// The row the words at argv[first] name (two-word names first), with the
// number of words the name took; nullptr when none does.
const HostCommand* HostFindCommand(int argc, char** argv, int first, int* nameWords);

// "C:\...", "c:/..." and "\\server\...".
bool HostIsWindowsPath(const std::string& path);

// The path of this machine a file argument names (a Windows path is mapped
// into the host root); false when a Windows path cannot be mapped.
bool HostResolveFileArgument(const std::string& argument, std::string* hostPath);

// Whether a file of this machine can be read (a regular file that opens);
// false with the system's reason ("No such file or directory", "Is a
// directory").
bool HostCanRead(const std::string& path, std::string* why);

// A file argument as a message names it: as given, and for a Windows path
// the path of this machine it was mapped to ("C:\\a.dm (mapped to
// /root/drive_c/a.dm)").
std::string HostShownPath(const std::string& argument, const std::string& hostPath);

// "usage: zelt-host NAME ARGUMENTS".
std::string HostUsageLine(const HostCommand& command);

// Prints "zelt-host NAME: MESSAGE" and the usage line on standard error;
// answers kHostExitMisuse.
int HostMisuse(const HostCommand& command, const std::string& message);

// The groups with one line per command (zelt-host --help).
void HostPrintOverview(FILE* out);
// One command's usage, help, options and example (zelt-host help CMD).
void HostPrintCommandHelp(const HostCommand& command, FILE* out);
// The whole table as the Markdown of docs/host-program.md.
void HostPrintCommandReference(FILE* out);

// Checks a command line against the table and runs its command. `prepare`
// lays out the host root for commands that need it (false: exit 1), `bare`
// runs when no command is given.
int HostDispatch(int argc, char** argv, bool (*prepare)(), int (*bare)());
