// pistra-server: the catalogue's drawings over HTTP for a manufacturer's web site.
//   pistra-server [--data DIR] [--listen ADDR:PORT] [--threads N] [--max-connections N]
//                 [--cache-size BYTES] [--access-log FILE|-|off] [--cors ORIGIN] [--version]
// SIGTERM and SIGINT stop it gracefully: no new connections or requests, the requests in
// flight are answered, every other connection is closed at once, exit 0. A folder without a
// catalogue exits 2; an address that cannot be bound (one in use) exits 1.

#include <CLI/CLI.hpp>

#include <pthread.h>
#include <sched.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "data/errors.h"
#include "data/shipped.h"
#include "jobs/about.h"
#include "model/model.h"
#include "pistra_version.h"
#include "server/server.h"
#include "render/picture.h"

namespace {

constexpr int kUsage = 64;
constexpr int kFileFailed = 2;  // as pistra-cli: a data file failed

// "ADDR:PORT", the port from 1 to 65535 (0 asks for any free port).
bool ParseListen(const std::string& text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  port = std::stoi(digits);
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);  // [::1]:8080
  }
  return port <= 65535;
}

// "256M", "1G", "64K" or a number of bytes; 0 keeps no answers.
bool ParseBytes(const std::string& text, std::size_t& bytes) {
  if (text.empty() || text.size() > 12) return false;
  std::size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0) return false;
  const std::string suffix = digits == std::string::npos ? "" : text.substr(digits);
  std::size_t shift = 0;
  if (suffix == "K" || suffix == "k") {
    shift = 10;
  } else if (suffix == "M" || suffix == "m") {
    shift = 20;
  } else if (suffix == "G" || suffix == "g") {
    shift = 30;
  } else if (!suffix.empty()) {
    return false;
  }
  const unsigned long long value = std::stoull(text.substr(0, digits));
  if (value > (1ULL << 40) >> shift) return false;  // a terabyte is more than any machine here
  bytes = static_cast<std::size_t>(value << shift);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pistra::KeepModellingMemory();
  CLI::App app("pistra-server: drawings of the catalogue over HTTP");
  std::optional<std::string> data;
  std::string listen = "127.0.0.1:8080";
  // One builder per core this process may run on (taskset, a container's cpuset), as the
  // event loops are: not all the machine has.
  cpu_set_t usable;
  CPU_ZERO(&usable);
  const unsigned cores = ::sched_getaffinity(0, sizeof usable, &usable) == 0
                             ? static_cast<unsigned>(CPU_COUNT(&usable))
                             : std::thread::hardware_concurrency();
  int threads = cores == 0 ? 2 : static_cast<int>(std::min(cores, 256u));
  int maxConnections = 10000;
  std::optional<std::string> cors;
  std::string cacheSize = "256M";
  std::string accessLog = "-";
  bool version = false;
  app.add_option("--data", data, "folder of the catalogue's data files");
  app.add_option("--listen", listen, "address and port to listen on (default 127.0.0.1:8080)");
  app.add_option("--threads", threads,
                 "builders: pictures, models and datasheets built at once (default: the number "
                 "of cores it may run on); the connections have event loops of their own, one "
                 "per core")
      ->check(CLI::Range(1, 256));
  app.add_option("--max-connections", maxConnections,
                 "connections kept open at once, a few kilobytes each (default 10000); beyond "
                 "them the longest idle one is closed, or the new one after its first answer")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--cache-size", cacheSize,
                 "bytes of finished drawings and models kept to send again, as 256M, 1G or 0 "
                 "for none (default 256M)");
  app.add_option("--access-log", accessLog,
                 "where the access log goes: a FILE (appended to), - for standard error, or off "
                 "(default -)");
  app.add_option("--cors", cors, "the one origin whose pages may read the answers");
  app.add_flag("--version", version, "print the version and exit");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kUsage;
  }
  const std::filesystem::path dataFolder =
      pistra::ChooseDataFolder(data ? std::optional<std::filesystem::path>(*data) : std::nullopt);
  if (version) {
    std::cout << pistra::jobs::VersionText("pistra-server", dataFolder);
    return 0;
  }

  pistra::server::ServerOptions options;
  if (!ParseListen(listen, options.host, options.port)) {
    std::cerr << "pistra-server: --listen takes ADDRESS:PORT, for example 127.0.0.1:8080\n";
    return kUsage;
  }
  options.data = dataFolder;
  options.threads = threads;
  options.maxConnections = maxConnections;
  options.cors = cors;
  if (!ParseBytes(cacheSize, options.cacheBytes)) {
    std::cerr << "pistra-server: --cache-size takes bytes, as 256M, 1G, 65536 or 0\n";
    return kUsage;
  }
  std::ofstream logFile;
  if (accessLog == "-") {
    options.log = &std::cerr;
  } else if (accessLog != "off") {
    logFile.open(accessLog, std::ios::app | std::ios::binary);
    if (!logFile) {
      std::cerr << "pistra-server: cannot write the access log " << accessLog << ": "
                << std::strerror(errno) << '\n';
      return 1;
    }
    options.log = &logFile;
  }

  // The signals are taken by one thread of our own; every other thread, the library's and
  // Qt's, inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a client that goes away is the library's to notice

  // Pictures are painted on the request threads; their application object lives here. A
  // drawing font that cannot be had is a data failure, refused before anything listens.
  try {
    pistra::PreparePictures();
  } catch (const pistra::DataError& e) {
    std::cerr << "pistra-server: " << e.what() << '\n';
    return kFileFailed;
  }

  // Every thread is started before the server says it serves, and a thread that cannot
  // start (a limit on processes, say) is a clear refusal, not an abort later.
  std::unique_ptr<pistra::server::Server> made;
  try {
    made = std::make_unique<pistra::server::Server>(options);
  } catch (const std::system_error& e) {
    std::cerr << "pistra-server: cannot start its threads: " << e.what() << '\n';
    return 1;
  }
  pistra::server::Server& server = *made;
  // A catalogue that cannot be served is refused before anything listens, as pistra-cli
  // refuses it: a server answering 500 to everything would look healthy to a process
  // supervisor.
  try {
    server.CheckCatalogue();
  } catch (const pistra::DataError& e) {
    std::cerr << "pistra-server: " << e.what() << '\n';
    return kFileFailed;
  }
  std::atomic<bool> finished{false};
  std::thread stopper;
  try {
    stopper = std::thread([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      if (finished) return;
      std::cerr << "pistra-server: stopping\n";
      // A signal that arrives while Run is still starting would be lost: ask until it ends.
      while (!finished) {
        server.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  } catch (const std::system_error& e) {
    std::cerr << "pistra-server: cannot start its threads: " << e.what() << '\n';
    return 1;
  }
  const auto endStopper = [&] {
    finished = true;
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper when no signal came
    stopper.join();
  };
  if (!server.Bind()) {
    std::cerr << "pistra-server: cannot listen on " << listen << ": " << server.BindError()
              << '\n';
    endStopper();
    return 1;
  }
  const bool v6 = options.host.find(':') != std::string::npos;
  std::cerr << "pistra-server: serving " << options.data.string() << " on http://"
            << (v6 ? "[" + options.host + "]" : options.host) << ':' << server.port() << '\n';
  server.Run();
  endStopper();
  std::cerr << "pistra-server: stopped\n";
  return 0;
}
