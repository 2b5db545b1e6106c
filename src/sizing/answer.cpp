/*
 * Renders finished sizing reports and selections twice over: as sentences for a person and as JSON
 * for a program. Values arrive in SI; the text side passes them through Shown, which converts and
 * labels them, while the JSON side writes them through Json under keys that name the unit.
 * ReportMembers is the shared core, called for a single sizing and again for each candidate of a
 * selection. A refusal cuts both forms of a report short after the part and its rated pressures.
 * The rated-force and datasheet functions work from a cylinder instead, and run the force, air and
 * buckling calculations themselves at the catalogue's pressures.
 */
#include "sizing/answer.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "data/cp1252.h"
#include "data/cylinfo.h"
#include "data/format.h"
#include "partnum/offered.h"
#include "partnum/partnum.h"
#include "sizing/quantity.h"

namespace pistra::sizing {

namespace {

// ---- JSON ----

// A compact JSON text in order; catalogue texts are Windows-1252 and leave as UTF-8.
class Json {
 public:
  // The bracket is itself a value, so it takes a comma if something stands before it. Setting
  // first_ afterwards lets the first member inside go without one.
  Json& Open(char c) {
    Comma();
    out_ += c;
    first_ = true;
    return *this;
  }
  // No comma is written before a closing bracket. Clearing first_ makes whatever follows in the
  // enclosing object or array start with one, also after an empty pair. The caller has to pass the
  // bracket that matches Open, as nesting is not tracked.
  Json& Close(char c) {
    out_ += c;
    first_ = false;
    return *this;
  }
  // A key must be followed by exactly one value. first_ is set again after the colon so that the
  // value's own Comma() writes nothing: two keys in a row come out as {"a":1,"b":2}.
  Json& Key(std::string_view name) {
    Comma();
    Text(name);
    out_ += ':';
    first_ = true;
    return *this;
  }
  Json& String(std::string_view cp1252) {
    Comma();
    Text(cp1252);
    return *this;
  }
  // JSON has no infinity or NaN, so both leave as null, just as a missing value does.
  Json& Number(double v) {
    Comma();
    if (!std::isfinite(v)) {
      out_ += "null";
      return *this;
    }
    char buffer[64];
    // The shortest text that reads back as the same number: a program that sends a value back
    // (the rated maximum pressure, say) asks exactly what was answered.
    // Plain decimals where they stay short, as people read them; exponents otherwise.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    // Fixed notation fails when the text outgrows the buffer, and is dropped when it is longer
    // than 24 characters. 0.5 stays "0.5", while 1e30 would take 31 digits and is written again as
    // "1e+30".
    if (end.ec != std::errc() || end.ptr - buffer > 24) {
      end = std::to_chars(buffer, buffer + sizeof buffer, v);
    }
    out_.append(buffer, end.ptr);
    return *this;
  }
  Json& Number(const std::optional<double>& v) { return v ? Number(*v) : Null(); }
  Json& Bool(bool b) {
    Comma();
    out_ += b ? "true" : "false";
    return *this;
  }
  Json& Null() {
    Comma();
    out_ += "null";
    return *this;
  }
  const std::string& text() const { return out_; }

 private:
  // Called before each key and value. It leaves first_ false, so the next sibling gets a comma
  // unless Open or Key resets the flag.
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  void Text(std::string_view cp1252) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (const char c : cp1252) {
      const std::uint32_t cp = Cp1252CodePoint(static_cast<unsigned char>(c));
      if (cp == '"' || cp == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(cp);
      } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == '<' || cp == '>' ||
                 cp == '&') {
        out_ += "\\u00";
        out_ += kHex[(cp >> 4) & 0xF];
        out_ += kHex[cp & 0xF];
      } else {
        AppendUtf8(out_, cp);
      }
    }
    out_ += '"';
  }
  std::string out_;
  bool first_ = true;
};

// Volumes are held in cubic metres; the JSON keys ending in _L and the metric text need them
// multiplied by this.
constexpr double kLitresPerCubicMetre = 1000.0;

