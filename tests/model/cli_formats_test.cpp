// pistra-cli writes every format it has, by draw and batch alike, and says so in its help:
// IGES, OBJ with its material file beside it, and 3MF.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model/probe.h"
#include "support/tempdir.h"

#ifdef PISTRA_CLI

namespace pistra::test {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Ran Cli(const std::string& args) {
  return Run(std::string(PISTRA_CLI) + " --data " + PISTRA_CATALOG_DIR + " " + args + " 2>&1");
}

const char* const kEveryFormat[] = {"dxf", "dxf-cad", "png",  "svg", "pdf", "step",
                                    "stl", "glb",     "iges", "obj", "3mf"};

TEST(CliFormats, HelpAndUsageNameEveryFormat) {
  const Ran help = Cli("batch --help");
  ASSERT_EQ(help.status, 0) << help.out;
  const Ran wrong = Cli("batch - --out /nonexistent --formats dwg");
  EXPECT_EQ(WEXITSTATUS(wrong.status), 64) << wrong.out;
  const Ran drawHelp = Cli("draw --help");
  for (const char* format : kEveryFormat) {
    EXPECT_NE(help.out.find(format), std::string::npos) << format << "\n" << help.out;
    EXPECT_NE(wrong.out.find(std::string(" ") + format), std::string::npos) << format << "\n"
                                                                            << wrong.out;
  }
  for (const char* option : {"--step", "--stl", "--glb", "--iges", "--obj", "--3mf"}) {
    EXPECT_NE(drawHelp.out.find(option), std::string::npos) << option << "\n" << drawHelp.out;
  }
}

// draw writes the OBJ and its material file beside it, the OBJ naming it; batch writes the
// same bytes under the part's name and lists every file in its manifest.
TEST(CliFormats, DrawAndBatchWriteIgesAndObjAlike) {
  TempDir dir;
  const auto iges = dir / "one.igs", obj = dir / "one.obj";
  const auto printed = dir / "one.3mf";
  const Ran draw = Cli("draw 1500D02-02A --iges " + iges.string() + " --obj " + obj.string() +
                       " --3mf " + printed.string());
  ASSERT_EQ(draw.status, 0) << draw.out;
  EXPECT_EQ(draw.out, iges.string() + "\n" + printed.string() + "\n" + obj.string() + "\n" +
                          (dir / "one.mtl").string() + "\n");
  EXPECT_EQ(ReadAll(printed).rfind("PK", 0), 0u);  // a zip package
  const std::string objText = ReadAll(obj);
  EXPECT_NE(objText.find("\nmtllib one.mtl\n"), std::string::npos) << objText.substr(0, 400);
  EXPECT_NE(ReadAll(dir / "one.mtl").find("newmtl "), std::string::npos);
  // The IGES start section is one line marked S in column 73.
  const std::string igesText = ReadAll(iges);
  ASSERT_GT(igesText.size(), 80u);
  EXPECT_EQ(igesText[72], 'S');

  dir.WriteRaw("list.txt", "1500D02-02A\nM127006\n");
  const auto out = dir / "out";
  const Ran batch = Cli("batch " + (dir / "list.txt").string() + " --out " + out.string() +
                        " --formats iges,obj,3mf --jobs 2 --quiet");
  ASSERT_EQ(batch.status, 0) << batch.out;
  EXPECT_EQ(ReadAll(out / "1500D02-02A.igs"), igesText);
  EXPECT_EQ(ReadAll(out / "1500D02-02A.3mf"), ReadAll(printed));
  EXPECT_EQ(ReadAll(out / "1500D02-02A.mtl"), ReadAll(dir / "one.mtl"));
  std::string renamed = objText;
  renamed.replace(renamed.find("mtllib one.mtl"), 14, "mtllib 1500D02-02A.mtl");
  EXPECT_EQ(ReadAll(out / "1500D02-02A.obj"), renamed);
  const std::string manifest = ReadAll(out / "manifest.csv");
  for (const char* part : {"1500D02-02A", "M127006"}) {
    const std::string p = part;
    EXPECT_NE(manifest.find(p + ".igs;" + p + ".3mf;" + p + ".obj;" + p + ".mtl"),
              std::string::npos)
        << manifest;
  }
}

// An OBJ named as its own material file would be written over by it.
TEST(CliFormats, ObjAndItsMaterialFileAreTwoFiles) {
  TempDir dir;
  const Ran same = Cli("draw 1500D02-02A --obj " + (dir / "a.mtl").string());
  EXPECT_EQ(WEXITSTATUS(same.status), 64) << same.out;
  const Ran clash = Cli("draw 1500D02-02A --obj " + (dir / "a.obj").string() + " --step " +
                        (dir / "a.mtl").string());
  EXPECT_EQ(WEXITSTATUS(clash.status), 64) << clash.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "a.obj"));
}

// --detail simple: fewer faces in the STEP file, the same bytes from draw and batch; a wrong
// detail is a usage error.
TEST(CliFormats, SimpleDetailInDrawAndBatch) {
  TempDir dir;
  const auto full = dir / "full.step", simple = dir / "simple.step";
  ASSERT_EQ(Cli("draw 1500D02-02A-20 --step " + full.string()).status, 0);
  ASSERT_EQ(Cli("draw 1500D02-02A-20 --detail simple --step " + simple.string()).status, 0);
  const auto faces = [](const std::string& step) {
    int n = 0;
    for (std::size_t at = step.find("ADVANCED_FACE"); at != std::string::npos;
         at = step.find("ADVANCED_FACE", at + 1))
      ++n;
    return n;
  };
  const std::string simpleText = ReadAll(simple);
  EXPECT_GT(faces(simpleText), 0);
  EXPECT_LT(faces(simpleText) * 3, faces(ReadAll(full)) * 2);
  dir.WriteRaw("list.txt", "1500D02-02A-20\n");
  const auto out = dir / "out";
  ASSERT_EQ(Cli("batch " + (dir / "list.txt").string() + " --out " + out.string() +
                " --formats step --detail simple --quiet")
                .status,
            0);
  EXPECT_EQ(ReadAll(out / "1500D02-02A-20.step"), simpleText);
  EXPECT_EQ(WEXITSTATUS(Cli("draw 1500D02-02A --detail rough --step " + simple.string()).status),
            64);
}

}  // namespace
}  // namespace pistra::test

#endif
