// pistra-server as a web page and its users meet it: a server on a free port of 127.0.0.1
// answers every route, refuses what it must with the right status, draws exactly what
// pistra-cli draws, keeps serving after a broken data file, and stays whole under many
// clients at once.

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/revision.h"
#include "server/server.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"
#include "render/picture.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;
using server::Server;
using server::ServerOptions;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of error `number` as erLEADER.DAT holds it: the line after "ERRn", between '~'.
std::string ErrorText(const fs::path& folder, int number) {
  std::istringstream lines(ReadFile(folder / "erLEADER.DAT"));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != "ERR" + std::to_string(number)) continue;
    std::getline(lines, line);
    const std::size_t open = line.find('~');
    return line.substr(open + 1, line.rfind('~') - open - 1);
  }
  return "(no text " + std::to_string(number) + ")";
}

// A server of our own on a free port, run on a thread until the test ends.
class Running {
 public:
  explicit Running(ServerOptions options) {
    options.host = "127.0.0.1";
    options.port = 0;
    server_ = std::make_unique<Server>(std::move(options));
    EXPECT_TRUE(server_->Bind());
    thread_ = std::thread([this] { server_->Run(); });
    for (int i = 0; i < 500 && !server_->Running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~Running() {
    server_->Stop();
    thread_.join();
  }
  int port() const { return server_->port(); }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(std::chrono::seconds(60));
    return client;
  }
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) const {
    return Client().Get(path.c_str(), headers);
  }

 private:
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

ServerOptions On(const fs::path& data) {
  ServerOptions options;
  options.data = data;
  options.threads = 2;
  options.catalogueRefresh = std::chrono::milliseconds(0);  // tests change files as they go
  return options;
}

class ServerTest : public ::testing::Test {
 protected:
  // Pictures are painted on the server's threads; their application object lives on ours.
  static void SetUpTestSuite() { PreparePictures(); }

  const fs::path catalog = PISTRA_CATALOG_DIR;
};

// Every route answers with its status, its type and what identifies its content.
TEST_F(ServerTest, EveryRouteAnswers) {
  Running server(On(catalog));
  struct Case {
    const char* path;
    const char* type;
    const char* holds;
  };
  const Case cases[] = {
      {"/healthz", "application/json", "\"status\":\"ok\""},
      {"/readyz", "application/json", "\"ready\":true"},
      {"/api/check?pn=1500D01-01A", "application/json",
       "{\"partNumber\":\"1500D01-01A\",\"kind\":\"cylinder\""},
      {"/api/check?pn=M127006", "application/json",
       "{\"partNumber\":\"M127006\",\"kind\":\"accessory\"}"},
      {"/api/drawing.svg?pn=1500D01-01A", "image/svg+xml", "1500D01-01A"},
      {"/api/drawing.png?pn=1500D01-01A&size=320x200", "image/png", "\x89PNG"},
      {"/api/drawing.pdf?pn=1500D01-01A", "application/pdf", "%PDF"},
      {"/api/drawing.dxf?pn=1500D01-01A", "image/vnd.dxf", "ENTITIES"},
      {"/api/accessories", "application/json", "{\"partNumber\":\"M127006\""},
      {"/api/accessories?pn=1500D01-01A", "application/json",
       "{\"partNumber\":\"1500D01-01A\",\"accessories\":[{"},
      {"/api/options", "application/json", "{\"item\":8,\"code\":\"1500\""},
      {"/api/order", "application/json", "{\"lines\":[\"Brevik Actuator\""},
      {"/metrics", "text/plain", "pistra_http_requests_total{route=\"/healthz\",status=\"200\"} 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = server.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_TRUE(res->get_header_value("Content-Type").starts_with(c.type))
        << res->get_header_value("Content-Type");
    EXPECT_NE(res->body.find(c.holds), std::string::npos) << res->body.substr(0, 300);
  }
}

// The SVG's title is the part number, in the text the picture shows.
TEST_F(ServerTest, SvgHoldsItsTitleAndNamesItsFile) {
  Running server(On(catalog));
  const auto res = server.Get("/api/drawing.svg?pn=1500D01-01A&stroke=full");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_NE(res->body.find(">1500D01-01A<"), std::string::npos);
  EXPECT_EQ(res->get_header_value("Content-Disposition"),
            "inline; filename=\"1500D01-01A_full.svg\"");
  const auto dxf = server.Get("/api/drawing.dxf?pn=1500D01-01A");
  ASSERT_TRUE(dxf);
  EXPECT_EQ(dxf->get_header_value("Content-Disposition"),
            "attachment; filename=\"1500D01-01A.dxf\"");
}

// The DXF of the server is pistra-cli draw's, byte for byte, for every choice of parameters.
TEST_F(ServerTest, DxfEqualsTheCommandLine) {
  Running server(On(catalog));
  TempDir out;
  struct Case {
    const char* query;
    const char* options;
  };
  const Case cases[] = {
      {"pn=1500D01-01A", ""},
      {"pn=1500D01-01A&stroke=full&units=mm&dims=off", "--stroke full --units mm --dxf-dims off"},
      {"pn=0750D02-02H-05&stroke=mid&dims=on", "--stroke mid --dxf-dims on"},
      {"pn=1500D1-04A-02A&stroke=0", "--stroke 0"},
      {"pn=2000R01-01A&units=in", "--units in"},
      {"pn=M127006", ""},
      {"pn=1500D01-01A&format=cad", "--dxf-format cad"},
      {"pn=1500D01-01A&format=minimal", "--dxf-format minimal"},
      {"pn=2000R01-01A&units=mm&format=cad&dims=off", "--units mm --dxf-format cad --dxf-dims off"},
      {"pn=M127006&format=cad", "--dxf-format cad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string pn = std::string(c.query).substr(3, std::string(c.query).find('&') - 3);
    const fs::path file = out / "cli.dxf";
    fs::remove(file);
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(catalog.string()) +
                                " draw " + ShellQuote(pn) + " --dxf " + ShellQuote(file.string()) +
                                " " + c.options + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto res = server.Get(std::string("/api/drawing.dxf?") + c.query);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_TRUE(res->body == ReadFile(file)) << "the DXF differs from pistra-cli's";
  }
}

// The solid models are pistra-cli's, byte for byte; each names its file for saving.
TEST_F(ServerTest, ModelsEqualTheCommandLine) {
  Running server(On(catalog));
  TempDir out;
  struct Case {
    const char* query;
    const char* options;
  };
  const Case cases[] = {
      {"pn=1500D02-02A", ""},
      {"pn=1500D01-01A&stroke=full&units=mm", "--stroke full --units mm"},
      {"pn=1500D1-04A-02A&stroke=mid", "--stroke mid"},
      {"pn=M127006&units=in", "--units in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string pn = std::string(c.query).substr(3, std::string(c.query).find('&') - 3);
    const fs::path step = out / "cli.step", stl = out / "cli.stl", glb = out / "cli.glb";
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(catalog.string()) +
                                " draw " + ShellQuote(pn) + " --step " + ShellQuote(step.string()) +
                                " --stl " + ShellQuote(stl.string()) + " --glb " +
                                ShellQuote(glb.string()) + " " + c.options +
                                " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto stlRes = server.Get(std::string("/api/model.stl?") + c.query);
    ASSERT_TRUE(stlRes);
    ASSERT_EQ(stlRes->status, 200) << stlRes->body;
    EXPECT_TRUE(stlRes->body == ReadFile(stl)) << "the STL differs from pistra-cli's";
    EXPECT_EQ(stlRes->get_header_value("Content-Type"), "model/stl");
    // Millimetre files carry the unit in their names, and the rod out its position.
    const std::string query = c.query;
    const std::string units = query.find("units=mm") != std::string::npos ? "_mm" : "";
    const std::string stroke = query.find("stroke=mid") != std::string::npos    ? "_mid"
                               : query.find("stroke=full") != std::string::npos ? "_full"
                                                                               : "";
    EXPECT_EQ(stlRes->get_header_value("Content-Disposition"),
              "attachment; filename=\"" + pn + units + stroke + ".stl\"");
    const auto stepRes = server.Get(std::string("/api/model.step?") + c.query);
    ASSERT_TRUE(stepRes);
    ASSERT_EQ(stepRes->status, 200) << stepRes->body;
    EXPECT_EQ(stepRes->get_header_value("Content-Type"), "model/step");
    EXPECT_TRUE(stepRes->body == ReadFile(step)) << "the STEP file differs from pistra-cli's";
    const auto glbRes = server.Get(std::string("/api/model.glb?") + c.query);
    ASSERT_TRUE(glbRes);
    ASSERT_EQ(glbRes->status, 200) << glbRes->body;
    EXPECT_EQ(glbRes->get_header_value("Content-Type"), "model/gltf-binary");
    EXPECT_TRUE(glbRes->body == ReadFile(glb)) << "the GLB differs from pistra-cli's";
  }
}

// A refused part number carries the number and the text of erLEADER.DAT and which characters
// are wrong: 200 from the check, 422 from a drawing or the accessory list.
TEST_F(ServerTest, RefusedPartNumberCarriesItsError) {
  Running server(On(catalog));
  struct Case {
    const char* pn;
    int number;
    const char* detail;  // which characters are wrong
  };
  // clang-format off
  const Case cases[] = {
      {"9999D01-01A",    1,  "9999 (characters 1 to 4) is not a bore code of this catalogue"},
      {"0313D05-01A",    2,  "mount D05 (characters 5 to 7) is not made in bore 0313"},
      {"1500X01-01A",    2,  "X01 (characters 5 to 7) is not a mount code of this catalogue"},
      {"1500D01-0ZZ",    3,  "stroke 0ZZ (characters 9 to 11) is not a length code: character 10, 'Z', is not a digit"},
      {"1500D01-01A-99", 4,  "99 is not an option code of this catalogue"},
      {"1500D01-20A",    9,  "stroke 20A (20 in) is longer than 12A (12 in), the longest stroke of bore 1500 with mount D01"},
      {"1500D1-04A-06A", 14, "mid position 06A (characters 12 to 14) is beyond the stroke 04A (characters 8 to 10)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pn);
    const std::string expected = "{\"partNumber\":\"" + std::string(c.pn) +
                                 "\",\"error\":{\"number\":" + std::to_string(c.number) +
                                 ",\"text\":\"" + ErrorText(catalog, c.number) +
                                 "\",\"detail\":\"" + c.detail + "\"}}";
    for (const std::string route : {"/api/check", "/api/drawing.svg", "/api/drawing.dxf",
                                    "/api/model.step", "/api/model.stl", "/api/model.glb",
                                    "/api/accessories"}) {
      const auto res = server.Get(route + "?pn=" + c.pn);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, route == "/api/check" ? 200 : 422) << route;
      EXPECT_EQ(res->body, expected) << route;
    }
  }
}

// An accepted cylinder is spelt out with the builder's labels, lengths in both units.
// The lettered table of a drawing's dimensions: every value the drawing shows, lettered in
// order, in inches and millimetres whatever the drawing's units, with where its text stands.
TEST_F(ServerTest, DimensionsComeAsLetteredTable) {
  Running server(On(catalog));
  // letter, kind, inches, millimetres of each entry, in order; and the anchors.
  const auto entries = [](const std::string& body) {
    static const std::regex entry(
        "\\{\"letter\":\"([A-Z]+)\",\"kind\":\"([a-z]+)\",\"in\":\"([0-9.]*)\",\"mm\":"
        "\"([0-9.]*)\",\"x\":(-?[0-9.e+-]+),\"y\":(-?[0-9.e+-]+)\\}");
    std::vector<std::vector<std::string>> found;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
      found.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4], (*it)[5], (*it)[6]});
    }
    return found;
  };
  const auto inches = server.Get("/api/dimensions?pn=1500D01-01A");
  ASSERT_TRUE(inches);
  ASSERT_EQ(inches->status, 200) << inches->body;
  const auto in = entries(inches->body);
  ASSERT_GE(in.size(), 8u) << inches->body;
  bool body = false, bore = false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(inches->body);
    EXPECT_EQ(in[i][0], std::string(1, static_cast<char>('A' + i)));  // A, B, C, ... in order
    // The body's length and the nose's diameter as the drawing shows them.
    body = body || (in[i][1] == "length" && in[i][2] == "4.750" && in[i][3] == "120.65");
    bore = bore || (in[i][1] == "diameter" && in[i][2] == "1.000" && in[i][3] == "25.40");
  }
  EXPECT_TRUE(body);
  EXPECT_TRUE(bore);
  EXPECT_NE(inches->body.find("\"units\":\"in\""), std::string::npos);

  // A millimetre drawing letters the same values alike; its anchors are in millimetres.
  const auto metric = server.Get("/api/dimensions?pn=1500D01-01A&units=mm&stroke=0");
  ASSERT_TRUE(metric);
  ASSERT_EQ(metric->status, 200) << metric->body;
  const auto mm = entries(metric->body);
  ASSERT_EQ(mm.size(), in.size()) << metric->body;
  double widestIn = 0, widestMm = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(std::vector<std::string>(mm[i].begin(), mm[i].begin() + 4),
              std::vector<std::string>(in[i].begin(), in[i].begin() + 4));
    widestIn = std::max(widestIn, std::abs(std::stod(in[i][4])));
    widestMm = std::max(widestMm, std::abs(std::stod(mm[i][4])));
  }
  EXPECT_NEAR(widestMm / widestIn, 25.4, 2.5);
  // An accessory has its table too; without dimensions there is none.
  const auto accessory = server.Get("/api/dimensions?pn=M129003");
  ASSERT_TRUE(accessory);
  EXPECT_EQ(accessory->status, 200);
  EXPECT_FALSE(entries(accessory->body).empty()) << accessory->body;
  const auto off = server.Get("/api/dimensions?pn=1500D01-01A&dims=off");
  ASSERT_TRUE(off);
  EXPECT_EQ(off->status, 200);
  EXPECT_NE(off->body.find("\"dimensions\":[]"), std::string::npos) << off->body;
  // Questions that cannot be answered, and a part number the catalogue refuses.
  struct Bad {
    const char* query;
    int status;
    const char* holds;
  };
  for (const Bad& b : {Bad{"", 400, "\"parameter\":\"pn\""},
                       Bad{"?pn=1500D01-01A&size=10x10", 400, "\"parameter\":\"size\""},
                       Bad{"?pn=1500D01-01A&units=cm", 400, "\"parameter\":\"units\""},
                       Bad{"?pn=1500D01-01A&pn=M129003", 400, "given more than once"},
                       Bad{"?pn=9999D01-01A", 422, "\"number\":1"}}) {
    SCOPED_TRACE(b.query);
    const auto res = server.Get(std::string("/api/dimensions") + b.query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, b.status);
    EXPECT_NE(res->body.find(b.holds), std::string::npos) << res->body;
  }
}

