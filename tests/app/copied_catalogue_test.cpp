// A catalogue copied elsewhere on another day (cp without -p, a fresh clone, a container
// image) draws every output byte for byte as its original does: nothing of a file's folder or
// time stamp, nor the day of drawing, reaches a DXF, picture, PDF, datasheet or solid model.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/revision.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::TempDir;

// Runs pistra-cli on `catalogue` in `dir`; the exit code. Solid models are among the outputs:
// the run takes the geometry kernel's leak suppressions.
int Cli(const fs::path& dir, const fs::path& catalogue, const std::string& arguments) {
  const std::string command = "cd " + ShellQuote(dir.string()) + " && env " +
                              ShellQuote(PISTRA_MODEL_LSAN_OPTIONS) + " " + ShellQuote(PISTRA_CLI) +
                              " --data " + ShellQuote(catalogue.string()) + " " + arguments +
                              " >stdout 2>stderr";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

// Every file of the shipped catalogue copied as cp copies it, then each given another time
// stamp, years from the original's.
void CopyOnAnotherDay(const fs::path& to) {
  fs::create_directories(to);
  const auto day = std::chrono::sys_days{std::chrono::year{2031} / 7 / 4} + std::chrono::hours{9};
  std::time_t t = std::chrono::system_clock::to_time_t(day);
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    const fs::path target = to / entry.path().filename();
    fs::copy_file(entry.path(), target);
    const utimbuf times{t, t};
    ASSERT_EQ(::utime(target.c_str(), &times), 0);
    t += 3600;  // not even the copies agree with each other
  }
}

TEST(CopiedCatalogue, DrawsEveryOutputByteForByte) {
  TempDir dir;
  const fs::path copy = dir / "elsewhere" / "catalog";
  CopyOnAnotherDay(copy);
  std::vector<std::string> outputs = {"a.dxf", "cad.dxf"};
  std::string arguments = "--dxf a.dxf";
#ifdef PISTRA_WITH_PICTURES
  outputs.insert(outputs.end(),
                 {"a.png", "a.svg", "a.pdf", "sheet.pdf", "a.step", "a.stl", "a.glb"});
  arguments +=
      " --png a.png --svg a.svg --pdf a.pdf --datasheet sheet.pdf --step a.step"
      " --stl a.stl --glb a.glb";
#endif
  // A cylinder with options and an extension, and an accessory.
  for (const std::string part : {"1500D01-01A", "1500DG2-02H-03", "M127001"}) {
    SCOPED_TRACE(part);
    const fs::path one = dir / ("original-" + part), other = dir / ("copy-" + part);
    fs::create_directories(one);
    fs::create_directories(other);
    for (const auto& [folder, catalogue] :
         {std::pair{one, fs::path(PISTRA_CATALOG_DIR)}, std::pair{other, copy}}) {
      ASSERT_EQ(Cli(folder, catalogue, "draw " + part + " " + arguments), 0)
          << TempDir::ReadFile(folder / "stderr");
      ASSERT_EQ(Cli(folder, catalogue, "draw " + part + " --dxf cad.dxf --dxf-format cad"), 0)
          << TempDir::ReadFile(folder / "stderr");
    }
    for (const std::string& name : outputs) {
      SCOPED_TRACE(name);
      const std::string a = TempDir::ReadFile(one / name), b = TempDir::ReadFile(other / name);
      ASSERT_FALSE(a.empty());
      EXPECT_TRUE(a == b) << "the copy's " << name << " differs";
    }
#ifdef PISTRA_WITH_PICTURES
    // What the files record as their time is the catalogue's own date, not today's nor a
    // file's.
    const std::string date = RevisionOfFolder(PISTRA_CATALOG_DIR).date;
    std::string compact = date;
    std::erase(compact, '-');
    for (const char* pdf : {"a.pdf", "sheet.pdf"}) {
      EXPECT_NE(TempDir::ReadFile(one / pdf).find("/CreationDate (D:" + compact + "000000Z)"),
                std::string::npos)
          << pdf;
    }
    EXPECT_NE(TempDir::ReadFile(one / "a.step").find("'" + date + "T00:00:00'"), std::string::npos);
#endif
  }
}

}  // namespace
}  // namespace pistra
