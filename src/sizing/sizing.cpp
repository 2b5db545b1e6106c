#include "sizing/sizing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/errors.h"
#include "data/format.h"
#include "partnum/offered.h"
#include "partnum/partnum.h"
#include "sizing/quantity.h"

namespace pistra::sizing {

namespace {

constexpr int kRatedValues = 10;

// The file's values in inches, pounds, psi and inch-pounds, into SI.
RatedData FromFileUnits(const std::array<double, kRatedValues>& v, int line) {
  RatedData r;
  r.pressureMin = v[0] * kPascalsPerPsi;
  r.pressureMax = v[1] * kPascalsPerPsi;
  r.springStart = v[2] * kNewtonsPerPoundForce;
  r.springEnd = v[3] * kNewtonsPerPoundForce;
  r.movingMassZero = v[4] * kKilogramsPerPound;
  r.movingMassPerStroke = v[5] * kKilogramsPerPound / kMetresPerInch;
  r.energyPlain = v[6] * kJoulesPerInchPound;
  r.energyBumpers = v[7] * kJoulesPerInchPound;
  r.energyCushioned = v[8] * kJoulesPerInchPound;
  r.rodBore = v[9] * kMetresPerInch;
  r.line = line;
  return r;
}

// The data line at the reader, checked for sense: a record whose numbers contradict each other
// would give a confident wrong answer.
RatedData ReadRecord(TextFile& reader, std::string_view key) {
  std::array<double, kRatedValues> v{};
  const int line = reader.Line();
  for (double& value : v)
    value = reader.ReadNumber();
  const std::string record = "record " + std::string(key) + ": ";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!(v[i] >= 0))
      throw DataError(kSizingFile, line,
                      record + "value " + std::to_string(i + 1) + " is negative");
  }
  if (!(v[0] < v[1])) {
    throw DataError(kSizingFile, line,
                    record + "the rated pressure range " + FormatDxf(v[0]) + " to " +
                        FormatDxf(v[1]) + " psi is empty");
  }
  if (v[3] < v[2]) {
    throw DataError(kSizingFile, line,
                    record + "the spring's force at the end of the stroke is below its start");
  }
  return FromFileUnits(v, line);
}

std::shared_ptr<const CatalogFile> RatedFile(const DataFolder& data) {
  auto file = data.File(kSizingFile);
  if (!file->ok() && !data.Exists(kSizingFile)) return nullptr;
  (void)file->Open();  // a folder or an unreadable file standing under the name is reported
  return file;
}

// clang-format off
// The end conditions of each mount. Front-held mounts hold the cylinder rigidly and leave the
// rod end free sideways (k = 2, the rod's own length at full stroke); pivot and trunnion
// mounts swing, so the rod end must be pinned too (k = 1), over the length from the pivot.
constexpr std::array<MountEnds, 7> kMountEnds = {{
    {'1', "nose mount", "fixed at the nose, rod end free", 2.0, false},
    {'2', "rear pivot mount", "pinned at the rear pivot and the rod end", 1.0, true},
    {'3', "through rod", "fixed at the nose, rod end free", 2.0, false},
    {'4', "double nose mount", "fixed at the nose, rod end free", 2.0, false},
    {'5', "front block mount", "fixed at the front block, rod end free", 2.0, false},
    {'6', "trunnion mount", "pinned at the head trunnion and the rod end", 1.0, false},
    {'-', "multiposition nose mount", "fixed at the nose, rod end free", 2.0, false},
}};
// clang-format on

}  // namespace

std::string_view ActionName(Action action) {
  switch (action) {
    case Action::DoubleActing:
      return "double acting";
    case Action::SpringReturn:
      return "single acting, spring return";
    case Action::NonRotatingSpringReturn:
      return "single acting, non-rotating, spring return";
    case Action::ReverseActing:
      return "reverse acting, spring extended";
    case Action::VolumeChamber:
      return "volume chamber";
  }
  return {};
}