TEST_F(ServerTest, CheckSpellsOutTheCylinder) {
  Running server(On(catalog));
  struct Case {
    const char* pn;
    const char* holds;
  };
  const Case cases[] = {
      {"1500D01-01A",
       "\"bore\":{\"code\":\"1500\",\"label\":\"1 1/2\\\" Bore\"},\"mount\":{\"code\":\"D01\","
       "\"label\":\"D/A Nose Mount\"},\"options\":[],\"stroke\":{\"code\":\"01A\",\"in\":1,"
       "\"mm\":25.4,\"mmText\":\"25.40\"}}"},
      {"1500D01-02I-04",
       "\"options\":[{\"bit\":1,\"code\":\"01\",\"label\":\"Bumpers\"},{\"bit\":4,\"code\":\"03\","
       "\"label\":\"Magnet\"}],\"stroke\":{\"code\":\"02I\",\"in\":2.5,\"mm\":63.5,"
       "\"mmText\":\"63.50\"}}"},
      {"1500D1-04A-02A",
       "\"midPosition\":{\"code\":\"02A\",\"in\":2,\"mm\":50.8,\"mmText\":\"50.80\"}"},
      {"1500D01-01A-1201A00I",
       "\"rodExtension\":{\"code\":\"01A\",\"in\":1,\"mm\":25.4,\"mmText\":\"25.40\"},"
       "\"threadExtension\":{\"code\":\"00I\",\"in\":0.5,\"mm\":12.7,\"mmText\":\"12.70\"}}"},
      // 5.875 in is 149.225 mm exactly: a half, rounded away from zero.
      {"1500D01-05O", "\"stroke\":{\"code\":\"05O\",\"in\":5.875,\"mm\":149.225,"
                      "\"mmText\":\"149.23\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pn);
    const auto res = server.Get(std::string("/api/check?pn=") + c.pn);
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find(c.holds), std::string::npos) << res->body;
  }
}

// What a poppler tool (pdftotext, pdfinfo) reads from a PDF the server sent.
std::string Poppler(const std::string& tool, const std::string& pdf) {
  TempDir dir;
  dir.WriteRaw("p.pdf", pdf);
  const std::string command = tool + " " + ShellQuote((dir / "p.pdf").string()) +
                              (tool == "pdfinfo" ? "" : " -") + " >" +
                              ShellQuote((dir / "said.txt").string()) + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command << "\n" << dir.Read("said.txt");
  return dir.Read("said.txt");
}

