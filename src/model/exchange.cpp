// The exchange files of a model, produced as bytes from one assembly document of named,
// coloured parts: STEP AP214 with the drawing's length unit, binary glTF, and binary STL of
// the same mesh.

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepMesh_Context.hxx>
#include <BRepMesh_CustomDelaunayBaseMeshAlgo.hxx>
#include <BRepMesh_CylinderRangeSplitter.hxx>
#include <BRepMesh_DelabellaBaseMeshAlgo.hxx>
#include <BRepMesh_DelabellaMeshAlgoFactory.hxx>
#include <BRepMesh_DefaultRangeSplitter.hxx>
#include <BRepMesh_DelaunayDeflectionControlMeshAlgo.hxx>
#include <BRepMesh_FaceDiscret.hxx>
#include <BRepMesh_GeomTool.hxx>
#include <BRepMesh_NodeInsertionMeshAlgo.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <IMeshTools_MeshAlgoFactory.hxx>
#include <IMeshData_Edge.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshData_PCurve.hxx>
#include <IMeshData_Wire.hxx>
#include <IMeshTools_Parameters.hxx>
#include <BRep_Tool.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Message_ProgressRange.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <RWGltf_CafWriter.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepVisual_MechanicalDesignGeometricPresentationRepresentation.hxx>
#include <StepVisual_StyledItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Torus.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_VisMaterial.hxx>
#include <XCAFDoc_VisMaterialTool.hxx>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Largest distance of a facet from the surface, in inches, and largest angle between facets
// along a curve: a 1/16-inch hole is round to the eye in the web page's view.
constexpr double kMeshDeflection = 0.001;
constexpr double kMeshAngle = 0.35;

// The kernel's STEP translator reads its unit and schema from process-wide settings, its
// document application is one for the process, and its default messenger prints transfer
// statistics on standard output; one writer at a time does its work under this lock.
std::mutex& KernelLock() {
  static std::mutex lock;
  return lock;
}

void SilenceKernelMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  });
}

struct Look {
  const char* name;
  double r, g, b;
};

// Clear anodised aluminium for the body, hard chrome for the rod, plain steel for pins and
// brackets, zinc plate for nuts.
Look LookOf(Finish finish) {
  switch (finish) {
    case Finish::Anodised:
      return {"anodised aluminium", 0.62, 0.66, 0.72};
    case Finish::Chrome:
      return {"hard chrome", 0.90, 0.91, 0.93};
    case Finish::Steel:
      return {"steel", 0.36, 0.37, 0.40};
    case Finish::Zinc:
      return {"zinc plate", 0.78, 0.76, 0.64};
  }
  return {"steel", 0.36, 0.37, 0.40};
}

std::string PartName(const PartModel::Solid& model, const ModelPart& part) {
  return model.partNumber + " " + part.role;
}

