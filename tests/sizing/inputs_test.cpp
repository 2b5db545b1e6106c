// Quantities as people type them, and the questions read from named parameters.

#include <gtest/gtest.h>

#include <map>

#include "sizing/ask.h"
#include "sizing/quantity.h"

namespace pistra::sizing {
namespace {

// Expected values are in SI base terms: pascals, newtons, metres, kilograms, metres per second
// and, for a rate, per second. So 30/min is 30 / 60 = 0.5 and 20in/s is 20 * 0.0254 = 0.508. The
// row " 80 PSI " holds that blanks around the parts and the case of the unit make no difference.
TEST(ParseQuantity, UnitsConvertToSi) {
  struct Case {
    const char* text;
    Kind kind;
    double si;
  } cases[] = {
      {"80psi", Kind::Pressure, 80 * 6894.757293168361},
      {"6 bar", Kind::Pressure, 6e5},
      {"0.6MPa", Kind::Pressure, 6e5},
      {"600kPa", Kind::Pressure, 6e5},
      {"45lbf", Kind::Force, 45 * 4.4482216152605},
      {"200N", Kind::Force, 200},
      {"1.5kN", Kind::Force, 1500},
      {"4in", Kind::Length, 0.1016},
      {"100mm", Kind::Length, 0.1},
      {"2m", Kind::Length, 2},
      {"2kg", Kind::Mass, 2},
      {"3lb", Kind::Mass, 3 * 0.45359237},
      {"0.5m/s", Kind::Speed, 0.5},
      {"20in/s", Kind::Speed, 0.508},
      {"300 mm/s", Kind::Speed, 0.3},
      {"30/min", Kind::Rate, 0.5},
      {"2/s", Kind::Rate, 2},
      {"1e2psi", Kind::Pressure, 100 * 6894.757293168361},
      {" 80 PSI ", Kind::Pressure, 80 * 6894.757293168361},
  };
  for (const Case& c : cases) {
    // The tolerance scales with the value, since pressures near 1e6 and lengths near 0.1 share the
    // table: 6e5 Pa may be off by 6e-4, 0.1 m by 1e-10. It needs a positive expected value; a
    // negative one would give a tolerance nothing can meet.
    EXPECT_NEAR(ParseQuantity("--x", c.text, c.kind), c.si, 1e-9 * c.si) << c.text;
  }
}

TEST(ParseQuantity, MalformedInputNamesTheParameterAndTheUnit) {
  struct Case {
    const char* text;
    Kind kind;
    // One row checks one piece, so a message with two things to say, as for a bare "80", takes two
    // rows with the same text.
    const char* says;  // a piece of the message
  } cases[] = {
      {"80", Kind::Pressure, "needs a unit"},          // a bare number
      {"80", Kind::Pressure, "psi, bar, MPa or kPa"},  // ... and which units it takes
      {"80atm", Kind::Pressure, "not 'atm'"},          // an unknown unit
      {"4in", Kind::Pressure, "not a unit of this quantity"},
      {"45lb", Kind::Force, "a force in pounds is lbf"},
      {"-5psi", Kind::Pressure, "more than 0"},  // a negative pressure
      {"0in", Kind::Length, "more than 0"},      // a zero stroke
      {"psi", Kind::Pressure, "not a number"},
      {"", Kind::Pressure, "needs a value"},
      {"1e999psi", Kind::Pressure, "not a number"},  // beyond a double
      {"5000bar", Kind::Pressure, "beyond any cylinder"},
      {"1.2.3in", Kind::Length, "not a number"},
  };
  for (const Case& c : cases) {
    try {
      ParseQuantity("--pressure", c.text, c.kind);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run; an exception of another type would end the test.
      ADD_FAILURE() << c.text << " was taken";
    } catch (const InputError& e) {
      EXPECT_EQ(e.parameter(), "--pressure");
      EXPECT_NE(std::string(e.what()).find("--pressure"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
          << c.text << ": " << e.what();
    }
  }
  // The fourth argument admits zero, which "0in" above is refused without; a negative value is
  // refused either way.
  EXPECT_EQ(ParseQuantity("--mass", "0kg", Kind::Mass, true), 0);
  EXPECT_THROW(ParseQuantity("--mass", "-1kg", Kind::Mass, true), InputError);
}

struct Params {
  // The transparent std::less<> lets find() take a string_view; with the default comparator the
  // call in lookup() would not compile.
  std::map<std::string, std::string, std::less<>> values;
  Lookup lookup() const {
    // The lambda holds a pointer to this object, so the Params must outlive the Lookup made from
    // it. An absent name gives nullopt, which differs from a name present with empty text.
    return [this](std::string_view name) -> std::optional<std::string> {
      const auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
};

// Turns "load" into "--load" for the caller's eyes. The lookup is still asked for the plain name,
// as the keys of the maps below show.
const Spelling kCli = [](std::string_view name) { return "--" + std::string(name); };

TEST(ReadRequirement, ReadsEveryParameter) {
  const Params p{{{"load", "45lbf"},
                  {"pressure", "6bar"},
                  {"stroke", "4in"},
                  {"mount", "d02"},
                  {"action", "double"},
                  {"direction", "pull"},
                  {"options", "03"},
                  {"load-factor", "0.6"},
                  {"buckling-safety", "4"},
                  {"cycles", "30/min"},
                  {"tubing", "2m,4mm"},
                  {"mass", "2kg"},
                  {"speed", "0.5m/s"}}};
  const Requirement r = ReadRequirement(p.lookup(), kCli);
  // 45 * 4.44822 = 200.17 N.
  EXPECT_NEAR(*r.question.load, 200.17, 0.01);
  EXPECT_EQ(r.question.pressure, 6e5);
  EXPECT_NEAR(r.stroke, 0.1016, 1e-12);
  // The mount stays as typed, in lower case.
  EXPECT_EQ(r.mount, "d02");
  EXPECT_EQ(r.action, Action::DoubleActing);
  EXPECT_EQ(r.question.direction, Direction::Pull);
  EXPECT_EQ(r.options, "03");
  EXPECT_EQ(r.question.loadFactor, 0.6);
  EXPECT_EQ(r.question.bucklingSafety, 4);
  EXPECT_EQ(r.question.cyclesPerSecond, 0.5);
  // Fatal, because the next lines dereference it. "2m,4mm" is the length, then the inner diameter:
  // 2 m and 0.004 m.
  ASSERT_TRUE(r.question.tubing);
  EXPECT_EQ(r.question.tubing->length, 2);
  EXPECT_NEAR(r.question.tubing->innerDiameter, 0.004, 1e-15);
  EXPECT_EQ(r.question.mass, 2);
  EXPECT_EQ(r.question.speed, 0.5);
}

TEST(ReadRequirement, RefusalsNameTheParameterAsTheCallerSpellsIt) {
  // Spells "load-factor" as "load_factor", while the values below keep their hyphens: only the
  // reported name changes.
  const Spelling query = [](std::string_view name) {
    std::string s(name);
    for (char& c : s)
      if (c == '-') c = '_';
    return s;
  };
  // Each row has a single fault, so the name reported can come from nothing else. Some faults are
  // a missing partner: a mass without a speed, or a tubing length without its diameter.
  struct Case {
    std::map<std::string, std::string, std::less<>> values;
    const char* parameter;
  } cases[] = {
      {{{"pressure", "6bar"}, {"stroke", "4in"}}, "load"},
      {{{"load", "45"}, {"pressure", "6bar"}, {"stroke", "4in"}}, "load"},
      {{{"load", "45lbf"}, {"stroke", "4in"}}, "pressure"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "0mm"}}, "stroke"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"mount", "X99"}}, "mount"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"action", "twice"}}, "action"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"direction", "up"}},
       "direction"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"load-factor", "2"}},
       "load_factor"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"tubing", "2m"}}, "tubing"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"mass", "2kg"}}, "mass"},
      {{{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"options", "3"}}, "options"},
  };
  for (const Case& c : cases) {
    const Params p{c.values};
    try {
      ReadRequirement(p.lookup(), query);
      ADD_FAILURE() << c.parameter << " was not refused";
    } catch (const InputError& e) {
      // Only the start is compared, over the length of the expected name, so a parameter that
      // carries more text after it still matches.
      EXPECT_EQ(e.parameter().substr(0, std::string(c.parameter).size()), c.parameter) << e.what();
    }
  }
}

}  // namespace
}  // namespace pistra::sizing