// The part numbers `pistra-cli accessories PART` lists as fitting PART.
std::vector<std::string> AccessoriesOf(const fs::path& catalog, const std::string& part) {
  TempDir dir;
  const std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(catalog.string()) +
                              " accessories " + ShellQuote(part) + " >" +
                              ShellQuote((dir / "listed.txt").string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream listed(dir.Read("listed.txt"));
  std::vector<std::string> fitting;
  for (std::string line; std::getline(listed, line);) {
    if (!line.empty() && line.rfind(part + ' ', 0) != 0) fitting.push_back(line.substr(0, line.find(' ')));
  }
  return fitting;
}

// The datasheet is one page on paper: the part number, the units, the catalogue's revision and
// every accessory the command line lists for the part; the paper follows the units unless
// asked for. A part number the catalogue refuses, or a parameter the sheet does not take,
// gets no sheet.
TEST_F(ServerTest, DatasheetNamesThePartAndTheAccessoriesThatFit) {
  Running server(On(catalog));
  const std::vector<std::string> fitting = AccessoriesOf(catalog, "1500D01-01A");
  ASSERT_GE(fitting.size(), 2u);
  const std::string revision = RevisionOfFolder(catalog).text();
  struct Case {
    const char* query;
    const char* units;
    const char* name;
    const char* page;
  };
  // Legible texts make the column longer than the usual sheet holds: Tabloid and A3.
  const Case cases[] = {
      {"pn=1500D01-01A", "DIMENSIONS IN INCHES", "1500D01-01A_datasheet.pdf",
       "1224 x 792 pts"},
      {"pn=1500D01-01A&units=mm&stroke=full", "DIMENSIONS IN MILLIMETRES",
       "1500D01-01A_mm_full_datasheet.pdf", "1191 x 842 pts (A3)"},
      {"pn=1500D01-01A&paper=a3&dims=off", "DIMENSIONS IN INCHES",
       "1500D01-01A_nodims_a3_datasheet.pdf", "1191 x 842 pts (A3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto res = server.Get(std::string("/api/datasheet.pdf?") + c.query);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(res->get_header_value("Content-Disposition"),
              std::string("inline; filename=\"") + c.name + "\"");
    const std::string text = Poppler("pdftotext", res->body);
    for (const std::string& expected :
         {std::string("1500D01-01A"), std::string(c.units), "CATALOGUE REVISION " + revision,
          std::string("ACCESSORIES THAT FIT")}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    for (const std::string& part : fitting) {
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
    const std::string info = Poppler("pdfinfo", res->body);
    EXPECT_NE(info.find(std::string("Pages:           1\n")), std::string::npos) << info;
    EXPECT_NE(info.find(std::string("Page size:       ") + c.page), std::string::npos) << info;
  }
  for (const char* refused :
       {"/api/datasheet.pdf?pn=9999D01-01A", "/api/datasheet.pdf?pn=1500D01-01A&paper=b5",
        "/api/datasheet.pdf?pn=1500D01-01A&size=800x600", "/api/datasheet.pdf"}) {
    SCOPED_TRACE(refused);
    const auto res = server.Get(refused);
    ASSERT_TRUE(res);
    EXPECT_GE(res->status, 400);
    EXPECT_LT(res->status, 500);
    EXPECT_EQ(res->body.rfind("%PDF", 0), std::string::npos);
  }
}

// A PDF drawing is on the paper asked for, or on the units' own paper (Letter for inches, A4
// for millimetres), whatever size the window that asks for it has; `fit` takes the picture's
// shape and says it is not to scale.
TEST_F(ServerTest, PdfDrawingIsOnPaper) {
  Running server(On(catalog));
  struct Case {
    const char* query;
    const char* page;
    const char* scale;
  };
  const Case cases[] = {
      // Legible texts do not let this drawing stand at a scale on Letter or A4: the
      // automatic paper is the larger sheet, a sheet asked for is kept and not to scale.
      {"", "1224 x 792 pts", "SCALE 1:1"},
      {"&units=mm", "1191 x 842 pts (A3)", "SCALE 1:1"},
      {"&size=1224x690", "1224 x 792 pts", "SCALE 1:1"},
      {"&size=537x403&units=mm", "1191 x 842 pts (A3)", "SCALE 1:1"},
      {"&paper=a4", "842 x 595 pts (A4)", "NOT TO SCALE"},
      {"&paper=a3", "1191 x 842 pts (A3)", "SCALE 1:1"},
      {"&paper=letter&units=mm", "792 x 612 pts (letter)", "NOT TO SCALE"},
      {"&paper=tabloid", "1224 x 792 pts", "SCALE 1:1"},
      {"&paper=fit&size=800x500", "600 x 375 pts", "NOT TO SCALE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto res = server.Get(std::string("/api/drawing.pdf?pn=1500D01-01A") + c.query);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string info = Poppler("pdfinfo", res->body);
    EXPECT_NE(info.find(std::string("Page size:       ") + c.page), std::string::npos) << info;
    EXPECT_NE(Poppler("pdftotext", res->body).find(c.scale), std::string::npos);
  }
  const auto bad = server.Get("/api/drawing.pdf?pn=1500D01-01A&paper=A5");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400) << bad->body;
}

// lang= puts the title block's and datasheet's fixed words in another language; the
// catalogue's own texts stay as written, and each language is a drawing of its own (ETag).
TEST_F(ServerTest, DocumentsInTheLanguageAsked) {
  Running server(On(catalog));
  struct Case {
    const char* path;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"/api/drawing.pdf?pn=1500D01-01A&lang=de",
       {"MASSE IN ZOLL", "KOLBENSTANGE EINGEFAHREN", "KATALOGSTAND", "MASSSTAB",
        "D/A Nose Mount"}},
      {"/api/drawing.pdf?pn=1500D01-01A&units=mm&stroke=full&lang=es",
       {"COTAS EN MIL\u00cdMETROS", "V\u00c1STAGO EXTENDIDO", "ESCALA"}},
      {"/api/datasheet.pdf?pn=1500D01-01A&lang=fr",
       {"COTES EN POUCES", "LA PI\u00c8CE EN CLAIR", "ACCESSOIRES COMPATIBLES", "COMMANDE"}},
      {"/api/drawing.pdf?pn=1500D01-01A&lang=en", {"DIMENSIONS IN INCHES", "ROD RETRACTED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = server.Get(c.path);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body.substr(0, 200);
    const std::string text = Poppler("pdftotext", res->body);
    // The words as pdftotext prints them, in UTF-8 (the source's accented capitals).
    for (const std::string& word : c.words) {
      EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    }
  }
  const auto english = server.Get("/api/drawing.svg?pn=1500D01-01A");
  const auto german = server.Get("/api/drawing.svg?pn=1500D01-01A&lang=de");
  ASSERT_TRUE(english && german);
  EXPECT_NE(english->get_header_value("ETag"), german->get_header_value("ETag"));
  EXPECT_NE(german->body.find("MASSE IN ZOLL"), std::string::npos);
  for (const char* bad : {"/api/drawing.pdf?pn=1500D01-01A&lang=xx",
                          "/api/model.stl?pn=1500D01-01A&lang=de"}) {
    const auto res = server.Get(bad);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
  }
}

// A download's name says what it shows where that is not the default, in one order:
// NAME[_mm][_mid|_full][_nodims][_PAPER][_datasheet].EXT, the CAD DXF as NAME.cad.dxf, so that
// no two different files of a part number are saved under one name.
TEST_F(ServerTest, DownloadNamesSayWhatTheFileShows) {
  Running server(On(catalog));
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"/api/drawing.dxf?pn=1500D01-04A", "1500D01-04A.dxf"},
      {"/api/drawing.dxf?pn=1500D01-04A&format=minimal", "1500D01-04A.dxf"},
      {"/api/drawing.dxf?pn=1500D01-04A&format=cad", "1500D01-04A.cad.dxf"},
      {"/api/drawing.dxf?pn=1500D01-04A&format=cad&stroke=full&units=mm",
       "1500D01-04A_mm_full.cad.dxf"},
      {"/api/drawing.dxf?pn=1500D01-04A&stroke=0", "1500D01-04A.dxf"},
      {"/api/drawing.svg?pn=1500D1-04A-02A&stroke=mid&dims=off", "1500D1-04A-02A_mid_nodims.svg"},
      {"/api/drawing.png?pn=1500D01-04A&size=320x200&dims=on", "1500D01-04A.png"},
      {"/api/drawing.pdf?pn=1500D01-04A&units=mm&paper=a3", "1500D01-04A_mm_a3.pdf"},
      {"/api/drawing.pdf?pn=1500D01-04A&paper=fit&stroke=full", "1500D01-04A_full_fit.pdf"},
      {"/api/datasheet.pdf?pn=1500D01-04A&paper=letter&units=mm",
       "1500D01-04A_mm_letter_datasheet.pdf"},
      {"/api/model.stl?pn=1500D01-04A&stroke=full", "1500D01-04A_full.stl"},
      {"/api/drawing.dxf?pn=M127006&stroke=full&units=mm", "M127006_mm.dxf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = server.Get(c.path);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body.substr(0, 200);
    const std::string disposition = res->get_header_value("Content-Disposition");
    EXPECT_EQ(disposition.substr(disposition.find(';')), std::string("; filename=\"") + c.name + '"');
  }
}

// Every download of a part in millimetres says so in its name; the catalogue's own inches do
// not, asked for or not. The two files differ.
TEST_F(ServerTest, MillimetreDownloadsSaySoInTheirNames) {
  Running server(On(catalog));
  struct Case {
    const char* route;
    const char* disposition;
    const char* extension;
  };
  const Case cases[] = {
      {"/api/drawing.dxf", "attachment", ".dxf"},
      {"/api/drawing.dxf?format=cad", "attachment", ".cad.dxf"},
      {"/api/drawing.svg", "inline", ".svg"},
      {"/api/drawing.png?size=320x200", "inline", ".png"},
      {"/api/drawing.pdf", "inline", ".pdf"},
      {"/api/datasheet.pdf", "inline", "_datasheet.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    const std::string route = c.route;
    const std::string path =
        route + (route.find('?') == std::string::npos ? "?" : "&") + "pn=1500D01-01A";
    std::string inches;
    for (const auto& [units, name] : {std::pair<const char*, const char*>{"", "1500D01-01A"},
                                      {"&units=in", "1500D01-01A"},
                                      {"&units=mm", "1500D01-01A_mm"}}) {
      SCOPED_TRACE(units);
      const auto res = server.Get(path + units);
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 200) << res->body;
      EXPECT_EQ(res->get_header_value("Content-Disposition"),
                std::string(c.disposition) + "; filename=\"" + name + c.extension + "\"");
      if (*units == '\0') {
        inches = res->body;
      } else if (std::string(units) == "&units=mm") {
        EXPECT_NE(res->body, inches);
      }
    }
  }
}

// The page learns from /api/version what the server makes instead of trying each route with a
// part number it refuses: every model format, paper and background it names is served, and the
// datasheet when it says so.
TEST_F(ServerTest, VersionSaysWhatTheServerMakes) {
  Running server(On(catalog));
  const auto version = server.Get("/api/version");
  ASSERT_TRUE(version);
  ASSERT_EQ(version->status, 200);
  const std::string& body = version->body;
  const auto listed = [&](const std::string& key) {
    std::vector<std::string> names;
    std::smatch list;
    const std::regex pattern('"' + key + "\":\\[([^\\]]*)\\]");
    if (!std::regex_search(body, list, pattern)) return names;
    const std::string items = list[1].str();
    const std::regex name("\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), name);
         it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1].str());
    return names;
  };
  struct Case {
    const char* key;
    std::string (*path)(const std::string& name);
    std::size_t least;  // what the page needs at the least
  };
  for (const Case c :
       {Case{"models", [](const std::string& n) { return "/api/model." + n + "?pn=0750D01-01A"; }, 3},
        Case{"papers",
             [](const std::string& n) { return "/api/drawing.pdf?pn=0750D01-01A&paper=" + n; }, 4},
        Case{"backgrounds",
             [](const std::string& n) {
               return "/api/drawing.png?pn=0750D01-01A&size=200x150&background=" + n;
             },
             2}}) {
    SCOPED_TRACE(c.key);
    const std::vector<std::string> names = listed(c.key);
    EXPECT_GE(names.size(), c.least) << body;
    for (const std::string& name : names) {
      const auto res = server.Get(c.path(name));
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, 200) << name << ": " << res->body.substr(0, 200);
    }
  }
  ASSERT_NE(body.find("\"datasheet\":true"), std::string::npos) << body;
  const auto sheet = server.Get("/api/datasheet.pdf?pn=0750D01-01A");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->status, 200);
}