std::string_view DirectionName(Direction d) {
  return d == Direction::Push ? "push" : "pull";
}

// These words are part of the JSON answer that programs compare, so they are kept apart from
// StopName, which supplies the wording for people. The return after the switch covers a value
// outside the enumeration.
std::string_view StopKey(Stop stop) {
  switch (stop) {
    case Stop::Plain:
      return "plain";
    case Stop::Bumpers:
      return "bumpers";
    case Stop::Cushioned:
      return "cushioned";
    case Stop::TooFast:
      return "none";
  }
  return {};
}

// Repeats the question as it was understood, after conversion to SI, so a caller can check how its
// units were read. Inputs that were not given are left out rather than written as null; pressure,
// direction and buckling safety are present in each answer.
void Inputs(Json& j, const Question& q) {
  j.Key("inputs").Open('{');
  j.Key("pressure_Pa").Number(q.pressure);
  // The question holds cycles per second, the key promises cycles per minute: 0.5 is written as
  // 30.
  if (q.cyclesPerSecond) j.Key("cycles_per_minute").Number(*q.cyclesPerSecond * 60);
  if (q.tubing) {
    j.Key("tubing_length_m").Number(q.tubing->length);
    j.Key("tubing_inner_diameter_m").Number(q.tubing->innerDiameter);
  }
  if (q.mass) j.Key("mass_kg").Number(*q.mass);
  if (q.speed) j.Key("speed_m_per_s").Number(*q.speed);
  if (q.load) j.Key("load_N").Number(*q.load);
  j.Key("direction").String(DirectionName(q.direction));
  if (q.loadFactor) j.Key("load_factor").Number(*q.loadFactor);
  j.Key("buckling_safety").Number(q.bucklingSafety);
  j.Close('}');
}

// Adds members to an object the caller has already opened and must close, which lets CandidateJson
// append its own members after them. A figure that applies but is not known is written as null,
// while groups that do not apply, such as stopping or load, are left out.
void ReportMembers(Json& j, const Report& r) {
  const Cylinder& c = r.cylinder;
  j.Key("part_number").String(c.partNumber);
  j.Key("bore_m").Number(c.bore);
  j.Key("rod_m").Number(c.rod);
  if (c.hexRod) j.Key("rod_across_flats").Bool(true);
  if (c.rodBore > 0) j.Key("rod_bore_m").Number(c.rodBore);
  j.Key("stroke_m").Number(c.stroke);
  j.Key("action").String(ActionName(c.action));
  // A volume chamber is not looked up in the mount table at all, and the lookup can also give null
  // for a mount, so the name falls back to "none".
  const MountEnds* ends = c.action == Action::VolumeChamber ? nullptr : MountEndsOf(c.mount);
  j.Key("mount").String(ends != nullptr ? ends->mountName : "none");
  j.Key("through_rod").Bool(c.throughRod);
  j.Key("rated_pressure_min_Pa").Number(r.pressureMin);
  j.Key("rated_pressure_max_Pa").Number(r.pressureMax);
  // A refused report has no results to show. Returning here leaves the object open, and the
  // caller's Close still completes valid JSON.
  if (!r.refused.empty()) {
    j.Key("refused").String(r.refused);
    return;
  }
  j.Key("force_extend_N").Number(r.forces.Extend());
  j.Key("force_retract_N").Number(r.forces.Retract());
  // Outside double-acting cylinders and volume chambers the force differs between the two ends of
  // the stroke, so both ends are given as well as the single figures above.
  if (c.action != Action::DoubleActing && c.action != Action::VolumeChamber) {
    j.Key("force_extend_start_N").Number(r.forces.extendStart);
    j.Key("force_extend_end_N").Number(r.forces.extendEnd);
    j.Key("force_retract_start_N").Number(r.forces.retractStart);
    j.Key("force_retract_end_N").Number(r.forces.retractEnd);
  }
  // The optional is rebuilt around the conversion so that an unknown volume reaches Number as
  // empty and becomes null; 0.002 cubic metres is written as 2.
  j.Key("air_per_cycle_L")
      .Number(r.airPerCycle ? std::optional<double>(*r.airPerCycle * kLitresPerCubicMetre)
                            : std::nullopt);
  j.Key("air_per_minute_L")
      .Number(r.airPerMinute ? std::optional<double>(*r.airPerMinute * kLitresPerCubicMetre)
                             : std::nullopt);
  if (r.chamberVolume) j.Key("chamber_volume_L").Number(*r.chamberVolume * kLitresPerCubicMetre);
  if (r.buckling) {
    j.Key("buckling_push_max_N").Number(r.buckling->allowedPush);
    j.Key("buckling_euler_N").Number(r.buckling->euler);
    j.Key("buckling_free_length_m").Number(r.buckling->freeLength);
    j.Key("buckling_k").Number(r.buckling->k);
    // The mount's entry is read without a test, so a report that carries buckling figures must be
    // of a mount MountEndsOf knows.
    j.Key("buckling_end_condition").String(MountEndsOf(c.mount)->ends);
    // A stroke without limit is held as infinity and therefore leaves as null, where the text
    // answer says "any".
    j.Key("stroke_max_for_buckling_m").Number(r.buckling->strokeMax);
  } else {
    // The two main buckling keys stay present without a buckling result, so a program can read
    // them in each report that was not refused; the intermediate figures are dropped.
    j.Key("buckling_push_max_N").Null();
    j.Key("stroke_max_for_buckling_m").Null();
  }
  if (r.stopping) {
    j.Key("moving_mass_kg").Number(r.stopping->movingMass);
    j.Key("energy_J").Number(r.stopping->energy);
    j.Key("energy_allowed_J").Number(r.stopping->allowed);
    j.Key("stop").String(StopKey(r.stopping->own));
    j.Key("stop_needed").String(StopKey(r.stopping->needed));
  }
  if (r.load) {
    j.Key("load_ratio").Number(r.load->ratio);
    j.Key("load_factor").Number(r.load->factor);
    j.Key("load_factor_reason").String(r.load->factorReason);
    j.Key("load_ok").Bool(r.load->ok);
  }
  // Written even when empty, so an empty array states that nothing was missing.
  j.Key("missing").Open('[');
  for (const std::string& m : r.missing)
    j.String(m);
  j.Close(']');
}

