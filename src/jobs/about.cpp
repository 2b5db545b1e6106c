/*
 * Reports the program's version and commit from build constants, and loads the catalogue folder to
 * add its revision.
 */
#include "jobs/about.h"

#include "pistra_version.h"

namespace pistra::jobs {

const char* ProgramVersion() {
  return kVersion;
}

const char* ProgramCommit() {
  return kGitCommit;
}

bool HasDataFiles(const Catalog& catalog) {
  for (const std::string& name : Catalog::FileNames()) {
    const auto* file = catalog.Find(name);
    // One readable file is enough; a name that is absent or failed to read is passed over.
    if (file != nullptr && (*file)->ok()) return true;
  }
  return false;
}

std::string VersionText(std::string_view program, const std::filesystem::path& dataFolder) {
  const auto catalog = Catalog::Load(dataFolder);
  // The revision is asked for only once a readable file is known to exist.
  const std::string revision = HasDataFiles(*catalog) ? RevisionOf(*catalog).text() : "none";
  return std::string(program) + ' ' + kVersion + "\ncommit " + kGitCommit + "\ncatalogue " +
         revision + ' ' + dataFolder.string() + '\n';
}

}  // namespace pistra::jobs
