// The answer cache: bounded in bytes, least recently used out first, dropped whole for a new
// catalogue, one build for many who miss at once; and in the server, an answer from the cache
// is byte for byte the answer built afresh, for every parameter and after a catalogue change.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "render/picture.h"
#include "server/answer_cache.h"
#include "server/server.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;
using server::AnswerCache;
using server::CachedAnswer;

std::shared_ptr<const CachedAnswer> Made(std::size_t bytes, char fill = 'x') {
  auto answer = std::make_shared<CachedAnswer>();
  answer->body.assign(bytes, fill);
  return answer;
}

TEST(AnswerCacheTest, KeepsTheMostRecentlyUsedWithinItsBytes) {
  const std::size_t one = Made(1000)->Size() + 1;  // the keys are one letter
  AnswerCache cache(3 * one);
  int built = 0;
  const auto get = [&](const std::string& key) {
    return cache.Get("rev1", key, [&] {
      ++built;
      return Made(1000, key[0]);
    });
  };
  get("a");
  get("b");
  get("c");
  EXPECT_EQ(built, 3);
  EXPECT_EQ(get("a")->body[0], 'a');  // held; now the most recent
  EXPECT_EQ(built, 3);
  get("d");  // out goes b, the least recently used
  EXPECT_EQ(built, 4);
  get("a");
  get("c");
  EXPECT_EQ(built, 4);
  get("b");
  EXPECT_EQ(built, 5);
  const AnswerCache::Counts counts = cache.Read();
  EXPECT_LE(counts.bytes, 3 * one);
  EXPECT_EQ(counts.entries, 3u);
  EXPECT_EQ(counts.hits, 3u);
  EXPECT_EQ(counts.misses, 5u);
  EXPECT_EQ(counts.evictions, 2u);
  // An answer larger than the whole cache is sent, not kept, and keeps the others.
  EXPECT_EQ(cache.Get("rev1", "huge", [] { return Made(10000); })->body.size(), 10000u);
  EXPECT_EQ(cache.Read().entries, 3u);
  EXPECT_LE(cache.Read().bytes, 3 * one);
}

TEST(AnswerCacheTest, ANewCatalogueDropsEveryAnswer) {
  AnswerCache cache(1 << 20);
  int built = 0;
  const auto get = [&](const std::string& generation) {
    return cache.Get(generation, "drawing", [&] {
      ++built;
      return Made(10, generation.back());
    });
  };
  EXPECT_EQ(get("rev1")->body, std::string(10, '1'));
  EXPECT_EQ(get("rev1")->body, std::string(10, '1'));
  EXPECT_EQ(get("rev2")->body, std::string(10, '2'));
  EXPECT_EQ(built, 2);
  EXPECT_EQ(cache.Read().entries, 1u);
  // A request that began on the old catalogue gets its own catalogue's answer, and leaves the
  // new one's in place.
  EXPECT_EQ(get("rev1")->body, std::string(10, '1'));
  EXPECT_EQ(get("rev2")->body, std::string(10, '2'));
  EXPECT_EQ(built, 3);
}

TEST(AnswerCacheTest, ConcurrentMissesBuildOnce) {
  AnswerCache cache(1 << 20);
  std::atomic<int> built{0};
  std::vector<std::thread> threads;
  std::vector<std::string> bodies(16);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    threads.emplace_back([&, i] {
      bodies[i] = cache
                      .Get("rev1", "png",
                           [&] {
                             ++built;
                             // Long enough for the others to come while it builds; they either
                             // wait for it or find it kept.
                             std::this_thread::sleep_for(std::chrono::milliseconds(100));
                             return Made(100, 'p');
                           })
                      ->body;
    });
  }
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(built, 1);
  for (const std::string& body : bodies)
    EXPECT_EQ(body, std::string(100, 'p'));
  EXPECT_EQ(cache.Read().misses, 1u);
  EXPECT_EQ(cache.Read().hits, 15u);
}

TEST(AnswerCacheTest, AFailedBuildReachesItsWaitersAndIsNotKept) {
  AnswerCache cache(1 << 20);
  EXPECT_THROW(cache.Get("rev1", "k",
                         []() -> std::shared_ptr<const CachedAnswer> {
                           throw std::runtime_error("data file broken");
                         }),
               std::runtime_error);
  EXPECT_EQ(cache.Get("rev1", "k", [] { return Made(5); })->body.size(), 5u);
}