// The assembly document: the product, and under it one named, coloured component per part,
// its length unit the drawing's.
class Assembly {
 public:
  explicit Assembly(const PartModel::Solid& model) {
    const Handle(XCAFApp_Application) app = XCAFApp_Application::GetApplication();
    app->NewDocument("MDTV-XCAF", doc_);
    const double metresPerUnit = model.unitFactor > 1 ? 0.001 : kMillimetresPerInch / 1000;
    XCAFDoc_DocumentTool::SetLengthUnit(doc_, metresPerUnit);
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc_->Main());
    const Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc_->Main());
    const Handle(XCAFDoc_VisMaterialTool) materials =
        XCAFDoc_DocumentTool::VisMaterialTool(doc_->Main());
    product_ = shapes->NewShape();
    TDataStd_Name::Set(product_, TCollection_ExtendedString(model.partNumber.c_str()));
    std::map<Finish, TDF_Label> finishes;
    for (const ModelPart& part : model.parts) {
      const std::string name = PartName(model, part);
      const TDF_Label label = shapes->AddShape(part.shape, false);
      TDataStd_Name::Set(label, TCollection_ExtendedString(name.c_str()));
      for (const NamedFace& face : part.namedFaces) {
        const TDF_Label sub = shapes->AddSubShape(label, face.face);
        if (!sub.IsNull()) TDataStd_Name::Set(sub, TCollection_ExtendedString(face.name.c_str()));
      }
      const Look look = LookOf(part.finish);
      const Quantity_Color colour(look.r, look.g, look.b, Quantity_TOC_sRGB);
      colours->SetColor(label, colour, XCAFDoc_ColorGen);
      if (!finishes.count(part.finish)) {
        Handle(XCAFDoc_VisMaterial) material = new XCAFDoc_VisMaterial();
        XCAFDoc_VisMaterialCommon common;
        common.DiffuseColor = colour;
        common.IsDefined = true;
        material->SetCommonMaterial(common);
        material->SetRawName(new TCollection_HAsciiString(look.name));
        finishes[part.finish] = materials->AddMaterial(material, look.name);
      }
      materials->SetShapeMaterial(label, finishes[part.finish]);
      const TDF_Label component = shapes->AddComponent(product_, label, TopLoc_Location());
      TDataStd_Name::Set(component, TCollection_ExtendedString(name.c_str()));
    }
    shapes->UpdateAssemblies();
  }
  ~Assembly() { XCAFApp_Application::GetApplication()->Close(doc_); }
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;

  const Handle(TDocStd_Document)& doc() const { return doc_; }

 private:
  Handle(TDocStd_Document) doc_;
  TDF_Label product_;
};

// A tube's rolled end is a slender ring (a torus whose tube is a thirtieth to a fiftieth of its
// size). The kernel grids a torus as finely around as its slenderness times the steps across,
// hundreds of points each classified against the face's outline. Here the grid's steps are set
// by the deflection alone: around by the ring's widest circle, across by its tube's, each
// within half the limit, since a facet's diagonal strays by about the sum of the two.
class TorusGrid : public BRepMesh_DefaultRangeSplitter {
 public:
  Handle(IMeshData::ListOfPnt2d) GenerateSurfaceNodes(
      const IMeshTools_Parameters& /*fineness*/) const override {
    const gp_Torus torus = GetSurface()->Torus();
    const double deflection = GetDFace()->GetDeflection() / 2;
    const auto steps = [deflection](double radius, double span) {
      constexpr double kRightAngle = 1.5707963267948966;
      const double step = deflection < radius ? 2 * std::acos(1 - deflection / radius) : kRightAngle;
      return std::max(1, static_cast<int>(std::ceil(span / std::min(step, kRightAngle))));
    };
    const auto [u0, u1] = GetRangeU();
    const auto [v0, v1] = GetRangeV();
    const int around = steps(torus.MajorRadius() + torus.MinorRadius(), u1 - u0);
    const int across = steps(torus.MinorRadius(), v1 - v0);
    Handle(IMeshData::ListOfPnt2d) nodes = new IMeshData::ListOfPnt2d();
    for (int i = 1; i < around; ++i) {
      for (int j = 1; j < across; ++j) {
        nodes->Append(gp_Pnt2d(u0 + (u1 - u0) * i / around, v0 + (v1 - v0) * j / across));
      }
    }
    return nodes;
  }
};

