// pistra-cli: the headless program. Checks part numbers, draws cylinders and accessories into
// DXF files (and pictures, when built with the renderer) and lists accessories. The same
// source makes pistra-cli-full, which also draws pictures and solid models, and
// pistra-cli-pictures, which draws pictures without the geometry kernel; pistra-cli hands
// such command lines over to them (app/cli_handover.h).

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>
#include <thread>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cli_batch.h"
#include "app/cli_handover.h"
#include "app/cli_jobs.h"
#include "app/cli_shards.h"
#include "app/cli_sizing.h"
#include "app/cli_usage.h"
#include "data/errors.h"
#include "data/shipped.h"
#include "data/textfile.h"
#include "jobs/about.h"
#include "pistra_version.h"
#include "sizing/quantity.h"
#ifdef PISTRA_WITH_PICTURES
#include "render/picture.h"
#endif
#ifdef PISTRA_WITH_MODELS
#include "model/model.h"
#endif

#if __has_include("app/cli_catalog.h")
#include "app/cli_catalog.h"
// Set when the header for the catalogue check is present in the source tree. The one macro
// switches the command's usage, its subcommand in Describe and its branch in Dispatch, so the
// three appear or vanish together.
#define PISTRA_WITH_CATALOG_CHECK 1
#endif

namespace pistra::cli {

namespace {

// Each command's usage; a wrong command line is answered with the usage of its command only.
struct CommandUsage {
  // Must be spelt exactly as the word given to add_subcommand in Describe. Usage looks commands up
  // by this name, and Main takes a typed word missing from these names for an unknown command.
  const char* name;
  const char* lines;  // after "usage: " or its indent; later lines indented to match
};

// The order here is the order of the full usage text. The text is kept by hand apart from the
// option definitions, so an option added in Describe has to be added here as well, or the usage
// printed after an error will not show it.
constexpr CommandUsage kCommands[] = {
    {"check", "pistra-cli [--data DIR] check PART [--explain]\n"},
    {"draw",
     "pistra-cli [--data DIR] draw PART --dxf FILE [--dxf-format minimal|cad]\n"
     "                  [--stroke 0|mid|full] [--units in|mm] [--dxf-dims on|off]\n"
     "                  [--text-size auto|N]\n"
     "                  [--png FILE] [--svg FILE] [--pdf FILE] [--size WxH]\n"
     "                  [--background white|black] [--paper a4|a3|letter|tabloid|fit]\n"
     "                  [--datasheet FILE] [--lang en|de|fr|es]\n"
     "                  [--step FILE] [--stl FILE] [--glb FILE] [--iges FILE]\n"
     "                  [--obj FILE (and its FILE.mtl)] [--3mf FILE]\n"
     "                  [--detail full|simple]\n"},
    {"accessories", "pistra-cli [--data DIR] accessories [PART]\n"},
    {"batch",
     "pistra-cli [--data DIR] batch [LIST] --out DIR\n"
     "                  [--formats dxf,dxf-cad,png,svg,pdf,step,stl,glb,iges,obj,3mf]\n"
     "                  [--dxf-format minimal|cad]\n"
     "                  [--jobs N] [--shard K/N] [--stroke 0|mid|full] [--units in|mm]\n"
     "                  [--dxf-dims on|off] [--text-size auto|N] [--size WxH] [--offered]\n"
     "                  [--background white|black] [--paper a4|a3|letter|tabloid|fit]\n"
     "                  [--detail full|simple] [--manifest FILE] [--quiet]\n"
     "                  [--lang en|de|fr|es]\n"},
#ifdef PISTRA_WITH_CATALOG_CHECK
    {"catalog-check", "pistra-cli [--data DIR] catalog-check\n"},
#endif
    {"check-shards",
     "pistra-cli [--data DIR] check-shards FOLDER... (--list LIST | --offered)\n"
     "                  [batch's --formats and drawing options]\n"},
    // Sizing and selection (app/cli_sizing.h).
    {"sizing",
     "pistra-cli [--data DIR] sizing PART --pressure 80psi [--cycles 30/min] [--tubing 2m,4mm]\n"
     "                  [--mass 2kg --speed 0.5m/s] [--load 45lbf] [--direction push|pull]\n"
     "                  [--load-factor F] [--buckling-safety S] [--units in|mm] [--json]\n"},
    {"select",
     "pistra-cli [--data DIR] select --load 45lbf --pressure 6bar --stroke 4in [--mount "
     "CODE|NAME]\n"
     "                  [--action double|spring|nonrotating|reverse] [--direction push|pull]\n"
     "                  [--options 03] [--load-factor F] [--mass 2kg --speed 0.5m/s]\n"
     "                  [--cycles 30/min] [--tubing 2m,4mm] [--units in|mm] [--json]\n"},
};

// Closes whatever usage is printed, for one command or for all. The numbers repeat kDone,
// kRefused, kFileFailed and kUsage as plain text and have to be changed along with them.
constexpr const char* kExitCodes =
    "exit codes: 0 done, 1 part number refused (or no cylinder fits), 2 data or output file "
    "failed, 64 wrong usage\n";

// The usage of every command, or of `command` alone when it is one of them.
std::string Usage(std::string_view command = {}) {
  std::string text;
  for (const CommandUsage& c : kCommands) {
    if (command.empty() || command == c.name) {
      // The first entry gets "usage: " and later ones seven blanks, the same width, so that the
      // program names line up. The continuation lines inside the entries count on that width too.
      text += (text.empty() ? "usage: " : "       ") + std::string(c.lines);
    }
  }
  // A name that matches no command leaves the text empty, and the whole usage is given instead.
  // The call cannot recurse again, because an empty command matches each entry.
  if (text.empty()) return Usage();
  // --version belongs to the program and not to a command, so it is left out when the usage of a
  // single command was asked for.
  if (command.empty()) text += "       pistra-cli --version\n";
  return text + kExitCodes;
}

// The names Main tests a typed word against and offers to NearestCommand. They come from the usage
// table, so a command compiled out of this build is neither recognised nor suggested.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandUsage& c : kCommands)
    names.emplace_back(c.name);
  return names;
}

// The first word of the command line that is no option: the command asked for, or empty.
std::string TypedCommand(int argc, char** argv) {
  // Works on the raw words because it is needed when parsing has failed and the parser's own
  // result cannot be relied on. For "pistra-cli --data cat draw X" it meets --data, steps over
  // "cat" and returns "draw".
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // --data is the one option before the command whose value is a separate word. Without the
    // extra step its folder would be taken for the command. The form --data=DIR is one word
    // beginning with a dash and is passed over below.
    if (word == "--data") {
      ++i;
    } else if (word.empty() || word[0] != '-') {
      return std::string(word);
    }
  }
  return {};
}

