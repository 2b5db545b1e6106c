// The two exchange files of a model, produced as bytes: STEP AP214 with the drawing's length
// unit, and binary STL of the kernel's mesh.

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <sstream>

#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Largest distance of a facet from the surface, in inches, and largest angle between facets
// along a curve.
constexpr double kMeshDeflection = 0.001;
constexpr double kMeshAngle = 0.35;

// The kernel's STEP translator reads its unit and schema from process-wide settings, and its
// default messenger prints transfer statistics on standard output; one writer at a time sets
// what it needs under this lock.
std::mutex& StepLock() {
  static std::mutex lock;
  return lock;
}

void SilenceKernelMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  });
}

void PutFloat(std::string& out, double value) {
  static_assert(std::endian::native == std::endian::little, "STL is little-endian");
  const float f = static_cast<float>(value);
  char bytes[4];
  std::memcpy(bytes, &f, 4);
  out.append(bytes, 4);
}

void PutCount(std::string& out, std::uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}

}  // namespace

std::string StepBytes(const TopoDS_Shape& shape, const std::string& part, double unitFactor) {
  const bool inches = !(unitFactor > 1);
  const double millimetres = inches ? kMillimetresPerInch : 1.0;
  SilenceKernelMessages();
  std::lock_guard<std::mutex> hold(StepLock());
  // The writer's constructor registers these settings on first use; set them after it.
  STEPControl_Writer writer;
  Interface_Static::SetCVal("write.step.schema", "AP214IS");
  Interface_Static::SetCVal("write.step.unit", inches ? "INCH" : "MM");
  Handle(StepData_StepModel) model = writer.Model(true);
  // The shape is in drawing units: the translator writes its numbers as they are.
  model->SetLocalLengthUnit(millimetres);
  model->SetWriteLengthUnit(millimetres);
  if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone) {
    throw OutputError(part, "solid model: the STEP translator refused it");
  }
  // The translator numbers its products through the life of the process; the part number
  // alone names this one, so the same part gives the same file in any process.
  const Handle(TCollection_HAsciiString) name = new TCollection_HAsciiString(part.c_str());
  for (Standard_Integer i = 1; i <= writer.Model()->NbEntities(); ++i) {
    const Handle(StepBasic_Product) product =
        Handle(StepBasic_Product)::DownCast(writer.Model()->Value(i));
    if (product.IsNull()) continue;
    product->SetId(name);
    product->SetName(name);
  }
  APIHeaderSection_MakeHeader header(writer.Model());
  header.SetName(new TCollection_HAsciiString(part.c_str()));
  header.SetOriginatingSystem(new TCollection_HAsciiString("Pistra"));
  StepData_StepWriter text(writer.Model());
  text.SendModel(Handle(StepData_Protocol)::DownCast(writer.Model()->Protocol()));
  std::ostringstream bytes;
  if (!text.Print(bytes)) throw OutputError(part, "solid model: the STEP file was not written");
  return bytes.str();
}

std::string StlBytes(const TopoDS_Shape& shape, double unitFactor) {
  // The mesher keeps its triangles on the faces; a second call with the same tolerances
  // finds them there and does no work.
  const TopoDS_Shape& meshed = shape;
  BRepMesh_IncrementalMesh mesher(meshed, kMeshDeflection * unitFactor, false, kMeshAngle, false);
  std::string facets;
  std::uint32_t count = 0;
  for (TopExp_Explorer e(meshed, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location where;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, where);
    if (mesh.IsNull()) continue;
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    const gp_Trsf move = where.Transformation();
    for (int t = 1; t <= mesh->NbTriangles(); ++t) {
      int n1 = 0, n2 = 0, n3 = 0;
      mesh->Triangle(t).Get(n1, n2, n3);
      if (reversed) std::swap(n2, n3);
      const std::array<gp_Pnt, 3> p{mesh->Node(n1).Transformed(move),
                                    mesh->Node(n2).Transformed(move),
                                    mesh->Node(n3).Transformed(move)};
      gp_Vec normal = gp_Vec(p[0], p[1]).Crossed(gp_Vec(p[0], p[2]));
      if (normal.Magnitude() > 0) normal.Normalize();
      PutFloat(facets, normal.X());
      PutFloat(facets, normal.Y());
      PutFloat(facets, normal.Z());
      for (const gp_Pnt& corner : p) {
        PutFloat(facets, corner.X());
        PutFloat(facets, corner.Y());
        PutFloat(facets, corner.Z());
      }
      facets.append(2, '\0');
      ++count;
    }
  }
  std::string header =
      unitFactor > 1 ? "Pistra solid model, millimetres" : "Pistra solid model, inches";
  header.resize(80, ' ');
  std::string out = header;
  PutCount(out, count);
  return out + facets;
}

}  // namespace pistra
