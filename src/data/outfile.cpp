#include "data/outfile.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>

#include "data/errors.h"

namespace pistra {

namespace fs = std::filesystem;

namespace {

// Symbolic links followed before a chain counts as a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

std::string ErrnoText(int err) {
  return std::generic_category().message(err);
}

[[noreturn]] void Fail(const fs::path& asked, const std::string& reason) {
  throw OutputError(asked.string(), reason);
}

[[noreturn]] void FailErrno(const fs::path& asked, int err) {
  Fail(asked, ErrnoText(err != 0 ? err : EIO));
}

// What a target name stands for once its symbolic links are followed.
struct Target {
  fs::path file;    // the file that is written: the end of any chain of links
  fs::path folder;  // the folder that holds it ("." for a bare name)
  bool exists = false;
  struct stat st {};
};

fs::path FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  return "something other than a file";
}

bool MayWrite(const fs::path& p, int how) {
  return ::faccessat(AT_FDCWD, p.c_str(), how, AT_EACCESS) == 0;
}

// Follows `asked` through its symbolic links and checks that this user could write the file
// in place, or create it when the name is new.
Target Inspect(const fs::path& asked) {
  if (asked.empty() || !asked.has_filename()) Fail(asked, "no file name given");
  Target t;
  t.file = asked;
  for (int links = 0;; ++links) {
    if (::lstat(t.file.c_str(), &t.st) != 0) {
      if (errno != ENOENT) FailErrno(asked, errno);
      break;  // a new name (possibly the end of a dangling link)
    }
    if (!S_ISLNK(t.st.st_mode)) {
      t.exists = true;
      break;
    }
    if (links == kMaxLinks) FailErrno(asked, ELOOP);
    std::error_code ec;
    const fs::path to = fs::read_symlink(t.file, ec);
    if (ec) Fail(asked, ec.message());
    t.file = to.is_absolute() ? to : FolderOf(t.file) / to;
  }
  t.folder = FolderOf(t.file);

  if (t.exists) {
    if (!S_ISREG(t.st.st_mode)) {
      Fail(asked, "is " + KindOf(t.st.st_mode) + ", not a regular file");
    }
    if ((t.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) Fail(asked, "the file is read-only");
    if (!MayWrite(t.file, W_OK)) FailErrno(asked, errno);
    return t;
  }
  if (!t.file.has_filename() || t.file.filename() == "." || t.file.filename() == "..") {
    Fail(asked, "no file name given");
  }
  struct stat folder {};
  if (::stat(t.folder.c_str(), &folder) != 0) FailErrno(asked, errno);
  if (!S_ISDIR(folder.st_mode)) FailErrno(asked, ENOTDIR);
  if (!MayWrite(t.folder, W_OK | X_OK)) FailErrno(asked, errno);
  return t;
}

long NameLimit(const fs::path& folder) {
  errno = 0;
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? limit : NAME_MAX;
}

// ".NAME.<8 hex>.tmp" for a file NAME, the NAME part cut so that the whole fits the folder's
// limit on name length.
std::string TemporaryLeaf(std::string name, long nameLimit, std::uint32_t random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tail = ".";
  for (int shift = 28; shift >= 0; shift -= 4)
    tail += kHex[(random >> shift) & 0xF];
  tail += ".tmp";
  const long room = nameLimit - 1 - static_cast<long>(tail.size());
  if (room <= 0) {
    name.clear();
  } else if (static_cast<long>(name.size()) > room) {
    name.resize(static_cast<std::size_t>(room));
  }
  return "." + name + tail;
}

// The temporary file beside the target.
fs::path TemporaryName(const Target& t, std::uint32_t random) {
  return t.folder / TemporaryLeaf(t.file.filename().string(), NameLimit(t.folder), random);
}

// Writes all of `bytes` at `offset`; 0 when done, else the errno of the failure.
int WriteAll(int fd, std::string_view bytes, off_t offset = 0) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// What a file is given: bytes held in memory, or pieces made as they are written.
class Content {
 public:
  explicit Content(std::string_view bytes) : bytes_(bytes) {}
  explicit Content(const OutputPieces& pieces) : pieces_(&pieces) {}

  // The size, when it is known before the writing.
  bool SizeKnown() const { return pieces_ == nullptr; }
  off_t KnownSize() const { return static_cast<off_t>(bytes_.size()); }

  // Writes the whole contents from the start of `fd`; 0 when done, else the errno of the
  // failure (ECANCELED when the maker of the pieces raised). `size` gets the bytes written.
  int WriteTo(int fd, off_t& size) {
    raised_ = nullptr;
    if (pieces_ == nullptr) {
      size = KnownSize();
      return WriteAll(fd, bytes_);
    }
    // Small pieces are gathered so that the file is written in large blocks.
    constexpr std::size_t kBlock = 1 << 16;
    std::string block;
    block.reserve(kBlock);
    off_t at = 0;
    int err = 0;
    const auto emit = [&] {
      if (err == 0) err = WriteAll(fd, block, at);
      at += static_cast<off_t>(block.size());
      block.clear();
    };
    try {
      (*pieces_)([&](std::string_view piece) {
        if (err != 0) return;
        if (block.size() + piece.size() > kBlock) emit();
        if (piece.size() >= kBlock) {
          if (err == 0) err = WriteAll(fd, piece, at);
          at += static_cast<off_t>(piece.size());
        } else {
          block.append(piece);
        }
      });
      emit();
    } catch (...) {
      raised_ = std::current_exception();
      if (err == 0) err = ECANCELED;
    }
    size = at;
    return err;
  }

  // Reports a failed write: what the maker of the pieces raised, else the system's reason.
  [[noreturn]] void Fail(const fs::path& asked, int err) const {
    if (raised_) std::rethrow_exception(raised_);
    FailErrno(asked, err);
  }

 private:
  std::string_view bytes_;
  const OutputPieces* pieces_ = nullptr;
  std::exception_ptr raised_;
};

// The file's whole contents, when this user may read them.
bool ReadAll(const fs::path& file, std::string& contents) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  contents.clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok;
}

// A random part for a temporary name, from the kernel. (Making a std::random_device for each
// file probed the processor every time, which in a virtual machine cost more than writing a
// small file.) O_EXCL keeps names unique whatever comes back; randomness only makes a clash
// with a stranger's file unlikely.
std::uint32_t RandomPart() {
  std::uint32_t value = 0;
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) {
    return value;
  }
  return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                    ::getpid());
}