// Holds what the parser read, before any of it is turned into a request. Subcommands share fields,
// such as part for check and draw, or list for batch and check-shards. That works because exactly
// one subcommand is accepted per run, so no two of them write the same field.
struct Arguments {
  std::optional<std::string> data;
  std::string part;
  bool explain = false;
  std::optional<std::string> accessoriesPart;
  // An empty string means the option was not given, and the functions that build requests then
  // leave the request's own default in place.
  std::string dxf, dxfFormat, stroke, units, dxfDims, textSize, png, svg, pdf, size, step, stl, glb;
  std::string iges, obj, threeMf, detail;
  std::string background, paper, datasheet;
  std::string lang = "en";  // --lang: the documents' fixed words
  // Optional, unlike most of the text options, because MakeBatchRequest has to tell a missing list
  // from a given one when it weighs it against --offered.
  std::optional<std::string> list;
  std::string out, formats = "dxf", shard, manifest;
  std::optional<int> jobs;
  bool offered = false, quiet = false;
  std::vector<std::string> shardFolders;
  SizingArguments sizing;
};

// Every format batch writes: the drawing's, then the solid model's.
constexpr std::string_view kBatchFormats[] = {"dxf", "dxf-cad", "png",  "svg", "pdf", "step",
                                              "stl", "glb",     "iges", "obj", "3mf"};

