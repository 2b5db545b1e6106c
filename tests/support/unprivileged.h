#pragma once
// Running a piece of a test as an ordinary user, and limiting the size of files this process
// writes. The build machine runs the tests as the superuser, for whom every permission check
// passes; the permission cases therefore run in a forked child that drops to the unprivileged
// user and group 65534 ("nobody") and reports back through a pipe.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <functional>
#include <string>

namespace pistra::test {

inline constexpr uid_t kNobody = 65534;

// True when this process may hand files to other users (the fixtures of the permission cases
// need files that belong to someone else).
inline bool CanChangeOwners() {
  return ::geteuid() == 0;
}

// Runs `body` in a child process as user and group 65534 (when we are the superuser; as
// ourselves otherwise) and returns what it returned, or a description of how it failed.
inline std::string AsUnprivileged(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<no pipe>";
  const pid_t child = ::fork();
  if (child < 0) return "<no fork>";
  if (child == 0) {
    ::close(fds[0]);
    std::string answer;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      answer = "<could not drop privileges>";
    } else {
      try {
        answer = body();
      } catch (const std::exception& e) {
        answer = std::string("<exception> ") + e.what();
      }
    }
    std::size_t done = 0;
    while (done < answer.size()) {
      const ssize_t n = ::write(fds[1], answer.data() + done, answer.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no exit handlers: the test framework's state belongs to the parent
  }
  ::close(fds[1]);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed> " + answer;
  return answer;
}

// Holds the size limit of files this process writes, and lets a write past it fail with
// "File too large" instead of killing the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

}  // namespace pistra::test
