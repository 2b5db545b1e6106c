/*
 * Puts the sizing and select commands on the command line and runs the one given. DescribeSizing
 * binds each option to a slot in SizingArguments, parsing fills the slots, and RunSizingCommand
 * hands them to the sizing readers through a lookup by name. DescribeSizing therefore has to come
 * before parsing, and the same arguments object must stay alive until the command has run. Results
 * go to `out` as text or JSON, the reason for a refusal goes to `err`, and the return value tells
 * the two outcomes apart.
 */
#include "app/cli_sizing.h"

#include <CLI/CLI.hpp>

#include "app/cli_jobs.h"
#include "cylinder/context.h"
#include "sizing/answer.h"
#include "sizing/ask.h"
#include "sizing/lookup.h"
#include "sizing/select.h"

namespace pistra::cli {

namespace {

// `name` has no leading dashes: it serves as the key in SizingArguments::values, and AddOptions
// puts the dashes in front for the command line.
struct Option {
  const char* name;
  const char* help;
};

// Shared by both commands. The defaults named in the help are text only; nothing here sets them,
// and an option not given stays without a value.
constexpr Option kQuestion[] = {
    {"pressure", "gauge pressure with its unit: psi, bar, MPa or kPa (80psi)"},
    {"cycles", "cycles a minute for the air use (30/min)"},
    {"tubing", "tubing from valve to each port: LENGTH,INNER-DIAMETER (2m,4mm)"},
    {"mass", "moving mass of the load: kg or lb (2kg)"},
    {"speed", "speed at the end of the stroke: m/s, in/s or mm/s (0.5m/s)"},
    {"load", "force the cylinder must give: lbf, N or kN (45lbf)"},
    {"direction", "push (default) or pull"},
    {"load-factor", "highest load ratio allowed (default 0.5 moving, 0.7 static)"},
    {"buckling-safety", "Euler's load over the allowed push (default 3.5)"},
};

// Offered by select alone, where the cylinder is still to be found; sizing gets its cylinder from
// the part number.
constexpr Option kRequirement[] = {
    {"stroke", "stroke: in, mm or m (4in), rounded up to the next length code"},
    {"mount", "a mount code (D02) or the builder's name for it"},
    {"action", "double, spring, nonrotating or reverse"},
    {"options", "option code of the catalogue (03)"},
};

void AddOptions(CLI::App* command, SizingArguments& a, const Option* begin, const Option* end) {
  for (const Option* o = begin; o != end; ++o) {
    // The subscript creates the slot, and CLI11 keeps a reference to it for parsing. That holds
    // because a std::map does not move its elements when others are added. A name both commands
    // offer leads to the same slot.
    command->add_option(std::string("--") + o->name, a.values[o->name], o->help);
  }
}

sizing::Lookup LookupOf(const SizingArguments& a) {
  // Captures the arguments by reference, so the lookup must not outlive them. An unknown name and
  // an option not given both come back as nothing.
  return [&a](std::string_view name) -> std::optional<std::string> {
    const auto it = a.values.find(std::string(name));
    return it == a.values.end() ? std::nullopt : it->second;
  };
}

// Passed to the readers beside the lookup, turning a parameter name into its command line
// spelling: "mass" becomes "--mass".
std::string Spelled(std::string_view name) {
  return "--" + std::string(name);
}

void Print(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    out << line << '\n';
}

int RunSizing(const std::filesystem::path& data, const SizingArguments& a, std::ostream& out,
              std::ostream& err) {
  const sizing::Lookup get = LookupOf(a);
  // The question and units are read before the catalogue is opened, so malformed input is raised
  // without loading any data.
  const sizing::Question q = sizing::ReadQuestion(get, Spelled);
  const sizing::Units units = sizing::ReadUnits(get, Spelled);
  Context ctx(data);
  const OptionCodes options = LoadOptionCodes(ctx.data);
  const sizing::PartLookup found = sizing::LookUpCylinder(ctx, options, a.part);
  if (!found.cylinder) {
    // With --json a refusal is also an answer on `out`, so a program reading it gets JSON in
    // either case; the plain reason goes to `err` regardless.
    if (a.json) out << sizing::RefusalJson(a.part, found.error, found.refused) << '\n';
    err << "pistra-cli: " << found.refused << '\n';
    return kRefused;
  }
  const sizing::Report report = sizing::Size(*found.cylinder, q);
  if (a.json) {
    // A refusal at this point concerns the question and not the part number, so it carries 0 where
    // the lookup's refusal carries its error number.
    out << (report.refused.empty() ? sizing::SizingJson(report)
                                   : sizing::RefusalJson(a.part, 0, report.refused))
        << '\n';
  } else {
    // The lines are printed for a refused report too, before the reason goes to `err`.
    Print(out, sizing::SizingLines(report, units));
  }
  if (!report.refused.empty()) {
    err << "pistra-cli: " << report.refused << '\n';
    return kRefused;
  }
  return kDone;
}

int RunSelect(const std::filesystem::path& data, const SizingArguments& a, std::ostream& out,
              std::ostream& err) {
  const sizing::Lookup get = LookupOf(a);
  const sizing::Requirement req = sizing::ReadRequirement(get, Spelled);
  const sizing::Units units = sizing::ReadUnits(get, Spelled);
  // One catalogue for the whole selection.
  const DataFolder folder(Catalog::Load(data));
  // Option codes and combinations are both read from this one folder object, so they belong to the
  // same loaded catalogue.
  const OptionCodes options = LoadOptionCodes(folder);
  const sizing::Selection s = sizing::Select(sizing::ReadCombinations(folder), req, options);
  if (a.json) {
    out << sizing::SelectionJson(s, req) << '\n';
  } else {
    Print(out, sizing::SelectionLines(s, req, units));
  }
  if (!s.refused.empty()) err << "pistra-cli: " << s.refused << '\n';
  // The exit follows from the fits alone: an empty selection is refused, while a reason in
  // `refused` is only reported.
  return s.fits.empty() ? kRefused : kDone;
}

}  // namespace

void DescribeSizing(CLI::App& app, SizingArguments& a) {
  CLI::App* sizing = app.add_subcommand("sizing", "forces, air, buckling and stopping of a part");
  sizing->add_option("PART", a.part, "cylinder part number")->required();
  AddOptions(sizing, a, std::begin(kQuestion), std::end(kQuestion));
  // Both commands bind --units to one slot and allow the same two words; any other is turned down
  // by CLI11 while parsing.
  sizing->add_option("--units", a.values["units"], "in (default) or mm")
      ->check(CLI::IsMember({"in", "mm"}));
  sizing->add_flag("--json", a.json, "JSON in SI units instead of the table");

  CLI::App* select = app.add_subcommand("select", "cylinders of the catalogue that move a load");
  AddOptions(select, a, std::begin(kRequirement), std::end(kRequirement));
  AddOptions(select, a, std::begin(kQuestion), std::end(kQuestion));
  select->add_option("--units", a.values["units"], "in (default) or mm")
      ->check(CLI::IsMember({"in", "mm"}));
  select->add_flag("--json", a.json, "JSON in SI units instead of the list");
}

// Meaningful only after the command line has been parsed.
bool GotSizing(const CLI::App& app) {
  return app.got_subcommand("sizing") || app.got_subcommand("select");
}

// Anything other than sizing is run as select, so call this only when GotSizing is true.
int RunSizingCommand(const CLI::App& app, const std::filesystem::path& data,
                     const SizingArguments& a, std::ostream& out, std::ostream& err) {
  return app.got_subcommand("sizing") ? RunSizing(data, a, out, err) : RunSelect(data, a, out, err);
}

}  // namespace pistra::cli