// Joins the names as "dxf, dxf-cad, png" and so on, for the help of --formats and for its error
// message, so both follow the table when a format is added.
std::string BatchFormatList() {
  std::string list;
  for (std::string_view name : kBatchFormats)
    list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// Thrown for mistakes that the parser's own checks do not catch, such as clashing options or
// numbers out of range. Main answers it with the message, the usage of the typed command and
// kUsage, just as it does a parse error.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No --stroke gives Initial, which is a choice of its own and not the same as "0", which gives
// Retracted.
StrokeChoice ParseStroke(const std::string& text) {
  if (text.empty()) return StrokeChoice::Initial;
  if (text == "0") return StrokeChoice::Retracted;
  if (text == "mid") return StrokeChoice::Mid;
  if (text == "full") return StrokeChoice::Full;
  throw UsageError("--stroke takes 0, mid or full");
}

// A number as the data files write one (no blanks, no hexadecimal), from the smallest size
// SETTINGS.DAT can hold (three decimals) to below a million.
double ParseTextSize(const std::string& text) {
  double value = 0;
  // The comparisons are written as negations so that a value that is not a number, for which both
  // are false, is refused as well. ParseNumber has to succeed first, since value means nothing
  // otherwise.
  if (!ParseNumber(text, value) || !(value >= 0.001) || !(value < 1e6)) {
    throw UsageError("--text-size takes auto or a number from 0.001 to below 1000000");
  }
  return value;
}

// "WxH" with both sides whole numbers from 16 to 20000.
void ParseSize(const std::string& text, int& width, int& height) {
  // Splits at the first x: "1600x1000" gives "1600" and "1000". With "1600x1000x2" the second half
  // is "1000x2", whose x is no digit, so the text is refused. A capital X is not a separator.
  const std::size_t x = text.find('x');
  const auto whole = [](const std::string& s, int& v) {
    // At most five digits reach stoi, which therefore cannot overflow or throw. The digit test
    // also keeps out signs and blanks, which stoi alone would accept.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    v = std::stoi(s);
    return v >= 16 && v <= 20000;
  };
  if (x == std::string::npos || !whole(text.substr(0, x), width) ||
      !whole(text.substr(x + 1), height)) {
    throw UsageError("--size takes WIDTHxHEIGHT in pixels, each from 16 to 20000");
  }
}

// The ground of pictures and the paper of PDF pages: white and the units' own sheet unless
// asked otherwise.
void ParseLook(const Arguments& a, Background& background, Paper& paper) {
  // The lookups are dereferenced without a test, relying on the IsMember checks in Describe to
  // have refused other words. A name added to those lists must therefore be known to
  // BackgroundByName or PaperByName too.
  if (!a.background.empty()) background = *BackgroundByName(a.background);
  if (!a.paper.empty()) paper = *PaperByName(a.paper);
}

// Turns the parsed text into a request and refuses combinations that cannot be drawn. It writes no
// file, so Dispatch can call it before deciding which program does the work.
DrawRequest MakeDrawRequest(const Arguments& a) {
  DrawRequest r;
  r.partNumber = a.part;
  r.dxf = a.dxf;
  if (!a.dxfFormat.empty()) {
    const std::optional<DxfFormat> format = DxfFormatByName(a.dxfFormat);
    if (!format) throw UsageError("--dxf-format takes minimal or cad");
    r.dxfFormat = *format;
  }
  r.stroke = ParseStroke(a.stroke);
  r.language = a.lang;
  // With no --units neither line applies and the optional stays unset, which keeps "not asked for"
  // apart from an explicit choice of inches, stored as 0. The dimensions switch below works the
  // same way.
  if (a.units == "in") r.units = 0;
  if (a.units == "mm") r.units = 1;
  if (a.dxfDims == "on") r.dxfDims = true;
  if (a.dxfDims == "off") r.dxfDims = false;
  // "auto" and a number go to separate fields, and at most one of them is set. With no --text-size
  // both stay at their defaults.
  if (a.textSize == "auto") {
    r.autoText = true;
  } else if (!a.textSize.empty()) {
    r.manualTextSize = ParseTextSize(a.textSize);
  }
  r.pictures.png = a.png;
  r.pictures.svg = a.svg;
  r.pictures.pdf = a.pdf;
  if (!a.size.empty()) ParseSize(a.size, r.pictures.width, r.pictures.height);
  ParseLook(a, r.pictures.background, r.pictures.paper);
  r.datasheet = a.datasheet;
  r.step = a.step;
  r.stl = a.stl;
  r.glb = a.glb;
  r.iges = a.iges;
  r.obj = a.obj;
  r.threeMf = a.threeMf;
  r.simpleModels = a.detail == "simple";
#if !defined(PISTRA_WITH_PICTURES) && !defined(PISTRA_HANDS_OVER)
  if (r.pictures.any() || !r.datasheet.empty()) {
    throw UsageError("this pistra-cli was built without pictures");
  }
#endif
  // A part number with no file to write is a usage error. The test comes after all paths are
  // copied, and any single output is enough, so a datasheet or a solid model alone will do.
  if (r.dxf.empty() && !r.pictures.any() && r.datasheet.empty() && !r.anyModel()) {
    throw UsageError("draw needs an output: --dxf FILE (or a picture or a solid model)");
  }
  // One file named twice would be written twice, the second replacing the first.
  const std::filesystem::path objMaterials = r.obj.empty() ? r.obj : MaterialFile(r.obj);
  // Each path is paired with the name to show in the message. The material file is listed although
  // no option names it: "--dxf a.mtl --obj a.obj" is refused, because the OBJ's materials would go
  // to a.mtl as well.
  const std::pair<const char*, const std::filesystem::path*> outputs[] = {
      {"--dxf", &r.dxf},          {"--png", &r.pictures.png},
      {"--svg", &r.pictures.svg}, {"--pdf", &r.pictures.pdf},
      {"--step", &r.step},        {"--stl", &r.stl},
      {"--glb", &r.glb},          {"--iges", &r.iges},
      {"--obj", &r.obj},          {"--obj's material file", &objMaterials},
      {"--3mf", &r.threeMf}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    // Starting at i + 1 compares each pair once and no entry with itself. Outputs not asked for
    // are empty paths and are skipped before SameFile, otherwise two absent outputs could count as
    // one file.
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& [first, one] = outputs[i];
      const auto& [second, other] = outputs[j];
      if (!one->empty() && !other->empty() && SameFile(*one, *other)) {
        throw UsageError(std::string(first) + " and " + second +
                         " name one file: " + other->string());
      }
    }
  }
  return r;
}

