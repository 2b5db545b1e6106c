// The 3MF file of a model, for 3-D printing (a bracket, a clevis), written by lib3mf from the
// mesh the STL and glTF files share: one mesh object per part, its triangles' corners welded
// into one closed surface as 3MF requires, named, with the part number and a base material of
// its finish.

#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <Model/COM/NMR_DLLInterfaces.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace {

constexpr double kMillimetresPerInch = 25.4;

// An object of the library, released when done with.
class Held {
 public:
  Held() = default;
  explicit Held(NMR::PLib3MFBase* p) : p_(p) {}
  ~Held() {
    if (p_ != nullptr) NMR::lib3mf_release(p_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  NMR::PLib3MFBase** out() { return &p_; }
  NMR::PLib3MFBase* get() const { return p_; }

 private:
  NMR::PLib3MFBase* p_ = nullptr;
};

// One part's mesh as 3MF has it: each corner once, the triangles by their corners' numbers.
struct PartMesh {
  std::vector<NMR::MODELMESHVERTEX> vertices;
  std::vector<NMR::MODELMESHTRIANGLE> triangles;
};

// The part's faces' triangles where the part stands, in millimetres or inches. Adjacent faces
// meet in the points of their shared edges, the same points on both: corners at the same
// place are one vertex.
PartMesh MeshOf(const ModelPart& part, double scale) {
  PartMesh mesh;
  std::map<std::array<float, 3>, std::uint32_t> numbers;
  const auto vertex = [&](const gp_Pnt& p) {
    const std::array<float, 3> at{static_cast<float>(p.X() * scale),
                                  static_cast<float>(p.Y() * scale),
                                  static_cast<float>(p.Z() * scale)};
    const auto [found, added] = numbers.try_emplace(at, static_cast<std::uint32_t>(numbers.size()));
    if (added) mesh.vertices.push_back({{at[0], at[1], at[2]}});
    return found->second;
  };
  for (TopExp_Explorer e(part.shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location where;
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, where);
    if (triangulation.IsNull()) continue;
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    const gp_Trsf move = part.placement * where.Transformation();
    for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
      int n[3] = {0, 0, 0};
      triangulation->Triangle(t).Get(n[0], n[1], n[2]);
      if (reversed) std::swap(n[1], n[2]);
      NMR::MODELMESHTRIANGLE triangle{};
      for (int k = 0; k < 3; ++k)
        triangle.m_nIndices[k] = vertex(triangulation->Node(n[k]).Transformed(move));
      // A triangle whose corners fell on one point has no area and no place in the file.
      const auto* c = triangle.m_nIndices;
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
      mesh.triangles.push_back(triangle);
    }
  }
  return mesh;
}

void Check(LIB3MFRESULT result, const std::string& part, const char* what) {
  if (result != LIB3MF_OK) throw OutputError(part, std::string("solid model: 3MF: ") + what);
}

std::uint8_t Byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// A UUID that stands for `key` (the part, its role, the catalogue): the 3MF writer would
// draw random ones, and the same part would be another file each time. Two FNV-1a hashes of
// the key give its 128 bits, marked as a UUID of its own kind (version 8, RFC 9562).
std::string UuidOf(const std::string& key) {
  std::uint64_t halves[2] = {14695981039346656037ULL, 1099511628211ULL * 31};
  for (std::uint64_t& h : halves) {
    for (const char c : key) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ULL;
    }
  }
  halves[0] = (halves[0] & ~0xF000ULL) | 0x8000ULL;        // the version in the third group
  halves[1] = (halves[1] & ~(3ULL << 62)) | (2ULL << 62);  // the variant
  char text[40];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(halves[0] >> 32),
                static_cast<unsigned long long>((halves[0] >> 16) & 0xFFFF),
                static_cast<unsigned long long>(halves[0] & 0xFFFF),
                static_cast<unsigned long long>(halves[1] >> 48),
                static_cast<unsigned long long>(halves[1] & 0xFFFFFFFFFFFFULL));
  return text;
}

}  // namespace