std::optional<RatedData> ReadRatedData(const DataFolder& data, std::string_view key) {
  const auto file = RatedFile(data);
  if (!file) return std::nullopt;
  TextFile reader = file->Open();
  if (!file->FindKeyLine(key, reader)) return std::nullopt;
  return ReadRecord(reader, key);
}

bool HasRatedData(const DataFolder& data) {
  return RatedFile(data) != nullptr;
}

std::vector<std::pair<std::string, RatedData>> ReadAllRatedData(const DataFolder& data) {
  std::vector<std::pair<std::string, RatedData>> all;
  const auto file = RatedFile(data);
  if (!file) return all;
  TextFile reader = file->Open();
  while (!reader.Eof()) {
    const int line = reader.Line();
    const std::string key = reader.ReadLine();
    if (key.empty() && reader.Eof()) break;
    if (key.size() != 7) {
      throw DataError(kSizingFile, line, "key line " + Excerpt(key) + " is no bore and mount");
    }
    all.emplace_back(key, ReadRecord(reader, key));
    reader.SkipLine();  // the rest of the data line
  }
  return all;
}

const std::array<MountEnds, 7>& MountEndTable() {
  return kMountEnds;
}

const MountEnds* MountEndsOf(char mount) {
  for (const MountEnds& m : kMountEnds) {
    if (m.mount == mount) return &m;
  }
  return nullptr;
}

double NominalBoreInches(std::string_view boreCode) {
  const int item = boreCode.size() == 4 ? FindItem(kBoreItems, boreCode) : 0;
  if (item == 0) return -1;
  // "1 1/16\" Bore": whole inches, then a fraction; or a fraction alone.
  const std::string_view label = ItemLabel(kBoreItems[static_cast<std::size_t>(item)]);
  double inches = 0;
  std::size_t at = 0;
  while (at < label.size() && label[at] != '"') {
    const std::size_t end = label.find_first_of(" \"", at);
    const std::string_view word = label.substr(at, end - at);
    const std::size_t slash = word.find('/');
    if (slash == std::string_view::npos) {
      inches += std::stoi(std::string(word));
    } else {
      inches += std::stod(std::string(word.substr(0, slash))) /
                std::stod(std::string(word.substr(slash + 1)));
    }
    at = end == std::string_view::npos ? label.size() : end;
    if (at < label.size() && label[at] == ' ') ++at;
  }
  return inches;
}

Action ActionOf(std::string_view partNumber) {
  switch (PN(partNumber, 5)) {
    case 'S':
      return Action::SpringReturn;
    case 'N':
      return Action::NonRotatingSpringReturn;
    case 'R':
      return Action::ReverseActing;
    case 'V':
      return Action::VolumeChamber;
    default:
      return Action::DoubleActing;
  }
}