// The settings options that draw and batch share.
void ApplyDrawOptions(const Arguments& a, jobs::DrawOptions& o) {
  o.stroke = ParseStroke(a.stroke);
  if (a.units == "in") o.units = 0;
  if (a.units == "mm") o.units = 1;
  if (a.dxfDims == "on") o.dxfDims = true;
  if (a.dxfDims == "off") o.dxfDims = false;
  o.language = a.lang;
  if (a.textSize == "auto") {
    o.autoText = true;
  } else if (!a.textSize.empty()) {
    o.manualTextSize = ParseTextSize(a.textSize);
  }
}

// Serves batch and also check-shards, which passes a copy of its arguments. The result describes
// the work completely, with formats free of duplicates and numbers checked, before any drawing
// starts.
BatchRequest MakeBatchRequest(const Arguments& a) {
  BatchRequest r;
  // The two sides are equal when both sources are given or when neither is, so this one test
  // demands exactly one of them.
  if (a.offered == a.list.has_value()) {
    throw UsageError("batch takes a LIST file ('-' for standard input) or --offered");
  }
  r.list = a.list;
  r.offered = a.offered;
  if (a.out.empty()) throw UsageError("batch needs --out DIR");
  r.out = a.out;
  // Empties the list first, so that only the names given on the command line, or the default "dxf"
  // held in Arguments, end up in it.
  r.formats.clear();
  std::stringstream names(a.formats);
  // An empty name between two commas, as in "dxf,,png", is not in the table and is refused. A
  // comma at the very end yields no further name, so "dxf," means just dxf. Blanks are not
  // trimmed, so "dxf, png" is refused for " png".
  for (std::string name; std::getline(names, name, ',');) {
    if (std::find(std::begin(kBatchFormats), std::end(kBatchFormats), name) ==
        std::end(kBatchFormats)) {
      throw UsageError("--formats takes a comma-separated list of " + BatchFormatList());
    }
#if !defined(PISTRA_WITH_PICTURES) && !defined(PISTRA_HANDS_OVER)
    if (name == "png" || name == "svg" || name == "pdf") {
      throw UsageError("this pistra-cli was built without pictures");
    }
#endif
    // Repeated names are dropped and the order of first mention is kept, so "png,dxf,png" becomes
    // png, dxf and no file is produced twice.
    if (std::find(r.formats.begin(), r.formats.end(), name) == r.formats.end()) {
      r.formats.push_back(name);
    }
  }
  if (r.formats.empty()) throw UsageError("--formats names no format");
  // --dxf-format cad asks for the CAD-ready file wherever the list says dxf: the format
  // dxf-cad, written as NAME.cad.dxf.
  if (!a.dxfFormat.empty()) {
    const std::optional<DxfFormat> format = DxfFormatByName(a.dxfFormat);
    if (!format) throw UsageError("--dxf-format takes minimal or cad");
    const auto dxf = std::find(r.formats.begin(), r.formats.end(), "dxf");
    // "dxf,png" becomes "dxf-cad,png". With "dxf,dxf-cad" the plain dxf is removed instead of
    // renamed, which keeps the list free of duplicates. Asking for minimal changes nothing, so a
    // dxf-cad named in --formats stays.
    if (*format == DxfFormat::Cad && dxf != r.formats.end()) {
      if (std::find(r.formats.begin(), r.formats.end(), "dxf-cad") == r.formats.end()) {
        *dxf = "dxf-cad";
      } else {
        r.formats.erase(dxf);
      }
    }
  }
  // The standard library may answer 0 when the number of cores is unknown; one job is used then.
  const unsigned cores = std::thread::hardware_concurrency();
  r.jobs = a.jobs ? *a.jobs : static_cast<int>(cores == 0 ? 1 : cores);
  if (r.jobs < 1 || r.jobs > 256) throw UsageError("--jobs takes a number from 1 to 256");
  // ParseShard writes both numbers into the request. Without --shard it is not called and the
  // request keeps its own defaults.
  if (!a.shard.empty() && !ParseShard(a.shard, r.shard, r.shards)) {
    throw UsageError("--shard takes K/N with 1 <= K <= N");
  }
  ApplyDrawOptions(a, r.options);
  if (!a.size.empty()) ParseSize(a.size, r.size.width, r.size.height);
  ParseLook(a, r.size.background, r.size.paper);
  r.manifest = a.manifest;
  // A manifest in the output folder named as a drawing's file could be one of them.
  if (!r.manifest.empty() && InFolder(r.manifest, r.out)) {
    const std::string name = r.manifest.filename().string();
    for (const std::string& format : r.formats) {
      const jobs::OutputFormat* f = jobs::FindFormat(OutputFormats(), format);
      // FindFormat gives null for a format this build does not write itself but hands over. The
      // extension is then taken from the format's name, except that iges files end in igs. The
      // manifest is thus checked here even when another program will do the drawing.
      std::vector<std::string> extensions{f != nullptr       ? f->extension
                                          : format == "iges" ? std::string("igs")
                                                             : format};
      // OBJ is the format that brings a second file along, so both endings are forbidden to the
      // manifest.
      if (format == "obj") extensions.push_back("mtl");
      for (const std::string& ending : extensions) {
        const std::string extension = "." + ending;
        // The name must be longer than the ending, which also keeps the start position from
        // wrapping below zero. For "list.dxf" and ".dxf", 8 is more than 4 and the last four
        // characters match, so it is refused; "list.csv" passes with formats dxf.
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
          throw UsageError("--manifest " + r.manifest.string() +
                           " could be a drawing's file: it lies in the --out folder and ends in " +
                           extension);
        }
      }
    }
  }
  r.quiet = a.quiet;
  r.simpleModels = a.detail == "simple";
  return r;
}

