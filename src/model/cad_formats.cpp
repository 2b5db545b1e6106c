// The IGES and OBJ files of a model, through the kernel's own writers, from a document of the
// parts as they stand: one named, coloured shape per part.

#include <IGESBasic_Name.hxx>
#include <IGESCAFControl_Writer.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESData_ColorEntity.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Static.hxx>
#include <Message_ProgressRange.hxx>
#include <Quantity_Color.hxx>
#include <RWObj_CafWriter.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_IndexedDataMapOfStringString.hxx>
#include <TCollection_AsciiString.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_VisMaterial.hxx>
#include <XCAFDoc_VisMaterialTool.hxx>

#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "data/errors.h"
#include "model/solid.h"
#include "pistra_version.h"

namespace pistra {

namespace {

constexpr double kMillimetresPerInch = 25.4;

double MetresPerUnit(const PartModel::Solid& model) {
  return model.unitFactor > 1 ? 0.001 : kMillimetresPerInch / 1000;
}

// A material's name as OBJ material files spell one: no blanks.
std::string MaterialName(Finish finish) {
  std::string name = LookOfFinish(finish).name;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

// The parts side by side in a document of their own, each where its placement puts it, named
// "<part number> <role>" and coloured by its finish, its material named after the finish; the
// length unit the drawing's.
// The document has no application: it lives and dies with this writer.
class PartsDocument {
 public:
  explicit PartsDocument(const PartModel::Solid& model) : doc_(new TDocStd_Document("MDTV-XCAF")) {
    XCAFDoc_DocumentTool::Set(doc_->Main(), false);
    XCAFDoc_DocumentTool::SetLengthUnit(doc_, MetresPerUnit(model));
    const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc_->Main());
    const Handle(XCAFDoc_ColorTool) colours = XCAFDoc_DocumentTool::ColorTool(doc_->Main());
    const Handle(XCAFDoc_VisMaterialTool) materials =
        XCAFDoc_DocumentTool::VisMaterialTool(doc_->Main());
    std::map<Finish, TDF_Label> finishes;
    for (const ModelPart& part : model.parts) {
      const std::string name = model.partNumber + " " + part.role;
      // Where its placement puts it (the rod drawn out by the stroke): a placed shape is a
      // reference to the shape itself, and either may be what a writer names and colours.
      const TDF_Label label = shapes->AddShape(part.Placed(), false);
      std::vector<TDF_Label> labels{label};
      TDF_Label referred;
      if (XCAFDoc_ShapeTool::GetReferredShape(label, referred)) labels.push_back(referred);
      const PartLook look = LookOfFinish(part.finish);
      const Quantity_Color colour(look.r, look.g, look.b, Quantity_TOC_sRGB);
      for (const TDF_Label& named : labels) {
        TDataStd_Name::Set(named, TCollection_ExtendedString(name.c_str()));
        colours->SetColor(named, colour, XCAFDoc_ColorGen);
      }
      if (!finishes.count(part.finish)) {
        Handle(XCAFDoc_VisMaterial) material = new XCAFDoc_VisMaterial();
        XCAFDoc_VisMaterialCommon common;
        common.DiffuseColor = colour;
        common.IsDefined = true;
        material->SetCommonMaterial(common);
        const std::string materialName = MaterialName(part.finish);
        material->SetRawName(new TCollection_HAsciiString(materialName.c_str()));
        finishes[part.finish] = materials->AddMaterial(material, materialName.c_str());
      }
      for (const TDF_Label& named : labels)
        materials->SetShapeMaterial(named, finishes[part.finish]);
    }
  }
  PartsDocument(const PartsDocument&) = delete;
  PartsDocument& operator=(const PartsDocument&) = delete;

  const Handle(TDocStd_Document) & doc() const { return doc_; }

 private:
  Handle(TDocStd_Document) doc_;
};

// IGES writes its dates as YYYYMMDD.HHNNSS; the catalogue's, so that the same part from the
// same catalogue is the same file.
std::string IgesDate(long long catalogueTime) {
  const std::time_t when = static_cast<std::time_t>(catalogueTime);
  std::tm day{};
  gmtime_r(&when, &day);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%d.%H%M%S", &day);
  return text;
}

// The kernel's OBJ writer writes only to named files: a folder of this process's own under
// the system's temporary folder, removed with all it holds when the writer is done.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& part) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pistra-obj-XXXXXX").string();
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

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` with its line that starts with `key` replaced by `line`.
void ReplaceLine(std::string& text, const std::string& key, const std::string& line) {
  std::size_t at = text.rfind("\n" + key, std::string::npos);
  at = text.compare(0, key.size(), key) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
  if (at == std::string::npos) return;
  const std::size_t end = text.find('\n', at);
  text.replace(at, end == std::string::npos ? std::string::npos : end - at, line);
}

// A string of the header as IGES writes one, its length before it ("11H1500DH3-02A"): the
// writer takes a string with an H in it for one written so already.
Handle(TCollection_HAsciiString) Hollerith(const std::string& text) {
  return new TCollection_HAsciiString((std::to_string(text.size()) + "H" + text).c_str());
}

// The translator adds each solid's colour and name last, in the order of a table keyed by
// where each shape happens to lie in memory: the same part gave its records in another order
// from one process to the next. Here every colour and name comes after the records before
// them in the order of the first record that uses it, so that the same model gives the same
// bytes from any process.
void SettleAttributeOrder(const Handle(IGESData_IGESModel) & model) {
  const auto trailing = [](const Handle(Standard_Transient) & e) {
    return e->IsKind(STANDARD_TYPE(IGESData_ColorEntity)) ||
           e->IsKind(STANDARD_TYPE(IGESBasic_Name));
  };
  std::vector<Handle(Standard_Transient)> order;
  std::vector<Handle(Standard_Transient)> attributes;
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(Standard_Transient) entity = model->Value(i);
    (trailing(entity) ? attributes : order).push_back(entity);
  }
  if (attributes.empty()) return;
  std::set<const Standard_Transient*> placed;
  const std::size_t uses = order.size();
  const auto place = [&](const Handle(Standard_Transient) & attribute) {
    if (!attribute.IsNull() && trailing(attribute) && placed.insert(attribute.get()).second) {
      order.push_back(attribute);
    }
  };
  for (std::size_t i = 0; i < uses; ++i) {
    const Handle(IGESData_IGESEntity) user = Handle(IGESData_IGESEntity)::DownCast(order[i]);
    if (user.IsNull()) continue;
    if (user->DefColor() == IGESData_DefReference) place(user->Color());
    for (Interface_EntityIterator p = user->Properties(); p.More(); p.Next())
      place(p.Value());
  }
  for (const Handle(Standard_Transient) & attribute : attributes)
    place(attribute);
  model->ClearEntities();
  for (const Handle(Standard_Transient) & entity : order)
    model->AddEntity(entity);
}

}  // namespace

std::string IgesBytes(const PartModel::Solid& model) {
  const std::string& part = model.partNumber;
  const bool inches = !(model.unitFactor > 1);
  QuietKernel();
  std::lock_guard<std::mutex> hold(ExchangeLock());
  const PartsDocument document(model);
  // The writer reads its unit and its kind of solids from process-wide settings when made.
  IGESControl_Controller::Init();  // registers the settings on first use
  Interface_Static::SetCVal("write.iges.unit", inches ? "INCH" : "MM");
  // Solids as manifold solid B-rep objects (type 186) with their faces, not loose surfaces.
  Interface_Static::SetIVal("write.iges.brep.mode", 1);
  // Edges by their curves in space only, as the STEP file has them: the setting is shared
  // with the STEP writer, and left as that writer leaves it the same part would give other
  // bytes after a STEP file than before one. The parameter curves the kernel would add
  // approximate the small turned parts' (the cushion screw's) badly enough to change their
  // volume as readers rebuild it.
  Interface_Static::SetIVal("write.surfacecurve.mode", 0);
  IGESCAFControl_Writer writer;
  writer.SetColorMode(true);
  writer.SetNameMode(true);
  writer.SetLayerMode(false);
  if (!writer.Transfer(document.doc(), Message_ProgressRange())) {
    throw OutputError(part, "solid model: the IGES translator refused it");
  }
  SettleAttributeOrder(writer.Model());
  // The header names the part, the program and its version, the maker, and the catalogue's
  // date for both of its dates: no clock and no path inside.
  IGESData_GlobalSection header = writer.Model()->GlobalSection();
  const std::string maker = model.maker.empty() ? std::string("unknown") : model.maker;
  const std::string date = IgesDate(model.catalogueTime);
  header.SetSendName(Hollerith(part));
  header.SetFileName(Hollerith(part + ".igs"));
  header.SetSystemId(Hollerith(std::string("pistra ") + kVersion));
  header.SetInterfaceVersion(Hollerith(model.revision.empty() ? std::string("catalogue")
                                                              : "catalogue of " + model.revision));
  header.SetReceiveName(Hollerith(part));
  header.SetAuthorName(Hollerith(maker));
  header.SetCompanyName(Hollerith(maker));
  header.SetDate(Hollerith(date));
  header.SetLastChangeDate(Hollerith(date));
  writer.Model()->SetGlobalSection(header);
  std::ostringstream bytes;
  if (!writer.Write(bytes)) throw OutputError(part, "solid model: the IGES file was not written");
  return bytes.str();
}

ObjText ObjBytes(const PartModel::Solid& model, bool inches, const std::string& materialFile) {
  MeshParts(model);
  QuietKernel();
  const ScratchFolder scratch(model.partNumber);
  const std::filesystem::path file = scratch.path() / "model.obj";
  {
    const PartsDocument document(model);
    RWObj_CafWriter writer(TCollection_AsciiString(file.string().c_str()));
    writer.ChangeCoordinateSystemConverter().SetInputLengthUnit(MetresPerUnit(model));
    writer.ChangeCoordinateSystemConverter().SetOutputLengthUnit(inches ? kMillimetresPerInch / 1000
                                                                        : 0.001);
    TColStd_IndexedDataMapOfStringString info;
    if (!model.maker.empty()) info.Add("Author", model.maker.c_str());
    info.Add("Description", (model.partNumber + ": " + model.description).c_str());
    info.Add("Unit", inches ? "inch" : "millimetre");
    if (!writer.Perform(document.doc(), info, Message_ProgressRange())) {
      throw OutputError(model.partNumber, "solid model: the OBJ writer failed");
    }
  }
  ObjText text{ReadWhole(file), ReadWhole(scratch.path() / "model.mtl")};
  if (text.obj.find("\nf ") == std::string::npos || text.mtl.empty()) {
    throw OutputError(model.partNumber, "solid model: the OBJ writer wrote nothing");
  }
  ReplaceLine(text.obj, "mtllib ", "mtllib " + materialFile);
  return text;
}

std::string PartModel::Iges() const {
  try {
    return IgesBytes(solid());
  } catch (const Standard_Failure& failure) {
    throw OutputError(partNumber(),
                      std::string("solid model: IGES failed: ") + failure.GetMessageString());
  }
}

PartModel::ObjFiles PartModel::Obj(const std::string& materialFile, StlUnit unit) const {
  try {
    ObjText text = ObjBytes(solid(), unit == StlUnit::Inches, materialFile);
    return {std::move(text.obj), std::move(text.mtl)};
  } catch (const Standard_Failure& failure) {
    throw OutputError(partNumber(),
                      std::string("solid model: OBJ failed: ") + failure.GetMessageString());
  }
}

}  // namespace pistra