enum class Outcome { Written, NoTemporary };

// Temporary file plus rename. NoTemporary when the folder lets no temporary file be made
// or the temporary cannot carry the old file's group; the caller then writes in place.
Outcome WriteByRename(const fs::path& asked, const Target& t, Content& content,
                      OutputFlush flush) {
  fs::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    tmp = TemporaryName(t, RandomPart());
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    if (t.exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      return Outcome::NoTemporary;
    }
    FailErrno(asked, errno);
  }
  const auto abandon = [&] {
    ::close(fd);
    ::unlink(tmp.c_str());
  };
  if (t.exists) {
    struct stat made {};
    if (::fstat(fd, &made) != 0 ||
        (made.st_gid != t.st.st_gid && ::fchown(fd, static_cast<uid_t>(-1), t.st.st_gid) != 0)) {
      abandon();
      return Outcome::NoTemporary;
    }
    if (::fchmod(fd, t.st.st_mode & 07777) != 0) {
      const int err = errno;
      abandon();
      FailErrno(asked, err);
    }
  }
  off_t size = 0;
  int err = content.WriteTo(fd, size);
  if (err == 0 && flush == OutputFlush::Each && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err != 0) {
    abandon();
    content.Fail(asked, err);
  }
  if (::close(fd) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    FailErrno(asked, err);
  }
  if (::rename(tmp.c_str(), t.file.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    FailErrno(asked, err);
  }
  return Outcome::Written;
}

