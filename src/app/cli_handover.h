#pragma once
// pistra-cli answers checks, explanations, accessory lists and DXF drawings by itself, linked
// against neither the picture renderer (Qt Gui) nor the geometry kernel: loading those costs
// a one-shot command several times what its own work does. Pictures (PNG, SVG, PDF, the
// datasheet) and solid models (STEP, STL, GLB) are made by the full program, which takes the
// same command line and lies among the program's libraries; pistra-cli hands its command line
// over to it, in the same process, once the line has been read and found right.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace pistra::cli {

// Where the full program of a pistra-cli in `programFolder` lies.
std::filesystem::path FullProgram(const std::filesystem::path& programFolder);
// Where its pictures program lies: pictures and datasheets without the geometry kernel.
std::filesystem::path PicturesProgram(const std::filesystem::path& programFolder);

// Runs `program` in place of this process on `args` (args[0] is the name it is given), with
// the data folder this program chose: the full program lies elsewhere and cannot find the
// catalogue from its own folder. Returns only when it could not be started: then it has said
// so on `err`, naming the program, and the exit code is that of a missing file.
int HandOver(const std::filesystem::path& program, std::vector<std::string> args, bool dataGiven,
             const std::filesystem::path& data, std::ostream& err);

}  // namespace pistra::cli
