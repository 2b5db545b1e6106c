// pistra-cli as a user runs it: every command's output and exit code, hostile part numbers,
// the files it writes (read back by ezdxf), settings and options, and the data folder choice.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli_batch.h"
#include "app/cli_usage.h"
#include "cylinder/fixture.h"
#include "data/errors.h"
#include "data/revision.h"
#include "pistra_version.h"
#include "support/dxfcheck.h"
#include "support/unprivileged.h"

namespace pistra::test {
namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

class Cli : public ::testing::Test {
 protected:
  void SetUp() override { Write(); }
  void Write() {
    catalogue.accessoryList = {"ALL", "M190008 Hex Nut 1/2-13", "ALL", "M127006 Rod Clevis"};
    // A drawing that asks for a shape the library lacks fails: the library gets a marker for
    // every shape the fixture's cylinders ask for, at every rod position.
    for (const char* part : {"1500D01-02A", "1500D01-01A-50", "1500D02-01A-50", "1500DG2-02A",
                             "1500R01-02A"}) {
      for (const std::uint8_t position : {0, 1}) {
        Drawing drawing(catalogue, part, position);
        drawing.request.partKind = 'M';
        try {
          drawing.Build();
        } catch (const std::exception&) {
          continue;  // a part number the fixture refuses asks for no shape
        }
        for (const std::string& name : drawing.missingShapes) {
          if (std::find(catalogue.shapes.begin(), catalogue.shapes.end(), name) ==
              catalogue.shapes.end()) {
            catalogue.Marker(name, 3);
          }
        }
      }
    }
    catalogue.Write(dir);
  }
  // Runs pistra-cli in `cwd` (the fixture folder by default) with arguments already quoted.
  Result Run(const std::string& arguments, const std::filesystem::path& cwd = {}) {
    const std::string folder = (cwd.empty() ? dir.path() : cwd).string();
    const std::string command = "cd " + ShellQuote(folder) + " && " + ShellQuote(PISTRA_CLI) + " " +
                                arguments + " >" + ShellQuote(Out("stdout")) + " 2>" +
                                ShellQuote(Out("stderr"));
    const int status = std::system(command.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    r.out = runs.Read("stdout");
    r.err = runs.Read("stderr");
    return r;
  }
  std::string Out(const std::string& name) const { return (runs / name).string(); }
  std::string Data() const { return "--data " + ShellQuote(dir.path().string()); }

  Catalogue catalogue;
  TempDir dir;   // the catalogue
  TempDir runs;  // what the program prints and writes
};

TEST_F(Cli, CheckSaysCylinderOrAccessory) {
  struct Case {
    const char* partNumber;
    const char* answer;
  };
  for (const Case& k : {Case{"1500D01-02A", "cylinder\n"}, Case{"M190008", "accessory\n"}}) {
    const Result r = Run(Data() + " check " + k.partNumber);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, k.answer);
  }
}

// --explain spells out an accepted cylinder after the answer; an accessory or a refused part
// number reads as without it.
TEST_F(Cli, CheckExplainsTheCylinder) {
  struct Case {
    const char* partNumber;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"1500D01-02A", 0,
       "cylinder\nbore: 1500 - 1 1/2\" Bore\nmount: D01 - D/A Nose Mount\n"
       "stroke: 02A = 2 in (50.80 mm)\n"},
      {"M190008", 0, "accessory\n"},
      {"9999D01-02A", 1, ""},
  };
  for (const Case& c : cases) {
    const Result r = Run(Data() + " check " + c.partNumber + " --explain");
    EXPECT_EQ(r.code, c.code) << c.partNumber << r.err;
    EXPECT_EQ(r.out, c.out) << c.partNumber;
  }
}