// ---- text ----

struct Shown {
  // Selects the unit system for every method below. Each takes an SI value and returns the number
  // with its unit attached: a Length of 0.0254 is 1 in or 25.4 mm, and a Pressure of 700000 is
  // about 101.5 psi or 7 bar.
  Units units;
  std::string Force(double n) const {
    return units == Units::Inches ? FormatFixed(n / kNewtonsPerPoundForce, 1) + " lbf"
                                  : FormatFixed(n, 1) + " N";
  }
  std::string Length(double m) const {
    return units == Units::Inches ? FormatPicture(m / kMetresPerInch, true, 0, 3) + " in"
                                  : FormatPicture(m * 1000, true, 0, 1) + " mm";
  }
  std::string Pressure(double pa) const {
    return units == Units::Inches ? FormatPicture(pa / kPascalsPerPsi, true, 0, 1) + " psi"
                                  : FormatPicture(pa / kPascalsPerBar, true, 0, 2) + " bar";
  }
  // Takes a volume of free air, which is why the unit is labelled SCF or ANR and not as a plain
  // volume like the chamber's.
  std::string Air(double m3) const {
    return units == Units::Inches
               ? FormatPicture(m3 / kCubicMetresPerCubicFoot, true, 0, 4) + " SCF"
               : FormatPicture(m3 * kLitresPerCubicMetre, true, 0, 3) + " L ANR";
  }
  std::string AirRate(double m3PerMinute) const {
    return units == Units::Inches
               ? FormatPicture(m3PerMinute / kCubicMetresPerCubicFoot, true, 0, 3) + " SCFM"
               : FormatPicture(m3PerMinute * kLitresPerCubicMetre, true, 0, 2) + " L/min ANR";
  }
  std::string Energy(double j) const {
    return units == Units::Inches ? FormatPicture(j / kJoulesPerInchPound, true, 0, 3) + " in-lbf"
                                  : FormatPicture(j, true, 0, 4) + " J";
  }
  std::string Mass(double kg) const {
    return units == Units::Inches ? FormatPicture(kg / kKilogramsPerPound, true, 0, 3) + " lb"
                                  : FormatPicture(kg, true, 0, 3) + " kg";
  }
};

