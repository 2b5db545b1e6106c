// The exchange files of a model, produced as bytes in memory: STEP AP214 with the drawing's
// length unit, from one assembly document of named, coloured parts; binary glTF and binary
// STL of the same mesh, written here from the parts' triangles.

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepMesh_Context.hxx>
#include <BRepMesh_CustomDelaunayBaseMeshAlgo.hxx>
#include <BRepMesh_CylinderRangeSplitter.hxx>
#include <BRepMesh_DefaultRangeSplitter.hxx>
#include <BRepMesh_DelabellaBaseMeshAlgo.hxx>
#include <BRepMesh_DelabellaMeshAlgoFactory.hxx>
#include <BRepMesh_DelaunayDeflectionControlMeshAlgo.hxx>
#include <BRepMesh_FaceDiscret.hxx>
#include <BRepMesh_GeomTool.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepMesh_NodeInsertionMeshAlgo.hxx>
#include <BRep_Tool.hxx>
#include <IMeshData_Edge.hxx>
#include <IMeshData_Face.hxx>
#include <IMeshData_PCurve.hxx>
#include <IMeshData_Wire.hxx>
#include <IMeshTools_MeshAlgoFactory.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Interface_HArray1OfHAsciiString.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <RWMesh_FaceIterator.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_DerivedUnit.hxx>
#include <StepBasic_DerivedUnitElement.hxx>
#include <StepBasic_MeasureValueMember.hxx>
#include <StepBasic_MeasureWithUnit.hxx>
#include <StepBasic_Product.hxx>
#include <StepBasic_ProductDefinition.hxx>
#include <StepBasic_ProductDefinitionFormation.hxx>
#include <StepBasic_SiUnitAndMassUnit.hxx>
#include <StepBasic_Unit.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepGeom_Axis2Placement3d.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <StepGeom_Direction.hxx>
#include <StepRepr_DescriptiveRepresentationItem.hxx>
#include <StepRepr_MeasureRepresentationItem.hxx>
#include <StepRepr_NextAssemblyUsageOccurrence.hxx>
#include <StepRepr_ProductDefinitionShape.hxx>
#include <StepRepr_PropertyDefinition.hxx>
#include <StepRepr_PropertyDefinitionRepresentation.hxx>
#include <StepRepr_Representation.hxx>
#include <StepRepr_RepresentationContext.hxx>
#include <StepShape_ShapeDefinitionRepresentation.hxx>
#include <StepShape_ShapeRepresentation.hxx>
#include <StepVisual_MechanicalDesignGeometricPresentationRepresentation.hxx>
#include <StepVisual_StyledItem.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_Area.hxx>
#include <XCAFDoc_Centroid.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_Volume.hxx>
#include <gp_Quaternion.hxx>
#include <gp_Torus.hxx>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>

#include "data/cp1252.h"
#include "data/errors.h"
#include "model/solid.h"
#include "pistra_version.h"

namespace pistra {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// Largest distance of a facet from the surface, in inches, and largest angle between facets
// along a curve: a 1/16-inch hole is round to the eye in the web page's view.
constexpr double kMeshDeflection = 0.001;
constexpr double kMeshAngle = 0.35;

// The kernel's STEP translator reads its unit and schema from process-wide settings, its
// document application is one for the process, and its default messenger prints transfer
// statistics on standard output; one translation at a time is made under this lock. What
// follows it (the records settled, the parts described, the text written) works on that
// file's own records alone and runs beside other writers, once the first file of the process
// has set up the writer's tables of record kinds, which are filled on first use.
std::mutex& KernelLock() {
  static std::mutex lock;
  return lock;
}

std::atomic<bool>& StepTablesReady() {
  static std::atomic<bool> ready{false};
  return ready;
}

void SilenceKernelMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
  });
}

// How a finish looks: its colour (sRGB), and for glTF's metal-and-roughness materials how
// metallic and how rough its surface is. All are metals; none is a mirror: hard chrome is
// polished but not lapped, an anodised layer and zinc plate are satin, plain steel is turned
// and ground.
struct Look {
  const char* name;
  double r, g, b;
  double metallic, roughness;
};