TEST(AnswerCacheTest, SizeZeroKeepsNothing) {
  AnswerCache cache(0);
  int built = 0;
  for (int i = 0; i < 3; ++i)
    cache.Get("rev1", "k", [&] {
      ++built;
      return Made(5);
    });
  EXPECT_EQ(built, 3);
  EXPECT_EQ(cache.Read().bytes, 0u);
}

// --- In the server ---------------------------------------------------------------------------

class Serving {
 public:
  Serving(const fs::path& data, std::size_t cacheBytes, int threads = 2, int maxWaiting = -1) {
    server::ServerOptions options;
    options.data = data;
    options.threads = threads;
    options.maxWaiting = maxWaiting;
    options.host = "127.0.0.1";
    options.port = 0;
    options.cacheBytes = cacheBytes;
    options.catalogueRefresh = std::chrono::milliseconds(0);
    server_ = std::make_unique<server::Server>(options);
    EXPECT_TRUE(server_->Bind());
    thread_ = std::thread([this] { server_->Run(); });
    for (int i = 0; i < 500 && !server_->Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Serving() {
    server_->Stop();
    thread_.join();
  }
  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(std::chrono::seconds(60));
    client.set_decompress(false);
    return client.Get(path.c_str(), headers);
  }
  long Metric(const std::string& name) const {
    const auto res = Get("/metrics");
    const std::size_t at = res ? res->body.find('\n' + name + ' ') : std::string::npos;
    return at == std::string::npos ? -1 : std::stol(res->body.substr(at + name.size() + 2));
  }

 private:
  std::unique_ptr<server::Server> server_;
  std::thread thread_;
};

class ServedCacheTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PreparePictures(); }
  const fs::path catalog = PISTRA_CATALOG_DIR;
};

// Every parameter that changes an answer changes what the cache finds: a cached server answers
// exactly what a server without a cache answers, asked the same things in a mixed order.
TEST_F(ServedCacheTest, AChangedParameterNeverGetsAnotherAnswer) {
  Serving cached(catalog, 64u << 20);
  Serving uncached(catalog, 0);
  struct Asked {
    std::string path;
    const char* accept;
  };
  std::vector<Asked> asked;
  for (const char* path :
       {"/api/drawing.svg?pn=1500D01-01A", "/api/drawing.svg?pn=1500D01-02A",
        "/api/drawing.svg?pn=1500D01-01A&stroke=full", "/api/drawing.svg?pn=1500D01-01A&units=mm",
        "/api/drawing.svg?pn=1500D01-01A&dims=off", "/api/drawing.svg?pn=1500D01-01A&size=400x300",
        "/api/drawing.svg?pn=1500D01-01A&background=black", "/api/drawing.dxf?pn=1500D01-01A",
        "/api/drawing.dxf?pn=1500D01-01A&format=cad",
        "/api/drawing.png?pn=1500D01-01A&size=320x200", "/api/drawing.pdf?pn=1500D01-01A&paper=a3",
        "/api/drawing.svg?pn=9999D01-01A"}) {
    for (const char* accept : {"", "gzip", "br"})
      asked.push_back({path, accept});
  }
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < asked.size(); ++i) {
      // The second round in another order: an answer kept for one request is found by no
      // other.
      const Asked& a = asked[round == 0 ? i : (i * 7) % asked.size()];
      SCOPED_TRACE(a.path + " " + a.accept + " round " + std::to_string(round));
      const httplib::Headers headers =
          *a.accept ? httplib::Headers{{"Accept-Encoding", a.accept}} : httplib::Headers{};
      const auto want = uncached.Get(a.path, headers);
      const auto got = cached.Get(a.path, headers);
      ASSERT_TRUE(want && got);
      EXPECT_EQ(got->status, want->status);
      EXPECT_EQ(got->body, want->body);
      for (const char* field : {"Content-Type", "Content-Encoding", "ETag", "Content-Disposition"})
        EXPECT_EQ(got->get_header_value(field), want->get_header_value(field)) << field;
    }
  }
  // One answer per request that differs: SVG pictures by coding too, the others are sent as
  // they are whatever the client accepts.
  std::set<std::string> different;
  for (const Asked& a : asked)
    different.insert(a.path.starts_with("/api/drawing.svg") ? a.path + a.accept : a.path);
  const long requests = 2 * static_cast<long>(asked.size());
  EXPECT_EQ(cached.Metric("pistra_cache_misses_total"), static_cast<long>(different.size()));
  EXPECT_EQ(cached.Metric("pistra_cache_hits_total"),
            requests - static_cast<long>(different.size()));
  EXPECT_GT(cached.Metric("pistra_cache_bytes"), 0);
  EXPECT_EQ(uncached.Metric("pistra_cache_bytes"), 0);
}

