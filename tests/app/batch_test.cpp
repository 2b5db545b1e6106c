// pistra-cli batch as a user runs it: hostile part numbers stay inside OUT, shards cover the
// list exactly once, the manifest and files do not depend on --jobs, exit codes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/revision.h"
#include "support/csvrow.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

int Batch(const std::string& arguments) {
  const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
                              " batch " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The manifest's rows without the header, up to the files: the milliseconds vary, and the
// catalogue, the same in every row, has a test of its own.
std::vector<std::string> Rows(const fs::path& manifest) {
  std::istringstream in(Slurp(manifest));
  std::vector<std::string> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rows.push_back(line.substr(0, line.rfind(',', line.rfind(',') - 1)));
  }
  return rows;
}

std::string FirstField(const std::string& row) {
  return row.substr(0, row.find(','));
}

std::map<std::string, std::string> FilesIn(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = Slurp(e.path());
  }
  return files;
}

// Drawn, refused, an accessory, and a few repeated, so shards and jobs have work to split.
const std::vector<std::string> kList = {
    "1500D01-01A", "M117008", "0438D02-01A", "1500X01-01A", "1500D1-04A-02A",
    "2000V01-02A", "M127006", "0750R01-02H", "9999D01-01A", "1062DC1-01A",
    "1500DG2-02A", "M190208", "0563N01-01A", "1500D06-02A", "0438S02-01A",
};

void WriteList(const TempDir& dir, const std::vector<std::string>& parts) {
  std::string text = "# part numbers\r\n\r\n";
  for (const auto& p : parts)
    text += p + "\n";
  dir.WriteRaw("list.txt", text);
}

TEST(Batch, HostilePartNumbersWriteNothingOutsideOut) {
  TempDir dir;
  // Accepted numbers with a hostile tail are drawn (their suffix is refused otherwise), so
  // the names come from a mix of refused and drawn ones; every one must stay in OUT.
  const std::vector<std::string> hostile = {
      "../../escape",
      "/tmp/abs",
      "1500D01-01A/..",
      "..",
      ".hidden",
      "a\\b",
      "M117008\x01",
      "\xD8"
      "1500",
      std::string(300, 'A'),
      "M117008 ",
      "1500D01-01A",
      "-rf",
      "=1+1",
  };
  WriteList(dir, hostile);
  const fs::path out = dir / "deep" / "out";
  const int code = Batch(ShellQuote((dir / "list.txt").string()) + " --out " +
                         ShellQuote(out.string()) + " --jobs 2");
  EXPECT_EQ(code, 1);
  // Nothing but the list and OUT's own folders beside OUT.
  std::set<std::string> outside;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    const fs::path rel = fs::relative(e.path(), dir.path());
    if (rel.string().rfind("deep/out/", 0) != 0) outside.insert(rel.string());
  }
  EXPECT_EQ(outside, (std::set<std::string>{"list.txt", "deep", "deep/out"}));
  // Every file lies directly in OUT, and no two part numbers share a name.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_TRUE(e.is_regular_file()) << e.path();
    names.insert(e.path().filename().string());
  }
  EXPECT_TRUE(names.count("1500D01-01A.dxf"));
  EXPECT_TRUE(names.count("manifest.csv"));
  const std::vector<std::string> rows = Rows(out / "manifest.csv");
  ASSERT_EQ(rows.size(), hostile.size());
  std::set<std::string> written;
  for (const std::string& row : rows) {
    if (row.find(",drawn,") == std::string::npos) continue;
    const std::string file = row.substr(row.rfind(',') + 1);
    EXPECT_EQ(file.find('/'), std::string::npos) << row;
    EXPECT_TRUE(names.count(file)) << row;
    written.insert(file);
  }
  EXPECT_GE(written.size(), 1u);
  // The formula-like part number is defused for spreadsheets.
  EXPECT_NE(Slurp(out / "manifest.csv").find("'=1+1"), std::string::npos);
}

