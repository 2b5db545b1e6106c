#pragma once
// pistra-cli sizing and select: what a cylinder does at a pressure, and which cylinders of the
// catalogue move a load. Every value comes from the core's sizing (sizing/), which the server
// answers from too.

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace pistra::cli {

struct SizingArguments {
  std::string part;
  std::map<std::string, std::optional<std::string>> values;  // by parameter name
  bool json = false;
};

// Adds the two commands and their options to the program's command line.
void DescribeSizing(CLI::App& app, SizingArguments& a);
bool GotSizing(const CLI::App& app);

// Runs whichever of the two was given. Malformed input raises sizing::InputError (wrong usage);
// a question the catalogue refuses, or a selection that finds nothing, exits 1.
int RunSizingCommand(const CLI::App& app, const std::filesystem::path& data,
                     const SizingArguments& a, std::ostream& out, std::ostream& err);

}  // namespace pistra::cli