std::string Ratio(double v) {
  return FormatFixed(v, 2);
}

// Looks the bore up by the first four characters of the cylinder's key. An index of 0 counts as
// not found, like a negative one, and the whole key is then shown in place of the words.
std::string BoreWords(const Cylinder& c) {
  const int item = FindItem(kBoreItems, c.key.substr(0, 4));
  return item > 0 ? std::string(ItemLabel(kBoreItems[static_cast<std::size_t>(item)])) : c.key;
}

// A force that could not be worked out is stated as such, so it cannot be mistaken for zero.
std::string Optional(const Shown& s, const std::optional<double>& v) {
  return v ? s.Force(*v) : std::string("not known");
}

}  // namespace

// Builds the lines in reading order: part, pressure, forces, volumes and air, buckling, stopping,
// load, then what was not given. A section whose result is absent adds no line, so callers should
// not rely on a line's position.
std::vector<std::string> SizingLines(const Report& r, Units units) {
  const Shown s{units};
  const Cylinder& c = r.cylinder;
  const MountEnds* ends = c.action == Action::VolumeChamber ? nullptr : MountEndsOf(c.mount);
  std::vector<std::string> lines;
  // A rod diameter of zero drops the rod from the description. For a hexagonal rod the size is the
  // distance across its flats, and the text says so.
  lines.push_back("part: " + c.partNumber + " - " + BoreWords(c) + ", " +
                  (c.rod > 0 ? (c.hexRod ? "hex rod " : "rod ") + s.Length(c.rod) +
                                   (c.hexRod ? " across flats" : "") + ", "
                             : std::string()) +
                  "stroke " + s.Length(c.stroke) + ", " + std::string(ActionName(c.action)) +
                  (ends != nullptr ? ", " + std::string(ends->mountName) : std::string()));
  std::string pressure = "pressure: " + s.Pressure(r.question.pressure);
  // The range is shown only when both limits are known, as half of one would not read as a range.
  if (r.pressureMin && r.pressureMax) {
    pressure += " (rated " + s.Pressure(*r.pressureMin) + " to " + s.Pressure(*r.pressureMax) + ")";
  }
  lines.push_back(pressure);
  if (!r.refused.empty()) {
    lines.push_back("refused: " + r.refused);
    return lines;
  }
  const Forces& f = r.forces;
  if (c.action == Action::DoubleActing) {
    lines.push_back("force extending: " + Optional(s, f.Extend()));
    lines.push_back("force retracting: " + Optional(s, f.Retract()));
  } else if (c.action != Action::VolumeChamber) {
    // Here one figure would mislead, because the force changes along the stroke; each direction
    // gets a line with its start and end.
    const auto both = [&](const char* what, const std::optional<double>& a,
                          const std::optional<double>& b) {
      return std::string(what) + Optional(s, a) + " at the start of the stroke, " + Optional(s, b) +
             " at its end";
    };
    lines.push_back(both("force extending: ", f.extendStart, f.extendEnd));
    lines.push_back(both("force retracting: ", f.retractStart, f.retractEnd));
  }
  if (r.chamberVolume) {
    // Cubic inches need the inch-to-metre factor cubed: 0.001 cubic metres is about 61.02 cu in,
    // or 1 L.
    lines.push_back(
        "chamber volume: " +
        (units == Units::Inches
             ? FormatPicture(*r.chamberVolume / std::pow(kMetresPerInch, 3), true, 0, 3) + " cu in"
             : FormatPicture(*r.chamberVolume * kLitresPerCubicMetre, true, 0, 4) + " L"));
  }
  if (r.airPerCycle) {
    std::string air = "air: " + s.Air(*r.airPerCycle) + " per cycle";
    // A rate per minute implies that cycles were given; the question's rate is read here without a
    // test, so whoever fills the report must keep the two together.
    if (r.airPerMinute) {
      air += ", " + s.AirRate(*r.airPerMinute) + " at " +
             FormatPicture(*r.question.cyclesPerSecond * 60, true, 0, 2) + " cycles/min";
    }
    if (r.question.tubing) {
      air += " (tubing " + s.Length(r.question.tubing->length) + " of " +
             s.Length(r.question.tubing->innerDiameter) + " bore included)";
    }
    lines.push_back(air);
  }
  if (r.buckling) {
    const Buckling& b = *r.buckling;
    // Shows the allowed push together with what it derives from, the Euler load over the safety
    // factor. It reads the mount's end condition through ends, so a report with buckling must have
    // a known mount and not be a volume chamber.
    lines.push_back("buckling: allowed push " + s.Force(b.allowedPush) + " (Euler " +
                    s.Force(b.euler) + " over safety " + FormatPicture(b.safety, true, 0, 2) +
                    "; " + std::string(ends->ends) + ", k " + FormatPicture(b.k, true, 0, 2) +
                    ", free length " + s.Length(b.freeLength) + ")");
    // Three outcomes are kept apart: no value is "not known", infinity is "any", and the rest are
    // lengths.
    lines.push_back(
        "longest stroke safe against buckling at " + s.Pressure(r.question.pressure) + ": " +
        (b.strokeMax ? (std::isinf(*b.strokeMax) ? std::string("any") : s.Length(*b.strokeMax))
                     : std::string("not known")));
  }
  if (r.stopping) {
    const Stopping& st = *r.stopping;
    // Sets the energy to be absorbed beside what the cylinder's own stop takes, then names the
    // stop that the energy calls for.
    lines.push_back("stopping: " + s.Energy(st.energy) + " of load and moving parts (" +
                    s.Mass(st.movingMass) + " of them); its " + std::string(StopName(st.own)) +
                    " takes " + s.Energy(st.allowed) +
                    "; needed: " + std::string(StopName(st.needed)));
  }
  if (r.load) {
    const LoadCheck& l = *r.load;
    lines.push_back("load: " + s.Force(l.required) + " " + std::string(DirectionName(l.direction)) +
                    ", load ratio " + (l.ratio ? Ratio(*l.ratio) : std::string("not known")) +
                    " against the load factor " + FormatPicture(l.factor, true, 1, 2) + " (" +
                    l.factorReason + "): " + (l.ok ? "fits" : "does not fit"));
  }
  for (const std::string& m : r.missing)
    lines.push_back("not given: " + m);
  return lines;
}

