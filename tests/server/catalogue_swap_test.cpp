// The running program while its catalogue is swapped under it, as a deployment renames new
// files into place: a broken cylinder file is not switched to. /readyz stays 200 but names
// the kept catalogue, /metrics says so, cylinders are still drawn, and good files are taken
// again. Talks to pistra-server over HTTP only, whatever serves the connections.

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Program {
  pid_t pid = -1;
  fs::path log;
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
};

void Start(Program& p, const fs::path& data) {
  p.pid = ::fork();
  if (p.pid == 0) {
    const int fd = ::open(p.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    const std::string program = PISTRA_SERVER, folder = data.string();
    ::execl(program.c_str(), program.c_str(), "--data", folder.c_str(), "--listen", "127.0.0.1:0",
            "--threads", "2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

int PortOf(const Program& p) {
  for (int i = 0; i < 3000; ++i) {
    const std::string text = TempDir::ReadFile(p.log);
    const std::size_t at = text.find("http://127.0.0.1:");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      return std::stoi(text.substr(at + 17));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void Replace(const fs::path& file, const std::string& bytes) {
  TempDir::WriteFile(file.string() + ".new", bytes);
  fs::rename(file.string() + ".new", file);
}

// Asks `path` until its body holds `text` (the server looks at its files about once a
// second); the last answer.
httplib::Result AskUntil(httplib::Client& client, const std::string& path,
                         const std::string& text) {
  for (int i = 0;; ++i) {
    httplib::Result res = client.Get(path);
    if (i >= 300 || (res && res->body.find(text) != std::string::npos)) return res;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(CatalogueSwap, ABrokenCylinderFileRenamedIntoPlaceIsNotServed) {
  TempDir dir;
  const fs::path data = dir / "catalog";
  fs::create_directories(data);
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR))
    fs::copy_file(entry.path(), data / entry.path().filename());
  const std::string cylinders = TempDir::ReadFile(data / "CYLINFO1.DAT");
  Program server;
  server.log = dir / "server.log";
  Start(server, data);
  const int port = PortOf(server);
  ASSERT_GT(port, 0) << TempDir::ReadFile(server.log);
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  auto ready = client.Get("/readyz");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200);
  EXPECT_EQ(ready->body.find("kept"), std::string::npos) << ready->body;

  for (const std::string& broken :
       {cylinders.substr(0, cylinders.size() / 2), std::string(), std::string("garbage\r\n")}) {
    SCOPED_TRACE(broken.size());
    Replace(data / "CYLINFO1.DAT", broken);
    ready = AskUntil(client, "/readyz", "kept");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
    EXPECT_NE(ready->body.find("CYLINFO1.DAT"), std::string::npos) << ready->body;
    EXPECT_NE(ready->body.find("last good catalogue"), std::string::npos) << ready->body;
    const auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("\npistra_catalogue_kept 1\n"), std::string::npos);
    // Every bore is still drawn from the kept catalogue.
    for (const char* part : {"0313D01-01A", "3000D02-04A"}) {
      const auto drawing = client.Get(std::string("/api/drawing.dxf?pn=") + part);
      ASSERT_TRUE(drawing);
      EXPECT_EQ(drawing->status, 200) << part << ": " << drawing->body.substr(0, 200);
    }
    // Good files again: served, nothing kept.
    Replace(data / "CYLINFO1.DAT", cylinders);
    ready = client.Get("/readyz");
    for (int i = 0; i < 300 && ready && ready->body.find("kept") != std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ready = client.Get("/readyz");
    }
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->body.find("kept"), std::string::npos) << ready->body;
  }
  const std::string log = TempDir::ReadFile(server.log);
  EXPECT_NE(log.find("still serving the last good catalogue"), std::string::npos) << log;
}

}  // namespace
}  // namespace pistra
