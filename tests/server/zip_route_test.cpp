// /api/model.zip as a user saves it: one archive, read by Python's zipfile (an unzip that is
// not ours), holding the STEP, STL, CAD DXF and PDF files byte for byte as their own
// downloads give them and under their names, for the stroke, units, dimensions and paper
// asked; the same bytes every time, a 304 for its tag, and the refusals of the other routes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/picture.h"
#include "server/server.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ZipServer {
 public:
  ZipServer() {
    server::ServerOptions options;
    options.data = PISTRA_CATALOG_DIR;
    options.host = "127.0.0.1";
    options.port = 0;
    options.threads = 2;
    server_ = std::make_unique<server::Server>(std::move(options));
    EXPECT_TRUE(server_->Bind());
    thread_ = std::thread([this] { server_->Run(); });
    for (int i = 0; i < 500 && !server_->Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~ZipServer() {
    server_->Stop();
    thread_.join();
  }
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(std::chrono::seconds(120));
    return client.Get(path.c_str(), headers);
  }

 private:
  std::unique_ptr<server::Server> server_;
  std::thread thread_;
};

// The file name of a Content-Disposition header: attachment; filename="NAME".
std::string FileNameOf(const httplib::Result& res) {
  const std::string value = res->get_header_value("Content-Disposition");
  const std::size_t at = value.find("filename=\"");
  if (at == std::string::npos) return {};
  return value.substr(at + 10, value.rfind('"') - at - 10);
}

class ModelZip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PreparePictures(); }
};

TEST_F(ModelZip, HoldsEachSingleDownloadUnderItsName) {
  ZipServer server;
  struct Case {
    const char* query;
    const char* zipName;
  };
  const Case cases[] = {
      // The archive is named by the rule of every download, as the drawings it holds show.
      {"pn=1500D02-02A", "1500D02-02A.zip"},
      {"pn=1500D01-01A&stroke=full&units=mm&dims=off&paper=a3",
       "1500D01-01A_mm_full_nodims_a3.zip"},
      {"pn=M127006&units=in&paper=letter&stroke=full", "M127006_letter.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const std::string query = c.query;
    const auto zip = server.Get("/api/model.zip?" + query);
    ASSERT_TRUE(zip);
    ASSERT_EQ(zip->status, 200) << zip->body;
    EXPECT_EQ(zip->get_header_value("Content-Type"), "application/zip");
    EXPECT_EQ(FileNameOf(zip), c.zipName);
    TempDir dir;
    dir.WriteRaw("part.zip", zip->body);
    // Python's zipfile checks every entry's CRC and writes the entries out, one name a line.
    const fs::path out = dir / "out";
    const std::string command =
        std::string(
            "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
            "assert z.testzip() is None; z.extractall(sys.argv[2]); "
            "print('\\n'.join(z.namelist()))\" '") +
        (dir / "part.zip").string() + "' '" + out.string() + "' > '" +
        (dir / "names.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream listed(ReadFile(dir / "names.txt"));
    std::vector<std::string> names;
    for (std::string line; std::getline(listed, line);)
      names.push_back(line);
    // Each entry is its own download's file, by bytes and by name; the DXF is the CAD one,
    // and only the PDF page takes the paper.
    std::string drawingQuery = query.substr(0, query.find("&paper="));
    const std::vector<std::string> singles = {
        "/api/model.step?" + drawingQuery, "/api/model.stl?" + drawingQuery,
        "/api/drawing.dxf?" + drawingQuery + "&format=cad", "/api/drawing.pdf?" + query};
    ASSERT_EQ(names.size(), singles.size()) << ReadFile(dir / "names.txt");
    for (std::size_t i = 0; i < singles.size(); ++i) {
      SCOPED_TRACE(singles[i]);
      std::string path = singles[i];
      // The models take neither dimensions nor paper.
      if (i < 2) {
        const std::size_t dims = path.find("&dims=");
        if (dims != std::string::npos) path.erase(dims, path.find('&', dims + 1) - dims);
      }
      const auto single = server.Get(path);
      ASSERT_TRUE(single);
      ASSERT_EQ(single->status, 200) << single->body;
      EXPECT_EQ(names[i], FileNameOf(single));
      EXPECT_TRUE(ReadFile(out / names[i]) == single->body) << names[i] << " differs";
    }
  }
}

TEST_F(ModelZip, SameBytesItsTagAndRefusals) {
  ZipServer server;
  const auto first = server.Get("/api/model.zip?pn=1500D05-02A&units=mm");
  const auto again = server.Get("/api/model.zip?pn=1500D05-02A&units=mm");
  ASSERT_TRUE(first && again);
  ASSERT_EQ(first->status, 200);
  EXPECT_TRUE(first->body == again->body) << "two archives of one part differ";
  const std::string tag = first->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  const auto cached =
      server.Get("/api/model.zip?pn=1500D05-02A&units=mm", {{"If-None-Match", tag}});
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->status, 304);
  // Another stroke is another archive.
  const auto other = server.Get("/api/model.zip?pn=1500D05-02A&units=mm&stroke=full");
  ASSERT_TRUE(other);
  EXPECT_NE(other->get_header_value("ETag"), tag);

  struct Refused {
    const char* query;
    int status;
    const char* holds;
  };
  const Refused refused[] = {
      {"pn=1500X02-02A", 422, "\"number\":2"},
      {"", 400, "\"parameter\":\"pn\""},
      {"pn=1500D05-02A&size=320x200", 400, "\"parameter\":\"size\""},
      {"pn=1500D05-02A&paper=a0", 400, "\"parameter\":\"paper\""},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.query);
    const auto res = server.Get(std::string("/api/model.zip?") + r.query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, r.status) << res->body;
    EXPECT_NE(res->body.find(r.holds), std::string::npos) << res->body;
  }
  // And the server goes on serving.
  const auto after = server.Get("/api/model.zip?pn=1500D05-02A&units=mm");
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->body == first->body);
}

}  // namespace
}  // namespace pistra::test
