// A batch of solid models on several jobs is drawn by worker processes: the same files and
// rows as on one job; a worker killed in the middle fails the entries it held and the batch
// (exit 2) while the others draw the rest; a batch killed outright takes its workers with it
// and leaves every file on disk with its row.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_catalog.h"
#include "support/csvrow.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

#ifdef PISTRA_CLI

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cylinders of many kinds and accessories: every 80th part number offered, and one the
// catalogue refuses.
std::vector<std::string> ModelList() {
  const std::vector<std::string> offered = cli::OfferedPartNumbers(fs::path(PISTRA_CATALOG_DIR));
  std::vector<std::string> list;
  for (std::size_t i = 0; i < offered.size(); i += 80)
    list.push_back(offered[i]);
  list.insert(list.begin() + 3, "9999D01-01A");
  return list;
}

void WriteList(const TempDir& dir, const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts)
    text += p + "\n";
  dir.WriteRaw("list.txt", text);
}

std::string BatchCommand(const std::string& out, int jobs, const std::string& formats) {
  return ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
         " batch list.txt --quiet --out " + out + " --formats " + formats + " --jobs " +
         std::to_string(jobs);
}

// Runs `script` in `dir`; its exit status.
int Shell(const TempDir& dir, const std::string& script) {
  const std::string command = "cd " + ShellQuote(dir.path().string()) + " && { " + script + " ; }";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The manifest's rows as fields, without the header.
std::vector<std::vector<std::string>> Rows(const fs::path& manifest) {
  std::istringstream in(Slurp(manifest));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    rows.push_back(CsvFields(line));
  return rows;
}

// The rows without their milliseconds, which differ from run to run.
std::vector<std::vector<std::string>> Timeless(std::vector<std::vector<std::string>> rows) {
  for (auto& row : rows) {
    if (row.size() > 6) row[6].clear();
  }
  return rows;
}

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename() != "manifest.csv") {
      files[e.path().filename().string()] = Slurp(e.path());
    }
  }
  return files;
}

// A process that is gone or has ended (a zombie no one has reaped yet).
bool Ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return text.empty() || paren == std::string::npos || text.substr(paren + 2, 1) == "Z";
}

class BatchWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = ModelList();
    WriteList(dir_, list_);
    // The files one job draws, as every run of the list on more jobs must draw them.
    ASSERT_EQ(Shell(dir_, BatchCommand("one", 1, kFormats) + " >/dev/null 2>&1"), 1);
    reference_ = FilesIn(dir_ / "one");
    referenceRows_ = Timeless(Rows(dir_ / "one" / "manifest.csv"));
    ASSERT_EQ(referenceRows_.size(), list_.size());
  }

  static constexpr const char* kFormats = "step,stl,glb,dxf";
  TempDir dir_;
  std::vector<std::string> list_;
  std::map<std::string, std::string> reference_;
  std::vector<std::vector<std::string>> referenceRows_;
};

