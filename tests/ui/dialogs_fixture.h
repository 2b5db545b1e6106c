#pragma once
// A small catalogue for the dialog tests, written by each test into its own folder, and a
// length prompt that answers from a list instead of showing itself.

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "support/tempdir.h"
#include "ui/Glenf.h"

namespace pistra::test {

// Twenty main values of a cylinder record; OptionLength1/4/5 are values 14 to 16.
inline std::string MainValues(const char* bumpers, const char* magnet, const char* both) {
  return std::string("1.75 .06 .5 .75 .375 .4375 .5 .1 0 0 .5 1 0 ") + bumpers + " " + magnet +
         " " + both + " 0 0 3.5 .5";
}

inline const char* kNineteenValues = ".125 1 1 2 .5 .25 .75 1 0 0 0 0 0 0 0 0 0 0 0";

// Bore 1500 with nose mount (magnet not available), its side-ports variant, rear pivot mount
// and the multiposition mount; no record for bore 0313; one nose mount accessory.
inline void WriteCatalogue(const TempDir& dir) {
  dir.WriteLines("optcdes.dat",
                 {"01-1", "02-2", "03-4", "13-5", "05-8", "20-16", "30-32", "50-64", "51-65"});
  dir.WriteLines("CYLINFO1.DAT", {"1500D01 M1-15 M2-15 RE15", MainValues(".25", "-1", ".75"),
                                  "1500D0150 M1-15 M2-15 RE15", MainValues(".25", ".5", ".75"),
                                  "1500D02 M1-15 M2-25 RE15", MainValues(".25", ".5", ".75"),
                                  "1500D1- M1-15 M2-15 RE15", MainValues(".25", ".5", ".75")});
  dir.WriteLines("erLEADER.DAT",
                 {"ERR1", "1~Bore not available~", "ERR2", "1~Mount not available~", "ERR3",
                  "1~Stroke is not a length~", "ERR4", "1~Option not available~", "ERR7",
                  "1~Option length missing~", "ERR9", "1~Stroke too long~", "ERR10",
                  "1~Extension is not a length~", "ERR11", "1~Extension too long~", "ERR14",
                  "1~Mid position beyond stroke~"});
  dir.WriteLines("PACCESS.DAT", {"M117001", kNineteenValues});
}

class FakeLengthPrompt : public LengthPrompt {
 public:
  double GetLength(const QString& prompt, int maximum) override {
    asked.push_back(prompt.toStdString() + " / " + std::to_string(maximum));
    if (answers.empty()) return -1;
    const double answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<double> answers;      // next lengths to give; -1 (cancel) when none is left
  std::vector<std::string> asked;  // "prompt / maximum" of every question
};

}  // namespace pistra::test
