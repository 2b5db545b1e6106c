// pistra-cli writes the solid model beside or instead of the drawing: both files, in the
// stroke position and units asked for, and exit code 2 with the file named when it cannot.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// Extents of the corners of a binary STL file.
Extents StlExtents(const std::string& stl) {
  Extents e;
  if (stl.size() < 84) return e;
  std::uint32_t facets = 0;
  std::memcpy(&facets, stl.data() + 80, 4);
  for (std::uint32_t f = 0; f < facets && 84 + 50 * (f + 1) <= stl.size(); ++f) {
    for (int v = 0; v < 3; ++v) {
      float xyz[3];
      std::memcpy(xyz, stl.data() + 84 + 50 * f + 12 + 12 * v, 12);
      for (int axis = 0; axis < 3; ++axis)
        e.Add(axis, xyz[axis]);
    }
  }
  return e;
}

Ran Cli(const std::string& args) {
  return Run(std::string(PISTRA_CLI) + " --data " + PISTRA_CATALOG_DIR + " " + args + " 2>&1");
}

TEST(CliModel, WritesBothFilesWithOrWithoutTheDrawing) {
  TempDir dir;
  const auto step = dir / "a.step", stl = dir / "a.stl", dxf = dir / "a.dxf";
  const Ran only = Cli("draw 1500D02-02A --step " + step.string() + " --stl " + stl.string());
  ASSERT_EQ(only.status, 0) << only.out;
  EXPECT_EQ(only.out, step.string() + "\n" + stl.string() + "\n");
  EXPECT_EQ(ReadAll(step).rfind("ISO-10303-21;", 0), 0u);
  EXPECT_FALSE(StlExtents(ReadAll(stl)).empty());
  EXPECT_FALSE(std::filesystem::exists(dxf));

  const Ran both = Cli("draw 1500D02-02A --dxf " + dxf.string() + " --stl " + stl.string());
  ASSERT_EQ(both.status, 0) << both.out;
  EXPECT_TRUE(std::filesystem::exists(dxf));
}

// The rod tip moves out by the stroke (2 inches, 50.8 mm). The STL is in millimetres
// whatever the drawing's units, unless inches are asked for, and its header says which.
TEST(CliModel, FollowsStrokeAndUnits) {
  TempDir dir;
  const auto in = dir / "in.stl", out = dir / "out.stl", mm = dir / "mm.stl",
             inches = dir / "inches.stl";
  ASSERT_EQ(Cli("draw 1500D01-02A --stroke 0 --stl " + in.string()).status, 0);
  ASSERT_EQ(Cli("draw 1500D01-02A --stroke full --stl " + out.string()).status, 0);
  ASSERT_EQ(Cli("draw 1500D01-02A --stroke 0 --units mm --stl " + mm.string()).status, 0);
  ASSERT_EQ(Cli("draw 1500D01-02A --stroke 0 --units in --stl " + inches.string()).status, 0);
  const Extents a = StlExtents(ReadAll(in)), b = StlExtents(ReadAll(out)),
                c = StlExtents(ReadAll(mm)), d = StlExtents(ReadAll(inches));
  ASSERT_FALSE(a.empty());
  EXPECT_NEAR(b.lo[0], a.lo[0] - 50.8, 1e-3);
  EXPECT_NEAR(b.hi[0], a.hi[0], 1e-3);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(c.lo[axis], a.lo[axis], 1e-3) << axis;
    EXPECT_NEAR(c.hi[axis], a.hi[axis], 1e-3) << axis;
    EXPECT_NEAR(d.lo[axis], a.lo[axis] / 25.4, 1e-4) << axis;
    EXPECT_NEAR(d.hi[axis], a.hi[axis] / 25.4, 1e-4) << axis;
  }
  EXPECT_EQ(ReadAll(mm).rfind("1500D01-02A, millimetres", 0), 0u);
  EXPECT_EQ(ReadAll(inches).rfind("1500D01-02A, inches", 0), 0u);
}

// A model is the same file whichever process writes it and whenever, STEP and GLB alike: the
// server's ETag promises the same bytes for the same part. Separate runs lay out their memory
// differently, which must not show in the order or numbering of the records, nor in the header's
// time.
TEST(CliModel, StepIsTheSameBytesFromEveryProcess) {
  TempDir dir;
  for (const char* args : {"1500D01-01A", "1500D1-04A-02A --units mm", "M127006"}) {
    SCOPED_TRACE(args);
    std::string first;
    for (int run = 0; run < 4; ++run) {
      const auto step = dir / ("run" + std::to_string(run) + ".step");
      const auto glb = dir / ("run" + std::to_string(run) + ".glb");
      const Ran ran =
          Cli(std::string("draw ") + args + " --step " + step.string() + " --glb " + glb.string());
      ASSERT_EQ(ran.status, 0) << ran.out;
      const std::string bytes = ReadAll(step) + ReadAll(glb);
      ASSERT_EQ(bytes.rfind("ISO-10303-21;", 0), 0u);
      ASSERT_NE(bytes.find("glTF"), std::string::npos);
      if (run == 0) {
        first = bytes;
        continue;
      }
      EXPECT_TRUE(bytes == first) << "run " << run << " wrote other bytes than the first";
    }
  }
}