TEST(Batch, ShardsCoverTheListExactlyOnce) {
  TempDir dir;
  WriteList(dir, kList);
  std::multiset<std::string> seen;
  for (int k = 1; k <= 3; ++k) {
    const fs::path out = dir / ("shard" + std::to_string(k));
    Batch(ShellQuote((dir / "list.txt").string()) + " --out " + ShellQuote(out.string()) +
          " --shard " + std::to_string(k) + "/3 --jobs 1");
    const std::vector<std::string> rows = Rows(out / "manifest.csv");
    EXPECT_EQ(rows.size(), 5u) << k;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // The K-th shard takes entries K, K+N, ... of the list.
      EXPECT_EQ(FirstField(rows[i]), kList[static_cast<std::size_t>(k - 1) + 3 * i]);
      seen.insert(FirstField(rows[i]));
    }
  }
  EXPECT_EQ(seen, std::multiset<std::string>(kList.begin(), kList.end()));
  for (const char* bad : {"0/3", "4/3", "1/0", "a/b", "2"}) {
    EXPECT_EQ(Batch(ShellQuote((dir / "list.txt").string()) + " --out " +
                    ShellQuote((dir / "x").string()) + " --shard " + bad),
              64)
        << bad;
  }
}

TEST(Batch, SameManifestAndFilesWhateverTheJobs) {
  TempDir dir;
  WriteList(dir, kList);
  std::vector<std::map<std::string, std::string>> files;
  std::vector<std::vector<std::string>> rows;
  for (int jobs : {1, 2, 3}) {
    const fs::path out = dir / ("jobs" + std::to_string(jobs));
    EXPECT_EQ(Batch(ShellQuote((dir / "list.txt").string()) + " --out " + ShellQuote(out.string()) +
                    " --units mm --jobs " + std::to_string(jobs)),
              1);  // two refused
    rows.push_back(Rows(out / "manifest.csv"));
    auto f = FilesIn(out);
    f.erase("manifest.csv");
    files.push_back(f);
  }
  ASSERT_EQ(rows[0].size(), kList.size());
  EXPECT_EQ(rows[0], rows[1]);
  EXPECT_EQ(rows[0], rows[2]);
  EXPECT_EQ(files[0], files[1]);
  EXPECT_EQ(files[0], files[2]);
  EXPECT_EQ(files[0].size(), 13u);
}

TEST(Batch, DrawsExactlyWhatDrawDraws) {
  TempDir dir;
  const std::vector<std::string> golden = {"1500D01-01A", "1500D1-04A-02A", "M127006", "M190208"};
  WriteList(dir, golden);
  const fs::path out = dir / "out";
  ASSERT_EQ(Batch(ShellQuote((dir / "list.txt").string()) + " --out " + ShellQuote(out.string()) +
                  " --jobs 2 --quiet"),
            0);
  for (const std::string& part : golden) {
    EXPECT_EQ(Slurp(out / (part + ".dxf")),
              Slurp(fs::path(PISTRA_SOURCE_DIR) / "tests/app/golden" / (part + ".dxf")))
        << part;
  }
}