// Binds each option to a field of the arguments by reference, so that object has to outlive the
// parse. Main declares it beside the app for this reason. Words outside an IsMember list raise a
// parse error, so later code sees only listed words or the default.
void Describe(CLI::App& app, Arguments& a) {
  app.footer(Usage());
  app.set_version_flag("--version", std::string("pistra-cli ") + kVersion,
                       "print the program's name and version");
  app.add_option("--data", a.data, "folder of the catalogue's data files");
  // Exactly one command per run. The sharing of fields in Arguments and the chain of tests in
  // Dispatch both depend on it.
  app.require_subcommand(1);

  CLI::App* check = app.add_subcommand("check", "check a part number: cylinder or accessory");
  check->add_option("PART", a.part, "part number")->required();
  check->add_flag("--explain", a.explain, "spell out an accepted cylinder's parts in words");

  CLI::App* draw = app.add_subcommand("draw", "draw a part number into a DXF file");
  draw->add_option("PART", a.part, "part number")->required();
  draw->add_option("--dxf", a.dxf, "DXF file to write");
  draw->add_option("--dxf-format", a.dxfFormat,
                   "minimal (entities only, the default) or cad (R12 with units, layers, "
                   "linetypes)")
      ->check(CLI::IsMember({"minimal", "cad"}));
  draw->add_option("--stroke", a.stroke, "rod position: 0, mid or full")
      ->check(CLI::IsMember({"0", "mid", "full"}));
  draw->add_option("--units", a.units, "in or mm")->check(CLI::IsMember({"in", "mm"}));
  draw->add_option("--dxf-dims", a.dxfDims, "dimensions in the DXF file: on or off")
      ->check(CLI::IsMember({"on", "off"}));
  draw->add_option("--text-size", a.textSize, "auto, or the text height in drawing units");
  draw->add_option("--png", a.png, "PNG picture to write");
  draw->add_option("--svg", a.svg, "SVG picture to write");
  draw->add_option("--pdf", a.pdf, "PDF page to write");
  draw->add_option("--size", a.size, "picture size WxH in pixels (default 1600x1000)");
  draw->add_option("--background", a.background, "ground of pictures: white (default) or black")
      ->check(CLI::IsMember({"white", "black"}));
  draw->add_option("--paper", a.paper,
                   "sheet of the PDF and the CAD DXF, landscape: a4, a3, letter, tabloid, or fit "
                   "(the picture's shape); "
                   "default a4 in mm, letter in inches")
      ->check(CLI::IsMember({"a4", "a3", "letter", "tabloid", "fit"}));
  draw->add_option("--datasheet", a.datasheet,
                   "datasheet to write: one PDF page with the drawing to scale, the part in "
                   "words, its accessories and the ordering text");
  draw->add_option("--step", a.step, "solid model to write as STEP (AP214)");
  draw->add_option("--stl", a.stl,
                   "solid model to write as binary STL, in millimetres (inches with --units in)");
  draw->add_option("--glb", a.glb, "solid model to write as binary glTF");
  draw->add_option("--detail", a.detail,
                   "solid models: full (the default) or simple (outer envelope, rod and mounting "
                   "interfaces; no ports or threads)")
      ->check(CLI::IsMember({"full", "simple"}));
  draw->add_option("--iges", a.iges, "solid model to write as IGES (solids, named and coloured)");
  draw->add_option("--3mf", a.threeMf,
                   "solid model's mesh to write as 3MF, for 3-D printing; millimetres (inches "
                   "with --units in)");
  draw->add_option("--obj", a.obj,
                   "solid model's mesh to write as OBJ, its materials beside it as FILE.mtl; "
                   "millimetres (inches with --units in)");
  // Kept in a variable because draw and batch accept the same languages; a new one is added here
  // for both, and in the usage text.
  const auto languages = CLI::IsMember({"en", "de", "fr", "es"});
  draw->add_option("--lang", a.lang,
                   "language of the title block's and datasheet's fixed words: en (default), de, "
                   "fr or es")
      ->check(languages);

  CLI::App* accessories =
      app.add_subcommand("accessories", "accessories of a cylinder, or all of them");
  // Not required: without it the optional stays empty, and RunAccessories can tell a request for
  // the whole list from one for a cylinder.
  accessories->add_option("PART", a.accessoriesPart, "cylinder part number");
  CLI::App* batch = app.add_subcommand("batch", "draw a list of part numbers into a folder");
  // Neither LIST nor --out is marked as required here. LIST may be replaced by --offered, and
  // MakeBatchRequest reports what is missing in its own words.
  batch->add_option("LIST", a.list, "file of part numbers, one a line; - for standard input");
  batch->add_option("--out", a.out, "folder the files go to");
  batch->add_option(
      "--formats", a.formats,
      "comma-separated, of " + BatchFormatList() + " (obj with its NAME.mtl; default dxf)");
  batch
      ->add_option("--dxf-format", a.dxfFormat,
                   "minimal (the default) or cad: cad makes dxf the CAD-ready NAME.cad.dxf")
      ->check(CLI::IsMember({"minimal", "cad"}));
  batch->add_option("--jobs", a.jobs, "drawings built at once (default: the number of cores)");
  batch->add_option("--shard", a.shard, "K/N: every N-th entry starting at the K-th");
  batch->add_option("--stroke", a.stroke, "rod position: 0, mid or full")
      ->check(CLI::IsMember({"0", "mid", "full"}));
  batch->add_option("--units", a.units, "in or mm")->check(CLI::IsMember({"in", "mm"}));
  batch->add_option("--dxf-dims", a.dxfDims, "dimensions in the DXF file: on or off")
      ->check(CLI::IsMember({"on", "off"}));
  batch->add_option("--text-size", a.textSize, "auto, or the text height in drawing units");
  batch->add_option("--size", a.size, "picture size WxH in pixels (default 1600x1000)");
  batch->add_option("--background", a.background, "ground of pictures: white (default) or black")
      ->check(CLI::IsMember({"white", "black"}));
  batch->add_option("--paper", a.paper, "PDF sheet: a4, a3, letter, tabloid or fit")
      ->check(CLI::IsMember({"a4", "a3", "letter", "tabloid", "fit"}));
  batch->add_flag("--offered", a.offered, "every part number catalog-check covers");
  batch->add_option("--detail", a.detail, "solid models: full (the default) or simple")
      ->check(CLI::IsMember({"full", "simple"}));
  batch->add_option("--manifest", a.manifest, "CSV of every entry (default OUT/manifest.csv)");
  batch->add_flag("--quiet", a.quiet, "no progress line");
  batch->add_option("--lang", a.lang, "language of the title block's fixed words: en, de, fr, es")
      ->check(languages);
#ifdef PISTRA_WITH_CATALOG_CHECK
  app.add_subcommand("catalog-check", "check the catalogue for everything a drawing needs");
#endif

  // The folders a batch's shards were drawn into, against the batch drawn whole: the options
  // that say what the batch drew are batch's own.
  CLI::App* shards = app.add_subcommand(
      "check-shards", "check that shards' folders together hold one whole batch, as drawn here");
  // This positional takes any number of words, so the list of part numbers has to be a named
  // option here, where batch takes it as a positional.
  shards->add_option("FOLDER", a.shardFolders, "a shard's --out folder, one for each shard")
      ->required();
  shards->add_option("--list", a.list, "the batch's file of part numbers");
  shards->add_flag("--offered", a.offered, "the batch was of every offered part number");
  shards->add_option("--formats", a.formats, "the batch's --formats");
  shards->add_option("--dxf-format", a.dxfFormat, "the batch's --dxf-format")
      ->check(CLI::IsMember({"minimal", "cad"}));
  shards->add_option("--jobs", a.jobs, "drawings built at once for the whole batch");
  shards->add_option("--stroke", a.stroke, "the batch's --stroke")
      ->check(CLI::IsMember({"0", "mid", "full"}));
  shards->add_option("--units", a.units, "the batch's --units")->check(CLI::IsMember({"in", "mm"}));
  shards->add_option("--dxf-dims", a.dxfDims, "the batch's --dxf-dims")
      ->check(CLI::IsMember({"on", "off"}));
  shards->add_option("--text-size", a.textSize, "the batch's --text-size");
  shards->add_option("--size", a.size, "the batch's --size");
  shards->add_option("--background", a.background, "the batch's --background")
      ->check(CLI::IsMember({"white", "black"}));
  shards->add_option("--paper", a.paper, "the batch's --paper")
      ->check(CLI::IsMember({"a4", "a3", "letter", "tabloid", "fit"}));

  // Adds the sizing and select commands, which keep their values in a structure of their own.
  // Dispatch recognises them later through GotSizing.
  DescribeSizing(app, a.sizing);
}