// A changed catalogue is never answered from what was built from the one before.
TEST_F(ServedCacheTest, AChangedCatalogueNeverGetsAnOldAnswer) {
  TempDir data;
  fs::copy(catalog, data.path(), fs::copy_options::recursive);
  Serving server(data.path(), 64u << 20);
  const std::string path = "/api/drawing.svg?pn=1500D01-01A";
  const auto before = server.Get(path);
  ASSERT_TRUE(before);
  ASSERT_EQ(before->status, 200);
  ASSERT_EQ(server.Get(path)->body, before->body);  // from the cache
  // The maker's name in the title block comes from the first line of order.dat.
  std::string order;
  {
    std::ifstream in(data.path() / "order.dat", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    order = text.str();
  }
  const std::string maker = "ZEPHYRIAN WORKS";
  std::ofstream(data.path() / "order.dat", std::ios::binary | std::ios::trunc)
      << maker << order.substr(order.find('\n') - (order[order.find('\n') - 1] == '\r'));
  const auto after = server.Get(path);
  ASSERT_TRUE(after);
  EXPECT_NE(after->body, before->body);
  EXPECT_NE(after->body.find(maker), std::string::npos);
  EXPECT_NE(after->get_header_value("ETag"), before->get_header_value("ETag"));
  Serving fresh(data.path(), 0);
  EXPECT_EQ(after->body, fresh.Get(path)->body);
  EXPECT_GE(server.Metric("pistra_cache_evictions_total"), 1);
}

// Clients asking at once for the same answer nobody has asked for yet get it built once.
TEST_F(ServedCacheTest, ConcurrentRequestsForANewAnswerBuildItOnce) {
  Serving server(catalog, 64u << 20);
  const long built = server.Metric("pistra_drawings_built_total{format=\"png\"}");
  std::vector<std::thread> clients;
  std::vector<std::string> bodies(8);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    clients.emplace_back([&, i] {
      const auto res = server.Get("/api/drawing.png?pn=1500D02-03A&size=1024x768");
      bodies[i] = res && res->status == 200 ? res->body : "(failed)";
    });
  }
  for (std::thread& t : clients)
    t.join();
  for (const std::string& body : bodies)
    EXPECT_EQ(body, bodies[0]);
  EXPECT_TRUE(bodies[0].starts_with("\x89PNG"));
  EXPECT_EQ(server.Metric("pistra_drawings_built_total{format=\"png\"}"), built + 1);
}

// Heavy work beyond what the builders can take is answered 503 with Retry-After at once, and
// the probes and cheap routes are answered all the while, a DXF drawing among them (built
// where its request is read: the cache keeps nothing here).
TEST_F(ServedCacheTest, ExcessHeavyWorkIsAnsweredBusyAndProbesStillAnswer) {
  Serving server(catalog, 0, /*threads=*/1, /*maxWaiting=*/0);
  bool refused = false;
  for (int attempt = 0; attempt < 20 && !refused; ++attempt) {
    std::atomic<bool> done{false};
    std::thread big([&] {
      (void)server.Get("/api/drawing.png?pn=1500D01-01A&size=4096x4096&stroke=" +
                       std::string(attempt % 2 ? "full" : "mid"));
      done = true;
    });
    // Once the builder is busy, another picture has no place to wait.
    while (!done && server.Metric("pistra_builds_in_progress") < 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto probe = server.Get("/healthz");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    const auto check = server.Get("/api/check?pn=1500D01-01A");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 200);
    const auto dxf = server.Get("/api/drawing.dxf?pn=1500D02-01A");
    ASSERT_TRUE(dxf);
    EXPECT_EQ(dxf->status, 200);
    EXPECT_NE(dxf->body.find("ENTITIES"), std::string::npos);
    const auto more = server.Get(
        "/api/drawing.svg?pn=1500D02-01A&size=" + std::to_string(300 + attempt) + "x200");
    ASSERT_TRUE(more);
    if (more->status == 503) {
      refused = true;
      EXPECT_EQ(more->get_header_value("Retry-After"), "1");
      EXPECT_NE(more->body.find("busy"), std::string::npos) << more->body;
    } else {
      EXPECT_EQ(more->status, 200);  // the big picture was done first: try again
    }
    big.join();
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace pistra::test