// A ring's triangulation: its outline's points and the grid's, all triangulated at once. A
// rolled end's outline is its two circles and the seam, the border of its range of parameters,
// so every point of the grid is inside it; the kernel would classify each against the
// outline's hundreds of points, costing more than the rest of the face together. Only a ring
// whose outline is anything else (a ring cut by a hole) has its points classified.
class RingMesh
    : public BRepMesh_NodeInsertionMeshAlgo<
          TorusGrid, BRepMesh_CustomDelaunayBaseMeshAlgo<BRepMesh_DelabellaBaseMeshAlgo>> {
 protected:
  Standard_Boolean initDataStructure() override {
    if (!NodeInsertion::initDataStructure()) return false;
    const Handle(IMeshData::ListOfPnt2d) nodes =
        getRangeSplitter().GenerateSurfaceNodes(getParameters());
    const bool plain = OutlineIsBorder();
    for (IMeshData::ListOfPnt2d::Iterator node(*nodes); node.More(); node.Next()) {
      const gp_Pnt2d& uv = node.Value();
      if (plain || getClassifier()->Perform(uv) == TopAbs_IN) {
        registerNode(getRangeSplitter().Point(uv), uv, BRepMesh_Free, false);
      }
    }
    return true;
  }

  std::pair<Standard_Integer, Standard_Integer> getCellsCount(Standard_Integer vertices) override {
    return BRepMesh_GeomTool::CellsCount(getDFace()->GetSurface(), vertices,
                                         getDFace()->GetDeflection(), &getRangeSplitter());
  }

 private:
  using NodeInsertion = BRepMesh_NodeInsertionMeshAlgo<
      TorusGrid, BRepMesh_CustomDelaunayBaseMeshAlgo<BRepMesh_DelabellaBaseMeshAlgo>>;

  // One wire, each of whose segments runs along one side of the range's rectangle.
  bool OutlineIsBorder() const {
    const IMeshData::IFaceHandle& face = getDFace();
    if (face->WiresNb() != 1) return false;
    const auto [u0, u1] = getRangeSplitter().GetRangeU();
    const auto [v0, v1] = getRangeSplitter().GetRangeV();
    const auto [tu, tv] = getRangeSplitter().GetToleranceUV();
    const auto sides = [&](const gp_Pnt2d& p) {
      return (std::fabs(p.X() - u0) < tu ? 1 : 0) | (std::fabs(p.X() - u1) < tu ? 2 : 0) |
             (std::fabs(p.Y() - v0) < tv ? 4 : 0) | (std::fabs(p.Y() - v1) < tv ? 8 : 0);
    };
    const IMeshData::IWireHandle& wire = face->GetWire(0);
    if (wire->IsSet(IMeshData_SelfIntersectingWire) || wire->IsSet(IMeshData_OpenWire)) {
      return false;
    }
    for (int e = 0; e < wire->EdgesNb(); ++e) {
      const IMeshData::IPCurveHandle& curve =
          wire->GetEdge(e)->GetPCurve(face.get(), wire->GetEdgeOrientation(e));
      for (int i = 1; i < curve->ParametersNb(); ++i) {
        if ((sides(curve->GetPoint(i - 1)) & sides(curve->GetPoint(i))) == 0) return false;
      }
    }
    return true;
  }
};

// The kernel's triangulation of each kind of face, but for rings and cylinders. Cylinders are
// joined by the faster triangulation too, with the kernel's deflection control adding points
// where a facet would stray (the default inserts every point of the outline one at a time).
class PartMeshAlgorithms : public IMeshTools_MeshAlgoFactory {
 public:
  Handle(IMeshTools_MeshAlgo) GetAlgo(GeomAbs_SurfaceType surface,
                                      const IMeshTools_Parameters& fineness) const override {
    using Delabella = BRepMesh_CustomDelaunayBaseMeshAlgo<BRepMesh_DelabellaBaseMeshAlgo>;
    switch (surface) {
      case GeomAbs_Cylinder:
        return Gridded(new BRepMesh_DelaunayDeflectionControlMeshAlgo<
                       BRepMesh_CylinderRangeSplitter, Delabella>());
      case GeomAbs_Torus:
        return new RingMesh();
      default:
        return delabella_->GetAlgo(surface, fineness);
    }
  }

 private:
  // The grid's points go in with the outline's, and all are triangulated at once: inserted
  // into a finished triangulation one at a time, they cost more than the rest of the face.
  template <class Algorithm>
  static Handle(IMeshTools_MeshAlgo) Gridded(Algorithm* algorithm) {
    algorithm->SetPreProcessSurfaceNodes(true);
    return algorithm;
  }