// Inputs and report members share one flat object, so a key added to either must not repeat one of
// the other's.
std::string SizingJson(const Report& r) {
  Json j;
  j.Open('{');
  Inputs(j, r.question);
  ReportMembers(j, r);
  j.Close('}');
  return j.text();
}

namespace {

// One entry of a selection: the full report with the margins used to compare candidates, and the
// reasons for failing. The failures array is written for fitting candidates too.
void CandidateJson(Json& j, const Candidate& c) {
  j.Open('{');
  ReportMembers(j, c.report);
  j.Key("load_margin").Number(c.loadMargin);
  j.Key("buckling_margin").Number(c.bucklingMargin);
  j.Key("stop_margin").Number(c.stopMargin);
  if (!c.note.empty()) j.Key("note").String(c.note);
  j.Key("failures").Open('[');
  for (const std::string& f : c.failures)
    j.String(f);
  j.Close(']');
  j.Close('}');
}

}  // namespace

// The mount, action and options the caller asked for are repeated only if they were set. Both
// candidate arrays are written even after a refusal, so their keys can be relied on.
std::string SelectionJson(const Selection& s, const Requirement& req) {
  Json j;
  j.Open('{');
  Inputs(j, req.question);
  j.Key("stroke_asked_m").Number(s.strokeAsked);
  j.Key("stroke_m").Number(s.stroke);
  j.Key("stroke_code").String(s.strokeCode);
  if (!req.mount.empty()) j.Key("mount").String(req.mount);
  if (req.action) j.Key("action").String(ActionName(*req.action));
  if (!req.options.empty()) j.Key("options").String(req.options);
  if (!s.refused.empty()) j.Key("refused").String(s.refused);
  j.Key("candidates").Open('[');
  for (const Candidate& c : s.fits)
    CandidateJson(j, c);
  j.Close(']');
  j.Key("near").Open('[');
  for (const Candidate& c : s.near)
    CandidateJson(j, c);
  j.Close(']');
  j.Close('}');
  return j.text();
}