// Hostile part numbers are refused with an error text for both commands; nothing crashes
// (the suite runs under the sanitizers) and a refused drawing writes no file.
TEST_F(Cli, HostilePartNumbersAreRefused) {
  struct Case {
    const char* name;
    std::string partNumber;
    const char* error;
    const char* detail;  // the start of the second line of check
  };
  // clang-format off
  const Case cases[] = {
      {"empty",                   "",                                 "error 1: Bore not found",
       "the part number is empty"},
      {"very long",               std::string(5000, '7'),             "error 1: Bore not found",
       "7777 (characters 1 to 4) is not a bore code"},
      {"valid record, long tail", "1500D01-02A-" + std::string(4000, 'Q'), "error 4: Option not allowed",
       "the extension 'QQQQQQQQQQQQQQQQ'... (characters 13 to 4012) has 4000 characters"},
      {"lower case",              "1500d01-02a",                      "error 2: Mount not with bore",
       "1500d01 (characters 1 to 7) has small letters"},
      {"bytes above 127",         "\xD8\xFF\xFE\x80",                 "error 1: Bore not found",
       "'\xD8\xFF\xFE\x80' (characters 1 to 4) is not a bore code"},
      {"valid prefix, garbage",   "1500D01-02A!",                     "error 4: Option not allowed",
       "character 12 is '!', where a '-' goes"},
      {"prefix only",             "1500D01-",                         "error 3: Stroke is not a length code",
       "no stroke at characters 9 to 11"},
      {"shell characters",        "1500D01-$(false);`x`",             "error 3: Stroke is not a length code",
       "stroke '$(f' (characters 9 to 11) is not a length code: character 9, '$', is not a digit"},
      {"only dashes",             "-------",                          "error 1: Bore not found",
       "---- (characters 1 to 4) is not a bore code"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string part = " -- " + ShellQuote(k.partNumber);
    const Result check = Run(Data() + " check" + part);
    EXPECT_EQ(check.code, 1) << check.err;
    // The catalogue's text alone on the first line, then which characters are wrong.
    EXPECT_EQ(check.err.rfind(std::string(k.error) + "\n  at: " + k.detail, 0), 0u) << check.err;
    EXPECT_EQ(std::count(check.err.begin(), check.err.end(), '\n'), 2) << check.err;
    EXPECT_EQ(check.out, "");
    const Result draw = Run(Data() + " draw --dxf " + ShellQuote(Out("x.dxf")) + part);
    EXPECT_EQ(draw.code, 1) << draw.err;
    EXPECT_EQ(draw.err, std::string(k.error) + "\n");
    EXPECT_FALSE(std::filesystem::exists(Out("x.dxf")));
  }
}

TEST_F(Cli, DrawWritesADxfThatEzdxfReads) {
  const Result r = Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("c.dxf")));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Out("c.dxf") + "\n");
  const auto entities = ReadBackDxf(Out("c.dxf"));
  ExpectDxfReadsBack(Out("c.dxf"));
  bool title = false, dims = false;
  for (const DxfEntity& e : entities) {
    if (e.type == "TEXT" && e.text == "1500D01-02A") title = e.layer == "PRIMARY";
    if (e.layer == "DIMS") dims = true;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(dims);
}

TEST_F(Cli, DrawAnAccessory) {
  const Result r = Run(Data() + " draw M190008 --dxf " + ShellQuote(Out("nut.dxf")));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto entities = ReadBackDxf(Out("nut.dxf"));
  // The nut's end view is a hexagon of six Lines on the outline layer, at least.
  EXPECT_GE(
      std::count_if(entities.begin(), entities.end(),
                    [](const DxfEntity& e) { return e.type == "LINE" && e.layer == "PRIMARY"; }),
      6);
}

TEST_F(Cli, SettingsFileAndOptionsShapeTheDxf) {
  catalogue.settings = {"1 0 1", ".125", "OUTLINE", "DASHED", "ANNOT", "1"};
  Write();
  struct Case {
    const char* name;
    const char* options;
    bool dims;
    double titleHeight;
    double unit;
  };
  // clang-format off
  const Case cases[] = {
      {"settings file: mm, manual text .125", "",                            true,  0.125, 25.4},
      {"options override",                    "--units in --text-size auto", true,  0.25,  1.0},
      {"manual size option",                  "--units in --text-size 0.5",  true,  0.5,   1.0},
      {"no dimensions in the DXF",            "--dxf-dims off --units in",   false, 0.125, 1.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(Out("s.dxf"));
    const Result r =
        Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("s.dxf")) + " " + k.options);
    ASSERT_EQ(r.code, 0) << r.err;
    int dims = 0, vents = 0;
    double titleHeight = -1;
    for (const DxfEntity& e : ReadBackDxf(Out("s.dxf"))) {
      if (e.layer == "ANNOT") ++dims;
      if (e.type == "TEXT" && e.text == "1500D01-02A") titleHeight = e.numbers.at(4);
      // The vent hole, 1/8" across, shows the unit of the drawing.
      if (e.type == "CIRCLE" && e.layer == "OUTLINE" && e.numbers.at(2) == 0.0625 * k.unit) {
        ++vents;
      }
      EXPECT_NE(e.layer, "DIMS");
      EXPECT_NE(e.layer, "PRIMARY");
    }
    EXPECT_EQ(dims > 10, k.dims) << dims;
    EXPECT_EQ(vents, 1);
    EXPECT_NEAR(titleHeight, k.titleHeight, 1e-9);
  }
}

