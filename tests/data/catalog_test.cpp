// The catalogue's indexes against the scanning lookups they replace: the same record, the
// same reader position and line, on the shipped catalogue and on small fixtures with
// prefixes, duplicates, letter-case variants and odd line ends.

#include "data/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "data/datafolder.h"
#include "data/errors.h"
#include "data/readers.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

// What a lookup left behind: found or not, the text it gave, and where the reader stands.
struct Outcome {
  bool found;
  std::string text;
  std::size_t offset;
  int line;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << (o.found ? "found '" : "none '") << o.text << "' at " << o.offset << " line "
            << o.line;
}

Outcome ScanRecord(const CatalogFile& file, std::string_view key) {
  TextFile f = file.Open();
  std::string rest = FindRecord(f, key);
  if (rest.empty()) return {false, "", 0, 0};
  return {true, rest, f.Offset(), f.Line()};
}
Outcome IndexRecord(const CatalogFile& file, std::string_view key) {
  TextFile f = file.Open();
  std::string rest(file.FindRecord(key, f));
  if (rest.empty()) return {false, "", 0, 0};
  return {true, rest, f.Offset(), f.Line()};
}
Outcome ScanKeyLine(const CatalogFile& file, std::string_view key) {
  TextFile f = file.Open();
  if (!FindKeyLine(f, key)) return {false, "", 0, 0};
  return {true, "", f.Offset(), f.Line()};
}
Outcome IndexKeyLine(const CatalogFile& file, std::string_view key) {
  TextFile f = file.Open();
  if (!file.FindKeyLine(key, f)) return {false, "", 0, 0};
  return {true, "", f.Offset(), f.Line()};
}
Outcome ScanLine(const CatalogFile& file, std::string_view line) {
  TextFile f = file.Open();
  if (!FindLine(f, line)) return {false, "", 0, 0};
  return {true, "", f.Offset(), f.Line()};
}
Outcome IndexLine(const CatalogFile& file, std::string_view line) {
  TextFile f = file.Open();
  if (!file.FindLine(line, f)) return {false, "", 0, 0};
  return {true, "", f.Offset(), f.Line()};
}
Outcome ScanComma(const CatalogFile& file, std::string_view key) {
  TextFile f = file.Open();
  std::string rest;
  if (!FindCommaKey(f, key, rest)) return {false, "", 0, 0};
  return {true, rest, 0, 0};
}
Outcome IndexComma(const CatalogFile& file, std::string_view key) {
  auto rest = file.FindCommaKey(key);
  if (!rest) return {false, "", 0, 0};
  return {true, std::string(*rest), 0, 0};
}

std::string SwapCase(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

// Every line of the file, each of its prefixes, each with letter case swapped, and a few
// keys no line holds: the questions a lookup can be asked about this file.
std::set<std::string> Questions(const CatalogFile& file) {
  std::set<std::string> keys = {"", " ", "ZZZ-none", "\xD8"};
  TextFile f = file.Open();
  while (!f.Eof()) {
    const std::string line = f.ReadLine();
    // The lengths of the catalogue's keys: a bore, a bore and mount, with side ports.
    for (std::size_t n : {1, 2, 4, 5, 7, 9}) {
      if (n > line.size()) break;
      keys.insert(line.substr(0, n));
      keys.insert(SwapCase(line.substr(0, n)));
    }
    keys.insert(line);
    keys.insert(SwapCase(line));
    keys.insert(line + "X");
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos) keys.insert(SwapCase(line.substr(0, comma)));
  }
  return keys;
}

// Returns how many questions found something, so a caller can tell that the agreement was
// not only about finding nothing.
int ExpectIndexesAgree(const CatalogFile& file) {
  int found = 0;
  for (const std::string& key : Questions(file)) {
    const Outcome record = ScanRecord(file, key);
    const Outcome keyLine = ScanKeyLine(file, key);
    const Outcome line = ScanLine(file, key);
    const Outcome comma = ScanComma(file, key);
    EXPECT_EQ(IndexRecord(file, key), record) << file.name() << " record " << key;
    EXPECT_EQ(IndexKeyLine(file, key), keyLine) << file.name() << " key " << key;
    EXPECT_EQ(IndexLine(file, key), line) << file.name() << " line " << key;
    EXPECT_EQ(IndexComma(file, key), comma) << file.name() << " comma " << key;
    found += record.found + keyLine.found + line.found + comma.found;
  }
  return found;
}

TEST(Catalog, IndexesAgreeWithScanningOnTheShippedCatalogue) {
  auto catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  for (const char* name : {"CYLINFO1.DAT", "LEADERS1.DAT", "erLEADER.DAT", "NUT.DAT", "PACCESS.DAT",
                           "vacc.DAT", "optcdes.dat"}) {
    const auto* file = catalog->Find(name);
    ASSERT_NE(file, nullptr) << name;
    ASSERT_TRUE((*file)->ok()) << name;
    EXPECT_GT(ExpectIndexesAgree(**file), 10) << name;
  }
}