Cylinder DescribeCylinder(std::string_view partNumber, const rlod& record, int optionBits,
                          std::optional<RatedData> rated, std::string ratedMissing) {
  Cylinder c;
  c.partNumber = std::string(partNumber);
  c.key = Chars(partNumber, 1, 7);
  c.action = ActionOf(partNumber);
  c.mount = PN(partNumber, 7);
  c.throughRod = c.mount == '3';
  c.cushioned = PN(partNumber, 6) == 'G';
  c.bumpers = optionBits > 0 && (optionBits & kBumpers) != 0;
  c.bumpersOffered = (DisallowedOptions(partNumber, kBumpers) & kBumpers) == 0 &&
                     !OptionLengthMissing(kBumpers, record);
  c.bore = NominalBoreInches(Chars(partNumber, 1, 4)) * kMetresPerInch;
  // The record gives a non-rotating rod's size across its corners, the diameter its side view
  // is drawn with; the hexagon's own size is across its flats.
  c.hexRod = c.action == Action::NonRotatingSpringReturn;
  const double rod = record.RodDiameter * kMetresPerInch;
  c.rod = c.action == Action::VolumeChamber ? 0 : c.hexRod ? rod * std::sqrt(3.0) / 2 : rod;
  const double stroke = StrokeOf(partNumber);
  c.stroke = stroke > 0 ? stroke * kMetresPerInch : 0;
  c.rodProjection =
      (record.RodExtension + record.ThreadLength + record.Extension1A + record.Extension2A) *
      kMetresPerInch;
  // From the pivot to the head face: the cap's pivot, then the body at zero stroke (which
  // BaseLength gives with the rod's extension in it), which bumpers and a magnet band lengthen
  // as the drawing lengthens it.
  if (c.mount == '2') {
    const int lengthening = optionBits > 0 ? optionBits & (kBumpers | kMagnet) : 0;
    const double options = lengthening == kBumpers               ? record.OptionLength1
                           : lengthening == kMagnet              ? record.OptionLength4
                           : lengthening == (kBumpers | kMagnet) ? record.OptionLength5
                                                                 : 0;
    c.pivotToHead = (record.PivotToCapFace + record.BaseLength - record.RodExtension +
                     std::max(0.0, options)) *
                    kMetresPerInch;
  }
  if (rated) c.rodBore = rated->rodBore;
  c.rated = std::move(rated);
  c.ratedMissing = std::move(ratedMissing);
  return c;
}

double PistonArea(const Cylinder& c) {
  return kPi / 4 * c.bore * c.bore;
}

double RodArea(const Cylinder& c) {
  if (c.rod <= 0) return 0;
  // A hexagon across flats s has the area sqrt(3)/2 s^2. A hollow rod's bore is sealed at
  // its end: the air still acts on none of the rod's section.
  return c.hexRod ? std::sqrt(3.0) / 2 * c.rod * c.rod : kPi / 4 * c.rod * c.rod;
}

double SecondMomentOfArea(const Cylinder& c) {
  if (c.rod <= 0) return 0;
  // A regular hexagon across flats s: 5 sqrt(3) / 144 s^4 about any axis through its centre.
  const auto fourth = [](double x) { return x * x * x * x; };
  if (c.hexRod) return 5 * std::sqrt(3.0) / 144 * fourth(c.rod);
  return kPi / 64 * (fourth(c.rod) - fourth(c.rodBore));
}

std::optional<double> Forces::Extend() const {
  if (!extendStart || !extendEnd) return std::nullopt;
  return std::min(*extendStart, *extendEnd);
}

std::optional<double> Forces::Retract() const {
  if (!retractStart || !retractEnd) return std::nullopt;
  return std::min(*retractStart, *retractEnd);
}

Forces TheoreticalForces(const Cylinder& c, double pressure) {
  Forces f;
  const double piston = PistonArea(c);
  const double annulus = piston - RodArea(c);
  // A through rod has the rod on both sides of the piston.
  const double extendArea = c.throughRod ? annulus : piston;
  const std::optional<double> springStart =
      c.rated ? std::optional<double>(c.rated->springStart) : std::nullopt;
  const std::optional<double> springEnd =
      c.rated ? std::optional<double>(c.rated->springEnd) : std::nullopt;
  switch (c.action) {
    case Action::DoubleActing:
      f.extendStart = f.extendEnd = pressure * extendArea;
      f.retractStart = f.retractEnd = pressure * annulus;
      break;
    case Action::SpringReturn:
    case Action::NonRotatingSpringReturn:
      // The air extends against the spring, which it compresses; the spring alone retracts,
      // from its shortest back to its longest.
      if (springStart && springEnd) {
        f.extendStart = pressure * piston - *springStart;
        f.extendEnd = pressure * piston - *springEnd;
        f.retractStart = *springEnd;
        f.retractEnd = *springStart;
      }
      break;
    case Action::ReverseActing:
      // The spring holds the rod out; the air retracts it against the spring.
      if (springStart && springEnd) {
        f.retractStart = pressure * annulus - *springStart;
        f.retractEnd = pressure * annulus - *springEnd;
        f.extendStart = *springEnd;
        f.extendEnd = *springStart;
      }
      break;
    case Action::VolumeChamber:
      break;
  }
  return f;
}