// --dxf-format chooses the file: the entities-only file by default, the CAD-ready one on
// request, with the same entities and every diameter sign as %%C.
TEST_F(Cli, DxfFormatOption) {
  struct Case {
    const char* option;
    const char* firstSection;
  };
  // clang-format off
  const Case cases[] = {
      {"",                       "ENTITIES"},
      {"--dxf-format minimal",   "ENTITIES"},
      {"--dxf-format cad",       "HEADER"},
      {"--dxf-format cad --units mm", "HEADER"},
  };
  // clang-format on
  const Result plain = Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("plain.dxf")));
  ASSERT_EQ(plain.code, 0) << plain.err;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.option);
    std::filesystem::remove(Out("f.dxf"));
    const Result r =
        Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("f.dxf")) + " " + k.option);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Out("f.dxf") + "\n");
    const std::string bytes = runs.Read("f.dxf");
    EXPECT_EQ(bytes.rfind(std::string("0\r\nSECTION\r\n2\r\n") + k.firstSection + "\r\n", 0), 0u);
    const bool cad = std::string(k.firstSection) == "HEADER";
    const DxfFrame frame = cad ? DxfFrame::Cad : DxfFrame::Minimal;
    ExpectDxfReadsBack(Out("f.dxf"), frame);
    if (!cad) {
      EXPECT_EQ(bytes, runs.Read("plain.dxf"));
      continue;
    }
    const bool metric = std::string(k.option).find("mm") != std::string::npos;
    const auto read = ReadBackDxf(Out("f.dxf"), DxfFrame::Cad);
    bool units = false;
    for (const DxfEntity& e : read) {
      if (e.type == "HEADER" && e.layer == "$INSUNITS") {
        units = e.numbers == std::vector<double>{metric ? 4.0 : 1.0};
      }
      EXPECT_EQ(e.text.find('\xD8'), std::string::npos) << e.type << " " << e.text;
    }
    EXPECT_TRUE(units);
    if (!metric) {
      // Entity for entity the plain file's, in the same order and places, and then the title
      // block on a layer of its own. Texts differ only where they are placed vertically.
      auto cadEntities = ReadDxfGroups(Out("f.dxf"), DxfFrame::Cad);
      const auto plainEntities = ReadDxfGroups(Out("plain.dxf"));
      const auto title = std::find_if(cadEntities.begin(), cadEntities.end(),
                                      [](const DxfEntity& e) { return e.layer == "TITLE"; });
      EXPECT_TRUE(std::all_of(title, cadEntities.end(),
                              [](const DxfEntity& e) { return e.layer == "TITLE"; }));
      EXPECT_GT(cadEntities.end() - title, 8);
      cadEntities.erase(title, cadEntities.end());
      ASSERT_EQ(cadEntities.size(), plainEntities.size());
      for (std::size_t i = 0; i < cadEntities.size(); ++i) {
        EXPECT_EQ(cadEntities[i].layer, plainEntities[i].layer) << i;
        if (cadEntities[i].type == "TEXT") continue;
        EXPECT_EQ(cadEntities[i].numbers, plainEntities[i].numbers) << i;
      }
    }
  }
}

TEST_F(Cli, StrokeOption) {
  // The rod-end shape marks where the rod sits: retracted at 0, out by the 2" stroke. Its
  // marker starts 1/8" left of the shape's origin, clear of the trim behind the head face.
  catalogue.shapes = {"REKrthd", "1 -0.125 0 -0.375 0.0625 4", "0 0 0"};
  catalogue.main().key = "1500R01";
  catalogue.mains.push_back(MainRecord{});
  Write();
  struct Case {
    const char* partNumber;
    const char* option;
    double rodX;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01-02A", "",              0},
      {"1500D01-02A", "--stroke full", -2},
      {"1500D01-02A", "--stroke mid",  -2},
      {"1500R01-02A", "",              -2},  // reverse acting: first drawn with the rod out
      {"1500R01-02A", "--stroke 0",    0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.partNumber) + " " + k.option);
    const Result r = Run(Data() + " draw " + k.partNumber + " --dxf " + ShellQuote(Out("r.dxf")) +
                         " " + k.option);
    ASSERT_EQ(r.code, 0) << r.err;
    int found = 0;
    for (const DxfEntity& e : ReadDxfGroups(Out("r.dxf"))) {
      if (e.type == "LINE" && e.layer == "PEN4" && e.numbers.at(3) - e.numbers.at(1) == 0.0625) {
        EXPECT_NEAR(e.numbers.at(0), k.rodX - 0.125, 2e-6);  // shape points in millionths
        ++found;
      }
    }
    EXPECT_EQ(found, 1);
  }
}