// Every document the server makes names the catalogue it came from: the PDF's and the
// datasheet's document information, the CAD DXF's opening comment and title block, each
// answer's ETag, and /api/version.
TEST_F(ServerTest, DocumentsNameTheirCatalogue) {
  Running server(On(catalog));
  const std::string revision = RevisionOfFolder(catalog).text();
  const auto version = server.Get("/api/version");
  ASSERT_TRUE(version);
  EXPECT_NE(version->body.find("\"catalogue\":\"" + revision + '"'), std::string::npos)
      << version->body;
  for (const char* path : {"/api/drawing.pdf?pn=1500D01-01A&units=mm",
                           "/api/datasheet.pdf?pn=0750D02-02H-05"}) {
    SCOPED_TRACE(path);
    const auto res = server.Get(path);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_NE(Poppler("pdfinfo", res->body).find(revision), std::string::npos);
    EXPECT_EQ(res->get_header_value("ETag").rfind('"' + revision + '-', 0), 0u)
        << res->get_header_value("ETag");
  }
  const auto cad = server.Get("/api/drawing.dxf?pn=1500D01-01A&format=cad&units=mm");
  ASSERT_TRUE(cad);
  ASSERT_EQ(cad->status, 200) << cad->body;
  EXPECT_EQ(cad->body.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n999\r\nPistra drawing 1500D01-01A, "
                            "catalogue revision " + revision + "\r\n",
                            0),
            0u)
      << cad->body.substr(0, 200);
  EXPECT_EQ(cad->get_header_value("ETag").rfind('"' + revision + '-', 0), 0u);
  TempDir dir;
  dir.WriteRaw("cad.dxf", cad->body);
  std::set<std::string> title;
  for (const DxfEntity& e : ReadDxfGroups(dir / "cad.dxf", DxfFrame::Cad)) {
    if (e.type == "TEXT" && e.layer == "TITLE") title.insert(e.text);
  }
  for (const std::string& expected : {"CATALOGUE REVISION " + revision,
                                      std::string("DIMENSIONS IN MILLIMETRES"),
                                      std::string("1500D01-01A")}) {
    EXPECT_EQ(title.count(expected), 1u) << expected;
  }
}

// The STEP file's header names the maker's catalogue and its revision, as its tag does.
TEST_F(ServerTest, ModelStepHeaderNamesItsCatalogue) {
  Running server(On(catalog));
  const std::string revision = RevisionOfFolder(catalog).text();
  const auto res = server.Get("/api/model.step?pn=1500D01-01A&units=mm");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  const std::string header = res->body.substr(0, res->body.find("ENDSEC;"));
  EXPECT_NE(header.find("FILE_NAME("), std::string::npos) << header;
  EXPECT_NE(header.find("catalogue " + revision + "'"), std::string::npos) << header;
  EXPECT_EQ(res->get_header_value("ETag").rfind('"' + revision + '-', 0), 0u)
      << res->get_header_value("ETag");
}

// A drawing's ETag comes back as 304; other parameters or another tag draw again.
TEST_F(ServerTest, MatchingEntityTagAnswersNotModified) {
  Running server(On(catalog));
  const std::string path = "/api/drawing.svg?pn=1500D01-01A&units=mm";
  const auto first = server.Get(path);
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());

  struct Case {
    std::string path, ifNoneMatch;
    int status;
  };
  const Case cases[] = {
      {path, tag, 304},
      {path, "W/" + tag, 304},
      {path, "\"other\", " + tag, 304},
      {path, "*", 304},
      {path, "\"other\"", 200},
      {path, "", 200},
      {"/api/drawing.svg?pn=1500D01-01A&units=in", tag, 200},
      {"/api/drawing.svg?pn=1500D01-01A&units=mm&size=800x600", tag, 200},
      {"/api/drawing.png?pn=1500D01-01A&units=mm", tag, 200},
      {"/api/drawing.svg?pn=1500D01-02A&units=mm", tag, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.ifNoneMatch);
    const auto res = server.Get(c.path, {{"If-None-Match", c.ifNoneMatch}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 304) {
      EXPECT_TRUE(res->body.empty());
    }
    // The same drawing keeps its tag; any other parameter gives another.
    EXPECT_EQ(res->get_header_value("ETag") == tag, c.path == path);
  }
}