std::string ThreeMfBytes(const PartModel::Solid& model, bool inches) {
  const std::string& part = model.partNumber;
  MeshParts(model);
  const double scale =
      inches ? 1.0 / model.unitFactor : (model.unitFactor > 1 ? 1.0 : kMillimetresPerInch);
  Held file;
  Check(NMR::lib3mf_createmodel(file.out()), part, "no model");
  Check(NMR::lib3mf_model_setunit(file.get(),
                                  inches ? NMR::MODELUNIT_INCH : NMR::MODELUNIT_MILLIMETER),
        part, "no unit");
  Check(NMR::lib3mf_model_addmetadatautf8(file.get(), "Title", part.c_str()), part, "no title");
  if (!model.maker.empty()) {
    Check(NMR::lib3mf_model_addmetadatautf8(file.get(), "Designer", model.maker.c_str()), part,
          "no designer");
  }
  Check(NMR::lib3mf_model_addmetadatautf8(file.get(), "Description",
                                          (part + ": " + model.description).c_str()),
        part, "no description");
  // One base material per finish, in the sRGB colour the other files give it.
  Held materials;
  Check(NMR::lib3mf_model_addbasematerialgroup(file.get(), materials.out()), part, "no materials");
  DWORD group = 0;
  Check(NMR::lib3mf_basematerial_getresourceid(materials.get(), &group), part, "no materials");
  std::map<Finish, DWORD> finishes;
  for (const ModelPart& p : model.parts) {
    if (finishes.count(p.finish)) continue;
    const PartLook look = LookOfFinish(p.finish);
    DWORD index = 0;
    Check(NMR::lib3mf_basematerial_addmaterialutf8(materials.get(), look.name, Byte(look.r),
                                                   Byte(look.g), Byte(look.b), &index),
          part, "no material");
    // Opaque: the library leaves the colour's alpha at none.
    Check(NMR::lib3mf_basematerial_setdisplaycolorrgba(materials.get(), index, Byte(look.r),
                                                       Byte(look.g), Byte(look.b), 255),
          part, "no colour");
    finishes[p.finish] = index;
  }
  for (const ModelPart& p : model.parts) {
    PartMesh mesh = MeshOf(p, scale);
    if (mesh.triangles.empty()) throw OutputError(part, "solid model: 3MF: a part has no mesh");
    Held object;
    Check(NMR::lib3mf_model_addmeshobject(file.get(), object.out()), part, "no object");
    const std::string name = part + " " + p.role;
    Check(NMR::lib3mf_object_setnameutf8(object.get(), name.c_str()), part, "no name");
    Check(NMR::lib3mf_object_setpartnumberutf8(object.get(), part.c_str()), part, "no number");
    const std::string key = model.revision + "\n" + name;
    Check(NMR::lib3mf_object_setuuidutf8(object.get(), UuidOf(key + "\nobject").c_str()), part,
          "no object id");
    Check(NMR::lib3mf_meshobject_setgeometry(
              object.get(), mesh.vertices.data(), static_cast<DWORD>(mesh.vertices.size()),
              mesh.triangles.data(), static_cast<DWORD>(mesh.triangles.size())),
          part, "no mesh");
    BOOL closed = false;
    Check(NMR::lib3mf_meshobject_ismanifoldandoriented(object.get(), &closed), part, "no check");
    if (!closed)
      throw OutputError(part, "solid model: 3MF: the mesh of " + name + " is not closed");
    Held defaults;
    Check(NMR::lib3mf_object_createdefaultpropertyhandler(object.get(), defaults.out()), part,
          "no material");
    Check(NMR::lib3mf_defaultpropertyhandler_setbasematerial(defaults.get(), group,
                                                             finishes[p.finish]),
          part, "no material");
    Held item;
    Check(NMR::lib3mf_model_addbuilditem(file.get(), object.get(), nullptr, item.out()), part,
          "no build item");
    Check(NMR::lib3mf_builditem_setuuidutf8(item.get(), UuidOf(key + "\nitem").c_str()), part,
          "no item id");
  }
  Check(NMR::lib3mf_model_setbuilduuidutf8(
            file.get(), UuidOf(model.revision + "\n" + part + "\nbuild").c_str()),
        part, "no build id");
  Held writer;
  Check(NMR::lib3mf_model_querywriter(file.get(), "3mf", writer.out()), part, "no writer");
  ULONG64 size = 0;
  Check(NMR::lib3mf_writer_getstreamsize(writer.get(), &size), part, "no size");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  Check(NMR::lib3mf_writer_writetobuffer(writer.get(), reinterpret_cast<BYTE*>(bytes.data()), size),
        part, "not written");
  return bytes;
}

std::string PartModel::ThreeMf(StlUnit unit) const {
  try {
    return ThreeMfBytes(solid(), unit == StlUnit::Inches);
  } catch (const Standard_Failure& failure) {
    throw OutputError(partNumber(),
                      std::string("solid model: 3MF failed: ") + failure.GetMessageString());
  }
}

}  // namespace pistra