double FilledVolumePerCycle(const Cylinder& c, const Tubing& tubing, bool neglectRod) {
  const double piston = PistonArea(c);
  const double annulus = neglectRod ? piston : piston - RodArea(c);
  const double line = kPi / 4 * tubing.innerDiameter * tubing.innerDiameter * tubing.length;
  switch (c.action) {
    case Action::DoubleActing:
      return (c.throughRod ? 2 * annulus : piston + annulus) * c.stroke + 2 * line;
    case Action::SpringReturn:
    case Action::NonRotatingSpringReturn:
      return piston * c.stroke + line;
    case Action::ReverseActing:
      return annulus * c.stroke + line;
    case Action::VolumeChamber:
      return piston * c.stroke + line;
  }
  return 0;
}

double FreeAirPerCycle(const Cylinder& c, double pressure, const Tubing& tubing, bool neglectRod) {
  // Air let in at the gauge pressure and let out to the atmosphere: its free volume is the
  // filled volume times the absolute pressure over the atmosphere's.
  return FilledVolumePerCycle(c, tubing, neglectRod) * (pressure + kAtmosphere) / kAtmosphere;
}

double ChamberVolume(const Cylinder& c) {
  return PistonArea(c) * c.stroke;
}

double EulerLoad(double modulus, double secondMoment, double k, double freeLength) {
  const double effective = k * freeLength;
  return kPi * kPi * modulus * secondMoment / (effective * effective);
}

std::optional<Buckling> RodBuckling(const Cylinder& c, double pressure, double safety) {
  const MountEnds* ends = MountEndsOf(c.mount);
  if (c.rod <= 0 || ends == nullptr) return std::nullopt;
  Buckling b;
  b.k = ends->k;
  b.safety = safety;
  // Free length at full stroke: the rod out by the stroke beyond its projection; from the
  // rear pivot, the body too, which grows with the stroke as its tube does.
  const double fixedPart = c.rodProjection + (ends->pinToPin ? c.pivotToHead : 0);
  const double perStroke = ends->pinToPin ? 2.0 : 1.0;
  b.freeLength = fixedPart + perStroke * c.stroke;
  const double moment = SecondMomentOfArea(c);
  b.euler = EulerLoad(kSteelModulus, moment, b.k, b.freeLength);
  b.allowedPush = b.euler / safety;
  // The rod's worst push is the cylinder's force at the end of its outward stroke (stalled
  // there against the load).
  const std::optional<double> push = TheoreticalForces(c, pressure).extendEnd;
  if (push) {
    if (*push <= 0) {
      b.strokeMax = std::numeric_limits<double>::infinity();
    } else {
      const double longest = kPi / b.k * std::sqrt(kSteelModulus * moment / (safety * *push));
      b.strokeMax = std::max(0.0, (longest - fixedPart) / perStroke);
    }
  }
  return b;
}

std::string_view StopName(Stop stop) {
  switch (stop) {
    case Stop::Plain:
      return "plain stop";
    case Stop::Bumpers:
      return "bumpers (option 01)";
    case Stop::Cushioned:
      return "cushioned variant";
    case Stop::TooFast:
      return "none: too fast for any stop of this bore";
  }
  return {};
}