TEST_F(Cli, FailedFilesExitTwoNamingFileAndLine) {
  const Result out = Run(Data() + " draw 1500D01-02A --dxf " +
                         ShellQuote((runs.path() / "no-such-folder" / "c.dxf").string()));
  EXPECT_EQ(out.code, 2);
  EXPECT_NE(out.err.find("no-such-folder"), std::string::npos) << out.err;

  catalogue.main().words = "HD1 CD1 RE\r\n1.5 x";  // a data line with a word among numbers
  Write();
  const Result data = Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("c.dxf")));
  EXPECT_EQ(data.code, 2);
  EXPECT_NE(data.err.find("CYLINFO1.DAT, line 2"), std::string::npos) << data.err;
  EXPECT_FALSE(std::filesystem::exists(Out("c.dxf")));

  const Result missing = Run("--data " + ShellQuote(Out("empty")) + " check 1500D01-02A");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("empty does not exist"), std::string::npos) << missing.err;
}

#ifdef PISTRA_WITH_PICTURES
// Every output is checked before any is written: one target that cannot be written (a
// missing folder, something that is not a file, a read-only file) leaves the others unwritten
// and itself as it was.
TEST_F(Cli, DrawChecksEveryOutputBeforeWritingAny) {
  TempDir outs;
  const auto at = [&](const std::string& name) { return ShellQuote((outs / name).string()); };
  std::filesystem::create_directory(outs / "folder.png");
  ASSERT_EQ(::mkfifo((outs / "pipe.svg").c_str(), 0666), 0);
  outs.WriteRaw("locked.svg", "old picture");
  std::filesystem::permissions(outs / "locked.svg", std::filesystem::perms::owner_read);
  struct Case {
    const char* name;
    std::string outputs;
    const char* named;  // the refused target named in the message
    const char* reason;
  };
  std::vector<Case> cases = {
      {"missing folder", " --dxf " + at("new.dxf") + " --svg " + at("missing/x.svg"),
       "missing/x.svg", "No such file or directory"},
      {"folder", " --dxf " + at("new.dxf") + " --png " + at("folder.png"), "folder.png",
       "is a folder"},
      {"FIFO", " --dxf " + at("new.dxf") + " --svg " + at("pipe.svg"), "pipe.svg", "is a FIFO"},
      {"read-only file", " --dxf " + at("new.dxf") + " --svg " + at("locked.svg"), "locked.svg",
       "read-only"},
  };
  // A copy of the null device, as an administrator could leave one lying about.
  if (::mknod((outs / "null.svg").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    cases.push_back({"device", " --dxf " + at("new.dxf") + " --svg " + at("null.svg"), "null.svg",
                     "is a device"});
  }
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(outs.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(Data() + " draw 1500D01-02A" + c.outputs);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(listing(), before) << "nothing was written";
  }
  EXPECT_EQ(outs.Read("locked.svg"), "old picture");
  EXPECT_TRUE(std::filesystem::is_fifo(outs / "pipe.svg"));
  if (std::filesystem::exists(outs / "null.svg")) {
    EXPECT_TRUE(std::filesystem::is_character_file(outs / "null.svg"));
  }
}
#endif

// A refusal is printed whole with its number even when erLEADER.DAT cannot give its text;
// a broken or missing file is reported on a line of its own and the exit code stays 1.
TEST_F(Cli, ARefusalWithoutItsTextKeepsItsNumberAndExitCode) {
  struct Case {
    const char* name;
    std::vector<std::string> errors;  // erLEADER.DAT; empty: no file at all
    const char* fileLine;             // the start of the second line; empty: none
  };
  // clang-format off
  const Case cases[] = {
      {"missing file",  {},                                 "pistra-cli: erLEADER.DAT: file not found"},
      {"broken count",  {"ERR2", "x~Mount not with bore~"}, "pistra-cli: erLEADER.DAT, line 2: "},
      {"count of 0",    {"ERR2", "0~Mount not with bore~"}, ""},
      {"negative",      {"ERR2", "-3~Mount not with bore~"}, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    catalogue.errors = c.errors;
    Write();
    if (c.errors.empty()) std::filesystem::remove(dir / "erLEADER.DAT");
    for (const char* command : {" check 1500D09-02A", " accessories 1500D09-02A"}) {
      const Result r = Run(Data() + command);
      EXPECT_EQ(r.code, 1) << r.err;
      std::string first = r.err.substr(0, r.err.find('\n') + 1);
      EXPECT_EQ(first, "error 2: part number refused (erLEADER.DAT has no text for this error)\n");
      // check says which characters are wrong whatever erLEADER.DAT holds.
      if (std::string(command).find("check") != std::string::npos) {
        const std::string at = "  at: D09 (characters 5 to 7) is not a mount code of this catalogue\n";
        EXPECT_EQ(r.err.compare(first.size(), at.size(), at), 0) << r.err;
        first += at;
      }
      EXPECT_EQ(r.err.substr(first.size()).rfind(c.fileLine, 0), 0u) << r.err;
      if (*c.fileLine == '\0') {
        EXPECT_EQ(r.err, first);
      }
    }
  }
}

// What stands where the data should be is named for what it is.
TEST_F(Cli, DataFolderAndFileProblemsSayWhatIsWrong) {
  runs.WriteRaw("plain-file", "x");
  std::filesystem::remove(dir / "NUT.DAT");
  std::filesystem::create_directory(dir / "NUT.DAT");
  std::filesystem::remove(dir / "optcdes.dat");
  ASSERT_EQ(::mkfifo((dir / "optcdes.dat").c_str(), 0666), 0);
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--data " + ShellQuote(Out("no-such-folder")) + " check 1500D01-02A",
       "the data folder " + Out("no-such-folder") + " does not exist"},
      {"--data " + ShellQuote(Out("plain-file")) + " check 1500D01-02A",
       "the data folder " + Out("plain-file") + " is not a folder"},
      {"--data '' check 1500D01-02A", "no data folder named (the name given is empty)"},
      {Data() + " check 1500D01-02A", "optcdes.dat: is a FIFO (named pipe), not a data file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A folder named SETTINGS.DAT is not taken for no settings, nor NUT.DAT for a missing nut.
  std::filesystem::remove(dir / "optcdes.dat");
  Write();
  std::filesystem::remove(dir / "NUT.DAT");
  std::filesystem::create_directory(dir / "NUT.DAT");
  std::filesystem::create_directory(dir / "SETTINGS.DAT");
  const Result settings = Run(Data() + " draw 1500D01-02A --dxf " + ShellQuote(Out("c.dxf")));
  EXPECT_EQ(settings.code, 2);
  EXPECT_NE(settings.err.find("SETTINGS.DAT: is a folder, not a data file"), std::string::npos)
      << settings.err;
  std::filesystem::remove(dir / "SETTINGS.DAT");
  const Result nut = Run(Data() + " draw M190008 --dxf " + ShellQuote(Out("c.dxf")));
  EXPECT_EQ(nut.code, 2);
  EXPECT_NE(nut.err.find("NUT.DAT: is a folder, not a data file"), std::string::npos) << nut.err;
  EXPECT_FALSE(std::filesystem::exists(Out("c.dxf")));
}

// A nut 1000000 units wide makes no drawing: refused at the accessory's record.
TEST_F(Cli, AnAbsurdNutIsADataErrorNamingTheAccessory) {
  catalogue.nuts = {"N8 1/2-13 Hex Nut", "-1000000 0.5 0.4 0.5"};
  Write();
  const Result r = Run(Data() + " draw M190008 --dxf " + ShellQuote(Out("nut.dxf")));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("PACCESS.DAT, line 2: accessory M190008 gives a drawing"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(Out("nut.dxf")));
}

#ifdef PISTRA_WITH_PICTURES
// A note whose characters the first font lacks sends Qt to the system's font fallback, whose
// caches the sanitizer build must not report as our leaks (the suppression file does that).
TEST_F(Cli, APictureOfCharactersTheFontLacksDrawsCleanly) {
  catalogue.leaders = {"1500D01,0,1/4 \x80\x81 NPT,7,\x81\x80 Rear Port"};
  Write();
  const Result r = Run(Data() + " draw 1500D01-02A --png " + ShellQuote(Out("c.png")));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(Out("c.png")));
}
#endif

// The shipped catalogue with one value of the shape library out of reach: the message names
// the shape library's line, not the cylinder record that placed the shape.
TEST_F(Cli, AShapeValueOutOfReachNamesTheShapeLibraryLine) {
  for (const auto& e : std::filesystem::directory_iterator(PISTRA_CATALOG_DIR)) {
    std::filesystem::copy_file(e.path(), dir / e.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::string shapes = dir.Read("FINAL.QZW");
  std::size_t at = 0;
  for (int line = 1; line < 2924; ++line)
    at = shapes.find('\n', at) + 1;
  ASSERT_EQ(shapes.compare(at, 8, "1 0.2975"), 0) << "the shipped pin's first line moved";
  shapes.replace(at, 8, "1 2147483648");
  dir.WriteRaw("FINAL.QZW", shapes);
  const Result r = Run(Data() + " draw 1500DG2-02A --dxf " + ShellQuote(Out("c.dxf")));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_EQ(r.err.rfind("pistra-cli: FINAL.QZW, line 2924: the start point x 2147483648 of shape "
                        "'pinK' is beyond",
                        0),
            0u)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(Out("c.dxf")));
}

// Runs `body` in a child process of its own and returns what it returned.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::string answer = body();
    const ssize_t n = ::write(fds[1], answer.data(), answer.size());
    ::_exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

// The message of a batch into `out`, as this process (already in its child) sees it.
std::string BatchMessage(const std::filesystem::path& catalogue, const std::filesystem::path& out) {
  cli::BatchRequest request;
  request.list = "-";
  request.out = out;
  request.quiet = true;
  std::istringstream in("1500D01-02A\n");
  std::ostringstream err;
  try {
    cli::RunBatch(catalogue, request, in, err);
    return "<no error> " + err.str();
  } catch (const OutputError& e) {
    return e.what();
  }
}

// An output folder that cannot be made is refused with the system's reason, as draw gives it
// for a file: a read-only file system, a folder this user may not write in.
TEST_F(Cli, BatchGivesTheReasonItsFolderCannotBeMade) {
  TempDir base;
  const std::filesystem::path sub = base.path() / "sub";
  namespace fs = std::filesystem;
  fs::permissions(base.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  const std::string asNobody =
      AsUnprivileged([&] { return BatchMessage(dir.path(), sub / "deeper"); });
  fs::permissions(base.path(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(asNobody, "cannot write " + (sub / "deeper").string() +
                          ": is not a folder that can be made: Permission denied");

  // A read-only view of the folder in a mount namespace of a child's own.
  const std::string readOnly = InChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(base.path().c_str(), base.path().c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, base.path().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
            0) {
      return "<no mount>";
    }
    return BatchMessage(dir.path(), sub);
  });
  if (readOnly == "<no mount>") GTEST_SKIP() << "no read-only bind mount here";
  EXPECT_EQ(readOnly, "cannot write " + sub.string() +
                          ": is not a folder that can be made: Read-only file system");
  EXPECT_FALSE(std::filesystem::exists(sub));
}

TEST_F(Cli, WrongUsageExitsSixtyFourWithUsage) {
  // clang-format off
  const char* cases[] = {
      "",
      "frobnicate",
      "check",
      "check 1500D01-02A extra",
      "draw 1500D01-02A",
      "draw 1500D01-02A --dxf a.dxf --stroke half",
      "draw 1500D01-02A --dxf a.dxf --units cm",
      "draw 1500D01-02A --dxf a.dxf --dxf-dims maybe",
      "draw 1500D01-02A --dxf a.dxf --dxf-format r14",
      "draw 1500D01-02A --dxf a.dxf --dxf-format CAD",
      "draw 1500D01-02A --dxf a.dxf --dxf-format",
      "draw 1500D01-02A --dxf a.dxf --text-size big",
      "draw 1500D01-02A --dxf a.dxf --text-size -1",
      "draw 1500D01-02A --dxf a.dxf --text-size 0",
      "draw 1500D01-02A --dxf a.dxf --size 100",
      "draw 1500D01-02A --dxf a.dxf --size 0x100",
      // The text size is read as the data files write numbers, from 0.001 on.
      "draw 1500D01-02A --dxf a.dxf --text-size 1e-300",
      "draw 1500D01-02A --dxf a.dxf --text-size 0x10",
      "draw 1500D01-02A --dxf a.dxf --text-size ' 5'",
      "draw 1500D01-02A --dxf a.dxf --text-size 0.0009",
  };
  // clang-format on
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    const Result r = Run(Data() + " " + args);
    EXPECT_EQ(r.code, 64);
    EXPECT_NE(r.err.find("usage: pistra-cli"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.dxf"));
  }
  const Result help = Run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("draw PART --dxf FILE"), std::string::npos) << help.out;
}

// A wrong command line is answered with one line of reason and the usage of its command
// alone; a mistyped command with the command it most likely meant.
TEST_F(Cli, UsageErrorsGiveTheReasonAndTheUsageOfTheirCommand) {
  const std::string draw = "usage: pistra-cli [--data DIR] draw PART --dxf FILE";
  const std::string check = "usage: pistra-cli [--data DIR] check PART [--explain]\n";
  const std::string batch = "usage: pistra-cli [--data DIR] batch [LIST]";
  struct Case {
    const char* arguments;
    const char* reason;  // the first line
    std::string usage;   // how the usage begins
    bool alone;          // the usage of one command only
  };
  // clang-format off
  const Case cases[] = {
      {"drow 1500D01-02A --dxf a.dxf", "pistra-cli: unknown command 'drow' (did you mean 'draw'?)", draw,  true},
      {"chekc 1500D01-02A",            "pistra-cli: unknown command 'chekc' (did you mean 'check'?)", check, true},
      {"batc --out x",                 "pistra-cli: unknown command 'batc' (did you mean 'batch'?)", batch, true},
      {"frobnicate",                   "pistra-cli: unknown command 'frobnicate'",                  check, false},
      {"check",                        "pistra-cli: PART is required",                              check, true},
      {"draw 1500D01-02A --dxf a.dxf --stroke half", "pistra-cli: --stroke: half not in {0,mid,full}", draw, true},
      {"draw 1500D01-02A",             "pistra-cli: draw needs an output: --dxf FILE (or a picture or a solid model)", draw, true},
      {"batch --offered",              "pistra-cli: batch needs --out DIR",                         batch, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Result r = Run(Data() + " " + c.arguments);
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.out, "");
    const std::string first = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(first, c.reason);
    EXPECT_EQ(r.err.compare(first.size() + 1, c.usage.size(), c.usage), 0) << r.err;
    // The usage of every command has one line per command after the first; one command's
    // usage has none.
    EXPECT_EQ(r.err.find("\n       pistra-cli") == std::string::npos, c.alone) << r.err;
    EXPECT_NE(r.err.find("exit codes: "), std::string::npos) << r.err;
  }
  // The nearest command within two edits; a short or distant word is no command's typo.
  struct Near {
    const char* typed;
    const char* nearest;
  };
  const std::vector<std::string> names = {"check", "draw", "accessories", "batch", "catalog-check"};
  for (const Near& n : {Near{"drow", "draw"}, Near{"DRAW", ""}, Near{"acessories", "accessories"},
                        Near{"catalogcheck", "catalog-check"}, Near{"x", ""}, Near{"dr", ""},
                        Near{"cehck", "check"}, Near{"export", ""}}) {
    EXPECT_EQ(cli::NearestCommand(n.typed, names), n.nearest) << n.typed;
  }
}

// Two outputs that lead to one file would have the second replace the first: refused as a
// usage error before anything is written, however the names reach the file.
TEST_F(Cli, OutputsNamingOneFileAreAUsageError) {
  TempDir outs;
  const auto at = [&](const std::string& name) { return ShellQuote((outs / name).string()); };
  outs.WriteRaw("drawing.dxf", "old drawing");
  std::filesystem::create_hard_link(outs / "drawing.dxf", outs / "hard.stl");
  std::filesystem::create_symlink("new.dxf", outs / "link.stl");  // to a file not made yet
  std::filesystem::create_directory(outs / "sub");
  std::filesystem::create_directory_symlink(outs / "sub", outs / "alias");
  struct Case {
    const char* name;
    std::string outputs;
    const char* said;
  };
  std::vector<Case> cases = {
      {"one name twice", " --dxf " + at("new.dxf") + " --stl " + at("new.dxf"),
       "--dxf and --stl name one file"},
      {"dot and dot-dot", " --dxf " + at("new.dxf") + " --stl " + at("sub/../new.dxf"),
       "--dxf and --stl"},
      {"link to a new file", " --dxf " + at("new.dxf") + " --stl " + at("link.stl"),
       "--dxf and --stl"},
      {"hard link", " --dxf " + at("drawing.dxf") + " --stl " + at("hard.stl"), "--dxf and --stl"},
      {"folder through a link", " --dxf " + at("sub/x.dxf") + " --stl " + at("alias/x.dxf"),
       "--dxf and --stl"},
      {"two solid models", " --step " + at("m") + " --stl " + at("./m"), "--step and --stl"},
  };
#ifdef PISTRA_WITH_PICTURES
  cases.push_back(
      {"DXF and picture", " --dxf same --png same", "--dxf and --png name one file: same"});
  cases.push_back({"two pictures", " --svg " + at("p") + " --pdf " + at("p"), "--svg and --pdf"});
#endif
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outs.path()))
      names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Run(Data() + " draw 1500D01-02A" + c.outputs, runs.path());
    EXPECT_EQ(r.code, 64) << r.err;
    EXPECT_EQ(r.err.rfind(std::string("pistra-cli: ") + c.said, 0), 0u) << r.err;
    EXPECT_EQ(listing(), before) << "nothing was written";
    EXPECT_FALSE(std::filesystem::exists(runs / "same"));
  }
  EXPECT_EQ(outs.Read("drawing.dxf"), "old drawing");
  // Different files are drawn as asked.
  const Result apart =
      Run(Data() + " draw 1500D01-02A --dxf " + at("a.dxf") + " --stl " + at("a.stl"));
  EXPECT_EQ(apart.code, 0) << apart.err;

  // A batch's manifest in its output folder named as one of its drawings could be one.
  const std::string out = " batch - --out " + at("batch");
  struct Manifest {
    std::string arguments;
    int code;
  };
  const Manifest manifests[] = {
      {out + " --manifest " + at("batch/1500D01-02A.dxf"), 64},
      {out + " --formats dxf,svg --manifest " + at("alias/../batch/x.svg"), 64},
      {out + " --formats step --manifest " + at("batch/list.step"), 64},
      {out + " --manifest " + at("batch/list.csv"), 0},
      {out + " --manifest " + at("list.dxf"), 0},  // beside the folder, not in it
  };
  for (const Manifest& m : manifests) {
    SCOPED_TRACE(m.arguments);
    std::filesystem::remove_all(outs / "batch");
    // A batch draws only from a catalogue that draws what it offers: the shipped one.
    const Result r =
        Run("--data " + ShellQuote(PISTRA_CATALOG_DIR) + m.arguments + " --quiet </dev/null");
    EXPECT_EQ(r.code, m.code) << r.err;
    if (m.code == 64) {
      EXPECT_NE(r.err.find("could be a drawing's file"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(outs / "batch")) << "nothing was made";
    }
  }
}

TEST_F(Cli, VersionNamesTheProgramTheCommitAndTheCatalogueRevision) {
  // Before, after or instead of a command; the catalogue it names is the one a command would
  // read, and a folder without one has no revision.
  const std::string shipped = std::string("catalogue ") + RevisionOfFolder(PISTRA_CATALOG_DIR).text();
  const std::string program = std::string("pistra-cli ") + kVersion + "\ncommit " + kGitCommit + "\n";
  const struct {
    const char* args;
    std::string catalogue;
  } cases[] = {{"--version", shipped},
               {"--version check X", shipped},
               {"--data /nonexistent --version", "catalogue none /nonexistent\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = Run(c.args, runs.path());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind(program + c.catalogue, 0), 0u) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_NE(std::string(kGitCommit), "");
}

TEST_F(Cli, DataFolderIsTheWorkingDirectoryWhenItHoldsTheCatalogue) {
  EXPECT_EQ(Run("check 1500D01-02A", dir.path()).out, "cylinder\n");
  // Elsewhere the shipped catalogue answers (it has no bore 1500 mount D09 either).
  const Result elsewhere = Run("check 1500D09-02A", runs.path());
  EXPECT_EQ(elsewhere.code, 1);
  EXPECT_EQ(elsewhere.err.rfind("error 2: ", 0), 0u) << elsewhere.err;
}

// The command line checks a typed part number as the part-number dialog does: on the
// shipped catalogue a side-ported rear pivot mount is an option the mount does not allow.
TEST_F(Cli, CheckAnswersAsThePartNumberDialog) {
  const std::string shipped = "--data " + ShellQuote(PISTRA_CATALOG_DIR);
  struct Case {
    const char* command;
    int code;
    const char* errorStart;
  };
  // clang-format off
  const Case cases[] = {
      {" check 1500D02-01A-50",                    1, "error 4: "},
      {" accessories 1500D02-01A-50",              1, "error 4: "},
      {" draw 1500D02-01A-50 --dxf ",              1, "error 4: "},
      {" check 1500D01-01A-50",                    0, ""},  // side ports on a nose mount
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::string command = shipped + c.command;
    if (command.back() == ' ') command += ShellQuote(Out("x.dxf"));
    const Result r = Run(command);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.err.rfind(c.errorStart, 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Out("x.dxf")));
  }
}

TEST_F(Cli, AccessoryLists) {
  const Result all = Run(Data() + " accessories");
  EXPECT_EQ(all.code, 0) << all.err;
  EXPECT_EQ(all.out, "M190008 Hex Nut 1/2-13\nM127006 Rod Clevis\n");
  const Result mine = Run(Data() + " accessories 1500D01-02A");
  EXPECT_EQ(mine.code, 0) << mine.err;
  // The desktop dialog's entry that reloads the cylinder is no accessory.
  EXPECT_EQ(mine.out.find("Reload Cylinder"), std::string::npos) << mine.out;
  EXPECT_NE(mine.out.find("M127006 Rod Clevis\n"), std::string::npos) << mine.out;
  const Result refused = Run(Data() + " accessories 1500D09-02A");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err, "error 2: Mount not with bore\n");
}

}  // namespace
}  // namespace pistra::test