TEST(Catalog, ShapeNamesAgreeWithScanningOnTheShippedLibrary) {
  // The library is large; every line (and its case variant) is asked as a shape name.
  auto catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  const CatalogFile& shapes = **catalog->Find("FINAL.QZW");
  TextFile f = shapes.Open();
  int names = 0;
  // Every name line, and every 40th record line (records may equal a name as well).
  for (int at = 0; !f.Eof(); ++at) {
    const std::string line = f.ReadLine();
    const bool name = !line.empty() && line[0] != '-' && (line[0] < '0' || line[0] > '9');
    if (!name && at % 40 != 0) continue;
    for (const std::string& q : {line, SwapCase(line), line + " "}) {
      ASSERT_EQ(IndexLine(shapes, q), ScanLine(shapes, q)) << q;
    }
    names += name;
  }
  EXPECT_GT(names, 20);
}

// The indexes are built by the first lookup that needs them. Threads that all ask their first
// questions of a freshly read catalogue at the same moment (as a server's workers do after a
// change on disk) get the answers one thread gets, and ThreadSanitizer sees no race.
TEST(Catalog, FirstLookupsOnManyThreadsAgreeWithOneThread) {
  const char* const names[] = {"CYLINFO1.DAT", "LEADERS1.DAT", "FINAL.QZW", "PACCESS.DAT"};
  auto reference = Catalog::Load(PISTRA_CATALOG_DIR);
  std::vector<std::pair<const char*, std::string>> questions;
  for (const char* name : names) {
    TextFile f = (*reference->Find(name))->Open();
    for (int i = 0; i < 40 && !f.Eof(); ++i) {
      const std::string line = f.ReadLine();
      questions.emplace_back(name, line.substr(0, std::min<std::size_t>(line.size(), 7)));
      questions.emplace_back(name, SwapCase(line));
    }
  }
  // Each answer of one kind of lookup, as one string, so that threads compare in one step.
  const auto ask = [&](const Catalog& catalog, int kind) {
    std::string answers;
    int found = 0;
    for (const auto& [name, q] : questions) {
      const CatalogFile& file = **catalog.Find(name);
      const Outcome o = kind == 0   ? IndexRecord(file, q)
                        : kind == 1 ? IndexKeyLine(file, q)
                        : kind == 2 ? IndexLine(file, q)
                                    : IndexComma(file, q);
      found += o.found;
      answers += o.text + "@" + std::to_string(o.offset) + ":" + std::to_string(o.line) + "\n";
    }
    return std::make_pair(answers, found);
  };
  std::vector<std::pair<std::string, int>> alone;
  for (int kind = 0; kind < 4; ++kind) {
    alone.push_back(ask(*reference, kind));
    EXPECT_GT(alone.back().second, 0) << "lookup kind " << kind << " found nothing";
  }

  for (int round = 0; round < 3; ++round) {
    auto fresh = Catalog::Load(PISTRA_CATALOG_DIR);
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<std::string> differs(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        --waiting;
        while (waiting.load() > 0) std::this_thread::yield();
        // Two threads per kind, each kind's index raced for by both.
        const int kind = t % 4;
        if (ask(*fresh, kind) != alone[static_cast<std::size_t>(kind)]) {
          differs[static_cast<std::size_t>(t)] = "kind " + std::to_string(kind);
        }
      });
    }
    for (auto& th : threads) th.join();
    for (const std::string& d : differs) EXPECT_EQ(d, "") << "round " << round;
  }
}

struct Fixture {
  const char* what;
  std::string bytes;
};

// clang-format off
const Fixture kFixtures[] = {
  {"prefixes: a shorter key line after a longer one, and a key line with no text after it",
   "1500D0150 HN HQ S\r\n1 2 3\r\n1500D01 HN HP S\r\n4 5 6\r\n1500D01\r\n7 8\r\n"
   "1500 \r\n9\r\n1500D0\r\n10\r\n"},
  {"duplicates and letter case: the first of equal keys wins, whatever its case",
   "h01\r\n1 1\r\nH01\r\n2 2\r\nH01 second\r\n3\r\nc-x\r\n4\r\nC-X tail\r\n5\r\n"},
  {"line ends: lone LF, lone CR, a blank key line, a key at the end without data",
   "A1 one\n1\rB2 two\r\n\r\n\r\n2\r\nA1 again\r\n3\r\nLAST key"},
  {"notes and names: commas, blanks around keys, bytes above 127",
   "0313D01,0,#10-32 UNF,2,Rod\r\n0313d01,9,Other\r\n \xD8" "1,x\r\n,empty head\r\n"
   "fHN\r\n4 0 0 0.2 0\r\nFHN\r\n0 0 0\r\n"},
  {"a file without any line end, and an empty file", "only line"},
  {"empty", ""},
};
// clang-format on