// Clear anodised aluminium for the body, hard chrome for the rod, plain steel for pins and
// brackets, zinc plate for nuts.
Look LookOf(Finish finish) {
  switch (finish) {
    case Finish::Anodised:
      return {"anodised aluminium", 0.62, 0.66, 0.72, 1.0, 0.45};
    case Finish::Chrome:
      return {"hard chrome", 0.90, 0.91, 0.93, 1.0, 0.15};
    case Finish::Steel:
      return {"steel", 0.36, 0.37, 0.40, 1.0, 0.5};
    case Finish::Zinc:
      return {"zinc plate", 0.78, 0.76, 0.64, 1.0, 0.35};
  }
  return {"steel", 0.36, 0.37, 0.40, 1.0, 0.5};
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
    const Handle(XCAFDoc_MaterialTool) materials = XCAFDoc_DocumentTool::MaterialTool(doc_->Main());
    product_ = shapes->NewShape();
    TDataStd_Name::Set(product_, TCollection_ExtendedString(model.partNumber.c_str()));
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
      // Validation properties, which a reader checks its own figures against, and the
      // material with its density, from which a CAD program computes the mass.
      // The translator labels the volume cubic millimetres whatever the file's unit.
      XCAFDoc_Volume::Set(label, part.volume * std::pow(kMillimetresPerInch / model.unitFactor, 3));
      XCAFDoc_Area::Set(label, part.area * std::pow(kMillimetresPerInch / model.unitFactor, 2));
      XCAFDoc_Centroid::Set(label, part.centre);
      const Material material = MaterialOf(part.finish);
      materials->SetMaterial(label, new TCollection_HAsciiString(material.name),
                             new TCollection_HAsciiString(material.name),
                             material.density / 1000,  // g/cm3, the document's unit of density
                             new TCollection_HAsciiString("density"),
                             new TCollection_HAsciiString("POSITIVE_RATIO_MEASURE"));
      const TDF_Label component =
          shapes->AddComponent(product_, label, TopLoc_Location(part.placement));
      TDataStd_Name::Set(component, TCollection_ExtendedString(name.c_str()));
    }
    shapes->UpdateAssemblies();
  }
  ~Assembly() { XCAFApp_Application::GetApplication()->Close(doc_); }
  Assembly(const Assembly&) = delete;
  Assembly& operator=(const Assembly&) = delete;

  const Handle(TDocStd_Document) & doc() const { return doc_; }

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
  Handle(IMeshData::ListOfPnt2d)
      GenerateSurfaceNodes(const IMeshTools_Parameters& /*fineness*/) const override {
    const gp_Torus torus = GetSurface()->Torus();
    const double deflection = GetDFace()->GetDeflection() / 2;
    const auto steps = [deflection](double radius, double span) {
      constexpr double kRightAngle = 1.5707963267948966;
      const double step =
          deflection < radius ? 2 * std::acos(1 - deflection / radius) : kRightAngle;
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
  Handle(IMeshTools_MeshAlgo)
      GetAlgo(GeomAbs_SurfaceType surface, const IMeshTools_Parameters& fineness) const override {
    using Delabella = BRepMesh_CustomDelaunayBaseMeshAlgo<BRepMesh_DelabellaBaseMeshAlgo>;
    switch (surface) {
      case GeomAbs_Cylinder:
        return Gridded(
            new BRepMesh_DelaunayDeflectionControlMeshAlgo<BRepMesh_CylinderRangeSplitter,
                                                           Delabella>());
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

// The translator registers each part's presentation (its styled items and colours) last, in
// the order of a table keyed by where each shape happens to lie in memory: the same part gave
// its records in another order, and other record numbers, from one process to the next. Here
// the presentations are laid out again in the order of the solids they colour, each with what
// it refers to right after it, as the translator itself lays one out, so that the same model
// gives the same bytes from any process.
void SettlePresentationOrder(const Handle(StepData_StepModel) & model) {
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

Handle(TCollection_HAsciiString) Text(const std::string& text) {
  return new TCollection_HAsciiString(text.c_str());
}

Handle(StepGeom_CartesianPoint) Point(const gp_Pnt& p) {
  Handle(StepGeom_CartesianPoint) point = new StepGeom_CartesianPoint();
  point->Init3D(Text(""), p.X(), p.Y(), p.Z());
  return point;
}

Handle(StepGeom_Direction) Direction(const gp_Dir& d) {
  Handle(TColStd_HArray1OfReal) ratios = new TColStd_HArray1OfReal(1, 3);
  ratios->SetValue(1, d.X());
  ratios->SetValue(2, d.Y());
  ratios->SetValue(3, d.Z());
  Handle(StepGeom_Direction) direction = new StepGeom_Direction();
  direction->Init(Text(""), ratios);
  return direction;
}

// The translator writes a material's density with a unit of grams cubed times centimetres
// squared: each density's unit made grams per cubic centimetre, as its value is.
void SettleDensityUnits(const Handle(StepData_StepModel) & step) {
  for (Standard_Integer i = 1; i <= step->NbEntities(); ++i) {
    const Handle(StepRepr_MeasureRepresentationItem) item =
        Handle(StepRepr_MeasureRepresentationItem)::DownCast(step->Value(i));
    if (item.IsNull() || item->Name().IsNull() || !item->Name()->IsSameString(Text("density")) ||
        item->Measure().IsNull()) {
      continue;
    }
    const Handle(StepBasic_DerivedUnit) unit = item->Measure()->UnitComponent().DerivedUnit();
    if (unit.IsNull()) continue;
    for (Standard_Integer k = 1; k <= unit->NbElements(); ++k) {
      const Handle(StepBasic_DerivedUnitElement) element = unit->ElementsValue(k);
      if (element.IsNull()) continue;
      const bool mass = !Handle(StepBasic_SiUnitAndMassUnit)::DownCast(element->Unit()).IsNull();
      element->SetExponent(mass ? 1 : -3);
    }
  }
}

// Each part's product, as a CAD program lists its properties: its definition names the
// catalogue's revision as its version; "user defined attributes" of it say its part number,
// name, description, maker, catalogue revision, material and mass ("0.437 kg"); its connection
// frames stand, named, among the items of its shape's representation, in its own frame (a
// reader places them with the part). The records are added after the translator's, in the
// order of the parts, so that the file stays the same from any process.
void DescribeParts(const Handle(StepData_StepModel) & step, const PartModel::Solid& model) {
  std::map<std::string, const ModelPart*> parts;
  for (const ModelPart& part : model.parts)
    parts[PartName(model, part)] = &part;
  // The product definition and the shape's representation of each part, by its name.
  std::map<std::string, Handle(StepBasic_ProductDefinition)> definitions;
  std::map<std::string, Handle(StepShape_ShapeRepresentation)> shapes;
  const auto nameOf = [](const Handle(StepBasic_ProductDefinition) & definition) {
    if (definition.IsNull() || definition->Formation().IsNull() ||
        definition->Formation()->OfProduct().IsNull() ||
        definition->Formation()->OfProduct()->Name().IsNull()) {
      return std::string();
    }
    return std::string(definition->Formation()->OfProduct()->Name()->ToCString());
  };
  const Standard_Integer count = step->NbEntities();
  for (Standard_Integer i = 1; i <= count; ++i) {
    const Handle(StepShape_ShapeDefinitionRepresentation) link =
        Handle(StepShape_ShapeDefinitionRepresentation)::DownCast(step->Value(i));
    if (link.IsNull()) continue;
    const Handle(StepRepr_PropertyDefinition) shape = link->Definition().PropertyDefinition();
    if (shape.IsNull()) continue;
    const Handle(StepBasic_ProductDefinition) definition = shape->Definition().ProductDefinition();
    const std::string name = nameOf(definition);
    const Handle(StepShape_ShapeRepresentation) representation =
        Handle(StepShape_ShapeRepresentation)::DownCast(link->UsedRepresentation());
    if (name.empty() || representation.IsNull() || !parts.count(name)) continue;
    definitions[name] = definition;
    shapes[name] = representation;
  }
  const bool inches = !(model.unitFactor > 1);
  const double metres = inches ? kMillimetresPerInch / 1000 : 0.001;
  Handle(StepRepr_RepresentationContext) context = new StepRepr_RepresentationContext();
  context->Init(Text("user defined attributes"), Text("attributes"));
  for (const ModelPart& part : model.parts) {
    const std::string name = PartName(model, part);
    if (!definitions.count(name)) continue;
    const Handle(StepBasic_ProductDefinition)& definition = definitions[name];
    if (!model.revision.empty()) definition->Formation()->SetId(Text(model.revision));
    const Material material = MaterialOf(part.finish);
    const double mass = part.volume * std::pow(metres, 3) * material.density;
    std::vector<Handle(StepRepr_RepresentationItem)> items;
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"part number", model.partNumber},
                                                          {"name", name},
                                                          {"description", model.description},
                                                          {"part", part.description},
                                                          {"maker", model.maker},
                                                          {"catalogue revision", model.revision},
                                                          {"material", material.name}}) {
      Handle(StepRepr_DescriptiveRepresentationItem) item =
          new StepRepr_DescriptiveRepresentationItem();
      item->Init(Text(key), Text(value));
      items.push_back(item);
    }
    // The mass as a text with its unit: a measure among these items would be taken for the
    // material's density by readers that look for one beside a name.
    char kilograms[40];
    const auto [end, error] = std::to_chars(kilograms, kilograms + 32, mass);
    std::string massText(kilograms, error == std::errc() ? end : kilograms);
    Handle(StepRepr_DescriptiveRepresentationItem) massItem =
        new StepRepr_DescriptiveRepresentationItem();
    massItem->Init(Text("mass"), Text(massText + " kg"));
    items.push_back(massItem);
    Handle(StepRepr_HArray1OfRepresentationItem) list =
        new StepRepr_HArray1OfRepresentationItem(1, static_cast<Standard_Integer>(items.size()));
    for (std::size_t k = 0; k < items.size(); ++k)
      list->SetValue(static_cast<Standard_Integer>(k + 1), items[k]);
    Handle(StepRepr_Representation) attributes = new StepRepr_Representation();
    attributes->Init(Text("user defined attributes"), list, context);
    StepRepr_CharacterizedDefinition of;
    of.SetValue(definition);
    Handle(StepRepr_PropertyDefinition) property = new StepRepr_PropertyDefinition();
    property->Init(Text("user defined attributes"), true, Text(""), of);
    StepRepr_RepresentedDefinition represented;
    represented.SetValue(property);
    Handle(StepRepr_PropertyDefinitionRepresentation) link =
        new StepRepr_PropertyDefinitionRepresentation();
    link->Init(represented, attributes);
    step->AddWithRefs(link);

    if (part.frames.empty()) continue;
    const Handle(StepShape_ShapeRepresentation)& shape = shapes[name];
    const Handle(StepRepr_HArray1OfRepresentationItem) old = shape->Items();
    const Standard_Integer had = old.IsNull() ? 0 : old->Length();
    Handle(StepRepr_HArray1OfRepresentationItem) more = new StepRepr_HArray1OfRepresentationItem(
        1, had + static_cast<Standard_Integer>(part.frames.size()));
    for (Standard_Integer k = 1; k <= had; ++k)
      more->SetValue(k, old->Value(k));
    Standard_Integer k = had;
    for (const ConnectionFrame& frame : part.frames) {
      Handle(StepGeom_Axis2Placement3d) axes = new StepGeom_Axis2Placement3d();
      axes->Init(Text(frame.name), Point(frame.origin), true, Direction(frame.z), true,
                 Direction(frame.x));
      more->SetValue(++k, axes);
      step->AddWithRefs(axes);
    }
    shape->SetItems(more);
  }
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

// A JSON text written in order, commas placed by the writer. Names and texts are the
// catalogue's Windows-1252 bytes, written as UTF-8 and escaped; numbers in their shortest
// form that reads back the same, whatever the locale.
class Json {
 public:
  Json& Begin(char bracket) {
    BeforeValue();
    text_ += bracket;
    open_.push_back(false);
    return *this;
  }
  Json& End(char bracket) {
    text_ += bracket;
    open_.pop_back();
    return *this;
  }
  Json& Key(std::string_view name) {
    BeforeValue();
    Quoted(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
  }
  Json& String(std::string_view cp1252) {
    BeforeValue();
    Quoted(cp1252);
    return *this;
  }
  Json& Number(double value) {
    BeforeValue();
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, error == std::errc() ? end : digits);
    return *this;
  }
  // A float as stored in the binary chunk, so that a reader finds the same value.
  Json& Float(float value) {
    BeforeValue();
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    text_.append(digits, error == std::errc() ? end : digits);
    return *this;
  }
  Json& Integer(long long value) {
    BeforeValue();
    text_ += std::to_string(value);
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  void BeforeValue() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!open_.empty()) {
      if (open_.back()) text_ += ',';
      open_.back() = true;
    }
  }
  void Quoted(std::string_view cp1252) {
    text_ += '"';
    for (const char ch : cp1252) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte == '"' || byte == '\\') {
        text_ += '\\';
        text_ += ch;
      } else if (byte < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        text_ += escaped;
      } else if (byte < 0x80) {
        text_ += ch;
      } else {
        AppendUtf8(text_, Cp1252CodePoint(byte));
      }
    }
    text_ += '"';
  }

  std::string text_;
  std::vector<bool> open_;  // per open object or array: has it members yet
  bool afterKey_ = false;
};

