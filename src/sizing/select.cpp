#include "sizing/select.h"

#include <algorithm>
#include <cmath>

#include "data/format.h"
#include "data/readers.h"
#include "partnum/offered.h"
#include "sizing/quantity.h"

namespace pistra::sizing {

namespace {

bool MountMatches(const Combination& c, const std::string& mount) {
  if (mount.empty()) return true;
  return EqualNoCase(c.key.substr(4, 3), mount) || EqualNoCase(c.mountLabel, mount);
}

// How far a failing candidate is from fitting, for ordering the near ones: the load ratio over
// the factor, or far away when that cannot be said.
double Distance(const Candidate& c) {
  if (!c.report.refused.empty() || !c.report.load || !c.report.load->ratio) return 1e9;
  return std::abs(*c.report.load->ratio / c.report.load->factor - 1) + c.failures.size();
}

}  // namespace

std::string StrokeCodeAtLeast(double metres) {
  // A length typed in millimetres lands a hair off a sixteenth; 1e-6 in is no machining step.
  const double sixteenths = std::ceil(metres / kMetresPerInch * 16 - 1e-6);
  if (sixteenths < 1 || sixteenths >= 100 * 16) return {};
  return ScrollCode(static_cast<int>(sixteenths));
}

bool KnownMount(const std::string& mount) {
  for (std::size_t m = 1; m < kMountItems.size(); ++m) {
    if (EqualNoCase(kMountItems[m].substr(0, 3), mount) ||
        EqualNoCase(ItemLabel(kMountItems[m]), mount)) {
      return true;
    }
  }
  return false;
}

std::optional<Action> ActionByName(const std::string& name) {
  if (name == "double") return Action::DoubleActing;
  if (name == "spring") return Action::SpringReturn;
  if (name == "nonrotating") return Action::NonRotatingSpringReturn;
  if (name == "reverse") return Action::ReverseActing;
  return std::nullopt;
}

Selection Select(const std::vector<Combination>& combinations, const Requirement& req,
                 const OptionCodes& optionList) {
  Selection s;
  s.strokeAsked = req.stroke;
  s.strokeCode = StrokeCodeAtLeast(req.stroke);
  if (s.strokeCode.empty()) {
    s.refused = "no length code holds a stroke this long";
    return s;
  }
  s.stroke = DecodeLength(s.strokeCode) * kMetresPerInch;
  const double strokeInches = DecodeLength(s.strokeCode);
  if (!req.options.empty() && req.options != "00") {
    s.optionBits = OptionBits("0000X00-00A-" + req.options, optionList).bits;
    if (s.optionBits < 0) {
      s.refused = req.options + " is not an option code of this catalogue";
      return s;
    }
  }
  const bool moving = req.question.mass || req.question.speed;
  std::vector<Candidate> failing;
  for (const Combination& combo : combinations) {
    if (!MountMatches(combo, req.mount)) continue;
    if (req.action && combo.cylinder.action != *req.action) continue;
    if (strokeInches > combo.maxStroke) continue;  // this bore and mount is not made so long
    int bits = s.optionBits;
    if ((bits & DisallowedOptions(combo.key, bits)) != 0 || OptionLengthMissing(bits, combo.record)) {
      continue;  // the options asked for are not made for this bore and mount
    }
    Candidate cand;
    const auto partNumber = [&](int b) {
      const std::string code = b == 0 ? std::string() : OptionCode(b, optionList);
      return combo.key + "-" + s.strokeCode + (code.empty() ? "" : "-" + code);
    };
    Cylinder cyl = combo.cylinder;
    cyl.stroke = s.stroke;
    cyl.bumpers = (bits & kBumpers) != 0;
    cyl.partNumber = partNumber(bits);
    cand.report = Size(cyl, req.question);
    // A stop that the plain end cannot take but bumpers can: the candidate gets the bumpers.
    if (cand.report.stopping && cand.report.stopping->needed == Stop::Bumpers && !cyl.bumpers) {
      const int withBumpers = bits | kBumpers;
      if ((withBumpers & DisallowedOptions(combo.key, withBumpers)) == 0 &&
          !OptionLengthMissing(withBumpers, combo.record) &&
          !OptionCode(withBumpers, optionList).empty()) {
        bits = withBumpers;
        cyl.bumpers = true;
        cyl.partNumber = partNumber(bits);
        cand.report = Size(cyl, req.question);
        cand.note = "bumpers added to stop the load";
      }
    }
    cand.partNumber = cyl.partNumber;
    const Report& r = cand.report;
    if (!r.refused.empty()) {
      cand.failures.push_back(r.refused);
    } else {
      if (r.load && r.load->ratio) {
        cand.loadMargin = r.load->factor / *r.load->ratio;
        if (!r.load->ok) {
          cand.failures.push_back("load ratio " + FormatPicture(*r.load->ratio, true, 2, 2) +
                                  " is above the load factor " +
                                  FormatPicture(r.load->factor, true, 1, 2));
        }
      } else if (r.load && r.load->available && *r.load->available <= 0) {
        cand.failures.push_back("no force left at this pressure");
      } else {
        cand.failures.push_back("its force is not known: " +
                                (cyl.ratedMissing.empty() ? std::string("no spring forces")
                                                          : cyl.ratedMissing));
      }
      if (r.buckling && req.question.direction == Direction::Push) {
        const std::optional<double> push = r.forces.extendEnd;
        if (push && *push > 0) {
          cand.bucklingMargin = r.buckling->allowedPush / *push;
          if (*cand.bucklingMargin < 1) {
            cand.failures.push_back("the rod could buckle: the longest safe stroke is " +
                                    FormatPicture(r.buckling->strokeMax.value_or(0) /
                                                      kMetresPerInch, true, 2, 2) +
                                    " in");
          }
        }
      }
      if (moving && req.question.speed) {
        if (!r.stopping) {
          cand.failures.push_back("its stopping energy is not known: " + cyl.ratedMissing);
        } else {
          cand.stopMargin = r.stopping->allowed / r.stopping->energy;
          const bool own = r.stopping->needed == r.stopping->own ||
                           (r.stopping->needed == Stop::Plain && r.stopping->own == Stop::Bumpers);
          if (!own) {
            cand.failures.push_back(r.stopping->needed == Stop::TooFast
                                        ? std::string("too fast to stop: no stop of this bore takes the energy")
                                        : "its stop cannot take the energy: needs the " +
                                              std::string(StopName(r.stopping->needed)));
          }
        }
      }
    }
    (cand.failures.empty() ? s.fits : failing).push_back(std::move(cand));
  }
  std::stable_sort(s.fits.begin(), s.fits.end(), [](const Candidate& a, const Candidate& b) {
    if (a.report.cylinder.bore != b.report.cylinder.bore) {
      return a.report.cylinder.bore < b.report.cylinder.bore;
    }
    return a.report.airPerCycle.value_or(0) < b.report.airPerCycle.value_or(0);
  });
  std::stable_sort(failing.begin(), failing.end(), [](const Candidate& a, const Candidate& b) {
    return Distance(a) < Distance(b);
  });
  if (failing.size() > kNearCount) failing.resize(kNearCount);
  s.near = std::move(failing);
  return s;
}

}  // namespace pistra::sizing
