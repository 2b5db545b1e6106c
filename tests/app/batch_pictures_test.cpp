// pistra-cli batch painting pictures on several jobs at once: every run finishes and draws
// every picture. The picture machinery was once started by whichever job painted first, and
// the others met it half made; such a fault shows only in some runs, so each way is run
// several times.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTen = {
    "1500D01-01A", "1500D02-02A-20", "1500D03-02A", "1500D05-02A", "1500D06-02A",
    "1500DG2-02A", "1500D1-04A-02A", "1500V01-04A", "0313D01-01A", "2000D01-02A-50",
};

#ifdef PISTRA_WITH_PICTURES
TEST(BatchPictures, EveryRunOnSeveralJobsFinishes) {
  TempDir dir;
  std::string list;
  for (const std::string& p : kTen)
    list += p + "\n";
  dir.WriteRaw("list.txt", list);
  struct Case {
    const char* formats;
    std::vector<std::string> extensions;
  };
  const Case cases[] = {
      {"dxf,svg", {"dxf", "svg"}},
      {"svg", {"svg"}},
      {"pdf", {"pdf"}},
  };
  // Two runs of each way and number of jobs: the old fault struck between a third and nine
  // tenths of such runs, so twelve runs all missed it about once in a million.
  constexpr int kRuns = 2;
  for (const Case& c : cases) {
    for (int jobs : {2, 4}) {
      for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(std::string(c.formats) + " --jobs " + std::to_string(jobs) + " run " +
                     std::to_string(run));
        const fs::path out = dir / "out";
        fs::remove_all(out);
        const std::string command =
            ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) + " batch " +
            ShellQuote((dir / "list.txt").string()) + " --out " + ShellQuote(out.string()) +
            " --quiet --formats " + c.formats + " --jobs " + std::to_string(jobs) +
            " >/dev/null 2>" + ShellQuote((dir / "err.txt").string());
        const int status = std::system(command.c_str());
        std::ifstream err(dir / "err.txt");
        std::stringstream text;
        text << err.rdbuf();
        ASSERT_TRUE(WIFEXITED(status)) << "died by signal " << WTERMSIG(status) << "\n"
                                       << text.str();
        ASSERT_EQ(WEXITSTATUS(status), 0) << text.str();
        for (const std::string& part : kTen) {
          for (const std::string& ext : c.extensions) {
            EXPECT_GT(fs::file_size(out / (part + "." + ext)), 100u) << part << "." << ext;
          }
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace pistra::test
