// pistra-cli sizing and select on the shipped catalogue: the answers are the core's own (the
// JSON byte for byte), units are stated, and every kind of bad question has its exit code.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "cylinder/context.h"
#include "sizing/answer.h"
#include "sizing/lookup.h"
#include "sizing/quantity.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

// Drives the built program through the shell and judges it by exit code and the two output
// streams. The fixture's Run builds the command line, sends both streams to files in a temporary
// folder and copies them into a Result, so an earlier Result stays valid when the next run
// overwrites those files. The tests then look for fixed lines worked out by hand, or compare the
// output with an answer computed in this process from the same catalogue folder.
struct Result {
  int code = -1;
  std::string out, err;
};

class CliSizing : public ::testing::Test {
 protected:
  // The arguments go into the command unquoted so that the shell splits them into words; a caller
  // must quote any value that holds spaces or shell characters.
  Result Run(const std::string& arguments) {
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " +
                                ShellQuote(PISTRA_CATALOG_DIR) + " " + arguments + " >" +
                                ShellQuote((runs / "stdout").string()) + " 2>" +
                                ShellQuote((runs / "stderr").string());
    const int status = std::system(command.c_str());
    Result r;
    // A status that is no normal exit lands outside 0 to 255, so it can't pass for one of the
    // program's own exit codes: a failed std::system, -1, reads as 999.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    r.out = runs.Read("stdout");
    r.err = runs.Read("stderr");
    return r;
  }
  // Whether Debian's python reads the text as JSON.
  bool IsJson(const std::string& text) {
    runs.WriteRaw("answer.json", text);
    const std::string command = std::string(PISTRA_PYTHON) +
                                " -c 'import json,sys; json.load(open(sys.argv[1]))' " +
                                ShellQuote((runs / "answer.json").string());
    // Python exits non-zero on a parse error, and the shell does when it can't start Python, so
    // both read as not JSON.
    return std::system(command.c_str()) == 0;
  }
  TempDir runs;
};

TEST_F(CliSizing, SizingPrintsTheCoresValuesWithUnits) {
  // The 1.5 in bore has 1.7671 sq in, times 80 psi gives 141.4 lbf; the rod takes 0.19635 sq in
  // off the retracting side, leaving 125.7 lbf.
  const Result r = Run("sizing 1500D01-04A --pressure 80psi --cycles 30/min");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* line : {"force extending: 141.4 lbf\n", "force retracting: 125.7 lbf\n",
                           "pressure: 80 psi (rated 10 psi to 250 psi)\n", "SCFM at 30 cycles/min",
                           "longest stroke safe against buckling at 80 psi: "}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  }
  // 60 lbf pulled against the 125.66 lbf retracting: 0.48 within the static default 0.7.
  const Result load = Run("sizing 1500D01-04A --pressure 80psi --load 60lbf --direction pull");
  EXPECT_NE(load.out.find("load: 60.0 lbf pull, load ratio 0.48 against the load factor 0.7 "
                          "(default for a static load): fits\n"),
            std::string::npos)
      << load.out;
  // The same question in metric: 141.37 lbf x 4.448 is 628.9 N, and the 4 in stroke is 101.6 mm.
  const Result mm = Run("sizing 1500D01-04A --pressure 80psi --units mm");
  EXPECT_NE(mm.out.find("force extending: 628.9 N\n"), std::string::npos) << mm.out;
  EXPECT_NE(mm.out.find("stroke 101.6 mm"), std::string::npos) << mm.out;
}

TEST_F(CliSizing, JsonIsTheCoresAnswer) {
  const Result r = Run("sizing 1500S01-02A --pressure 6bar --mass 2kg --speed 0.5m/s --json");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(IsJson(r.out)) << r.out;
  Context ctx(std::filesystem::path(PISTRA_CATALOG_DIR));
  const OptionCodes options = LoadOptionCodes(ctx.data);
  const sizing::PartLookup part = sizing::LookUpCylinder(ctx, options, "1500S01-02A");
  // Stops the test here if the lookup found no cylinder, since it is dereferenced below.
  ASSERT_TRUE(part.cylinder);
  // The command's inputs in SI units: 6 bar is 600000 Pa. The byte comparison needs the program's
  // unit parsing to arrive at these same values.
  sizing::Question q;
  q.pressure = 6e5;
  q.mass = 2;
  q.speed = 0.5;
  EXPECT_EQ(r.out, sizing::SizingJson(sizing::Size(*part.cylinder, q)) + "\n");
  // The comparison above would still pass if the core renamed a key, as both sides would change
  // together; this list pins the names and the units they carry.
  for (const char* key :
       {"\"force_extend_N\":", "\"force_retract_N\":", "\"air_per_cycle_L\":",
        "\"air_per_minute_L\":", "\"buckling_push_max_N\":", "\"stroke_max_for_buckling_m\":",
        "\"energy_J\":", "\"energy_allowed_J\":", "\"inputs\":{\"pressure_Pa\":600000"}) {
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
  }

  const Result s = Run("select --load 45lbf --pressure 6bar --stroke 4in --json");
  ASSERT_EQ(s.code, 0) << s.err;
  EXPECT_TRUE(IsJson(s.out)) << s.out.substr(0, 400);
  // 4 in has to come back as the length code 04A.
  EXPECT_NE(s.out.find("\"stroke_code\":\"04A\""), std::string::npos);
}

