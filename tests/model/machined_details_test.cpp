// What a part's machining shows that its envelope does not: the hollow rod's bore named in the
// model's unit.

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "model/probe.h"

namespace pistra::test {
namespace {

// A word of `name` that is a decimal number of inches as the catalogue writes them: a point
// followed by three digits (".100", ".175").
bool HasInchDecimal(const std::string& name) {
  for (std::size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1)) {
    const bool wordStart = at == 0 || name[at - 1] == ' ';
    int digits = 0;
    while (at + 1 + digits < name.size() &&
           std::isdigit(static_cast<unsigned char>(name[at + 1 + digits]))) {
      ++digits;
    }
    if (wordStart && digits == 3) return true;
  }
  return false;
}

// --------------------------------------------------------------------------- hollow rod

struct HollowCase {
  const char* part;
  int units;
  const char* name;  // the bore's face name
  double inches;     // the bore's diameter as the rod note gives it
};

// clang-format off
const HollowCase kHollowRods[] = {
    {"1062DH3-02A", 1, "2.54 Thru Hole", 0.100},
    {"1250DH3-02A", 1, "3.81 Thru Hole", 0.150},
    {"1500DH3-02A", 1, "4.45 Thru Hole", 0.175},
    {"1062DH3-02A", 0, ".100 Thru Hole", 0.100},
    {"1500DH3-02A", 0, ".175 Thru Hole", 0.175},
};
// clang-format on

class HollowRodBore : public ::testing::TestWithParam<HollowCase> {};

// The hollow rod's bore carries the rod note's words for it in the STEP file, its length in
// the model's unit as the drawing gives the note: no inch decimal on a millimetre model.
TEST_P(HollowRodBore, IsNamedInTheModelsUnit) {
  const HollowCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  const ModelPart* rod = FindPart(model, "rod");
  ASSERT_NE(rod, nullptr);
  int faces = 0;
  for (const NamedFace& f : rod->namedFaces) {
    if (f.name != c.name) continue;
    ++faces;
    const BRepAdaptor_Surface surface(TopoDS::Face(f.face));
    ASSERT_EQ(surface.GetType(), GeomAbs_Cylinder);
    EXPECT_NEAR(surface.Cylinder().Radius(), c.inches / 2 * d.u(), 1e-9 * d.u());
    EXPECT_TRUE(surface.Cylinder().Axis().Direction().IsParallel(gp::DX(), 1e-9));
  }
  EXPECT_GE(faces, 1) << "no face named \"" << c.name << "\"";
  const std::string step = model.Step();
  EXPECT_NE(step.find(std::string("ADVANCED_FACE('") + c.name + "',"), std::string::npos);
  if (c.units != 0) {
    for (const ModelPart& part : model.solid().parts) {
      for (const NamedFace& f : part.namedFaces)
        EXPECT_FALSE(HasInchDecimal(f.name)) << part.role << ": " << f.name;
    }
  }
  // The simplified model has no bore through the rod, and so no name for it.
  const PartModel simple(d.ctx(), d.ctx().request, PartModel::Detail::Simple);
  EXPECT_EQ(simple.Step().find("Thru Hole"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HollowRodBore, ::testing::ValuesIn(kHollowRods),
                         [](const auto& test) {
                           std::string name = test.param.part;
                           name += test.param.units ? "_mm" : "_in";
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace pistra::test