// The stroke and load are stated before the refusal check, so a refused request still shows how it
// was understood.
std::vector<std::string> SelectionLines(const Selection& sel, const Requirement& req, Units units) {
  const Shown s{units};
  std::vector<std::string> lines;
  const Question& q = req.question;
  lines.push_back("stroke: " + s.Length(sel.strokeAsked) + " asked, length code " + sel.strokeCode +
                  " (" + s.Length(sel.stroke) + ")");
  std::string load = "load: " + s.Force(q.load.value_or(0)) + " " +
                     std::string(DirectionName(q.direction)) + " at " + s.Pressure(q.pressure);
  if (q.loadFactor) {
    load += ", load factor " + FormatPicture(*q.loadFactor, true, 1, 2) + " (asked for)";
  } else {
    // A mass or a speed, either one, makes the load count as moving. The line tells the reader
    // which default was applied, so this test has to agree with the one the sizing uses.
    const bool moving = q.mass || q.speed;
    load += ", load factor " +
            FormatPicture(moving ? kLoadFactorMoving : kLoadFactorStatic, true, 1, 2) +
            (moving ? " (default for a moving load)" : " (default for a static load)");
  }
  lines.push_back(load);
  if (!sel.refused.empty()) {
    lines.push_back("refused: " + sel.refused);
    return lines;
  }
  if (sel.fits.empty()) {
    lines.push_back("no cylinder of the catalogue fits");
  } else {
    lines.push_back("fits, best first (load ratio, air per cycle, buckling margin, stop margin):");
    for (const Candidate& c : sel.fits) {
      // A dash holds the place of an unknown ratio or air figure, while margins and the note are
      // simply left off when absent.
      std::string line =
          "  " + c.partNumber + "  ratio " +
          (c.report.load && c.report.load->ratio ? Ratio(*c.report.load->ratio) : "-") + "  air " +
          (c.report.airPerCycle ? s.Air(*c.report.airPerCycle) : "-");
      if (c.bucklingMargin) line += "  buckling x" + FormatFixed(*c.bucklingMargin, 1);
      if (c.stopMargin) line += "  stop x" + FormatFixed(*c.stopMargin, 1);
      if (!c.note.empty()) line += "  (" + c.note + ")";
      lines.push_back(line);
    }
  }
  if (!sel.near.empty()) {
    lines.push_back("nearest that do not fit:");
    for (const Candidate& c : sel.near) {
      std::string why;
      // Joins the reasons into one line, with the separator placed before each one but the first:
      // two failures read "a; b".
      for (const std::string& f : c.failures)
        why += (why.empty() ? "" : "; ") + f;
      lines.push_back("  " + c.partNumber + ": " + why);
    }
  }
  return lines;
}

std::string InputErrorJson(const std::string& parameter, const std::string& text) {
  Json j;
  j.Open('{').Key("error").Open('{');
  j.Key("parameter").String(parameter);
  j.Key("text").String(text);
  j.Close('}').Close('}');
  return j.text();
}

// An empty part number and a zero number are omitted instead of being written as "" or 0, so a
// program can test for the key.
std::string RefusalJson(const std::string& partNumber, int number, const std::string& text) {
  Json j;
  j.Open('{');
  if (!partNumber.empty()) j.Key("partNumber").String(partNumber);
  j.Key("error").Open('{');
  if (number != 0) j.Key("number").Number(number);
  j.Key("text").String(text);
  j.Close('}').Close('}');
  return j.text();
}