std::optional<Stopping> StopCheck(const Cylinder& c, double mass, double speed) {
  if (!c.rated) return std::nullopt;
  const RatedData& r = *c.rated;
  Stopping s;
  s.movingMass = r.movingMassZero + r.movingMassPerStroke * c.stroke;
  s.energy = 0.5 * (mass + s.movingMass) * speed * speed;
  s.own = c.cushioned ? Stop::Cushioned : c.bumpers ? Stop::Bumpers : Stop::Plain;
  // A cushioned cylinder's record gives its cushion as its own stop.
  s.allowed = c.bumpers && r.energyBumpers > 0 ? r.energyBumpers : r.energyPlain;
  if (s.energy <= r.energyPlain) {
    s.needed = c.cushioned ? Stop::Cushioned : Stop::Plain;
  } else if (!c.cushioned && c.bumpersOffered && r.energyBumpers > 0 &&
             s.energy <= r.energyBumpers) {
    s.needed = Stop::Bumpers;
  } else if (!c.cushioned && r.energyCushioned > 0 && s.energy <= r.energyCushioned) {
    s.needed = Stop::Cushioned;
  } else {
    s.needed = Stop::TooFast;
  }
  return s;
}

LoadCheck CheckLoad(const Forces& forces, Direction direction, double required,
                    std::optional<double> loadFactor, bool moving) {
  LoadCheck l;
  l.direction = direction;
  l.required = required;
  l.available = direction == Direction::Push ? forces.Extend() : forces.Retract();
  if (loadFactor) {
    l.factor = *loadFactor;
    l.factorReason = "asked for";
  } else {
    l.factor = moving ? kLoadFactorMoving : kLoadFactorStatic;
    l.factorReason = moving ? "default for a moving load" : "default for a static load";
  }
  if (l.available && *l.available > 0) {
    l.ratio = required / *l.available;
    l.ok = *l.ratio <= l.factor;
  }
  return l;
}

Report Size(Cylinder cylinder, const Question& q) {
  Report r;
  r.cylinder = std::move(cylinder);
  const Cylinder& c = r.cylinder;
  r.question = q;
  if (c.rated) {
    r.pressureMin = c.rated->pressureMin;
    r.pressureMax = c.rated->pressureMax;
    const auto psi = [](double pa) { return FormatPicture(pa / kPascalsPerPsi, true, 0, 1); };
    if (q.pressure > c.rated->pressureMax || q.pressure < c.rated->pressureMin) {
      r.refused = (q.pressure > c.rated->pressureMax ? "the pressure is above "
                                                     : "the pressure is below ") +
                  std::string("the rated range of ") + c.key + " (" + psi(c.rated->pressureMin) +
                  " to " + psi(c.rated->pressureMax) + " psi)";
      return r;
    }
  } else {
    r.missing.push_back("rated pressure range: " + c.ratedMissing);
  }
  r.forces = TheoreticalForces(c, q.pressure);
  const bool spring = c.action == Action::SpringReturn ||
                      c.action == Action::NonRotatingSpringReturn ||
                      c.action == Action::ReverseActing;
  if (spring && !c.rated) r.missing.push_back("spring forces: " + c.ratedMissing);
  const Tubing tubing = q.tubing.value_or(Tubing{});
  if (c.action == Action::VolumeChamber) {
    r.chamberVolume = ChamberVolume(c);
  }
  r.airPerCycle = FreeAirPerCycle(c, q.pressure, tubing);
  if (q.cyclesPerSecond) r.airPerMinute = *r.airPerCycle * *q.cyclesPerSecond * 60;
  r.buckling = RodBuckling(c, q.pressure, q.bucklingSafety);
  if (r.buckling && !r.buckling->strokeMax && spring) {
    r.missing.push_back("longest stroke against buckling: needs the spring forces");
  }
  if (q.mass || q.speed) {
    if (!q.speed) {
      r.missing.push_back("stopping energy: needs the speed as well as the mass");
    } else if (c.action == Action::VolumeChamber) {
      // nothing moves
    } else {
      r.stopping = StopCheck(c, q.mass.value_or(0), *q.speed);
      if (!r.stopping) r.missing.push_back("stopping energy: " + c.ratedMissing);
    }
  }
  if (q.load && c.action != Action::VolumeChamber) {
    r.load = CheckLoad(r.forces, q.direction, *q.load, q.loadFactor, q.mass || q.speed);
    if (!r.load->available) r.missing.push_back("load ratio: needs the spring forces");
  }
  return r;
}

}  // namespace pistra::sizing