TEST_F(BatchWorkers, DrawWhatOneJobDraws) {
  ASSERT_EQ(Shell(dir_, BatchCommand("three", 3, kFormats) + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(Timeless(Rows(dir_ / "three" / "manifest.csv")), referenceRows_);
  EXPECT_TRUE(FilesIn(dir_ / "three") == reference_);
  EXPECT_EQ(reference_.size(), 4 * (list_.size() - 1));
}

// A worker killed while it draws: the entries it held are failed rows naming its end, every
// other row is drawn as one job draws it, the batch exits 2 with a manifest of every entry.
TEST_F(BatchWorkers, AKilledWorkerFailsItsEntriesAndTheBatch) {
  const std::string script =
      BatchCommand("out", 2, kFormats) +
      " >err.txt 2>&1 & pid=$!; "
      "for i in $(seq 1500); do [ $(cat out/*.partial 2>/dev/null | wc -l) -gt 2 ] && break; "
      "sleep 0.02; done; "
      "worker=$(cut -d' ' -f1 /proc/$pid/task/$pid/children); "
      "if [ -n \"$worker\" ]; then kill -KILL $worker; else echo no-worker > killed; fi; "
      "wait $pid; echo $? > rc";
  ASSERT_EQ(Shell(dir_, script), 0);
  ASSERT_FALSE(fs::exists(dir_ / "killed")) << "the batch drew its models without workers";
  EXPECT_EQ(Slurp(dir_ / "rc"), "2\n") << Slurp(dir_ / "err.txt");
  EXPECT_NE(Slurp(dir_ / "err.txt").find("worker"), std::string::npos) << Slurp(dir_ / "err.txt");
  const fs::path out = dir_ / "out";
  EXPECT_FALSE(fs::exists(out / "manifest.csv.partial"));
  const auto rows = Timeless(Rows(out / "manifest.csv"));
  ASSERT_EQ(rows.size(), list_.size());
  const std::map<std::string, std::string> files = FilesIn(out);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 8u);
    EXPECT_EQ(rows[i][0], list_[i]) << i;
    if (rows[i][2] == "failed") {
      ++failed;
      EXPECT_EQ(rows[i][4], "the worker drawing it stopped (signal 9)") << list_[i];
      EXPECT_EQ(rows[i][5], "") << list_[i];
      continue;
    }
    EXPECT_EQ(rows[i], referenceRows_[i]);
    std::istringstream named(rows[i][5]);
    for (std::string file; std::getline(named, file, ';');) {
      ASSERT_TRUE(files.count(file)) << file;
      EXPECT_TRUE(files.at(file) == reference_.at(file)) << file;
    }
  }
  // One entry it drew and one it was handed next, or only the last.
  EXPECT_GE(failed, 1u);
  EXPECT_LE(failed, 2u);
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_TRUE(reference_.count(name)) << name;
  }
}

// The batch killed outright: its workers end with it, and every file on disk has its row in
// the partial record.
TEST_F(BatchWorkers, AKilledBatchTakesItsWorkersWithIt) {
  const std::string script =
      BatchCommand("out", 2, kFormats) +
      " >/dev/null 2>&1 & pid=$!; "
      "for i in $(seq 1500); do [ $(cat out/*.partial 2>/dev/null | wc -l) -gt 2 ] && break; "
      "sleep 0.02; done; "
      "cat /proc/$pid/task/$pid/children > workers; kill -KILL $pid; { wait $pid; } 2>/dev/null; "
      "echo $? > rc";
  ASSERT_EQ(Shell(dir_, script), 0);
  EXPECT_EQ(Slurp(dir_ / "rc"), "137\n");
  std::istringstream pids(Slurp(dir_ / "workers"));
  std::vector<std::string> workers{std::istream_iterator<std::string>(pids), {}};
  ASSERT_EQ(workers.size(), 2u) << "the batch drew its models without workers";
  for (const std::string& pid : workers) {
    bool ended = false;
    for (int i = 0; i < 500 && !(ended = Ended(pid)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended) << "worker " << pid << " outlived its batch";
  }
  const fs::path out = dir_ / "out";
  EXPECT_FALSE(fs::exists(out / "manifest.csv"));
  std::istringstream partial(Slurp(out / "manifest.csv.partial"));
  std::string line;
  std::getline(partial, line);
  std::set<std::string> recorded;
  while (std::getline(partial, line)) {
    const std::vector<std::string> f = CsvFields(line);
    ASSERT_EQ(f.size(), 9u) << line;
    std::istringstream named(f[6]);
    for (std::string file; std::getline(named, file, ';');)
      recorded.insert(file);
  }
  std::size_t onDisk = 0;
  for (const auto& [name, bytes] : FilesIn(out)) {
    if (name == "manifest.csv.partial") continue;
    ++onDisk;
    EXPECT_TRUE(recorded.count(name)) << name << " is on disk without a row";
    EXPECT_TRUE(bytes == reference_.at(name)) << name;
  }
  EXPECT_GE(onDisk, 1u);
}

}  // namespace
}  // namespace pistra::test

#endif  // PISTRA_CLI