// A GLB is made in memory: the program needs no temporary folder for it, and leaves nothing
// in one.
TEST(CliModel, GlbNeedsNoScratchFolder) {
  TempDir dir;
  const auto glb = dir / "a.glb";
  const Ran missing =
      test::Run("TMPDIR='" + (dir / "no such folder").string() + "' " + PISTRA_CLI + " --data " +
                PISTRA_CATALOG_DIR + " draw 1500D02-02A --glb " + glb.string() + " 2>&1");
  ASSERT_EQ(missing.status, 0) << missing.out;
  EXPECT_EQ(ReadAll(glb).rfind("glTF", 0), 0u);
  std::filesystem::create_directory(dir / "tmp");
  const Ran empty = test::Run("TMPDIR=" + (dir / "tmp").string() + " " + PISTRA_CLI + " --data " +
                              PISTRA_CATALOG_DIR + " draw M129002 --glb " + glb.string() + " 2>&1");
  ASSERT_EQ(empty.status, 0) << empty.out;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
}

TEST(CliModel, RefusedTargetExitsTwoAndKeepsWhatWasThere) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const Ran folder = Cli("draw 1500D01-02A --step " + (dir / "folder").string());
  EXPECT_EQ(WEXITSTATUS(folder.status), 2) << folder.out;
  EXPECT_NE(folder.out.find("folder"), std::string::npos) << folder.out;

  const auto kept = dir / "kept.stl";
  dir.WriteRaw("kept.stl", "old");
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
  const Ran readOnly = Cli("draw 1500D01-02A --stl " + kept.string());
  EXPECT_EQ(WEXITSTATUS(readOnly.status), 2) << readOnly.out;
  EXPECT_EQ(ReadAll(kept), "old");

  const Ran refused = Cli("draw 1500X01-02A --stl " + (dir / "x.stl").string());
  EXPECT_EQ(WEXITSTATUS(refused.status), 1) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.stl"));
}

// batch writes the same model files as draw, for cylinders and accessories alike, and lists
// them in its manifest; a refused part number gets none.
TEST(CliModel, BatchWritesTheModelsDrawWrites) {
  TempDir dir;
  dir.WriteRaw("list.txt", "1500D02-02A\nM127006\n1500X01-02A\n");
  const auto out = dir / "out";
  const Ran batch = Cli("batch " + (dir / "list.txt").string() + " --out " + out.string() +
                        " --formats dxf,step,stl,glb --jobs 2 --quiet");
  EXPECT_EQ(WEXITSTATUS(batch.status), 1) << batch.out;  // one part number refused
  for (const char* part : {"1500D02-02A", "M127006"}) {
    SCOPED_TRACE(part);
    const auto stl = dir / (std::string(part) + ".stl");
    ASSERT_EQ(Cli(std::string("draw ") + part + " --stl " + stl.string()).status, 0);
    const std::string batchStl = ReadAll(out / (std::string(part) + ".stl"));
    EXPECT_FALSE(StlExtents(batchStl).empty());
    EXPECT_EQ(batchStl, ReadAll(stl));
    const std::string step = ReadAll(out / (std::string(part) + ".step"));
    EXPECT_EQ(step.rfind("ISO-10303-21;", 0), 0u);
    EXPECT_NE(step.find(part), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(out / (std::string(part) + ".dxf")));
    // The GLB draw writes is the GLB batch writes.
    const auto glb = dir / (std::string(part) + ".glb");
    ASSERT_EQ(Cli(std::string("draw ") + part + " --glb " + glb.string()).status, 0);
    const std::string batchGlb = ReadAll(out / (std::string(part) + ".glb"));
    EXPECT_EQ(batchGlb.rfind("glTF", 0), 0u);
    EXPECT_EQ(batchGlb, ReadAll(glb));
  }
  EXPECT_FALSE(std::filesystem::exists(out / "1500X01-02A.stl"));
  const std::string manifest = ReadAll(out / "manifest.csv");
  EXPECT_NE(manifest.find("1500D02-02A.dxf;1500D02-02A.step;1500D02-02A.stl;1500D02-02A.glb"),
            std::string::npos)
      << manifest;
}

}  // namespace
}  // namespace pistra::test

#endif