// Pictures need Qt's application object and font database. They are set up here, on the main
// thread, completely and before any worker starts, and only for a command that paints.
void PreparePicturesIf(bool paints) {
#ifdef PISTRA_WITH_PICTURES
  if (paints) PreparePictures();
#else
  (void)paints;
#endif
}

// Judges a batch by its format names, where draw asks its picture request directly. DXF and solid
// model formats do not count, so a batch of those alone skips the picture set-up.
bool Paints(const std::vector<std::string>& formats) {
  return std::any_of(formats.begin(), formats.end(),
                     [](const std::string& f) { return f == "png" || f == "svg" || f == "pdf"; });
}

// What this program leaves to others: solid models, which need the geometry kernel, to the
// full program; pictures alone, which need the renderer only, to the pictures program. A
// command line that asks for one is handed over whole.
enum class Handover { None, Pictures, Full };

Handover HandoverOf(const DrawRequest& r) {
#ifdef PISTRA_HANDS_OVER
  // Models are tested first, because a command line is passed on whole and to one program only.
  // With both --png and --step it must go to the full program, which writes both, and not to the
  // pictures program, which has no geometry kernel.
  if (r.anyModel()) return Handover::Full;
  if (r.pictures.any() || !r.datasheet.empty()) return Handover::Pictures;
#else
  (void)r;
#endif
  return Handover::None;
}