double LinearFromSrgb(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The binary chunk of a GLB file: each part's mesh as one primitive of triangles, its points
// and their normals (the surface's, as the kernel's mesher leaves them), then its corners'
// indices, each in a buffer view of its own.
class GlbBuffer {
 public:
  struct Primitive {
    int positions = 0, normals = 0, indices = 0;  // accessor numbers
  };

  // The faces of `shape` as meshed, in its own frame, scaled to metres.
  Primitive AddMesh(const TopoDS_Shape& shape, double metres) {
    std::vector<float> points, normals;
    std::vector<std::uint32_t> corners;
    for (RWMesh_FaceIterator face(shape); face.More(); face.Next()) {
      if (face.IsEmptyMesh()) continue;
      const auto first = static_cast<std::uint32_t>(points.size() / 3);
      for (int n = face.NodeLower(); n <= face.NodeUpper(); ++n) {
        const gp_Pnt p = face.NodeTransformed(n);
        const gp_Dir d = face.NormalTransformed(n);
        for (const double v : {p.X() * metres, p.Y() * metres, p.Z() * metres})
          points.push_back(static_cast<float>(v));
        for (const double v : {d.X(), d.Y(), d.Z()})
          normals.push_back(static_cast<float>(v));
      }
      for (int t = face.ElemLower(); t <= face.ElemUpper(); ++t) {
        const Poly_Triangle triangle = face.TriangleOriented(t);
        for (int k = 1; k <= 3; ++k)
          corners.push_back(first +
                            static_cast<std::uint32_t>(triangle.Value(k) - face.NodeLower()));
      }
    }
    Primitive p;
    p.positions = AddVec3(points, true, kArrayBuffer);
    p.normals = AddVec3(normals, false, kArrayBuffer);
    p.indices = AddIndices(corners, static_cast<std::uint32_t>(points.size() / 3));
    return p;
  }

  // The file's "accessors", "bufferViews" and "buffers".
  void WriteViews(Json& doc) const {
    doc.Key("accessors").Begin('[');
    for (const Accessor& a : accessors_) {
      doc.Begin('{');
      doc.Key("bufferView").Integer(a.view).Key("componentType").Integer(a.componentType);
      doc.Key("count").Integer(a.count).Key("type").String(a.type);
      if (!a.min.empty()) {
        doc.Key("min").Begin('[');
        for (const float v : a.min)
          doc.Float(v);
        doc.End(']').Key("max").Begin('[');
        for (const float v : a.max)
          doc.Float(v);
        doc.End(']');
      }
      doc.End('}');
    }
    doc.End(']');
    doc.Key("bufferViews").Begin('[');
    for (const View& v : views_) {
      doc.Begin('{').Key("buffer").Integer(0).Key("byteOffset").Integer(v.offset);
      doc.Key("byteLength").Integer(v.length);
      if (v.stride > 0) doc.Key("byteStride").Integer(v.stride);
      doc.Key("target").Integer(v.target).End('}');
    }
    doc.End(']');
    doc.Key("buffers")
        .Begin('[')
        .Begin('{')
        .Key("byteLength")
        .Integer(static_cast<long long>(bytes_.size()));
    doc.End('}').End(']');
  }

  // The whole file: header, the JSON chunk padded with spaces, the binary chunk with zeros.
  std::string File(std::string json) const {
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string bin = bytes_;
    bin.append((4 - bin.size() % 4) % 4, '\0');
    std::string out = "glTF";
    PutCount(out, 2);
    PutCount(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
    PutCount(out, static_cast<std::uint32_t>(json.size()));
    PutCount(out, 0x4E4F534A);  // JSON
    out += json;
    PutCount(out, static_cast<std::uint32_t>(bin.size()));
    PutCount(out, 0x004E4942);  // BIN
    out += bin;
    return out;
  }

 private:
  static constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
  static constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
  struct View {
    long long offset = 0, length = 0;
    int stride = 0, target = 0;
  };
  struct Accessor {
    int view = 0, componentType = 0;
    long long count = 0;
    const char* type = "";
    std::vector<float> min, max;
  };

  int AddView(const void* data, std::size_t length, int stride, int target) {
    bytes_.append((4 - bytes_.size() % 4) % 4, '\0');  // every view on a 4-byte boundary
    views_.push_back(
        {static_cast<long long>(bytes_.size()), static_cast<long long>(length), stride, target});
    bytes_.append(static_cast<const char*>(data), length);
    return static_cast<int>(views_.size()) - 1;
  }

  int AddVec3(const std::vector<float>& values, bool bounds, int target) {
    Accessor a;
    a.view = AddView(values.data(), values.size() * sizeof(float), 12, target);
    a.componentType = kFloat;
    a.count = static_cast<long long>(values.size() / 3);
    a.type = "VEC3";
    if (bounds && !values.empty()) {
      a.min = {values[0], values[1], values[2]};
      a.max = a.min;
      for (std::size_t i = 0; i < values.size(); ++i) {
        a.min[i % 3] = std::min(a.min[i % 3], values[i]);
        a.max[i % 3] = std::max(a.max[i % 3], values[i]);
      }
    }
    accessors_.push_back(std::move(a));
    return static_cast<int>(accessors_.size()) - 1;
  }

  // Two bytes a corner where the points allow, else four.
  int AddIndices(const std::vector<std::uint32_t>& corners, std::uint32_t points) {
    Accessor a;
    a.count = static_cast<long long>(corners.size());
    a.type = "SCALAR";
    if (points <= 0xFFFF) {
      std::vector<std::uint16_t> narrow(corners.begin(), corners.end());
      a.view = AddView(narrow.data(), narrow.size() * 2, 0, kElementArrayBuffer);
      a.componentType = kUnsignedShort;
    } else {
      a.view = AddView(corners.data(), corners.size() * 4, 0, kElementArrayBuffer);
      a.componentType = kUnsignedInt;
    }
    accessors_.push_back(std::move(a));
    return static_cast<int>(accessors_.size()) - 1;
  }

  std::string bytes_;
  std::vector<View> views_;
  std::vector<Accessor> accessors_;
};

}  // namespace

std::string StepBytes(const PartModel::Solid& model) {
  Measure(model);
  const std::string& part = model.partNumber;
  const bool inches = !(model.unitFactor > 1);
  const double millimetres = inches ? kMillimetresPerInch : 1.0;
  SilenceKernelMessages();
  std::unique_lock<std::mutex> hold(KernelLock());
  Handle(StepData_StepModel) stepModel;
  // The writer's constructor registers these settings on first use; set them after it. The
  // writer holds the file's records, which go with it.
  STEPCAFControl_Writer writer;
  {
    const Assembly assembly(model);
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
    writer.SetPropsMode(true);
    writer.SetMaterialMode(true);
    stepModel = writer.ChangeWriter().Model(true);
    stepModel->SetWriteLengthUnit(millimetres);
    if (!writer.Transfer(assembly.doc(), STEPControl_AsIs)) {
      throw OutputError(part, "solid model: the STEP translator refused it");
    }
    stepModel = writer.ChangeWriter().Model();
  }  // the document closed under the lock, as it was opened
  if (StepTablesReady().load()) hold.unlock();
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
  SettleDensityUnits(stepModel);
  DescribeParts(stepModel, model);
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
  // The header names who sells the part (author, organisation, authorisation) and the program
  // that wrote the file, with its version (originating system and preprocessor); which
  // catalogue the part comes from, and its revision, the description says after the part.
  const std::string maker = model.maker.empty() ? std::string("unknown") : model.maker;
  const std::string catalogue = (model.maker.empty() ? std::string() : model.maker + " ") +
                                "catalogue" +
                                (model.revision.empty() ? std::string() : " " + model.revision);
  const std::string program = std::string("Pistra ") + kVersion;
  APIHeaderSection_MakeHeader header(stepModel);
  header.SetName(new TCollection_HAsciiString(part.c_str()));
  header.SetTimeStamp(new TCollection_HAsciiString(TimeStamp(model.catalogueTime).c_str()));
  header.SetAuthorValue(1, new TCollection_HAsciiString(maker.c_str()));
  header.SetOrganizationValue(1, new TCollection_HAsciiString(maker.c_str()));
  header.SetPreprocessorVersion(new TCollection_HAsciiString(program.c_str()));
  header.SetOriginatingSystem(new TCollection_HAsciiString(program.c_str()));
  header.SetAuthorisation(new TCollection_HAsciiString(maker.c_str()));
  Handle(Interface_HArray1OfHAsciiString) description = new Interface_HArray1OfHAsciiString(1, 2);
  description->SetValue(1, new TCollection_HAsciiString((part + ": " + model.description).c_str()));
  description->SetValue(2, new TCollection_HAsciiString(catalogue.c_str()));
  header.SetDescription(description);
  StepData_StepWriter text(stepModel);
  text.SendModel(Handle(StepData_Protocol)::DownCast(stepModel->Protocol()));
  std::ostringstream bytes;
  if (!text.Print(bytes)) throw OutputError(part, "solid model: the STEP file was not written");
  StepTablesReady().store(true);
  return bytes.str();
}

std::string StlBytes(const PartModel::Solid& model, bool inches) {
  Mesh(model);
  const double scale =
      inches ? 1.0 / model.unitFactor : (model.unitFactor > 1 ? 1.0 : kMillimetresPerInch);
  std::string facets;
  std::uint32_t count = 0;
  for (const ModelPart& part : model.parts) {
    for (TopExp_Explorer e(part.shape, TopAbs_FACE); e.More(); e.Next()) {
      const TopoDS_Face& face = TopoDS::Face(e.Current());
      TopLoc_Location where;
      const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, where);
      if (mesh.IsNull()) continue;
      const bool reversed = face.Orientation() == TopAbs_REVERSED;
      const gp_Trsf move = part.placement * where.Transformation();
      for (int t = 1; t <= mesh->NbTriangles(); ++t) {
        int n1 = 0, n2 = 0, n3 = 0;
        mesh->Triangle(t).Get(n1, n2, n3);
        if (reversed) std::swap(n2, n3);
        std::array<gp_Pnt, 3> p{mesh->Node(n1).Transformed(move), mesh->Node(n2).Transformed(move),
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
  Measure(model);
  const double metres = model.unitFactor > 1 ? 0.001 : kMillimetresPerInch / 1000;
  GlbBuffer buffer;
  std::vector<GlbBuffer::Primitive> primitives;
  for (const ModelPart& part : model.parts)
    primitives.push_back(buffer.AddMesh(part.shape, metres));

  const std::string program = std::string("Pistra ") + kVersion;
  Json doc;
  doc.Begin('{');
  doc.Key("asset").Begin('{');
  doc.Key("version").String("2.0");
  doc.Key("generator").String(program);
  doc.Key("extras").Begin('{');
  doc.Key("title").String(model.partNumber);
  doc.Key("description").String(model.description);
  doc.Key("author").String(model.maker);
  doc.Key("catalogue_revision").String(model.revision);
  doc.End('}');
  doc.End('}');
  doc.Key("scene").Integer(0);
  doc.Key("scenes").Begin('[').Begin('{');
  doc.Key("name").String(model.partNumber);
  doc.Key("nodes").Begin('[').Integer(0).End(']');
  doc.End('}').End(']');

  // The product's node first, a node for each part under it, in the part's place.
  const int parts = static_cast<int>(model.parts.size());
  doc.Key("nodes").Begin('[');
  doc.Begin('{').Key("name").String(model.partNumber).Key("children").Begin('[');
  for (int i = 0; i < parts; ++i)
    doc.Integer(1 + i);
  doc.End(']').End('}');
  // Each part's connection frames are empty nodes under it, after all the parts.
  int nextFrame = 1 + parts;
  for (int i = 0; i < parts; ++i) {
    const ModelPart& part = model.parts[i];
    const Material material = MaterialOf(part.finish);
    const double volume = part.volume * std::pow(metres, 3);
    doc.Begin('{').Key("name").String(PartName(model, part)).Key("mesh").Integer(i);
    const gp_XYZ moved = part.placement.TranslationPart() * metres;
    if (moved.Modulus() > 0) {
      doc.Key("translation").Begin('[').Number(moved.X()).Number(moved.Y()).Number(moved.Z());
      doc.End(']');
    }
    if (!part.frames.empty()) {
      doc.Key("children").Begin('[');
      for (std::size_t k = 0; k < part.frames.size(); ++k)
        doc.Integer(nextFrame++);
      doc.End(']');
    }
    // What the STEP file says of the part, in SI units; the centre of gravity in the part's
    // own frame, as the node's mesh is.
    doc.Key("extras").Begin('{');
    doc.Key("part_number").String(model.partNumber);
    doc.Key("name").String(PartName(model, part));
    doc.Key("description").String(model.description);
    doc.Key("part").String(part.description);
    doc.Key("maker").String(model.maker);
    doc.Key("catalogue_revision").String(model.revision);
    doc.Key("material").String(material.name);
    doc.Key("density_kg_per_m3").Number(material.density);
    doc.Key("volume_m3").Number(volume);
    doc.Key("area_m2").Number(part.area * metres * metres);
    doc.Key("mass_kg").Number(volume * material.density);
    doc.Key("centre_of_gravity_m").Begin('[');
    doc.Number(part.centre.X() * metres).Number(part.centre.Y() * metres);
    doc.Number(part.centre.Z() * metres).End(']');
    doc.End('}');
    doc.End('}');
  }
  for (const ModelPart& part : model.parts) {
    for (const ConnectionFrame& frame : part.frames) {
      const gp_Dir y = frame.z.Crossed(frame.x);
      const gp_Mat axes(frame.x.X(), y.X(), frame.z.X(), frame.x.Y(), y.Y(), frame.z.Y(),
                        frame.x.Z(), y.Z(), frame.z.Z());
      const gp_Quaternion turn(axes);
      doc.Begin('{').Key("name").String(frame.name);
      doc.Key("translation").Begin('[').Number(frame.origin.X() * metres);
      doc.Number(frame.origin.Y() * metres).Number(frame.origin.Z() * metres).End(']');
      doc.Key("rotation").Begin('[').Number(turn.X()).Number(turn.Y()).Number(turn.Z());
      doc.Number(turn.W()).End(']');
      doc.End('}');
    }
  }
  doc.End(']');

  doc.Key("meshes").Begin('[');
  for (int i = 0; i < parts; ++i) {
    const GlbBuffer::Primitive& p = primitives[i];
    doc.Begin('{').Key("name").String(PartName(model, model.parts[i]));
    doc.Key("primitives").Begin('[').Begin('{');
    doc.Key("attributes").Begin('{');
    doc.Key("POSITION").Integer(p.positions).Key("NORMAL").Integer(p.normals);
    doc.End('}');
    doc.Key("indices").Integer(p.indices).Key("material").Integer(i).Key("mode").Integer(4);
    doc.End('}').End(']').End('}');
  }
  doc.End(']');

  // One material per part, named after the part and its finish.
  doc.Key("materials").Begin('[');
  for (const ModelPart& part : model.parts) {
    const Look look = LookOf(part.finish);
    doc.Begin('{').Key("name").String(PartName(model, part) + ", " + look.name);
    doc.Key("pbrMetallicRoughness").Begin('{');
    doc.Key("baseColorFactor").Begin('[');
    doc.Number(LinearFromSrgb(look.r)).Number(LinearFromSrgb(look.g));
    doc.Number(LinearFromSrgb(look.b)).Number(1);
    doc.End(']');
    doc.Key("metallicFactor").Number(look.metallic).Key("roughnessFactor").Number(look.roughness);
    doc.End('}').End('}');
  }
  doc.End(']');
  buffer.WriteViews(doc);
  doc.End('}');
  return buffer.File(doc.text());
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