  // Planes and the rest: the same points as the default's, joined by a faster triangulation
  // of each face's outline (the default spends most of its time in the large, thin triangles
  // of flat rings).
  Handle(IMeshTools_MeshAlgoFactory) delabella_ = new BRepMesh_DelabellaMeshAlgoFactory();
};

// Each part's faces get their triangles once; the STL and glTF files share them.
void Mesh(const PartModel::Solid& model) {
  std::call_once(model.meshed, [&] {
    const Handle(IMeshTools_ModelAlgo) faces = new BRepMesh_FaceDiscret(new PartMeshAlgorithms());
    for (const ModelPart& part : model.parts) {
      Handle(IMeshTools_Context) context = new BRepMesh_Context();
      context->SetFaceDiscret(faces);
      BRepMesh_IncrementalMesh mesher;
      mesher.SetShape(part.shape);
      IMeshTools_Parameters& fineness = mesher.ChangeParameters();
      fineness.Deflection = kMeshDeflection * model.unitFactor;
      fineness.Angle = kMeshAngle;
      mesher.Perform(context);
    }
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

// A folder of this process's own under the system's temporary folder, removed with all it
// holds when the writer is done: the kernel's glTF writer writes only to a named file.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& part) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pistra-glb-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw OutputError(part, "solid model: no scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The translator registers each part's presentation (its styled items and colours) last, in
// the order of a table keyed by where each shape happens to lie in memory: the same part gave
// its records in another order, and other record numbers, from one process to the next. Here
// the presentations are laid out again in the order of the solids they colour, each with what
// it refers to right after it, as the translator itself lays one out, so that the same model
// gives the same bytes from any process.
void SettlePresentationOrder(const Handle(StepData_StepModel)& model) {
  using Presentation = StepVisual_MechanicalDesignGeometricPresentationRepresentation;
  const Standard_Integer count = model->NbEntities();
  Standard_Integer first = 0;
  std::vector<std::pair<Standard_Integer, Handle(Standard_Transient)>> presentations;
  for (Standard_Integer i = 1; i <= count; ++i) {
    const Handle(Presentation) presentation = Handle(Presentation)::DownCast(model->Value(i));
    if (presentation.IsNull()) continue;
    if (first == 0) first = i;
    // Known by the earliest record it colours: the solids come before any presentation, in
    // the order of the parts.
    Standard_Integer colours = count + 1;
    const Handle(StepRepr_HArray1OfRepresentationItem) items = presentation->Items();
    for (Standard_Integer k = 1; !items.IsNull() && k <= items->Length(); ++k) {
      const Handle(StepVisual_StyledItem) styled =
          Handle(StepVisual_StyledItem)::DownCast(items->Value(k));
      if (styled.IsNull() || styled->Item().IsNull()) continue;
      const Standard_Integer target = model->Number(styled->Item());
      if (target > 0) colours = std::min(colours, target);
    }
    presentations.emplace_back(colours, presentation);
  }
  if (presentations.size() < 2) return;
  std::stable_sort(presentations.begin(), presentations.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The wanted order, drawn up in a model of its own: what comes before the first
  // presentation as it is, then each presentation with its references, then whatever else
  // the end held, in its order.
  Handle(StepData_StepModel) order = new StepData_StepModel();
  order->SetProtocol(model->Protocol());
  for (Standard_Integer i = 1; i < first; ++i)
    order->AddEntity(model->Value(i));
  for (const auto& presentation : presentations)
    order->AddWithRefs(presentation.second);
  for (Standard_Integer i = first; i <= count; ++i) {
    if (order->Number(model->Value(i)) == 0) order->AddEntity(model->Value(i));
  }
  if (order->NbEntities() != count) return;  // not the layout expected: leave it as it is
  // Laid out anew at once: moving the records one at a time copies the whole list each time.
  model->ClearEntities();
  for (Standard_Integer i = 1; i <= count; ++i)
    model->AddEntity(order->Value(i));
}

// The time a file names in its header: when the catalogue it comes from was last changed, so
// the same part from the same catalogue is the same file.
std::string TimeStamp(long long catalogueTime) {
  const std::time_t when = static_cast<std::time_t>(catalogueTime);
  std::tm day{};
  gmtime_r(&when, &day);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &day);
  return text;
}

}  // namespace

std::string StepBytes(const PartModel::Solid& model) {
  const std::string& part = model.partNumber;
  const bool inches = !(model.unitFactor > 1);
  const double millimetres = inches ? kMillimetresPerInch : 1.0;
  SilenceKernelMessages();
  std::lock_guard<std::mutex> hold(KernelLock());
  const Assembly assembly(model);
  // The writer's constructor registers these settings on first use; set them after it.
  STEPCAFControl_Writer writer;
  Interface_Static::SetCVal("write.step.schema", "AP214IS");
  Interface_Static::SetCVal("write.step.unit", inches ? "INCH" : "MM");
  // The names of faces (the rod's thread) go into the file with their faces.
  Interface_Static::SetIVal("write.stepcaf.subshapes.name", 1);
  // Edges by their curves in space only, without their images in each face's parameters: a
  // reader finds those again exactly on our planes, cylinders and tori, and the file is less
  // than half the size and takes 40 % less work to write.
  Interface_Static::SetIVal("write.surfacecurve.mode", 0);
  writer.SetColorMode(true);
  writer.SetNameMode(true);
  writer.SetLayerMode(false);
  writer.SetPropsMode(false);
  Handle(StepData_StepModel) stepModel = writer.ChangeWriter().Model(true);
  stepModel->SetWriteLengthUnit(millimetres);
  if (!writer.Transfer(assembly.doc(), STEPControl_AsIs)) {
    throw OutputError(part, "solid model: the STEP translator refused it");
  }
  stepModel = writer.ChangeWriter().Model();
  // Each product carries its name as its id too, and says in words what it is; the
  // translator's own numbering would differ from one process to the next.
  std::map<std::string, std::string> descriptions{{part, model.description}};
  for (const ModelPart& p : model.parts)
    descriptions[PartName(model, p)] = p.description;
  // The links from the assembly to its parts are numbered by the translator through the life
  // of the process; numbered in the file's order instead, a file is the same from any process.
  int link = 0;
  for (Standard_Integer i = 1; i <= stepModel->NbEntities(); ++i) {
    const Handle(StepRepr_NextAssemblyUsageOccurrence) usage =
        Handle(StepRepr_NextAssemblyUsageOccurrence)::DownCast(stepModel->Value(i));
    if (!usage.IsNull()) usage->SetId(new TCollection_HAsciiString(++link));
  }
  SettlePresentationOrder(stepModel);
  for (Standard_Integer i = 1; i <= stepModel->NbEntities(); ++i) {
    const Handle(StepBasic_Product) product =
        Handle(StepBasic_Product)::DownCast(stepModel->Value(i));
    if (product.IsNull() || product->Name().IsNull()) continue;
    const std::string name = product->Name()->ToCString();
    product->SetId(new TCollection_HAsciiString(name.c_str()));
    const auto words = descriptions.find(name);
    if (words != descriptions.end()) {
      product->SetDescription(new TCollection_HAsciiString(words->second.c_str()));
    }
  }
  // The header names who sells the part and from which catalogue, not the program that made
  // the file.
  const std::string maker = model.maker.empty() ? std::string("unknown") : model.maker;
  const std::string catalogue =
      model.revision.empty() ? std::string("catalogue") : "catalogue of " + model.revision;
  APIHeaderSection_MakeHeader header(stepModel);
  header.SetName(new TCollection_HAsciiString(part.c_str()));
  header.SetTimeStamp(new TCollection_HAsciiString(TimeStamp(model.catalogueTime).c_str()));
  header.SetAuthorValue(1, new TCollection_HAsciiString(maker.c_str()));
  header.SetOrganizationValue(1, new TCollection_HAsciiString(maker.c_str()));
  header.SetPreprocessorVersion(new TCollection_HAsciiString(catalogue.c_str()));
  header.SetOriginatingSystem(new TCollection_HAsciiString((maker + " " + catalogue).c_str()));
  header.SetAuthorisation(new TCollection_HAsciiString(maker.c_str()));
  header.SetDescriptionValue(
      1, new TCollection_HAsciiString((part + ": " + model.description).c_str()));
  StepData_StepWriter text(stepModel);
  text.SendModel(Handle(StepData_Protocol)::DownCast(stepModel->Protocol()));
  std::ostringstream bytes;
  if (!text.Print(bytes)) throw OutputError(part, "solid model: the STEP file was not written");
  return bytes.str();
}

std::string StlBytes(const PartModel::Solid& model, bool inches) {
  Mesh(model);
  const double scale = inches ? 1.0 / model.unitFactor
                              : (model.unitFactor > 1 ? 1.0 : kMillimetresPerInch);
  std::string facets;
  std::uint32_t count = 0;
  for (const ModelPart& part : model.parts) {
    for (TopExp_Explorer e(part.shape, TopAbs_FACE); e.More(); e.Next()) {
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
        std::array<gp_Pnt, 3> p{mesh->Node(n1).Transformed(move),
                                mesh->Node(n2).Transformed(move),
                                mesh->Node(n3).Transformed(move)};
        for (gp_Pnt& corner : p)
          corner.SetXYZ(corner.XYZ() * scale);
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
  }
  std::string header = model.partNumber + (inches ? ", inches" : ", millimetres");
  header.resize(80, ' ');
  std::string out = header;
  PutCount(out, count);
  return out + facets;
}

std::string GlbBytes(const PartModel::Solid& model) {
  Mesh(model);
  SilenceKernelMessages();
  const ScratchFolder scratch(model.partNumber);
  const std::filesystem::path file = scratch.path() / "model.glb";
  {
    std::lock_guard<std::mutex> hold(KernelLock());
    const Assembly assembly(model);
    RWGltf_CafWriter writer(TCollection_AsciiString(file.string().c_str()), true);
    // The drawing's frame has y up and z toward the viewer, as glTF has; only the unit
    // changes, to metres.
    writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(
        model.unitFactor > 1 ? 0.001 : kMillimetresPerInch / 1000);
    writer.ChangeCoordinateSystemConverter().SetInputCoordinateSystem(
        RWMesh_CoordinateSystem_glTF);
    writer.SetNodeNameFormat(RWMesh_NameFormat_ProductOrInstance);
    writer.SetMeshNameFormat(RWMesh_NameFormat_Product);
    TColStd_IndexedDataMapOfStringString info;
    if (!model.maker.empty()) info.Add("Author", model.maker.c_str());
    info.Add("Description", (model.partNumber + ": " + model.description).c_str());
    if (!writer.Perform(assembly.doc(), info, Message_ProgressRange())) {
      throw OutputError(model.partNumber, "solid model: the glTF writer failed");
    }
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || bytes.compare(0, 4, "glTF") != 0) {
    throw OutputError(model.partNumber, "solid model: the glTF writer wrote nothing");
  }
  return bytes;
}

// ------------------------------------------------------------ for the writers of other files

std::mutex& ExchangeLock() {
  return KernelLock();
}

void QuietKernel() {
  SilenceKernelMessages();
}

PartLook LookOfFinish(Finish finish) {
  const Look look = LookOf(finish);
  return {look.name, look.r, look.g, look.b};
}

void MeshParts(const PartModel::Solid& model) {
  Mesh(model);
}

}  // namespace pistra
