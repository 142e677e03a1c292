// The host program's commands of model descriptions: their rows in the command
// table and the functions that run them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/zelt-host/common/command_table.h"
#include "tools/zelt-host/common/host_shared.h"
#include "tools/zelt-host/model/show_model.h"

namespace {

int RunModel(const HostCall& c) { return HostShowModel(c.argv[c.first]); }

}  // namespace

std::vector<HostCommand> HostModelCommands() {
  return {
      {.name = "model",
       .group = "model",
       .arguments = "FILE",
       .summary = "Compile a model description, list it and report its errors",
       .help = R"(Compiles a model description and lists its features, options, command
templates and rules, then checks it: every statement the reader or the
compiler refused and every statement lost at the end of the text (with its
line number and the reason; a brace fault is told at the line of the brace
left open or out of place, with that line), the FileVersion, references that
name nothing, the image check and whether the image would be cached (never
for a description with errors). Exits 1 when the description has errors.)",
       .example = {"model testdata/models/sample.zmd"},
       .minWords = 1,
       .maxWords = 1,
       .inputs = {"1"},
       .run = RunModel},
  };
}