// --dxf-format cad turns the dxf of --formats into the CAD-ready file, the one draw writes
// with the same option; minimal is the default.
TEST(Batch, DxfFormatChoosesTheDxfFile) {
  TempDir dir;
  WriteList(dir, {"1500D01-01A", "M127006"});
  const std::string list = ShellQuote((dir / "list.txt").string());
  const fs::path drawn = dir / "drawn.cad.dxf";
  const std::string draw = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
                           " draw 1500D01-01A --dxf-format cad --dxf " +
                           ShellQuote(drawn.string()) + " >/dev/null";
  ASSERT_EQ(std::system(draw.c_str()), 0);
  struct Case {
    const char* options;
    std::set<std::string> files;
    bool cad;  // 1500D01-01A's DXF is the CAD-ready one
  };
  const Case cases[] = {
      {"--dxf-format minimal", {"1500D01-01A.dxf", "M127006.dxf"}, false},
      {"--dxf-format cad", {"1500D01-01A.cad.dxf", "M127006.cad.dxf"}, true},
      {"--dxf-format cad --formats dxf,dxf-cad", {"1500D01-01A.cad.dxf", "M127006.cad.dxf"}, true},
      // The names say what the files show, by the rule the server's downloads follow too; an
      // accessory has no stroke to name.
      {"--formats dxf,dxf-cad,pdf --stroke full --units mm --dxf-dims off --paper a3",
       {"1500D01-01A_mm_full_nodims.dxf", "1500D01-01A_mm_full_nodims.cad.dxf",
        "1500D01-01A_mm_full_nodims_a3.pdf", "M127006_mm_nodims.dxf", "M127006_mm_nodims.cad.dxf",
        "M127006_mm_nodims_a3.pdf"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path out = dir / "out";
    fs::remove_all(out);
    ASSERT_EQ(Batch(list + " --out " + ShellQuote(out.string()) + " --quiet " + c.options), 0);
    std::set<std::string> files;
    for (const auto& [name, bytes] : FilesIn(out)) {
      if (name != "manifest.csv") files.insert(name);
    }
    EXPECT_EQ(files, c.files);
    if (c.files.count("1500D01-01A.dxf") + c.files.count("1500D01-01A.cad.dxf") == 0) continue;
    const std::string bytes = Slurp(out / (c.cad ? "1500D01-01A.cad.dxf" : "1500D01-01A.dxf"));
    if (c.cad) {
      EXPECT_EQ(bytes, Slurp(drawn));
    } else {
      EXPECT_EQ(bytes, Slurp(fs::path(PISTRA_SOURCE_DIR) / "tests/app/golden/1500D01-01A.dxf"));
    }
  }
  EXPECT_EQ(Batch(list + " --out " + ShellQuote((dir / "x").string()) + " --dxf-format r12"), 64);
}

TEST(Batch, ExitCodes) {
  TempDir dir;
  dir.WriteLines("good.txt", {"1500D01-01A", "M117008"});
  dir.WriteLines("mixed.txt", {"1500D01-01A", "1500X01-01A"});
  const std::string good = ShellQuote((dir / "good.txt").string());
  const std::string mixed = ShellQuote((dir / "mixed.txt").string());
  const std::string out = " --out " + ShellQuote((dir / "out").string());
  EXPECT_EQ(Batch(good + out), 0);
  EXPECT_EQ(Batch(mixed + out), 1);
  EXPECT_EQ(Batch(good), 64);           // no --out
  EXPECT_EQ(Batch(out.substr(1)), 64);  // neither LIST nor --offered
  EXPECT_EQ(Batch(good + out + " --formats dxf,gif"), 64);
  EXPECT_EQ(Batch(good + out + " --jobs 0"), 64);

  // A data folder whose record of an accessory is malformed: that drawing fails, the
  // cylinder is still drawn, and the manifest says which.
  TempDir data;
  for (const auto& e : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy(e.path(), data / e.path().filename().string());
  }
  const auto damage = [&](const std::string& file, const std::string& key) {
    std::string text = Slurp(data / file);
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    const std::size_t values = text.find('\n', at) + 1;
    text.replace(values, text.find(' ', values) - values, "x");
    data.WriteRaw(file, text);
  };
  const auto run = [&](const std::string& folder) {
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " +
                                ShellQuote(data.path().string()) + " batch " + good + " --out " +
                                ShellQuote((dir / folder).string()) + " >/dev/null 2>" +
                                ShellQuote((dir / (folder + ".err")).string());
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
  };
  damage("PACCESS.DAT", "M117008");
  EXPECT_EQ(run("bad"), 2);
  const std::vector<std::string> rows = Rows(dir / "bad" / "manifest.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "1500D01-01A,cylinder,drawn,,,1500D01-01A.dxf");
  EXPECT_EQ(rows[1].rfind("M117008,,failed,,\"PACCESS.DAT, line ", 0), 0u) << rows[1];
  EXPECT_TRUE(fs::exists(dir / "bad" / "1500D01-01A.dxf"));

  // A malformed record of a cylinder the catalogue offers makes the catalogue broken: the
  // batch refuses it at the file and line before drawing anything.
  for (const auto& e : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy(e.path(), data / e.path().filename().string(), fs::copy_options::overwrite_existing);
  }
  damage("CYLINFO1.DAT", "1500D01 ");
  EXPECT_EQ(run("broken"), 2);
  EXPECT_NE(Slurp(dir / "broken.err").find("CYLINFO1.DAT, line "), std::string::npos)
      << Slurp(dir / "broken.err");
  EXPECT_FALSE(fs::exists(dir / "broken" / "manifest.csv"));
}

// A batch on a catalogue that cannot draw what it offers exits 2 and draws nothing, not even
// the accessories: an emptied cylinder file, an emptied shape library.
TEST(Batch, ABrokenCatalogueIsRefused) {
  for (const char* file : {"CYLINFO1.DAT", "FINAL.QZW"}) {
    SCOPED_TRACE(file);
    TempDir dir, data;
    for (const auto& e : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
      fs::copy(e.path(), data / e.path().filename().string());
    }
    data.WriteRaw(file, "");
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " +
                                ShellQuote(data.path().string()) + " batch --offered --out " +
                                ShellQuote((dir / "out").string()) + " >/dev/null 2>" +
                                ShellQuote((dir / "err").string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(Slurp(dir / "err").find(file), std::string::npos) << Slurp(dir / "err");
    EXPECT_FALSE(fs::exists(dir / "out" / "manifest.csv"));
  }
}

TEST(Batch, StandardInputAndOffered) {
  TempDir dir;
  const fs::path out = dir / "out";
  const std::string command = "printf '1500D01-01A\\nM117008\\n' | " + ShellQuote(PISTRA_CLI) +
                              " --data " + ShellQuote(PISTRA_CATALOG_DIR) + " batch - --out " +
                              ShellQuote(out.string()) + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Rows(out / "manifest.csv").size(), 2u);

  // The offered list, split in a hundred shards: one shard is drawn without a refusal.
  const fs::path offered = dir / "offered";
  EXPECT_EQ(Batch("--offered --shard 7/100 --jobs 2 --out " + ShellQuote(offered.string())), 0);
  EXPECT_GE(Rows(offered / "manifest.csv").size(), 5u);
}

TEST(Batch, CtrlCStopsCleanly) {
  // A long list; Ctrl-C as soon as the first drawing is on disk.
  TempDir dir;
  std::string list;
  for (int i = 0; i < 4000; ++i)
    list += kList[static_cast<std::size_t>(i) % kList.size()] + "\n";
  dir.WriteRaw("list.txt", list);
  const fs::path out = dir / "out";
  const std::string script =
      "cd " + ShellQuote(dir.path().string()) + " && { " + ShellQuote(PISTRA_CLI) + " --data " +
      ShellQuote(PISTRA_CATALOG_DIR) +
      " batch list.txt --out out --jobs 2 >/dev/null 2>&1 & pid=$!; "
      "for i in $(seq 600); do ls out/*.dxf >/dev/null 2>&1 && break; sleep 0.1; done; "
      "kill -INT $pid; wait $pid; echo $? > rc; }";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(Slurp(dir / "rc"), "130\n");
  const std::vector<std::string> rows = Rows(out / "manifest.csv");
  ASSERT_GE(rows.size(), 1u);
  ASSERT_LT(rows.size(), 4000u);
  // The rows are the first entries of the list, and every file they name is complete.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(FirstField(rows[i]), kList[i % kList.size()]) << i;
  }
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    if (e.path().extension() == ".dxf") {
      const std::string dxf = Slurp(e.path());
      EXPECT_EQ(dxf.substr(dxf.size() - 5), "EOF\r\n") << name;
    }
  }
}

// Killed outright (no chance to write the manifest), a batch leaves its partial record: every
// file on disk has its row there, led by the entry's number in the list.
TEST(Batch, KilledBatchLeavesEveryFileInItsPartialRecord) {
  TempDir dir;
  std::string list;
  for (int i = 0; i < 4000; ++i)
    list += kList[static_cast<std::size_t>(i) % kList.size()] + "\n";
  dir.WriteRaw("list.txt", list);
  const fs::path out = dir / "out";
  const std::string script =
      "cd " + ShellQuote(dir.path().string()) + " && { " + ShellQuote(PISTRA_CLI) + " --data " +
      ShellQuote(PISTRA_CATALOG_DIR) +
      " batch list.txt --out out --jobs 2 >/dev/null 2>&1 & pid=$!; "
      "for i in $(seq 600); do [ $(cat out/*.partial 2>/dev/null | wc -l) -gt 40 ] && break; "
      "sleep 0.05; done; kill -KILL $pid; wait $pid; echo $? > rc; }";
  ASSERT_EQ(std::system(script.c_str()), 0);
  EXPECT_EQ(Slurp(dir / "rc"), "137\n");
  EXPECT_FALSE(fs::exists(out / "manifest.csv"));
  const std::string catalogue = RevisionOfFolder(PISTRA_CATALOG_DIR).text();
  std::istringstream partial(Slurp(out / "manifest.csv.partial"));
  std::string line;
  std::getline(partial, line);
  EXPECT_EQ(line,
            "\xEF\xBB\xBF"
            "entry,part_number,kind,status,error,error_text,files,milliseconds,catalogue\r");
  std::set<std::string> recorded;
  std::set<std::size_t> entries;
  while (std::getline(partial, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r') << "a row cut short: " << line;
    line.pop_back();
    const std::vector<std::string> f = CsvFields(line);
    ASSERT_EQ(f.size(), 9u) << line;
    EXPECT_EQ(f[8], catalogue) << line;
    const std::size_t entry = std::stoul(f[0]);
    ASSERT_GE(entry, 1u);
    EXPECT_EQ(f[1], kList[(entry - 1) % kList.size()]) << line;
    EXPECT_TRUE(entries.insert(entry).second) << "recorded twice: " << line;
    std::istringstream files(f[6]);
    for (std::string file; std::getline(files, file, ';');)
      recorded.insert(file);
  }
  EXPECT_GE(entries.size(), 20u);
  EXPECT_LT(entries.size(), 4000u);
  std::size_t onDisk = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    if (name == "manifest.csv.partial") continue;
    // The list repeats itself, so some drawings replace their own earlier copy through a
    // temporary file beside them; the kill may leave one, never under a drawing's name.
    if (name.front() == '.' && e.path().extension() == ".tmp") continue;
    ++onDisk;
    EXPECT_TRUE(recorded.count(name)) << name << " is on disk without a row";
    if (e.path().extension() == ".dxf") {
      const std::string dxf = Slurp(e.path());
      EXPECT_EQ(dxf.substr(dxf.size() - 5), "EOF\r\n") << name;
    }
  }
  EXPECT_GE(onDisk, 10u);
}

// Every row names the revision of the catalogue it was drawn from, in a last column that a
// spreadsheet reads as any other: a copy of the catalogue with one byte changed draws the
// same rows under another revision.
TEST(Batch, EveryRowNamesItsCatalogue) {
  TempDir dir;
  WriteList(dir, {"1500D01-01A", "9999D01-01A", "M117008"});
  const fs::path changed = dir / "changed";
  fs::create_directories(changed);
  for (const auto& e : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy_file(e.path(), changed / e.path().filename());
  }
  std::string order = Slurp(changed / "order.dat");
  ASSERT_FALSE(order.empty());
  order[0] = order[0] == 'x' ? 'y' : 'x';
  dir.WriteRaw("changed/order.dat", order);

  std::vector<std::string> revisions;
  std::vector<std::vector<std::string>> drawn;
  for (const fs::path& data : {fs::path(PISTRA_CATALOG_DIR), changed}) {
    SCOPED_TRACE(data.string());
    const fs::path out = dir / ("out" + std::to_string(revisions.size()));
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(data.string()) +
                                " batch " + ShellQuote((dir / "list.txt").string()) + " --out " +
                                ShellQuote(out.string()) + " --jobs 2 --quiet";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // 9999D01-01A is refused
    const std::string revision = RevisionOfFolder(data).text();
    std::istringstream manifest(Slurp(out / "manifest.csv"));
    std::string line;
    std::getline(manifest, line);
    EXPECT_EQ(line,
              "\xEF\xBB\xBF"
              "part_number,kind,status,error,error_text,files,milliseconds,catalogue\r");
    std::size_t rows = 0;
    while (std::getline(manifest, line)) {
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      const std::vector<std::string> f = CsvFields(line);
      ASSERT_EQ(f.size(), 8u) << line;
      EXPECT_EQ(f[7], revision) << line;
      ++rows;
    }
    EXPECT_EQ(rows, 3u);
    revisions.push_back(revision);
    drawn.push_back(Rows(out / "manifest.csv"));
  }
  EXPECT_NE(revisions[0], revisions[1]);
  EXPECT_EQ(drawn[0], drawn[1]);
}

// A part number longer than any the catalogue or the server takes is a refused row of its
// own, its cell cut to 64 characters and marked with an ellipsis; 64 characters are still
// checked by the catalogue. The manifest stays small whatever the lines' length.
TEST(Batch, OverlongPartNumbersAreRefusedAsRowsOfTheirOwn) {
  TempDir dir;
  const std::string sixtyFour = "M117008" + std::string(57, 'X');
  WriteList(dir, {"1500D01-01A", sixtyFour, std::string(65, 'A'), std::string(1 << 20, 'B'),
                  "M117008"});
  const fs::path out = dir / "out";
  ASSERT_EQ(Batch(ShellQuote((dir / "list.txt").string()) + " --out " + ShellQuote(out.string()) +
                  " --jobs 2"),
            1);
  const std::vector<std::string> rows = Rows(out / "manifest.csv");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], "1500D01-01A,cylinder,drawn,,,1500D01-01A.dxf");
  const std::vector<std::string> checked = CsvFields(rows[1]);
  EXPECT_EQ(checked[0], sixtyFour);
  EXPECT_EQ(checked[2], "refused");
  EXPECT_NE(checked[3], "");  // the catalogue's error number
  const std::string refusal = ",,refused,,part number longer than 64 characters,";
  EXPECT_EQ(rows[2], std::string(64, 'A') + "\xE2\x80\xA6" + refusal);
  EXPECT_EQ(rows[3], std::string(64, 'B') + "\xE2\x80\xA6" + refusal);
  EXPECT_EQ(rows[4], "M117008,accessory,drawn,,,M117008.dxf");
  EXPECT_LT(fs::file_size(out / "manifest.csv"), 2000u);
  EXPECT_FALSE(fs::exists(out / "manifest.csv.partial"));
}

// The example of the documentation: three shards run by GNU parallel, each into its own
// folder, together cover the list exactly once.
TEST(Batch, GnuParallelRunsTheShards) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed";
  }
  TempDir dir;
  WriteList(dir, kList);
  const std::string command = "cd " + ShellQuote(dir.path().string()) +
                              " && parallel --will-cite " + ShellQuote(PISTRA_CLI) + " --data " +
                              ShellQuote(PISTRA_CATALOG_DIR) +
                              " batch list.txt --out out/{} --shard {}/3 --jobs 1 ::: 1 2 3"
                              " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // parallel's exit is the number of jobs that failed: shards 1 and 3 hold a refused number.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::multiset<std::string> seen;
  for (const char* k : {"1", "2", "3"}) {
    for (const std::string& row : Rows(dir / "out" / k / "manifest.csv")) {
      seen.insert(FirstField(row));
    }
  }
  EXPECT_EQ(seen, std::multiset<std::string>(kList.begin(), kList.end()));
}

}  // namespace
}  // namespace pistra::test