// A new file is written without a name in its folder and given its name only once it is
// whole: no one sees it half written, and nothing is left behind should the program die
// meanwhile. Linking a name costs the folder less than a rename, which lets several writers
// fill one folder at once (the renames of a batch took turns). NoTemporary when the file
// system makes no nameless files or the name was taken meanwhile: the rename way follows.
Outcome WriteNew(const fs::path& asked, const Target& t, Content& content, OutputFlush flush) {
  const int fd = ::open(t.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return Outcome::NoTemporary;
  off_t size = 0;
  int err = content.WriteTo(fd, size);
  if (err == 0 && flush == OutputFlush::Each && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err != 0) {
    ::close(fd);  // the nameless file goes with its last descriptor
    content.Fail(asked, err);
  }
  // Linking the descriptor itself needs a privilege; its name under /proc does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, t.file.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    err = errno;
    ::close(fd);
    if (err == EEXIST || err == ENOENT || err == EPERM || err == EACCES || err == EXDEV) {
      return Outcome::NoTemporary;
    }
    FailErrno(asked, err);
  }
  if (::close(fd) != 0) FailErrno(asked, errno);
  return Outcome::Written;
}

// Rewrites an existing file through its own inode: owner, group, permissions and other hard
// links stay as they are. Space for the new contents is reserved first; should the write
// still fail, the old contents (when readable) are put back.
void WriteInPlace(const fs::path& asked, const Target& t, Content& content, OutputFlush flush) {
  std::string old;
  const bool saved = ReadAll(t.file, old);
  // O_NONBLOCK: a FIFO put in the file's place since the check must not hang the program.
  const int fd = ::open(t.file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) FailErrno(asked, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(asked, "is no longer a regular file");
  }
  int err = 0;
  // Reserved without changing the visible size, so a full disk stops us before any byte of
  // the old contents is touched.
  if (content.SizeKnown() && content.KnownSize() > st.st_size &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, content.KnownSize()) != 0 &&
      errno != EOPNOTSUPP && errno != EINVAL) {
    err = errno;
  }
  const bool touched = err == 0;
  off_t newSize = 0;
  if (err == 0) err = content.WriteTo(fd, newSize);
  if (err == 0 && ::ftruncate(fd, newSize) != 0) err = errno;
  if (err == 0 && flush == OutputFlush::Each && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err != 0 && touched && saved) {
    WriteAll(fd, old);
    if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0) {
      // Nothing more can be done; the write's own error is the one reported.
    }
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) content.Fail(asked, err);
}

void Write(const fs::path& path, Content& content, OutputFlush flush) {
  const Target t = Inspect(path);
  // A rename would hand another user's file to us, or split it from its other names.
  const bool ours = !t.exists || (t.st.st_uid == ::geteuid() && t.st.st_nlink == 1);
  // (For a new name the check has just found the folder writable.)
  if (ours && (!t.exists || MayWrite(t.folder, W_OK | X_OK))) {
    if (!t.exists && WriteNew(path, t, content, flush) == Outcome::Written) return;
    if (WriteByRename(path, t, content, flush) == Outcome::Written) return;
  }
  if (!t.exists) FailErrno(path, EACCES);
  WriteInPlace(path, t, content, flush);
}

}  // namespace

void CheckOutputTarget(const fs::path& path) {
  Inspect(path);
}

void CheckOutputTargets(const std::vector<fs::path>& paths) {
  for (const fs::path& p : paths)
    Inspect(p);
}

void WriteOutputFile(const fs::path& path, std::string_view bytes, OutputFlush flush) {
  Content content(bytes);
  Write(path, content, flush);
}

void WriteOutputFile(const fs::path& path, const OutputPieces& produce, OutputFlush flush) {
  Content content(produce);
  Write(path, content, flush);
}

OutputFolder::OutputFolder(const fs::path& folder) : path_(folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) FailErrno(folder, errno);
  errno = 0;
  const long limit = ::fpathconf(fd_, _PC_NAME_MAX);
  nameLimit_ = limit > 0 ? limit : NAME_MAX;
  serial_.store(RandomPart());
}

OutputFolder::~OutputFolder() {
  ::close(fd_);
}

