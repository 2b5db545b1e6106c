// /api/sizing and /api/select: the same JSON as pistra-cli's --json, 400 naming the parameter
// for a malformed question and 422 with the reason for one the catalogue refuses; and the
// server answers them on its port and keeps serving.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>

#include "data/catalog.h"
#include "server/server.h"
#include "server/sizing_routes.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

using server::QueryParameters;
using server::RouteAnswer;

// The function-local static loads the catalogue on the first call only, so the tests that ask the
// routes directly share one read-only copy. The server test does not use it: it passes the folder
// in its options instead.
std::shared_ptr<const Catalog> Shipped() {
  static const std::shared_ptr<const Catalog> catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  return catalog;
}

// What pistra-cli prints for the same question (without its line end).
std::string CliJson(const std::string& arguments) {
  TempDir runs;
  // The arguments reach the shell unquoted so that it splits them into words; they must therefore
  // hold no characters special to the shell. Only standard output goes to the file, so anything on
  // standard error stays out of the compared text.
  const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
                              " " + arguments + " --json >" + ShellQuote((runs / "out").string());
  const int status = std::system(command.c_str());
  // This checks only that the shell ended by itself and not by a signal. The exit code is not
  // looked at; the caller's comparison judges what was printed.
  EXPECT_TRUE(WIFEXITED(status)) << arguments;
  std::string out = runs.Read("out");
  // Only one line end is taken off, so any other difference in white space still fails the
  // comparison. back() on an empty string is undefined, hence the test for empty first.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Each question is written twice, as route parameters and as command-line flags, and the two must
// be kept in step: load_factor here is --load-factor there. Bodies are compared as text, so key
// order and number formatting count too.
TEST(SizingRoutes, AnswerAsTheCommandLineDoes) {
  const RouteAnswer sizing = server::SizingAnswer({{"pn", "1500S01-02A"},
                                                   {"pressure", "6bar"},
                                                   {"mass", "2kg"},
                                                   {"speed", "0.5m/s"},
                                                   {"cycles", "30/min"},
                                                   {"tubing", "2m,4mm"},
                                                   {"load_factor", "0.6"}},
                                                  Shipped());
  EXPECT_EQ(sizing.status, 200) << sizing.body;
  EXPECT_EQ(sizing.contentType, "application/json; charset=utf-8");
  EXPECT_EQ(sizing.body, CliJson("sizing 1500S01-02A --pressure 6bar --mass 2kg --speed 0.5m/s "
                                 "--cycles 30/min --tubing 2m,4mm --load-factor 0.6"));

  const RouteAnswer select = server::SelectAnswer({{"load", "45lbf"},
                                                   {"pressure", "6bar"},
                                                   {"stroke", "100mm"},
                                                   {"mount", "D02"},
                                                   {"direction", "pull"},
                                                   {"options", "03"}},
                                                  Shipped());
  EXPECT_EQ(select.status, 200) << select.body;
  EXPECT_EQ(select.body, CliJson("select --load 45lbf --pressure 6bar --stroke 100mm --mount D02 "
                                 "--direction pull --options 03"));
  // The comparison above would pass if both sides gave the same wrong answer; this pins one part
  // number that must be found.
  EXPECT_NE(select.body.find("\"part_number\":\"1062D02-03P-03\""), std::string::npos)
      << select.body;
}

TEST(SizingRoutes, MalformedQuestionsAre400NamingTheParameter) {
  struct Case {
    bool select;
    // The row that gives pressure twice needs a container that keeps both entries. If one were
    // dropped, the question would be well formed and no 400 would come.
    QueryParameters query;
    const char* parameter;
  } cases[] = {
      {false, {{"pn", "1500D01-04A"}, {"pressure", "80"}}, "pressure"},      // a bare number
      {false, {{"pn", "1500D01-04A"}, {"pressure", "80atm"}}, "pressure"},   // an unknown unit
      {false, {{"pn", "1500D01-04A"}, {"pressure", "-80psi"}}, "pressure"},  // negative
      {false, {{"pn", "1500D01-04A"}}, "pressure"},                          // missing
      {false, {{"pressure", "80psi"}}, "pn"},
      {false, {{"pn", "1500D01 04A"}, {"pressure", "80psi"}}, "pn"},
      {false, {{"pn", "1500D01-04A"}, {"pressure", "80psi"}, {"colour", "red"}}, "colour"},
      {false, {{"pn", "1500D01-04A"}, {"pressure", "80psi"}, {"pressure", "6bar"}}, "pressure"},
      {false, {{"pn", "1500D01-04A"}, {"pressure", ""}}, "pressure"},
      {false, {{"pn", "1500D01-04A"}, {"pressure", "80psi"}, {"load_factor", "7"}}, "load_factor"},
      {true, {{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "0in"}}, "stroke"},  // zero
      {true, {{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4"}}, "stroke"},
      {true,
       {{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"mount", "Z9"}},
       "mount"},
  };
  // Each row has a single fault, so there is only one parameter the answer can rightly name.
  for (const Case& c : cases) {
    const RouteAnswer a = c.select ? server::SelectAnswer(c.query, Shipped())
                                   : server::SizingAnswer(c.query, Shipped());
    EXPECT_EQ(a.status, 400) << c.parameter << ": " << a.body;
    // The closing quote is part of the searched text, so a longer name that merely begins the same
    // does not match.
    EXPECT_NE(a.body.find(std::string("{\"error\":{\"parameter\":\"") + c.parameter + "\""),
              std::string::npos)
        << a.body;
    EXPECT_EQ(a.body.find("force"), std::string::npos) << a.body;  // never a number
  }
}

// These questions parse, unlike those above: 300psi has a known unit and is positive, but lies
// above the rated range.
TEST(SizingRoutes, RefusedQuestionsAre422WithTheReason) {
  struct Case {
    bool select;
    QueryParameters query;
    const char* reason;
  } cases[] = {
      {false, {{"pn", "M117008"}, {"pressure", "80psi"}}, "is an accessory, not a cylinder"},
      {false, {{"pn", "1500D01-99A"}, {"pressure", "80psi"}}, "\"number\":9"},
      {false, {{"pn", "1500D01-04A"}, {"pressure", "300psi"}}, "above the rated range"},
      {true,
       {{"load", "45lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}, {"options", "77"}},
       "77 is not an option code"},
  };
  for (const Case& c : cases) {
    const RouteAnswer a = c.select ? server::SelectAnswer(c.query, Shipped())
                                   : server::SizingAnswer(c.query, Shipped());
    EXPECT_EQ(a.status, 422) << a.body;
    EXPECT_NE(a.body.find(c.reason), std::string::npos) << a.body;
    // The underscore limits this to keys such as force_extend_N, so a reason may still use the
    // word "force".
    EXPECT_EQ(a.body.find("force_"), std::string::npos) << a.body;
  }
  // Nothing fits: an answer, with the nearest that fail.
  const RouteAnswer none = server::SelectAnswer(
      {{"load", "5000lbf"}, {"pressure", "6bar"}, {"stroke", "4in"}}, Shipped());
  // 5000 lbf is about 22241 N; at 6 bar (0.6 N/mm²) that takes some 37070 mm² of piston, a bore of
  // about 217 mm even without losses.
  EXPECT_EQ(none.status, 200);
  EXPECT_NE(none.body.find("\"candidates\":[]"), std::string::npos) << none.body.substr(0, 300);
  // The opening brace demands at least one entry; an empty list would not match.
  EXPECT_NE(none.body.find("\"near\":[{"), std::string::npos);
}

TEST(SizingRoutes, TheServerAnswersThemOnItsPort) {
  server::ServerOptions options;
  options.data = PISTRA_CATALOG_DIR;
  options.host = "127.0.0.1";
  // Port 0 lets the system pick a free port, so the test cannot collide with another program. The
  // client asks port() for the real number, after Bind.
  options.port = 0;
  options.threads = 2;
  server::Server running(options);
  ASSERT_TRUE(running.Bind());
  // Run gets a thread of its own so that this one can act as the client. The lambda holds the
  // server by reference, so the thread must be joined before the server goes out of scope.
  std::thread thread([&] { running.Run(); });
  // Waits at most 500 × 10 ms, about 5 seconds. Running out of time is not reported here; the
  // first request then shows whether the server answers.
  for (int i = 0; i < 500 && !running.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  httplib::Client client("127.0.0.1", running.port());
  const auto ok = client.Get("/api/sizing?pn=1500D01-04A&pressure=80psi");
  // The result is false when no response came at all, and must be tested before the status and
  // body are read through it.
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  // 80 psi is 0.5516 N/mm²; on a full circle of 1.5 in (1140.1 mm²) it pushes with about 628.8 N.
  // The search is for a prefix, so further decimals may follow.
  EXPECT_NE(ok->body.find("\"force_extend_N\":628.8"), std::string::npos) << ok->body;
  const auto bad = client.Get("/api/select?load=45&pressure=6bar&stroke=4in");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->body.find("\"parameter\":\"load\""), std::string::npos) << bad->body;
  const auto refused = client.Get("/api/sizing?pn=M117008&pressure=80psi");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  // ... and it keeps serving.
  const auto select = client.Get("/api/select?load=45lbf&pressure=6bar&stroke=4in");
  ASSERT_TRUE(select);
  EXPECT_EQ(select->status, 200);
  EXPECT_NE(select->body.find("\"stroke_code\":\"04A\""), std::string::npos);
  // Stop has to come before join, which waits for Run to return.
  running.Stop();
  thread.join();
}

}  // namespace
}  // namespace pistra::test