TEST_F(CliSizing, SelectListsFitsBestFirstAndExitsOneWhenNoneFits) {
  // 100 mm is 3.937 in, just short of the 4 in of 04A, so the expected length code is 03P.
  const Result r = Run("select --load 45lbf --pressure 6bar --stroke 100mm --mount D01");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("length code 03P"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1062D01-03P  ratio 0.58"), std::string::npos) << r.out;
  // Offsets in the output stand for rank: the smaller bore, with the higher load ratio that still
  // fits, is printed before the 1500.
  EXPECT_LT(r.out.find("1062D01-03P"), r.out.find("1500D01-03P"));
  // At 0.86 the next smaller bore is over the static load factor of 0.7, while 0.58 is under it.
  EXPECT_NE(r.out.find("nearest that do not fit:\n  0875D01-03P: load ratio 0.86"),
            std::string::npos)
      << r.out;
  // Finding nothing is an answer, so the message is expected on standard output, though the exit
  // code is 1.
  const Result none = Run("select --load 5000lbf --pressure 6bar --stroke 4in");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("no cylinder of the catalogue fits"), std::string::npos);
}

TEST_F(CliSizing, BadQuestionsAreUsageErrorsAndRefusalsExitOne) {
  struct Case {
    const char* arguments;
    // 64 marks a question wrongly put, such as a missing unit or option; 1 marks a well-formed one
    // that is refused, such as 120 psi on 1500DC1, which is rated to 100 psi.
    int code;
    const char* err;  // a piece of standard error
  } cases[] = {
      {"sizing 1500D01-04A --pressure 80", 64, "--pressure needs a unit"},
      {"sizing 1500D01-04A --pressure 80atm", 64, "--pressure takes psi, bar, MPa or kPa"},
      {"sizing 1500D01-04A --pressure -5psi", 64, "--pressure must be more than 0"},
      {"sizing 1500D01-04A", 64, "--pressure is missing"},
      {"sizing 1500D01-04A --pressure 80psi --units ft", 64, "--units"},
      {"sizing 1500D01-04A --pressure 80psi --mass 2kg", 64, "--mass needs --speed too"},
      {"select --load 45lbf --pressure 6bar --stroke 0mm", 64, "--stroke must be more than 0"},
      {"select --load 45 --pressure 6bar --stroke 4in", 64, "--load needs a unit"},
      {"select --load 45lbf --pressure 6bar --stroke 4in --mount Q07", 64, "--mount"},
      {"sizing M117008 --pressure 80psi", 1, "is an accessory, not a cylinder"},
      {"sizing 1500D01-99A --pressure 80psi", 1, "error 9"},
      {"sizing 1500D01-04A --pressure 300psi", 1, "above the rated range"},
      {"sizing 1500DC1-04A --pressure 120psi", 1,
       "above the rated range of 1500DC1 (10 to 100 psi)"},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.arguments);
    EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.arguments << ":\n" << r.err;
    // Only usage errors are required to print the usage.
    if (c.code == 64) {
      EXPECT_NE(r.err.find("usage: "), std::string::npos) << c.arguments;
    }
    // Never a number for a question that has no answer.
    EXPECT_EQ(r.out.find("force"), std::string::npos) << c.arguments << ":\n" << r.out;
  }
}

TEST_F(CliSizing, ExplainGivesTheForcesAtTheRatedMaximum) {
  // No pressure is given, so the forces are stated at the top of the rated range, 250 psi for this
  // cylinder.
  const Result r = Run("check --explain 1500D01-04A");
  ASSERT_EQ(r.code, 0) << r.err;
  // 1.7671 in^2 x 250 psi and (1.7671 - 0.19635) x 250.
  EXPECT_NE(r.out.find("force extending at 250 psi (17.24 bar): 441.8 lbf (1965 N)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("force retracting at 250 psi (17.24 bar): 392.7 lbf (1747 N)\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace pistra::test