void OutputFolder::Write(const std::string& name, std::string_view bytes,
                         OutputFlush flush) const {
  const fs::path path = path_ / name;
  const auto general = [&] { WriteOutputFile(path, bytes, flush); };
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    return general();
  }
  // A nameless file in the folder, named once it is whole: four calls for a new file (make,
  // write, link, close) where a path walked for each would cost seven.
  const int fd = ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return general();  // no nameless files here, or no right to make them
  Content content(bytes);
  off_t size = 0;
  int err = content.WriteTo(fd, size);
  if (err == 0 && flush == OutputFlush::Each && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err != 0) {
    ::close(fd);
    content.Fail(path, err);
  }
  err = Link(fd, name);
  // A file of ours of an earlier run, a regular file with no other name: replaced by a
  // rename in the folder, keeping its permissions, as a single write does it.
  struct stat old {}, made {};
  if (err == EEXIST && ::fstatat(fd_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode) && old.st_uid == ::geteuid() && old.st_nlink == 1 &&
      (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
      ::faccessat(fd_, name.c_str(), W_OK, AT_EACCESS) == 0 && ::fstat(fd, &made) == 0 &&
      made.st_gid == old.st_gid && ::fchmod(fd, old.st_mode & 07777) == 0) {
    // Names of one run told apart by a count, from other runs by where the count started.
    const std::string tmp = TemporaryLeaf(name, nameLimit_, serial_.fetch_add(1));
    err = Link(fd, tmp);
    if (err == 0) {
      err = ::renameat(fd_, tmp.c_str(), fd_, name.c_str()) == 0 ? 0 : errno;
      if (err != 0) ::unlinkat(fd_, tmp.c_str(), 0);
    }
    if (err != 0) err = EEXIST;  // the way of a single write then says what is wrong
  }
  if (::close(fd) != 0 && err == 0) FailErrno(path, errno);
  // A name that is taken by anything else is followed or refused as a single write does it.
  if (err == EEXIST || err == ENOENT || err == EPERM || err == EACCES || err == EXDEV) {
    return general();
  }
  if (err != 0) FailErrno(path, err);
}

int OutputFolder::Link(int fd, const std::string& name) const {
  // Linking the descriptor itself needs a privilege; without it, its name under /proc.
  if (linksDescriptors_.load(std::memory_order_relaxed)) {
    const int err = ::linkat(fd, "", fd_, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    // ENOENT with the folder still there: refused for want of the privilege; not again.
    if (err != ENOENT || ::faccessat(fd_, ".", F_OK, 0) != 0) return err;
    linksDescriptors_.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

void OutputFolder::Flush() const {
  if (::syncfs(fd_) != 0) FailErrno(path_, errno);
}

void FlushOutputFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FailErrno(folder, errno);
  // One flush of the whole file system: its files, their names and the folders that hold
  // them, at the cost of one flush rather than one per file. The kernel reports here a
  // write-back that failed for any file of it since it was opened.
  const int err = ::syncfs(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (err != 0) FailErrno(folder, err);
}

OutputJournal::OutputJournal(const fs::path& path) : path_(path) {
  const Target t = Inspect(path);
  // A fresh file of ours: a record left by an earlier run of the same job is replaced.
  file_ = t.file;
  if (t.exists && ::unlink(file_.c_str()) != 0) FailErrno(path, errno);
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY,
               0666);
  if (fd_ < 0) FailErrno(path, errno);
}

OutputJournal::~OutputJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputJournal::Append(std::string_view bytes) {
  if (fd_ < 0) Fail(path_, "the record is closed");
  // O_APPEND: each write lands at the end, whoever wrote last.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailErrno(path_, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
}

void OutputJournal::Flush() {
  if (fd_ >= 0 && ::fdatasync(fd_) != 0 && errno != EINVAL) FailErrno(path_, errno);
}

void OutputJournal::Remove() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (::unlink(file_.c_str()) != 0 && errno != ENOENT) FailErrno(path_, errno);
}

}  // namespace pistra