TEST(Catalog, IndexesAgreeWithScanningOnFixtures) {
  for (const Fixture& fx : kFixtures) {
    SCOPED_TRACE(fx.what);
    test::TempDir dir;
    dir.WriteRaw("X.DAT", fx.bytes);
    auto file = CatalogFile::Read(dir.path(), "X.DAT");
    ASSERT_TRUE(file->ok());
    const int found = ExpectIndexesAgree(*file);
    EXPECT_EQ(found > 0, !fx.bytes.empty());
  }
}

// The first-match rules the indexes must keep, spelled out on one fixture so that a fault
// common to index and scan still shows.
TEST(Catalog, FirstMatchPrefixAndCaseRules) {
  test::TempDir dir;
  dir.WriteRaw("X.DAT", kFixtures[0].bytes + kFixtures[1].bytes);
  auto file = CatalogFile::Read(dir.path(), "X.DAT");
  struct Expect {
    const char* key;
    bool record;  // FindRecord (prefix) or FindKeyLine (whole line)
    std::string text;
    int dataLine;  // 0: not found
  };
  const Expect expects[] = {
      {"1500D01", true, "HN HQ S", 2},   // the longer key line comes first and begins with it
      {"1500d01 ", true, "HN HP S", 4},  // the blank makes the first one no match
      {"1500", true, "HN HQ S", 2},
      {"1500D0", true, "HN HQ S", 2},
      {"1500D01", false, "", 6},  // whole line: the record with nothing after the key
      {"1500 ", false, "", 8},
      {"1500D0150", false, "", 0},  // whole line differs: it has its end codes
      {"1500 ", true, "", 0},       // only match has nothing after its blank
      {"H01", false, "", 12},       // first of h01 / H01
      {"H0", true, "h01", 12},      // a key line without a blank gives itself
      {"h01 SECOND", true, "second", 16},
      {"H01 secondX", true, "", 0},
      {"H01 sec", true, "second", 16},
      {"C-X", false, "", 18},
      {"c-x T", true, "tail", 20},
  };
  for (const Expect& e : expects) {
    TextFile f = file->Open();
    bool found = false;
    std::string text;
    if (e.record) {
      text = std::string(file->FindRecord(e.key, f));
      found = !text.empty();
    } else {
      found = file->FindKeyLine(e.key, f);
    }
    EXPECT_EQ(found, e.dataLine != 0) << e.key;
    if (found) {
      EXPECT_EQ(text, e.text) << e.key;
      EXPECT_EQ(f.Line(), e.dataLine) << e.key;
    }
  }
}

TEST(Catalog, AMissingFileFailsWhereItIsUsedNotWhenLoaded) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J0125 #5-40 UNC", "1 2 3 4"});
  auto catalog = Catalog::Load(dir.path());  // no CYLINFO1.DAT: still loads
  const CatalogFile& cyl = **catalog->Find("CYLINFO1.DAT");
  EXPECT_FALSE(cyl.ok());
  TextFile f = (*catalog->Find("NUT.DAT"))->Open();
  for (int use = 0; use < 3; ++use) {
    try {
      switch (use) {
        case 0:
          cyl.Open();
          break;
        case 1:
          cyl.FindRecord("1500", f);
          break;
        default:
          cyl.FindKeyLine("H01", f);
          break;
      }
      FAIL() << "no error raised by use " << use;
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "CYLINFO1.DAT");
      EXPECT_EQ(e.line(), 0);
      EXPECT_NE(e.problem().find(dir.path().string()), std::string::npos);
    }
  }
}

TEST(Catalog, FieldsAreStillReadWhereTheRecordIs) {
  // A malformed number three lines into the file raises at that line, and only when its
  // record is read.
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J1 good", "1 2 3 4", "J2 bad", "1 x 3 4"});
  auto file = CatalogFile::Read(dir.path(), "NUT.DAT");
  TextFile f = file->Open();
  ASSERT_EQ(file->FindRecord("j1", f), "good");
  EXPECT_EQ(f.ReadNumber() + f.ReadNumber(), 3);
  ASSERT_EQ(file->FindRecord("J2", f), "bad");
  EXPECT_EQ(f.ReadNumber(), 1);
  try {
    f.ReadNumber();
    FAIL() << "no error raised";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "NUT.DAT");
    EXPECT_EQ(e.line(), 4);
  }
}

