// pistra-server refusing to start: whatever it cannot have at start (a thread, its port, a
// data file it may not read) is said in one clear line before anything listens, with the
// exit code of its kind, and never after it has said that it serves. The superuser passes
// every permission check and ignores the limit on processes, so each case runs the program
// as a user of its own with that limit set, as a service manager would.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A user id no process of this machine runs as: the limit on processes counts all of a
// user's threads, so another program's (a web server's workers run as "nobody") would count.
uid_t UnusedUser() {
  for (uid_t uid = 40000 + static_cast<uid_t>(::getpid() % 20000);; ++uid) {
    bool used = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream status(entry.path() / "status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.starts_with("Uid:")) {
          std::istringstream ids(line.substr(4));
          uid_t real = 0;
          ids >> real;
          used = used || real == uid;
          break;
        }
      }
      if (used) break;
    }
    if (!used) return uid;
  }
}

struct Outcome {
  std::optional<int> code;  // the exit code; nullopt when it died of a signal
  int signal = 0;
  std::string said;         // standard error and output
  bool served = false;      // it said it serves (and was then stopped with SIGTERM)
};

// Runs the program as `uid` with at most `processes` threads of that user (none: no limit),
// on two cores (its event loops are one per core), until it ends or says it serves; then it
// is stopped with SIGTERM.
Outcome RunAs(uid_t uid, std::optional<rlim_t> processes, const std::vector<std::string>& arguments,
            const fs::path& err) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::dup2(fd, 1);
    cpu_set_t allowed, two;
    CPU_ZERO(&two);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
          CPU_SET(cpu, &two);
          ++taken;
        }
      }
      ::sched_setaffinity(0, sizeof two, &two);
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    if (processes) {
      const rlimit limit{*processes, *processes};
      ::setrlimit(RLIMIT_NPROC, &limit);
      // The address checker's leak check starts a thread of its own at exit, which the limit
      // refuses too; the address checks still run.
      const char* asan = std::getenv("ASAN_OPTIONS");
      const std::string options = std::string(asan != nullptr ? asan : "") + ":detect_leaks=0";
      ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv{const_cast<char*>(PISTRA_SERVER)};
    for (std::string& a : copy)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(PISTRA_SERVER, argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (!outcome.served && Slurp(err).find("serving") != std::string::npos) {
      outcome.served = true;
      ::kill(pid, SIGTERM);
    }
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  outcome.said = Slurp(err);
  outcome.served = outcome.served || outcome.said.find("serving") != std::string::npos;
  return outcome;
}

class StartRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the program as another user: needs the superuser";
    uid_ = UnusedUser();
    // The other user reads the catalogue's copy and nothing else of ours.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::copy(PISTRA_CATALOG_DIR, dir_ / "catalog", fs::copy_options::recursive);
  }

  TempDir dir_;
  uid_t uid_ = 0;
};

// With fewer threads allowed than it needs, the program says which of its threads could not
// start and exits 1, never saying it serves first; with enough, it serves and stops cleanly.
// The limits are tried from one upwards until it serves, so each of its threads in turn is
// the one refused, whatever their number.
TEST_F(StartRefusalTest, ThreadsThatCannotStartAreRefusedBeforeServing) {
  const std::vector<std::string> arguments = {"--data", (dir_ / "catalog").string(), "--listen",
                                              "127.0.0.1:0", "--threads", "2"};
  std::set<std::string> refusals;
  std::optional<rlim_t> servedAt;
  for (rlim_t limit = 1; limit <= 64 && !servedAt; ++limit) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " threads");
    const Outcome o = RunAs(uid_, limit, arguments, dir_ / "err");
    ASSERT_EQ(o.signal, 0) << o.said;  // no abort, no core
    ASSERT_TRUE(o.code.has_value()) << o.said;
    if (o.served) {
      EXPECT_EQ(*o.code, 0) << o.said;
      EXPECT_NE(o.said.find("pistra-server: stopped"), std::string::npos) << o.said;
      servedAt = limit;
      break;
    }
    EXPECT_EQ(*o.code, 1) << o.said;
    // One line, and it says why.
    EXPECT_TRUE(o.said.starts_with("pistra-server: cannot ")) << o.said;
    EXPECT_EQ(o.said.find('\n'), o.said.size() - 1) << o.said;
    EXPECT_NE(o.said.find("Resource temporarily unavailable"), std::string::npos) << o.said;
    refusals.insert(o.said);
  }
  ASSERT_TRUE(servedAt.has_value()) << "never served with up to 64 threads";
  // The builders and the log's writer, then the event loops, each refused in its turn.
  EXPECT_NE(refusals.count("pistra-server: cannot start its threads: Resource temporarily "
                           "unavailable\n"),
            0u);
  EXPECT_NE(refusals.count("pistra-server: cannot listen on 127.0.0.1:0: cannot start its "
                           "event loops: Resource temporarily unavailable\n"),
            0u);
  // Well before the limit that serves: one thread refused is never the last.
  EXPECT_GE(*servedAt, 5u);
}

// A port in use, a data file the user may not read and a folder without the drawing font,
// each refused before listening with its exit code: 1 for the port, 2 for the data, as
// pistra-cli exits on a data file.
TEST_F(StartRefusalTest, APortInUseAnUnreadableCatalogueAndNoDrawingFontAreRefused) {
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));

  const fs::path unreadable = dir_ / "unreadable";
  fs::copy(dir_ / "catalog", unreadable, fs::copy_options::recursive);
  fs::permissions(unreadable / "CYLINFO1.DAT", fs::perms::none);

  struct Case {
    const char* name;
    fs::path data;
    std::string listen;
    int code;
    std::string says;
    std::string fonts = {};  // the drawing font's folder; empty: the program's own
  };
  const fs::path noFonts = dir_ / "no-fonts";
  fs::create_directory(noFonts);
  const Case cases[] = {
      {"a port in use", dir_ / "catalog", "127.0.0.1:" + port, 1,
       "pistra-server: cannot listen on 127.0.0.1:" + port + ": address already in use\n"},
      {"a main file it may not read", unreadable, "127.0.0.1:0", 2,
       "pistra-server: CYLINFO1.DAT: cannot be read in " + unreadable.string() + "\n"},
      {"no drawing font", dir_ / "catalog", "127.0.0.1:0", 2,
       "pistra-server: " + noFonts.string() +
           ": no Liberation Sans here (the drawing font, Debian's fonts-liberation; "
           "PISTRA_FONT_DIR names another folder): pictures are not drawn in another font\n",
       noFonts.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.fonts.empty()) ::setenv("PISTRA_FONT_DIR", c.fonts.c_str(), 1);
    const Outcome o =
        RunAs(uid_, std::nullopt, {"--data", c.data.string(), "--listen", c.listen}, dir_ / "err");
    ::unsetenv("PISTRA_FONT_DIR");
    EXPECT_FALSE(o.served) << o.said;
    EXPECT_EQ(o.signal, 0) << o.said;
    EXPECT_EQ(o.code, c.code) << o.said;
    if (c.fonts.empty()) {
      EXPECT_EQ(o.said, c.says);
    } else {
      // fontconfig itself may say first that it has no cache folder it can write as this user.
      EXPECT_TRUE(o.said.ends_with(c.says)) << o.said;
    }
  }
  ::close(taken);
}

}  // namespace
}  // namespace pistra::test