Handover HandoverOf(const std::vector<std::string>& formats) {
#ifdef PISTRA_HANDS_OVER
  const auto any = [&](auto wanted) { return std::any_of(formats.begin(), formats.end(), wanted); };
  const auto model = [](const std::string& f) {
    return f == "step" || f == "stl" || f == "glb" || f == "iges" || f == "obj" || f == "3mf";
  };
  if (any(model)) {
    return Handover::Full;
  }
  // Model formats have already returned above, so what this build cannot write at this point is a
  // picture format. "dxf,png" goes to the pictures program when png is missing from OutputFormats,
  // while "dxf" alone stays here.
  if (any([](const std::string& f) { return jobs::FindFormat(OutputFormats(), f) == nullptr; })) {
    return Handover::Pictures;
  }
#else
  (void)formats;
#endif
  return Handover::None;
}

// Builds and checks the request first, then decides on a handover, then prepares pictures, then
// runs the job. In that order a wrong command line is refused here before another program is
// started, and nothing is prepared for work that is passed on.
int Dispatch(const CLI::App& app, const Arguments& a, int argc, char** argv) {
  const std::filesystem::path data = ChooseDataFolder(a.data);
  // Passes on the original words, program name included, and not the parsed request, so the other
  // program reads the command line afresh. The chosen data folder goes along with a flag saying
  // whether the user named it.
  const auto handOver = [&](Handover to) {
    const std::filesystem::path program =
        to == Handover::Full ? FullProgram(ProgramFolder()) : PicturesProgram(ProgramFolder());
    return HandOver(program, std::vector<std::string>(argv, argv + argc), a.data.has_value(),
                    data, std::cerr);
  };
  if (app.got_subcommand("check")) return RunCheck(data, a.part, std::cout, std::cerr, a.explain);
  if (app.got_subcommand("draw")) {
    const DrawRequest request = MakeDrawRequest(a);
    if (const Handover to = HandoverOf(request); to != Handover::None) return handOver(to);
    PreparePicturesIf(request.pictures.any());
    return RunDraw(data, request, std::cout, std::cerr);
  }
  if (app.got_subcommand("batch")) {
    const BatchRequest request = MakeBatchRequest(a);
    if (const Handover to = HandoverOf(request.formats); to != Handover::None) return handOver(to);
    PreparePicturesIf(Paints(request.formats));
    // Standard input is handed in because a LIST of "-" is read from it.
    return RunBatch(data, request, std::cin, std::cerr);
  }
  if (app.got_subcommand("check-shards")) {
    // RunShardCheck is given no input stream, so a list on standard input is refused here,
    // although MakeBatchRequest would accept it.
    if (a.list && *a.list == "-") throw UsageError("check-shards reads --list from a file");
    Arguments batch = a;
    batch.out = "whole";  // drawn into a scratch folder of its own
    const BatchRequest request = MakeBatchRequest(batch);
    if (const Handover to = HandoverOf(request.formats); to != Handover::None) return handOver(to);
    PreparePicturesIf(Paints(request.formats));
    std::vector<std::filesystem::path> folders(a.shardFolders.begin(), a.shardFolders.end());
    return RunShardCheck(data, request, folders, std::cout, std::cerr);
  }
  if (app.got_subcommand("accessories")) {
    return RunAccessories(data, a.accessoriesPart, std::cout, std::cerr);
  }
#ifdef PISTRA_WITH_CATALOG_CHECK
  if (app.got_subcommand("catalog-check")) return RunCatalogCheck(data, std::cout);
#endif
  if (GotSizing(app)) {
    // Turns bad quantities into a usage error, so that they end with the usage of sizing or select
    // and exit code 64. Other exceptions pass through to Main unchanged.
    try {
      return RunSizingCommand(app, data, a.sizing, std::cout, std::cerr);
    } catch (const sizing::InputError& e) {
      throw UsageError(e.what());
    }
  }
  // The parser already demands a command, so this is reached only by one that Describe offers and
  // no branch above handles.
  throw UsageError("no command given");
}

