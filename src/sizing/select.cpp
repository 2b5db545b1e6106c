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

// Margins and failures of a sized candidate; `texts` writes out why it fails. Without texts
// an empty one stands for each failure: what is judged is the same, and only the few failures
// shown are written out.
void Judge(Candidate& cand, const Requirement& req, bool texts) {
  cand.failures.clear();
  const Report& r = cand.report;
  const auto fail = [&](const auto& text) {
    cand.failures.push_back(texts ? std::string(text()) : std::string());
  };
  if (!r.refused.empty()) {
    fail([&] { return r.refused; });
    return;
  }
  if (r.load && r.load->ratio) {
    cand.loadMargin = r.load->factor / *r.load->ratio;
    if (!r.load->ok) {
      fail([&] {
        return "load ratio " + FormatPicture(*r.load->ratio, true, 2, 2) +
               " is above the load factor " + FormatPicture(r.load->factor, true, 1, 2);
      });
    }
  } else if (r.load && r.load->available && *r.load->available <= 0) {
    fail([] { return "no force left at this pressure"; });
  } else {
    fail([&] {
      return "its force is not known: " + (r.cylinder.ratedMissing.empty()
                                               ? std::string("no spring forces")
                                               : r.cylinder.ratedMissing);
    });
  }
  if (r.buckling && req.question.direction == Direction::Push) {
    const std::optional<double> push = r.forces.extendEnd;
    if (push && *push > 0) {
      cand.bucklingMargin = r.buckling->allowedPush / *push;
      if (*cand.bucklingMargin < 1) {
        fail([&] {
          const double longest = r.buckling->strokeMax.value_or(0);
          return "the rod could buckle: the longest safe stroke is " +
                 FormatPicture(longest / kMetresPerInch, true, 2, 2) + " in (" +
                 FormatPicture(longest * 1000, true, 0, 1) + " mm)";
        });
      }
    }
  }
  if (req.question.speed) {
    if (!r.stopping) {
      fail([&] { return "its stopping energy is not known: " + r.cylinder.ratedMissing; });
      return;
    }
    cand.stopMargin = r.stopping->allowed / r.stopping->energy;
    const Stop needed = r.stopping->needed;
    const bool own =
        needed == r.stopping->own || (needed == Stop::Plain && r.stopping->own == Stop::Bumpers);
    if (!own) {
      fail([&] {
        return needed == Stop::TooFast
                   ? std::string("too fast to stop: no stop of this bore takes the energy")
                   : "its stop cannot take the energy: needs the " + std::string(StopName(needed));
      });
    }
  }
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
  // The option codes of the part numbers built, looked up once.
  const std::string optionCode =
      s.optionBits == 0 ? std::string() : OptionCode(s.optionBits, optionList);
  const std::string bumpersCode =
      (s.optionBits & kBumpers) != 0 ? optionCode : OptionCode(s.optionBits | kBumpers, optionList);
  std::vector<Candidate> all;
  all.reserve(combinations.size());
  for (const Combination& combo : combinations) {
    if (!MountMatches(combo, req.mount)) continue;
    if (req.action && combo.cylinder.action != *req.action) continue;
    if (strokeInches > combo.maxStroke) continue;  // this bore and mount is not made so long
    int bits = s.optionBits;
    if (bits != 0 && ((bits & DisallowedOptions(combo.key, bits)) != 0 ||
                      OptionLengthMissing(bits, combo.record))) {
      continue;  // the options asked for are not made for this bore and mount
    }
    Candidate& cand = all.emplace_back();
    const auto partNumber = [&](int b) {
      const std::string& code = b == s.optionBits ? optionCode : bumpersCode;
      return combo.key + "-" + s.strokeCode + (code.empty() ? "" : "-" + code);
    };
    Cylinder cyl = combo.cylinder;
    cyl.stroke = s.stroke;
    cyl.bumpers = (bits & kBumpers) != 0;
    cyl.partNumber = partNumber(bits);
    cand.report = Size(std::move(cyl), req.question);
    // A stop that the plain end cannot take but bumpers can: the candidate gets the bumpers.
    // Only the stop depends on the bumpers.
    Cylinder& sized = cand.report.cylinder;
    if (cand.report.stopping && cand.report.stopping->needed == Stop::Bumpers && !sized.bumpers) {
      const int withBumpers = bits | kBumpers;
      const bool made = bits == 0
                            ? sized.bumpersOffered
                            : (withBumpers & DisallowedOptions(combo.key, withBumpers)) == 0 &&
                                  !OptionLengthMissing(withBumpers, combo.record);
      if (made && !bumpersCode.empty()) {
        bits = withBumpers;
        sized.bumpers = true;
        sized.partNumber = partNumber(bits);
        cand.report.stopping = StopCheck(sized, req.question.mass.value_or(0), *req.question.speed);
        cand.note = "bumpers added to stop the load";
      }
    }
    cand.partNumber = sized.partNumber;
    Judge(cand, req, false);
  }
  // Ordered by what decides, then by the builder's order; the candidates themselves are moved
  // once, into their place.
  struct Rank {
    double first, second;
    std::size_t index;
    bool operator<(const Rank& o) const {
      if (first != o.first) return first < o.first;
      if (second != o.second) return second < o.second;
      return index < o.index;
    }
  };
  std::vector<Rank> fits, failing;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Candidate& c = all[i];
    if (c.failures.empty()) {
      fits.push_back({c.report.cylinder.bore, c.report.airPerCycle.value_or(0), i});
    } else {
      failing.push_back({Distance(c), 0, i});
    }
  }
  std::sort(fits.begin(), fits.end());
  const std::size_t near = std::min(failing.size(), kNearCount);
  std::partial_sort(failing.begin(), failing.begin() + static_cast<std::ptrdiff_t>(near),
                    failing.end());
  s.fits.reserve(fits.size());
  for (const Rank& r : fits)
    s.fits.push_back(std::move(all[r.index]));
  for (std::size_t i = 0; i < near; ++i) {
    s.near.push_back(std::move(all[failing[i].index]));
    Judge(s.near.back(), req, true);
  }
  return s;
}

}  // namespace pistra::sizing
