// The last check before a part is written: one valid closed solid, its material inside.

#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>
#include <gtest/gtest.h>

#include <string>

#include "data/errors.h"
#include "model/solid.h"

namespace pistra::test {
namespace {

// A box of 1 by 2 by 3 with its low corner at x, so its volume is 6. Starting at 0 and at 5, two
// of them lie 4 apart and stay separate solids.
TopoDS_Shape Block(double x) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, 0, 0), gp_Pnt(x + 1, 2, 3)).Shape();
}

TopoDS_Shape TwoBlocks() {
  TopoDS_Compound both;
  BRep_Builder builder;
  builder.MakeCompound(both);
  builder.Add(both, Block(0));
  builder.Add(both, Block(5));
  return both;
}

// A block's faces but one, sewn into a solid that does not close.
TopoDS_Shape Lidless() {
  const TopoDS_Shape block = Block(0);
  BRepBuilderAPI_Sewing sewing;
  int face = 0;
  // The explorer meets each of the six faces of the box once, so leaving out index 5 gives five
  // faces whose sewn shell has one open side.
  for (TopExp_Explorer e(block, TopAbs_FACE); e.More(); e.Next(), ++face) {
    if (face != 5) sewing.Add(e.Current());
  }
  sewing.Perform();
  TopoDS_Solid solid;
  BRep_Builder builder;
  builder.MakeSolid(solid);
  // The builder adds the shell without checking that it closes, which is what lets an open solid
  // be made here at all.
  builder.Add(solid, TopoDS::Shell(TopExp_Explorer(sewing.SewedShape(), TopAbs_SHELL).Current()));
  return solid;
}

struct RefusedCase {
  const char* name;
  // A function and not a finished shape, so the kernel builds it while the test runs and not
  // during static initialisation. Lambdas without captures convert to this pointer.
  TopoDS_Shape (*shape)();
  const char* problem;
};

// clang-format off
const RefusedCase kRefused[] = {
    {"Nothing",    [] { return TopoDS_Shape(); },            "nothing was built"},
    {"TwoSolids",  TwoBlocks,                                 "2 solids instead of one"},
    {"InsideOut",  [] { return Block(0).Reversed(); },        "inside out"},
    {"Open",       Lidless,                                   "the kernel finds the solid invalid"},
};
// clang-format on

class ConfirmSolidRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ConfirmSolidRefuses, NamingThePartAndWhy) {
  const RefusedCase& c = GetParam();
  try {
    ConfirmSolid(c.shape(), "1500D01-01A body");
    ADD_FAILURE() << "accepted";
  } catch (const OutputError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("1500D01-01A body"), std::string::npos) << what;
    EXPECT_NE(what.find(c.problem), std::string::npos) << what;
  }
}

// GoogleTest makes these names part of the test names, so they must be unique and hold no spaces
// or dashes.
INSTANTIATE_TEST_SUITE_P(Shape, ConfirmSolidRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ConfirmSolid, ReturnsTheOneSolid) {
  const TopoDS_Shape block = Block(0);
  const TopoDS_Shape solid = ConfirmSolid(block, "block");
  EXPECT_EQ(solid.ShapeType(), TopAbs_SOLID);
  // IsSame asks for the same underlying shape at the same location, so an equal copy would fail
  // here.
  EXPECT_TRUE(solid.IsSame(block));
  EXPECT_NEAR(SolidVolume(solid), 6.0, 1e-9);
}

}  // namespace
}  // namespace pistra::test
