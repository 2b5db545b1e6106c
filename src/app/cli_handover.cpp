#include "app/cli_handover.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <system_error>

#include "app/cli_jobs.h"

// The install layout's path from the programs' folder to the full program's, relative so
// that it holds for every prefix; the build tree lays out the same path.
#ifndef PISTRA_FULL_PROGRAM_FROM_PROGRAM
#error "PISTRA_FULL_PROGRAM_FROM_PROGRAM must name the full program relative to pistra-cli"
#endif

namespace pistra::cli {

std::filesystem::path FullProgram(const std::filesystem::path& programFolder) {
  return (programFolder / PISTRA_FULL_PROGRAM_FROM_PROGRAM).lexically_normal();
}

std::filesystem::path PicturesProgram(const std::filesystem::path& programFolder) {
#ifdef PISTRA_PICTURES_PROGRAM_FROM_PROGRAM
  return (programFolder / PISTRA_PICTURES_PROGRAM_FROM_PROGRAM).lexically_normal();
#else
  return FullProgram(programFolder);
#endif
}

int HandOver(const std::filesystem::path& program, std::vector<std::string> args, bool dataGiven,
             const std::filesystem::path& data, std::ostream& err) {
  if (args.empty()) args.emplace_back("pistra-cli");
  if (!dataGiven) {
    // --data belongs to the whole command line: before the command is its place.
    args.insert(args.begin() + 1, {"--data", data.string()});
  }
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::cout.flush();
  std::cerr.flush();
  ::execv(program.c_str(), argv.data());
  const std::error_code why(errno, std::generic_category());
  const bool pictures = program.filename() == "pistra-cli-pictures";
  err << "pistra-cli: " << (pictures ? "pictures are" : "pictures and solid models are")
      << " made by " << program.string()
      << ", which cannot be run: " << why.message() << '\n';
  return kFileFailed;
}

}  // namespace pistra::cli