// Gives both unit systems in each line and so takes no Units. A volume chamber has no forces to
// list and gives no lines, and a direction whose force is unknown is skipped.
std::vector<std::string> RatedForceLines(const Cylinder& cylinder) {
  std::vector<std::string> lines;
  if (!cylinder.rated || cylinder.action == Action::VolumeChamber) return lines;
  const double p = cylinder.rated->pressureMax;
  const Forces f = TheoreticalForces(cylinder, p);
  const auto both = [](double n) {
    return FormatFixed(n / kNewtonsPerPoundForce, 1) + " lbf (" + FormatFixed(n, 0) + " N)";
  };
  const std::string at = " at " + FormatPicture(p / kPascalsPerPsi, true, 0, 1) + " psi (" +
                         FormatPicture(p / kPascalsPerBar, true, 0, 2) + " bar)";
  if (f.Extend()) lines.push_back("force extending" + at + ": " + both(*f.Extend()));
  if (f.Retract()) lines.push_back("force retracting" + at + ": " + both(*f.Retract()));
  return lines;
}

std::vector<std::string> DatasheetLines(const Cylinder& c, Units units) {
  std::vector<std::string> lines;
  if (!c.rated) {
    lines.push_back("not given: rated pressure range: " + c.ratedMissing);
    return lines;
  }
  if (c.action == Action::VolumeChamber) return lines;
  const Shown s{units};
  // A range that starts at zero would waste its first row on a cylinder without force, so a tenth
  // of the maximum stands in. A range of 0 to 1000000 Pa gives rows at 100000, 550000 and 1000000.
  const double low = c.rated->pressureMin > 0 ? c.rated->pressureMin : c.rated->pressureMax / 10;
  const double high = c.rated->pressureMax;
  for (const double p : {low, (low + high) / 2, high}) {
    const Forces f = TheoreticalForces(c, p);
    lines.push_back(s.Pressure(p) + ": extends " + Optional(s, f.Extend()) + ", retracts " +
                    Optional(s, f.Retract()) + ", " + s.Air(FreeAirPerCycle(c, p, {})) +
                    " a cycle");
  }
  // Buckling is worked out at the highest pressure, where the push is greatest, so the stroke
  // found holds for the lower rows too. Both lines are left out if no longest stroke is known.
  const std::optional<Buckling> b = RodBuckling(c, high, kDefaultBucklingSafety);
  if (b && b->strokeMax) {
    lines.push_back("longest stroke safe against buckling at " + s.Pressure(high) + ": " +
                    (std::isinf(*b->strokeMax) ? std::string("any") : s.Length(*b->strokeMax)));
    lines.push_back("(" + std::string(MountEndsOf(c.mount)->ends) + ", safety " +
                    FormatPicture(kDefaultBucklingSafety, true, 0, 2) + ")");
  }
  return lines;
}

// Gathers the cylinder's record, extensions and rated data from the catalogue, then hands the
// described cylinder to the overload above. A part number that does not load gives no lines at
// all, unlike one that merely lacks rated data.
std::vector<std::string> DatasheetLines(const DataFolder& data, const std::string& partNumber,
                                        int optionFlags, Units units) {
  rlod record;
  if (LoadCylinder(data, record, partNumber, optionFlags, nullptr) != 0) return {};
  // Has to follow LoadCylinder, since it adds the extensions to the record just loaded.
  ParseExtensions(OptionBits(partNumber, LoadOptionCodes(data)).extension, record);
  const std::string key = Chars(partNumber, 1, 7);
  std::optional<RatedData> rated = ReadRatedData(data, key);
  // Tells a catalogue without the sizing file from a file without this key. The text ends up in
  // the "not given" line of the overload above.
  std::string missing;
  if (!rated) {
    missing = HasRatedData(data) ? std::string(kSizingFile) + " has no record for " + key
                                 : "the catalogue has no " + std::string(kSizingFile);
  }
  return DatasheetLines(
      DescribeCylinder(partNumber, record, optionFlags, std::move(rated), missing), units);
}

}  // namespace pistra::sizing