TEST(CatalogSource, AChangedFileMakesANewCatalogueAndLeavesTheOldOneAlone) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J1 old", "1"});
  dir.WriteLines("CYLINFO1.DAT", {"1500D01 HN HP S", "1"});
  CatalogSource source(dir.path());
  auto first = source.Current();
  EXPECT_EQ(source.Current(), first) << "nothing changed: the same catalogue";

  dir.WriteLines("NUT.DAT", {"J1 newer text", "2"});  // another size
  auto second = source.Current();
  ASSERT_NE(second, first);
  TextFile f = (*first->Find("NUT.DAT"))->Open();
  EXPECT_EQ((*first->Find("NUT.DAT"))->FindRecord("J1", f), "old");
  EXPECT_EQ((*second->Find("NUT.DAT"))->FindRecord("J1", f), "newer text");
  // The unchanged file is shared, not read again.
  EXPECT_EQ(*first->Find("CYLINFO1.DAT"), *second->Find("CYLINFO1.DAT"));

  // A file that appears after the load is picked up; one that goes away fails when used.
  dir.WriteLines("PACCESS.DAT", {"M1", "1"});
  std::filesystem::remove(dir / "NUT.DAT");
  auto third = source.Current();
  EXPECT_TRUE((*third->Find("PACCESS.DAT"))->ok());
  EXPECT_FALSE((*third->Find("NUT.DAT"))->ok());
  EXPECT_TRUE((*second->Find("NUT.DAT"))->ok());
}

// A server keeps serving a file it read whole when the folder's copy vanishes or cannot be
// read, says so, and takes the file again once it can be read.
TEST(CatalogSource, AServerKeepsTheFileLastReadWhenItsCopyVanishes) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J1 first", "1"});
  CatalogSource source(dir.path(), CatalogSource::Vanished::KeepsLastRead);
  const auto first = source.Current();
  EXPECT_TRUE(source.KeptFiles().empty());

  std::filesystem::rename(dir / "NUT.DAT", dir / "NUT.KEEP");
  const auto kept = source.Current();
  ASSERT_TRUE((*kept->Find("NUT.DAT"))->ok());
  TextFile f = (*kept->Find("NUT.DAT"))->Open();
  EXPECT_EQ((*kept->Find("NUT.DAT"))->FindRecord("J1", f), "first");
  EXPECT_TRUE(source.CurrentFile("NUT.DAT")->ok());
  const auto files = source.KeptFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "NUT.DAT");
  EXPECT_NE(files[0].reason.find("NUT.DAT"), std::string::npos) << files[0].reason;

  // Back as it was (renamed away and back): the folder's file again, no longer a kept copy.
  std::filesystem::rename(dir / "NUT.KEEP", dir / "NUT.DAT");
  const auto again = source.Current();
  TextFile h = (*again->Find("NUT.DAT"))->Open();
  EXPECT_EQ((*again->Find("NUT.DAT"))->FindRecord("J1", h), "first");
  EXPECT_TRUE(source.KeptFiles().empty());

  dir.WriteLines("NUT.DAT", {"J1 second", "2"});
  const auto back = source.Current();
  TextFile g = (*back->Find("NUT.DAT"))->Open();
  EXPECT_EQ((*back->Find("NUT.DAT"))->FindRecord("J1", g), "second");
  EXPECT_TRUE(source.KeptFiles().empty());
}

TEST(DataFolder, OneCatalogueIsReadOnlyOnceWhateverChangesOnDisk) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J1 old", "1"});
  DataFolder fixed(Catalog::Load(dir.path()));
  DataFolder following(dir.path());
  dir.WriteLines("NUT.DAT", {"J1 changed", "2"});
  TextFile f = fixed.Open("NUT.DAT");
  EXPECT_EQ(fixed.File("NUT.DAT")->FindRecord("J1", f), "old");
  EXPECT_EQ(following.File("NUT.DAT")->FindRecord("J1", f), "changed");
}

// A file handed out by a folder that follows the disk, and a reader borrowing its text, stay
// whole while the file on disk is replaced under them: the handle holds the file it read, so
// a build reading the old file to its end never reads freed text (AddressSanitizer would say).
TEST(DataFolder, AFileHandedOutOutlivesItsReplacementOnDisk) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"J1 old", "1.5"});
  DataFolder following(dir.path());
  const auto held = following.File("NUT.DAT");
  TextFile reader = held->Reader();
  const auto copy = held;  // a copy holds the file too
  dir.WriteLines("NUT.DAT", {"J1 replaced with a much longer record than before", "2.5"});
  const auto now = following.File("NUT.DAT");
  TextFile fresh = now->Reader();
  EXPECT_EQ(now->FindRecord("J1", fresh), "replaced with a much longer record than before");
  TextFile old = copy->Reader();
  EXPECT_EQ(copy->FindRecord("J1", old), "old");
  EXPECT_EQ(old.ReadNumber(), 1.5);
  EXPECT_EQ(held->FindRecord("J1", reader), "old");
  EXPECT_EQ(reader.ReadNumber(), 1.5);
}

}  // namespace
}  // namespace pistra