// The two DXF formats are two drawings to a cache: each keeps its own tag, and asking for the
// entities-only file by name is asking for the default one.
// The CAD DXF names the sheet it prints on, as `--paper` asks the command line: the units'
// own sheet by default, the one asked for by `paper=`; the minimal DXF has no header at all.
TEST_F(ServerTest, CadDxfNamesItsSheet) {
  Running server(On(catalog));
  struct Case {
    const char* query;
    const char* plimmax;
  };
  for (const Case& c : {Case{"", "$PLIMMAX\r\n10\r\n11\r\n20\r\n8.5\r\n"},
                        Case{"&paper=tabloid", "$PLIMMAX\r\n10\r\n17\r\n20\r\n11\r\n"},
                        Case{"&units=mm", "$PLIMMAX\r\n10\r\n297\r\n20\r\n210\r\n"},
                        Case{"&units=mm&paper=a3", "$PLIMMAX\r\n10\r\n420\r\n20\r\n297\r\n"}}) {
    SCOPED_TRACE(c.query);
    const auto res =
        server.Get(std::string("/api/drawing.dxf?pn=1500D01-01A&format=cad") + c.query);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_NE(res->body.find(c.plimmax), std::string::npos);
  }
  const auto minimal = server.Get("/api/drawing.dxf?pn=1500D01-01A&paper=a3");
  ASSERT_TRUE(minimal);
  ASSERT_EQ(minimal->status, 200);
  EXPECT_EQ(minimal->body.find("$PLIMMAX"), std::string::npos);
  const auto bad = server.Get("/api/drawing.dxf?pn=1500D01-01A&format=cad&paper=a5");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST_F(ServerTest, DxfFormatsHaveTheirOwnTags) {
  Running server(On(catalog));
  const auto plain = server.Get("/api/drawing.dxf?pn=1500D01-01A");
  const auto cad = server.Get("/api/drawing.dxf?pn=1500D01-01A&format=cad");
  const auto named = server.Get("/api/drawing.dxf?pn=1500D01-01A&format=minimal");
  ASSERT_TRUE(plain && cad && named);
  ASSERT_EQ(cad->status, 200) << cad->body;
  EXPECT_EQ(cad->body.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n", 0), 0u);
  EXPECT_EQ(plain->body.rfind("0\r\nSECTION\r\n2\r\nENTITIES\r\n", 0), 0u);
  EXPECT_EQ(named->body, plain->body);
  EXPECT_EQ(named->get_header_value("ETag"), plain->get_header_value("ETag"));
  EXPECT_NE(cad->get_header_value("ETag"), plain->get_header_value("ETag"));
  const auto again = server.Get("/api/drawing.dxf?pn=1500D01-01A&format=cad",
                                {{"If-None-Match", plain->get_header_value("ETag")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, cad->body);
}

// The tag follows the catalogue: a changed data file draws afresh.
TEST_F(ServerTest, ChangedCatalogueChangesTheTag) {
  TempDir data;
  fs::copy(catalog, data.path(), fs::copy_options::recursive);
  Running server(On(data.path()));
  const std::string path = "/api/drawing.dxf?pn=1500D01-01A";
  const auto first = server.Get(path);
  ASSERT_TRUE(first);
  const std::string tag = first->get_header_value("ETag");
  EXPECT_EQ(tag.rfind('"' + RevisionOfFolder(data.path()).text() + '-', 0), 0u) << tag;
  std::ofstream(data / "order.dat", std::ios::app) << "One more line.\r\n";
  const auto again = server.Get(path, {{"If-None-Match", tag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_NE(again->get_header_value("ETag"), tag);
  // The new tag names the catalogue as it is now.
  const std::string revision = RevisionOfFolder(data.path()).text();
  EXPECT_EQ(again->get_header_value("ETag").rfind('"' + revision + '-', 0), 0u)
      << again->get_header_value("ETag") << " " << revision;
}

httplib::Result Send(httplib::Client& client, const std::string& method, const std::string& path) {
  const char* p = path.c_str();
  if (method == "POST") return client.Post(p, "x", "text/plain");
  if (method == "BIGPOST") return client.Post(p, std::string(70000, 'x'), "text/plain");
  if (method == "PUT") return client.Put(p, "x", "text/plain");
  if (method == "PATCH") return client.Patch(p, "x", "text/plain");
  if (method == "DELETE") return client.Delete(p);
  if (method == "OPTIONS") return client.Options(p);
  return client.Get(p);
}

// Bad requests get a clear status and a JSON message naming what was wrong.
TEST_F(ServerTest, BadRequestsAreRefusedClearly) {
  Running server(On(catalog));
  const std::string longQuery = "/api/check?pn=1500D01-01A&x=" + std::string(2100, 'a');
  struct Case {
    const char* method;
    std::string path;
    int status;
    const char* holds;
  };
  const Case cases[] = {
      {"POST", "/api/check?pn=1500D01-01A", 405, "only GET and HEAD"},
      {"DELETE", "/api/drawing.svg?pn=1500D01-01A", 405, "only GET and HEAD"},
      {"PUT", "/nowhere", 405, "only GET and HEAD"},
      {"PATCH", "/api/options", 405, "only GET and HEAD"},
      {"OPTIONS", "/api/check?pn=1500D01-01A", 405, "only GET and HEAD"},
      {"BIGPOST", "/api/check?pn=1500D01-01A", 413, "more than 64 KB"},
      {"GET", "/nowhere.html", 404, "no such path"},
      {"GET", "/js/../../catalog/CYLINFO1.DAT", 404, "no such path"},
      {"GET", "/api/drawing.gif?pn=1500D01-01A", 404, "no such path"},
      {"GET", "/api/../catalog/CYLINFO1.DAT", 404, "no such path"},
      {"GET", "/api/check", 400, "\"parameter\":\"pn\",\"text\":\"pn is missing\""},
      {"GET", "/api/check?pn=", 400, "\"parameter\":\"pn\",\"text\":\"pn is empty\""},
      {"GET", "/api/check?pn=1500D01-01A&pn=1500D01-02A", 400, "\"parameter\":\"pn\""},
      {"GET", "/api/check?pn=1500D01-01A&color=red", 400, "\"parameter\":\"color\""},
      {"GET", "/api/drawing.svg", 400, "\"parameter\":\"pn\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&stroke=half", 400, "\"parameter\":\"stroke\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&units=cm", 400, "\"parameter\":\"units\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&dims=yes", 400, "\"parameter\":\"dims\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&size=15x100", 400, "\"parameter\":\"size\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&size=100x20001", 400, "\"parameter\":\"size\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&size=100", 400, "\"parameter\":\"size\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&size=-100x100", 400, "\"parameter\":\"size\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&size=0100000x100", 400, "\"parameter\":\"size\""},
      {"GET", "/api/drawing.png?pn=1500D01-01A&size=5000x5000", 400, "\"parameter\":\"size\""},
      {"GET", "/api/options?all=1", 400, "\"parameter\":\"all\""},
      {"GET", "/api/drawing.dxf?pn=1500D01-01A&format=r14", 400,
       "\"parameter\":\"format\",\"text\":\"format takes minimal or cad\""},
      {"GET", "/api/drawing.dxf?pn=1500D01-01A&format=CAD", 400, "\"parameter\":\"format\""},
      {"GET", "/api/drawing.dxf?pn=1500D01-01A&format=", 400, "\"parameter\":\"format\""},
      {"GET", "/api/drawing.dxf?pn=1500D01-01A&format=cad&format=minimal", 400,
       "\"parameter\":\"format\""},
      {"GET", "/api/drawing.svg?pn=1500D01-01A&format=cad", 400,
       "\"parameter\":\"format\",\"text\":\"format unknown parameter\""},
      {"GET", "/api/model.step", 400, "\"parameter\":\"pn\""},
      {"GET", "/api/model.stl?pn=1500D01-01A&stroke=half", 400, "\"parameter\":\"stroke\""},
      {"GET", "/api/model.step?pn=1500D01-01A&units=cm", 400, "\"parameter\":\"units\""},
      {"GET", "/api/model.stl?pn=1500D01-01A&size=320x200", 400,
       "\"parameter\":\"size\",\"text\":\"size unknown parameter\""},
      {"GET", "/api/model.step?pn=1500D01-01A&dims=on", 400, "\"parameter\":\"dims\""},
      {"GET", "/api/model.iges?pn=1500D01-01A", 404, "no such path"},
      {"GET", "/api/check?pn=" + std::string(65, 'A'), 400, "longer than 64 bytes"},
      {"GET", longQuery, 414, "\"parameter\":\"query\""},
      {"GET", "/api/drawing.dxf?pn=ZZZZ=1500D01-01A", 400,
       "\"parameter\":\"pn\",\"text\":\"pn holds a raw '='"},
      {"GET", "/api/drawing.dxf?pn=1500D01-01A&stroke=bogus=full", 400,
       "\"parameter\":\"stroke\",\"text\":\"stroke holds a raw '='"},
      {"GET", "/api/check?pn=1500D01-01A=", 400, "\"parameter\":\"pn\""},
      {"GET", "/api/drawing.dxf?pn=1%0D%0A1500D01-01A", 400, "\"parameter\":\"pn\""},
      {"GET", "/api/accessories?pn=1%0A", 400, "\"parameter\":\"pn\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path.substr(0, 80));
    httplib::Client client = server.Client();
    const auto res = Send(client, c.method, c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_TRUE(res->get_header_value("Content-Type").starts_with("application/json"));
    EXPECT_NE(res->body.find(c.holds), std::string::npos) << res->body;
    if (c.status == 405) {
      EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
    }
  }
  // A size within the limits of a vector picture is no reason to refuse it.
  const auto wide = server.Get("/api/drawing.svg?pn=1500D01-01A&size=20000x1000");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->status, 200);
}

// Part numbers built to hurt: each gets a clear answer, nothing leaks into the JSON unescaped,
// and the server goes on serving.
TEST_F(ServerTest, HostilePartNumbersGetClearAnswers) {
  Running server(On(catalog));
  struct Case {
    std::string encoded;  // as it stands in the query
    int checkStatus;      // of /api/check; a drawing answers 422 where the check gives 200
  };
  const Case cases[] = {
      {"..%2F..%2F..%2Fetc%2Fpasswd", 200},
      {"%2Fetc%2Fpasswd", 200},
      {"CYLINFO1.DAT", 200},
      {"1500D01-01A%00", 400},
      {"1500D01-01A%0D%0AX-Injected:%20yes", 400},
      {"%FF%FE%D8", 400},
      {"1500D01-01A%20", 400},
      {"%3Cscript%3Ealert(1)%3C%2Fscript%3E", 200},
      {"%22%5C%22", 200},
      {"1", 200},
      {"-", 200},
      {"1500", 200},
      {"1500D1-", 200},
      {"1500D01-", 200},
      {"1500D01--", 200},
      {"1500D1--01A-", 200},
      {"1500D01-01A-12", 200},
      {"1500D01-01A-12ZZZZZZZZZZ", 200},
      {"1500D01-01A" + std::string(53, '-'), 200},
      {"1500D01-01A" + std::string(54, '-'), 400},
      {std::string(64, '7'), 200},
      {"%25s%25s%25n%25n", 200},
      {"1500D01-99P", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    const auto check = server.Get("/api/check?pn=" + c.encoded);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, c.checkStatus) << check->body;
    EXPECT_TRUE(check->get_header_value("X-Injected").empty());
    for (const char byte : check->body) {
      EXPECT_FALSE(byte == '<' || byte == '>' || static_cast<unsigned char>(byte) < 0x20)
          << check->body;
    }
    if (c.checkStatus == 200) {
      EXPECT_NE(check->body.find("\"error\":{\"number\":"), std::string::npos) << check->body;
    }
    const auto drawing = server.Get("/api/drawing.svg?pn=" + c.encoded);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->status, c.checkStatus == 200 ? 422 : 400) << drawing->body;
  }
  const auto alive = server.Get("/healthz");
  ASSERT_TRUE(alive);
  EXPECT_EQ(alive->status, 200);
}

// The security headers come with every answer, good or bad; CORS only when asked for.
TEST_F(ServerTest, EveryAnswerCarriesTheSecurityHeaders) {
  TempDir data;
  ServerOptions withCors = On(catalog);
  withCors.cors = "https://shop.example";
  for (const bool cors : {false, true}) {
    SCOPED_TRACE(cors ? "with --cors" : "without --cors");
    Running server(cors ? withCors : On(catalog));
    const auto svg = server.Get("/api/drawing.svg?pn=1500D01-01A");
    ASSERT_TRUE(svg);
    const std::string tag = svg->get_header_value("ETag");
    struct Case {
      const char* path;
      httplib::Headers headers;
    };
    const Case cases[] = {
        {"/healthz", {}},
        {"/?pn=1500D01-01A", {}},
        {"/api/drawing.svg?pn=1500D01-01A", {}},
        {"/api/drawing.svg?pn=1500D01-01A", {{"If-None-Match", tag}}},
        {"/api/drawing.svg?pn=9999D01-01A", {}},
        {"/api/check?size=1", {}},
        {"/nowhere", {}},
        {"/%00", {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      const auto res = server.Get(c.path, c.headers);
      ASSERT_TRUE(res);
      EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
      EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
      const std::string csp = res->get_header_value("Content-Security-Policy");
      EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
      EXPECT_NE(csp.find("script-src 'self'"), std::string::npos);
      EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos);
      EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"),
                cors ? "https://shop.example" : "");
    }
  }
}

// The configurator page: its files at their paths with their types, whatever query the page
// carries for itself.
TEST_F(ServerTest, ThePageIsServedAtTheRoot) {
  Running server(On(catalog));
  struct Case {
    const char* path;
    const char* type;
    const char* holds;
  };
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "<script type=\"module\" src=\"/js/main.js\">"},
      {"/?pn=1500D01-01A&stroke=full&units=mm", "text/html; charset=utf-8", "<!DOCTYPE html>"},
      {"/?anything=at&all", "text/html; charset=utf-8", "<!DOCTYPE html>"},
      {"/index.html", "text/html; charset=utf-8", "<!DOCTYPE html>"},
      {"/js/main.js", "text/javascript; charset=utf-8", "import "},
      {"/pistra.css", "text/css; charset=utf-8", "{"},
      {"/favicon.svg", "image/svg+xml", "<svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = server.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    EXPECT_NE(res->body.find(c.holds), std::string::npos);
  }
  // The page asks only for what this server has.
  const auto page = server.Get("/");
  ASSERT_TRUE(page);
  for (const char* path : {"/pistra.css", "/js/main.js", "/favicon.svg"}) {
    EXPECT_NE(page->body.find(std::string("\"") + path + "\""), std::string::npos) << path;
  }
}

// HEAD answers as GET does, without the body.
TEST_F(ServerTest, HeadAnswersWithoutBody) {
  Running server(On(catalog));
  const auto get = server.Get("/api/drawing.dxf?pn=1500D01-01A");
  const auto head = server.Client().Head("/api/drawing.dxf?pn=1500D01-01A");
  ASSERT_TRUE(get);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
  EXPECT_EQ(head->get_header_value("ETag"), get->get_header_value("ETag"));
}

// A broken or missing data file answers 500 with file, line and reason; the server goes on.
TEST_F(ServerTest, DataErrorAnswersWithItsMessageAndServingGoesOn) {
  TempDir data;
  fs::copy(catalog, data.path(), fs::copy_options::recursive);
  std::ofstream(data / "optcdes.dat", std::ios::trunc) << "01-1\r\n02-x\r\n";
  Running server(On(data.path()));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto res = server.Get("/api/check?pn=1500D01-01A-02");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_NE(res->body.find("\"file\":\"optcdes.dat\",\"line\":2,"), std::string::npos)
        << res->body;
  }
  // A main file that vanishes while the server runs is served as it was last read, and the
  // readiness answer says so until the file is back.
  fs::rename(data / "CYLINFO1.DAT", data / "CYLINFO1.OLD");
  const auto missing = server.Get("/api/drawing.svg?pn=1500D01-01A");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 200) << missing->body;
  const auto ready = server.Get("/readyz");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200);
  EXPECT_NE(ready->body.find("\"ready\":true,\"kept\":[{\"file\":\"CYLINFO1.DAT\",\"text\":"),
            std::string::npos)
      << ready->body;
  fs::rename(data / "CYLINFO1.OLD", data / "CYLINFO1.DAT");
  const auto back = server.Get("/readyz");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->body.find("kept"), std::string::npos) << back->body;
  const auto alive = server.Get("/healthz");
  ASSERT_TRUE(alive);
  EXPECT_EQ(alive->status, 200);
}

// Catalogue texts reach JSON as UTF-8, the diameter sign included.
TEST_F(ServerTest, CatalogueTextsAreUtf8) {
  TempDir data;
  fs::copy(catalog, data.path(), fs::copy_options::recursive);
  std::ofstream(data / "order.dat", std::ios::binary | std::ios::trunc)
      << "Tube \xD8 1.500\r\n\x93Quoted\x94 \x80 5\r\n";
  std::string errors = ReadFile(data / "erLEADER.DAT");
  const std::size_t at = errors.find("Bore not in the catalogue.");
  ASSERT_NE(at, std::string::npos);
  errors.replace(at, 4, "\xD8  ");  // same length, so the counted text still fits
  std::ofstream(data / "erLEADER.DAT", std::ios::binary | std::ios::trunc) << errors;
  Running server(On(data.path()));

  const auto order = server.Get("/api/order");
  ASSERT_TRUE(order);
  EXPECT_EQ(
      order->body,
      "{\"lines\":[\"Tube \xC3\x98 1.500\",\"\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x82\xAC 5\"]}");
  const auto refused = server.Get("/api/check?pn=9999D01-01A");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->body.find("\"text\":\"\xC3\x98   not in the catalogue."), std::string::npos)
      << refused->body;
}

// Many clients at once get the same bytes as one client alone, in every format.
TEST_F(ServerTest, ManyConcurrentClientsGetTheSameDrawings) {
  ServerOptions options = On(catalog);
  options.threads = 6;  // more pictures painted at once than there are cores
  Running server(options);
  const std::vector<std::string> paths = {
      "/api/drawing.svg?pn=1500D01-01A",
      "/api/drawing.png?pn=0750D02-02H&size=400x250",
      "/api/drawing.pdf?pn=1500D1-04A-02A",
      "/api/drawing.dxf?pn=2000R01-01A&units=mm",
      "/api/check?pn=1500D01-02I-04",
      "/api/accessories?pn=1500D01-01A",
      "/api/drawing.svg?pn=M127006&stroke=full",
      "/api/check?pn=9999D01-01A",
  };
  std::vector<std::string> alone;
  for (const std::string& path : paths) {
    const auto res = server.Get(path);
    ASSERT_TRUE(res);
    alone.push_back(res->body);
  }
  constexpr int kClients = 24;
  constexpr int kRounds = 4;
  std::atomic<int> wrong{0}, failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client = server.Client();
      for (int r = 0; r < kRounds; ++r) {
        const std::size_t i = static_cast<std::size_t>(c + r) % paths.size();
        const auto res = client.Get(paths[i].c_str());
        if (!res || res->status != 200) {
          ++failed;
        } else if (res->body != alone[i]) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& t : clients)
    t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(wrong, 0);
}

// /metrics counts requests by route and status and the drawings built; a 304 builds none.
TEST_F(ServerTest, MetricsCountWhatWasServed) {
  Running server(On(catalog));
  const auto first = server.Get("/api/drawing.svg?pn=1500D01-01A");
  ASSERT_TRUE(first);
  server.Get("/api/drawing.svg?pn=1500D01-01A",
             {{"If-None-Match", first->get_header_value("ETag")}});
  server.Get("/api/drawing.svg?pn=1500D01-02A");
  server.Get("/api/drawing.svg?pn=9999D01-01A");
  server.Get("/no/such/page");
  const auto metrics = server.Get("/metrics");
  ASSERT_TRUE(metrics);
  for (const char* line :
       {"pistra_http_requests_total{route=\"/api/drawing.svg\",status=\"200\"} 2\n",
        "pistra_http_requests_total{route=\"/api/drawing.svg\",status=\"304\"} 1\n",
        "pistra_http_requests_total{route=\"/api/drawing.svg\",status=\"422\"} 1\n",
        "pistra_http_requests_total{route=\"other\",status=\"404\"} 1\n",
        "pistra_drawings_built_total{format=\"svg\"} 2\n",
        "pistra_drawings_built_total{format=\"png\"} 0\n",
        "pistra_http_request_duration_seconds_count{route=\"/api/drawing.svg\"} 4\n",
        "pistra_http_request_duration_seconds_bucket{route=\"/api/drawing.svg\",le=\"+Inf\"} "
        "4\n"}) {
    EXPECT_NE(metrics->body.find(line), std::string::npos) << line << metrics->body;
  }
}

// --- Connections -----------------------------------------------------------------------------

// A raw connection to the server, for clients that misbehave.
class Socket {
 public:
  explicit Socket(int port, int waitSeconds = 20) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval limit{waitSeconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  bool connected() const { return connected_; }
  // False once the server has closed the connection.
  bool Send(const std::string& text) {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Everything until the server closes (or the wait passes without a byte).
  std::string ReadAll() {
    std::string all;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      closed_ = n == 0 || (n < 0 && errno == ECONNRESET);
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // Until `text` has come, the server closes or the wait passes.
  std::string ReadUntil(const std::string& text) {
    std::string all;
    char buffer[4096];
    while (all.find(text) == std::string::npos) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }
  // Whether the last ReadAll ended because the server closed, not because the wait passed.
  bool closedByServer() const { return closed_; }
  // Whether the server has closed by now, without waiting.
  bool ClosedNow() {
    char byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

// The status lines of the answers in `text`, in order.
std::vector<std::string> StatusLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = text.find("HTTP/1.1 "); at != std::string::npos;
       at = text.find("HTTP/1.1 ", at + 1)) {
    lines.push_back(text.substr(at, text.find("\r\n", at) - at));
  }
  return lines;
}

// A client that starts a request and never finishes it is dropped after the read timeout,
// and so is one that sends its head a line at a time without ever ending it: the timeout is
// for the whole head, not for each piece.
TEST_F(ServerTest, SlowClientsAreTimedOut) {
  ServerOptions options = On(catalog);
  options.readTimeout = std::chrono::seconds(1);
  options.keepAlive = std::chrono::seconds(1);
  Running server(options);
  struct Case {
    const char* sent;
  };
  for (const Case c : {Case{""}, Case{"GET /healthz HTTP/1.1\r\n"}, Case{"GET /hea"}}) {
    SCOPED_TRACE(c.sent);
    Socket slow(server.port());
    ASSERT_TRUE(slow.connected());
    slow.Send(c.sent);
    const auto start = std::chrono::steady_clock::now();
    slow.ReadAll();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  }
  Socket trickling(server.port());
  ASSERT_TRUE(trickling.connected());
  trickling.Send("GET /healthz HTTP/1.1\r\n");
  bool dropped = false;
  for (int line = 0; line < 200 && !dropped; ++line) {  // 20 s at most
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    dropped = !trickling.Send("X-Line: " + std::to_string(line) + "\r\n") || trickling.ClosedNow();
  }
  EXPECT_TRUE(dropped) << "a head sent a line at a time was never timed out";
}

// Requests sent one after another without waiting for the answers are all answered, in the
// order they came, and the connection ends with the one that asked for it.
// A builder keeps what its pictures measured from one request to the next: the same picture
// is the same bytes whatever that builder drew before it, in other sizes, languages and
// formats. Two servers of one builder each draw the same pictures in opposite orders.
TEST_F(ServerTest, PicturesAreTheSameWhateverTheirBuilderDrewBefore) {
  const std::vector<std::string> paths = {
      "/api/drawing.svg?pn=1500D01-01A",
      "/api/drawing.png?pn=1500D01-01A&size=400x300",
      "/api/drawing.svg?pn=0750D02-02H&lang=de",
      "/api/drawing.png?pn=0750D02-02H&size=1600x1200",
      "/api/drawing.svg?pn=2000R01-01A&units=mm",
      "/api/drawing.svg?pn=0750D02-02H",
  };
  std::vector<std::vector<std::string>> answers;
  for (const bool reversed : {false, true}) {
    ServerOptions options = On(catalog);
    options.threads = 1;
    options.cacheBytes = 0;  // every answer built
    Running server(options);
    std::vector<std::string> bodies(paths.size());
    for (std::size_t n = 0; n < paths.size(); ++n) {
      const std::size_t i = reversed ? paths.size() - 1 - n : n;
      const auto res = server.Get(paths[i]);
      ASSERT_TRUE(res) << paths[i];
      ASSERT_EQ(res->status, 200) << paths[i] << " " << res->body.substr(0, 200);
      bodies[i] = res->body;
    }
    answers.push_back(std::move(bodies));
  }
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_TRUE(answers[0][i] == answers[1][i]) << paths[i];
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  ServerOptions options = On(catalog);
  options.keepAlive = std::chrono::seconds(60);  // a stall would outlast the client's wait
  Running server(options);
  Socket client(server.port(), 10);
  ASSERT_TRUE(client.connected());
  client.Send(
      "GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /nowhere HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /api/check?pn=1500D01-01A HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /readyz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  const std::string answers = client.ReadAll();
  EXPECT_TRUE(client.closedByServer());
  EXPECT_EQ(StatusLines(answers),
            (std::vector<std::string>{"HTTP/1.1 200 OK", "HTTP/1.1 404 Not Found",
                                      "HTTP/1.1 200 OK", "HTTP/1.1 200 OK"}))
      << answers;
  const std::size_t status = answers.find("{\"status\":\"ok\"}");
  const std::size_t check = answers.find("\"partNumber\":\"1500D01-01A\"");
  const std::size_t ready = answers.find("{\"ready\":true}");
  EXPECT_TRUE(status < check && check < ready) << answers;
}

// A request the server cannot read is answered and its connection closed at once: the
// client learns it from the answer, and the place is free for the next one.
TEST_F(ServerTest, MalformedRequestsEndTheirConnection) {
  ServerOptions options = On(catalog);
  options.readTimeout = std::chrono::seconds(60);
  options.keepAlive = std::chrono::seconds(60);
  Running server(options);
  struct Case {
    const char* name;
    std::string sent;
    const char* status;
  };
  const Case cases[] = {
      {"no request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
      {"an unknown version", "GET /healthz HTTP/9.9\r\n\r\n", "HTTP/1.1 400 "},
      {"a long header line", "GET /healthz HTTP/1.1\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 "},
      {"a long request line", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n",
       "HTTP/1.1 414 "},
      {"a request line without end", "GET /" + std::string(20000, 'a'), "HTTP/1.1 414 "},
      {"a head without end", "GET /healthz HTTP/1.1\r\n" + std::string(2000, 'X') + ": y\r\n" +
                                 [] {
                                   std::string lines;
                                   for (int i = 0; i < 2000; ++i)
                                     lines += "X-" + std::to_string(i) + ": y\r\n";
                                   return lines;
                                 }(),
       "HTTP/1.1 431 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socket client(server.port(), 10);
    ASSERT_TRUE(client.connected());
    client.Send(c.sent);
    const std::string answer = client.ReadAll();
    EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("Keep-Alive"), std::string::npos) << answer;
    EXPECT_NE(answer.find("{\"error\":"), std::string::npos) << answer;
    EXPECT_TRUE(client.closedByServer());
  }
  // A well-formed request with a bad parameter keeps its connection.
  Socket client(server.port(), 10);
  client.Send("GET /api/check HTTP/1.1\r\nHost: a\r\n\r\n");
  const std::string refused = client.ReadUntil("}}");
  EXPECT_TRUE(refused.starts_with("HTTP/1.1 400 ")) << refused;
  EXPECT_EQ(refused.find("Connection: close"), std::string::npos) << refused;
  client.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_NE(client.ReadUntil("{\"status\":\"ok\"}").find("HTTP/1.1 200 OK"), std::string::npos);
}

// Two hundred clients that trickle their heads a line at a time, more than there are places
// for connections, do not keep a normal request from being answered while they go on.
TEST_F(ServerTest, SlowClientsDoNotLockOthersOut) {
  ServerOptions options = On(catalog);
  options.readTimeout = std::chrono::seconds(60);  // the trickle outlasts the test
  Running server(options);
  options.maxConnections = 128;  // fewer places than slow clients
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(std::make_unique<Socket>(server.port(), 1));
    slow.back()->Send("GET /healthz HTTP/1.1\r\n");
  }
  std::atomic<bool> answered{false};
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    for (int line = 0; !answered && std::chrono::steady_clock::now() < until; ++line) {
      for (const auto& s : slow)
        s->Send("X-Line: " + std::to_string(line) + "\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    trickling = answered.load();  // false when the trickle ran out before the answer came
  });
  httplib::Client client = server.Client();
  client.set_read_timeout(std::chrono::seconds(30));
  const auto res = client.Get("/api/drawing.svg?pn=1500D01-01A");
  answered = true;
  trickle.join();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(trickling) << "answered only once the slow clients had stopped";
}

// With every place taken by connections that wait for a request, a new client takes the
// place of the one that has waited longest; never more than the bound are open.
TEST_F(ServerTest, OpenConnectionsAreBounded) {
  ServerOptions options = On(catalog);
  options.maxConnections = 2;
  options.readTimeout = std::chrono::seconds(60);
  options.keepAlive = std::chrono::seconds(60);
  Running server(options);
  Socket idle1(server.port(), 10);
  ASSERT_TRUE(idle1.connected());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Socket idle2(server.port(), 10);
  ASSERT_TRUE(idle2.connected());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto res = server.Get("/metrics");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  idle1.ReadAll();
  EXPECT_TRUE(idle1.closedByServer());
  EXPECT_FALSE(idle2.ClosedNow());
  const std::string gauge = "\npistra_connections_open ";
  const std::size_t at = res->body.find(gauge);
  ASSERT_NE(at, std::string::npos) << res->body;
  const int open = std::stoi(res->body.substr(at + gauge.size()));
  EXPECT_GE(open, 1);
  EXPECT_LE(open, 2);
}

// Beyond the bound, with every connection being answered, a new client is still answered at
// once (its connection closed after that answer) rather than left unread: a probe gets its
// answer while a picture is being built on the only connection there is room for.
TEST_F(ServerTest, OverloadIsAnsweredNotDropped) {
  ServerOptions options = On(catalog);
  options.maxConnections = 1;
  options.threads = 1;
  Running server(options);
  Socket busy(server.port(), 60);
  ASSERT_TRUE(busy.connected());
  busy.Send("GET /api/drawing.png?pn=1500D01-01A&size=4096x4096 HTTP/1.1\r\nHost: a\r\n\r\n");
  // The picture is being built: its connection is being answered, not waiting. On a busy
  // machine the build may start late: wait for it by the clock, not by a count of looks.
  httplib::Client watcher("127.0.0.1", server.port());
  bool building = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!building && std::chrono::steady_clock::now() < deadline) {
    const auto metrics = watcher.Get("/metrics");
    building = metrics && metrics->body.find("\npistra_builds_in_progress 1\n") != std::string::npos;
    if (!building) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(building);
  for (const char* path : {"/healthz", "/readyz", "/api/check?pn=1500D01-01A"}) {
    SCOPED_TRACE(path);
    Socket probe(server.port(), 60);
    ASSERT_TRUE(probe.connected());
    probe.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: a\r\n\r\n");
    const std::string answer = probe.ReadAll();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(probe.closedByServer());
  }
  const std::string picture = busy.ReadUntil("IEND");
  EXPECT_TRUE(picture.starts_with("HTTP/1.1 200 OK")) << picture.substr(0, 200);
}

// A burst of new clients while every worker is busy waits in the kernel's queue: their
// connections are made at once and served in turn, not dropped for the client to retry a
// second or more later.
TEST_F(ServerTest, ABurstOfNewClientsIsQueuedNotDropped) {
  ServerOptions options = On(catalog);
  options.maxConnections = 1;
  Running server(options);
  Socket busy(server.port());
  ASSERT_TRUE(busy.connected());
  constexpr int kBurst = 40;
  std::vector<int> fds;
  const struct Closer {
    std::vector<int>& fds;
    ~Closer() {
      for (const int fd : fds)
        ::close(fd);
    }
  } closer{fds};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < kBurst; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    const int made = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ASSERT_TRUE(made == 0 || errno == EINPROGRESS);
  }
  // A dropped attempt would only be retried by the kernel after a second: give the queued
  // ones well under that, and no retry can make up for a short queue.
  int made = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  for (const int fd : fds) {
    pollfd p{fd, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) != 1) continue;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    made += error == 0;
  }
  EXPECT_EQ(made, kBurst);
}

// --- The program -----------------------------------------------------------------------------

struct Process {
  pid_t pid = -1;
  fs::path err;
};

Process Start(const std::vector<std::string>& arguments, const fs::path& err,
              const char* programPath = PISTRA_SERVER) {
  Process p{::fork(), err};
  if (p.pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::dup2(fd, 1);
    std::vector<char*> argv;
    std::string program = programPath;
    argv.push_back(program.data());
    std::vector<std::string> copy = arguments;
    for (std::string& a : copy)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return p;
}

// The exit code, or -1 when the program has not ended within `limit` (it is then killed).
int WaitAtMost(const Process& p, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(p.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(p.pid, SIGKILL);
      ::waitpid(p.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

int Wait(const Process& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
}

// The port the program reports once it listens.
int PortOf(const Process& p) {
  for (int i = 0; i < 3000; ++i) {
    const std::string text = ReadFile(p.err);
    const std::size_t at = text.find("http://127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return std::stoi(text.substr(at + 17));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

TEST_F(ServerTest, ProgramPrintsItsVersionAndRefusesBadUsage) {
  TempDir out;
  struct Case {
    std::vector<std::string> arguments;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{"--version"}, 0, "pistra-server " PISTRA_VERSION "\ncommit "},
      {{"--listen", "localhost"}, 64, "--listen takes ADDRESS:PORT"},
      {{"--listen", "127.0.0.1:70000"}, 64, "--listen takes ADDRESS:PORT"},
      {{"--threads", "0"}, 64, "--threads"},
      {{"--bogus"}, 64, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const Process p = Start(c.arguments, out / "err");
    EXPECT_EQ(Wait(p), c.code);
    const std::string said = ReadFile(out / "err");
    if (c.code == 0) {
      // The version, the commit and the catalogue's revision, a line each.
      EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
      EXPECT_NE(said.find("\ncatalogue "), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// SIGTERM and SIGINT: the request in flight is answered, then the program exits 0; each
// request was logged with time, address, method, path, status and milliseconds.
TEST_F(ServerTest, SignalsStopTheProgramGracefully) {
  TempDir out;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path errFile = out / ("err" + std::to_string(signal));  // a fresh file for each run
    const Process p = Start({"--data", catalog.string(), "--listen", "127.0.0.1:0"}, errFile);
    const int port = PortOf(p);
    ASSERT_GT(port, 0) << ReadFile(errFile);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(60));
    ASSERT_TRUE(client.Get("/healthz"));
    std::unique_ptr<httplib::Result> inFlight;
    std::thread request([&] {
      inFlight = std::make_unique<httplib::Result>(
          client.Get("/api/drawing.png?pn=1500D01-01A&size=4096x4096"));
    });
    // The signal must come while the picture is being drawn, not before the server has read
    // the request: wait until /metrics shows a build in progress, looking often enough to
    // see a picture that takes a few tens of milliseconds.
    httplib::Client watcher("127.0.0.1", port);
    bool building = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!building && std::chrono::steady_clock::now() < giveUp) {
      const auto metrics = watcher.Get("/metrics");
      building =
          metrics && metrics->body.find("\npistra_builds_in_progress 1\n") != std::string::npos;
      if (!building) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(building) << "the picture's request never reached the builders";
    ::kill(p.pid, signal);
    request.join();
    EXPECT_EQ(Wait(p), 0) << ReadFile(errFile);
    ASSERT_TRUE(inFlight && *inFlight);
    EXPECT_EQ((*inFlight)->status, 200);
    EXPECT_TRUE((*inFlight)->body.starts_with("\x89PNG"));
    EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/healthz"));
    const std::string log = ReadFile(errFile);
    // The Combined Log Format, the milliseconds after it.
    EXPECT_TRUE(std::regex_search(
        log, std::regex(R"(\n127\.0\.0\.1 - - \[\d\d/\w{3}/\d{4}:\d\d:\d\d:\d\d \+0000\] )"
                        R"("GET /healthz HTTP/1\.1" 200 15 "-" "cpp-httplib/[0-9.]+" \d+\.\d\n)")))
        << log;
    // The picture was still being drawn when the signal came, and was answered after it.
    const std::size_t stopping = log.find("pistra-server: stopping");
    const std::size_t answered = log.find("\"GET /api/drawing.png HTTP/1.1\" 200 ");
    ASSERT_NE(answered, std::string::npos) << log;
    EXPECT_LT(stopping, answered) << log;
    EXPECT_EQ(log.find("size=4096x4096"), std::string::npos) << "the log must not hold the query";
  }
}

// An answer leaves the program in one piece: a head sent apart from its body lets a replica
// that dies between the two leave the front with a head it has passed on and no body to
// follow, and that client's download fails instead of going to another replica. Seen from
// outside, with the system's tracer, as the sizes of the program's socket writes.
TEST_F(ServerTest, AnAnswerLeavesInOneWrite) {
  const char* tracer = "/usr/bin/strace";
  ASSERT_EQ(::access(tracer, X_OK), 0) << tracer << " is needed (scripts/deps --test)";
  TempDir out;
  const fs::path errFile = out / "err";
  const fs::path trace = out / "trace";
  // The leak checker cannot run in a traced program; the address checks still do.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string untracedLeaks =
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
  const Process p = Start({"-f", "-qq", "-E", untracedLeaks, "-e",
                           "trace=sendto,sendmsg,write,writev", "-o", trace.string(), PISTRA_SERVER,
                           "--data", catalog.string(), "--listen", "127.0.0.1:0"},
                          errFile, tracer);
  const int port = PortOf(p);
  ASSERT_GT(port, 0) << ReadFile(errFile);
  struct Case {
    std::string path;
  } const cases[] = {{"/api/drawing.svg?pn=1500D01-01A"}, {"/api/check?pn=1500D01-01A"},
                     {"/api/drawing.dxf?pn=1500D01-01A"}};
  std::vector<std::size_t> sizes;
  for (const Case& c : cases) {
    Socket client(port);
    ASSERT_TRUE(client.Send("GET " + c.path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string answer = client.ReadAll();
    ASSERT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << c.path << "\n" << answer.substr(0, 200);
    sizes.push_back(answer.size());
  }
  // The tracer ends when its program does; stopping the tracer would leave the program running.
  std::istringstream children(ReadFile(fs::path("/proc") / std::to_string(p.pid) / "task" /
                                       std::to_string(p.pid) / "children"));
  pid_t server = 0;
  ASSERT_TRUE(children >> server) << "the traced program is gone";
  ::kill(server, SIGTERM);
  ASSERT_EQ(Wait(p), 0) << ReadFile(errFile);
  // Each answer's whole size is the result of one write. The tracer pads a result to a column
  // when the call was interrupted by another thread's and resumed on its own line
  // ("<... sendto resumed>)      = 31866"), so the result is read after any run of spaces.
  const std::string written = ReadFile(trace);
  std::set<std::size_t> results;
  const std::regex result(R"(\)\s*=\s*(\d+)$)");
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, result)) results.insert(std::stoull(m[1].str()));
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(cases[i].path);
    EXPECT_TRUE(results.contains(sizes[i])) << "no write of " << sizes[i] << " bytes in\n"
                                            << written;
  }
}

// A second server on a port in use is refused instead of sharing the port (and its clients)
// with the first.
TEST_F(ServerTest, APortInUseIsRefused) {
  Running first(On(catalog));
  ServerOptions options = On(catalog);
  options.port = first.port();
  Server second(options);
  EXPECT_FALSE(second.Bind());
  EXPECT_EQ(second.BindError(), "address already in use");

  TempDir out;
  const Process p = Start(
      {"--data", catalog.string(), "--listen", "127.0.0.1:" + std::to_string(first.port())},
      out / "err");
  EXPECT_EQ(WaitAtMost(p, std::chrono::seconds(60)), 1);
  const std::string said = ReadFile(out / "err");
  EXPECT_NE(said.find("cannot listen on 127.0.0.1:" + std::to_string(first.port()) +
                      ": address already in use"),
            std::string::npos)
      << said;
  const auto res = first.Get("/healthz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// A folder without a catalogue is refused at start with pistra-cli's words and exit code.
TEST_F(ServerTest, AFolderWithoutCatalogueIsRefusedAtStart) {
  TempDir empty, out;
  for (const fs::path& folder : {empty.path(), empty / "no-such-folder"}) {
    SCOPED_TRACE(folder.string());
    const Process cli =
        Start({"--data", folder.string(), "check", "1500D01-01A"}, out / "cli", PISTRA_CLI);
    EXPECT_EQ(Wait(cli), 2);
    const std::string cliSaid = ReadFile(out / "cli");
    ASSERT_TRUE(cliSaid.starts_with("pistra-cli: ")) << cliSaid;
    const Process p =
        Start({"--data", folder.string(), "--listen", "127.0.0.1:0"}, out / "server");
    EXPECT_EQ(WaitAtMost(p, std::chrono::seconds(60)), 2);
    EXPECT_EQ(ReadFile(out / "server"), "pistra-server: " + cliSaid.substr(12));
  }
}

// After SIGTERM no new request is started: a kept-alive connection and one whose request is
// half sent are closed at once, and the program ends without waiting for them.
TEST_F(ServerTest, StoppingClosesIdleAndHalfSentConnections) {
  TempDir out;
  const fs::path errFile = out / "err";
  const Process p = Start({"--data", catalog.string(), "--listen", "127.0.0.1:0"}, errFile);
  const int port = PortOf(p);
  ASSERT_GT(port, 0) << ReadFile(errFile);
  Socket kept(port), half(port), body(port);
  ASSERT_TRUE(kept.connected() && half.connected() && body.connected());
  kept.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n");
  EXPECT_NE(kept.ReadUntil("{\"status\":\"ok\"}").find("HTTP/1.1 200 OK"), std::string::npos);
  half.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n");
  body.Send("GET /healthz HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\nthe start of a body");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(p.pid, SIGTERM);
  // The server's own read timeout and keep-alive are 5 s; its end must not wait for them.
  EXPECT_EQ(WaitAtMost(p, std::chrono::seconds(30)), 0) << ReadFile(errFile);
  kept.ReadAll();
  EXPECT_TRUE(kept.closedByServer());
  half.ReadAll();
  EXPECT_TRUE(half.closedByServer());
  EXPECT_EQ(body.ReadAll(), "");  // closed unanswered: its request never came whole
  EXPECT_TRUE(body.closedByServer());
  const std::string log = ReadFile(errFile);
  EXPECT_NE(log.find("pistra-server: stopped"), std::string::npos) << log;
}

}  // namespace
}  // namespace pistra::test