// --version answers before the rest of the command line is read: the data folder it names.
std::optional<std::string> DataArgument(int argc, char** argv) {
  std::optional<std::string> data;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Reads both spellings, and the last one wins. A final --data with no word after it is
    // ignored. The word is a copy, so after the step to the next argument the test below still
    // looks at "--data" and not at the folder.
    if (arg == "--data" && i + 1 < argc) data = argv[++i];
    if (arg.starts_with("--data=")) data = arg.substr(7);
  }
  return data;
}

}  // namespace

// Turns each outcome into an exit code: help and version give kDone, a wrong command line kUsage,
// a failed file kFileFailed, and otherwise the job's own code is returned.
int Main(int argc, char** argv) {
#ifdef PISTRA_WITH_MODELS
  KeepModellingMemory();
#endif
  CLI::App app("pistra-cli: pneumatic cylinder drawings from catalogue part numbers", "pistra-cli");
  Arguments a;
  Describe(app, a);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help and version reach us as exceptions derived from ParseError. They have to be caught
    // before it, or a request for help would be reported as a wrong command line with exit code
    // 64.
    std::cout << app.help();
    return kDone;
  } catch (const CLI::CallForVersion&) {
    std::cout << jobs::VersionText("pistra-cli", ChooseDataFolder(DataArgument(argc, argv)));
    return kDone;
  } catch (const CLI::ParseError& e) {
    // Three cases follow: no command typed, a word that is no command, and a known command used
    // wrongly. Each gets the narrowest usage that fits, so the parser's message is not buried
    // under the options of other commands.
    const std::string command = TypedCommand(argc, argv);
    const std::vector<std::string> names = CommandNames();
    if (command.empty()) {
      std::cerr << "pistra-cli: " << e.what() << '\n' << Usage();
    } else if (std::find(names.begin(), names.end(), command) == names.end()) {
      // An empty answer means nothing came close. The hint is then left out, and Usage, given the
      // empty name, prints the commands in full.
      const std::string nearest = NearestCommand(command, names);
      std::cerr << "pistra-cli: unknown command '" << command << "'"
                << (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)") << '\n'
                << Usage(nearest);
    } else {
      std::cerr << "pistra-cli: " << e.what() << '\n' << Usage(command);
    }
    return kUsage;
  }
  try {
    // The parse is over at this point, so what is caught below comes from building the request or
    // from the job itself.
    return Dispatch(app, a, argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "pistra-cli: " << e.what() << '\n' << Usage(TypedCommand(argc, argv));
    return kUsage;
  } catch (const DataError& e) {
    // The command line was in order when a file fails, so the message stands alone without the
    // usage. The same holds for output files and for errors of the file system.
    std::cerr << "pistra-cli: " << e.what() << '\n';
    return kFileFailed;
  } catch (const OutputError& e) {
    std::cerr << "pistra-cli: " << e.what() << '\n';
    return kFileFailed;
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "pistra-cli: " << e.what() << '\n';
    return kFileFailed;
  }
}

}  // namespace pistra::cli

// The entry point has to be a global function, so it only passes on to Main, whose result becomes
// the exit code of the process.
int main(int argc, char** argv) {
  return pistra::cli::Main(argc, argv);
}
