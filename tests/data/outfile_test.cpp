// The one output-file writer: who may write what, links, things that are not files, long
// names, and what a failure leaves behind.

#include "data/outfile.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "data/errors.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

// The two doors to the one writer: a single file by its path, and a file of a folder that a
// batch opened once. They keep the same rules, so every case below runs through both.
enum class Writer { Single, Folder };
constexpr Writer kWriters[] = {Writer::Single, Writer::Folder};
const char* NameOf(Writer w) {
  return w == Writer::Single ? "WriteOutputFile" : "OutputFolder";
}

// "written", or "refused: REASON" for an OutputError naming `file` (or, for a folder that
// cannot be opened, its folder).
std::string TryWrite(Writer writer, const fs::path& file, const std::string& bytes) {
  try {
    if (writer == Writer::Single) {
      WriteOutputFile(file, bytes);
    } else {
      const OutputFolder out(file.parent_path());
      out.Write(file.filename().string(), bytes);
    }
    return "written";
  } catch (const OutputError& e) {
    const bool folder = writer == Writer::Folder && e.path() == file.parent_path().string();
    if (e.path() != file.string() && !folder) return "refused naming " + e.path();
    return "refused: " + e.reason();
  }
}
std::string TryWrite(const fs::path& file, const std::string& bytes) {
  return TryWrite(Writer::Single, file, bytes);
}

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// An unprivileged user (65534) writes one file; every case is set up by the superuser so that
// owners and permissions are exactly those of the case.
TEST(OutputFile, WritesExactlyWhatAPlainOverwriteByThisUserWould) {
  if (!test::CanChangeOwners()) GTEST_SKIP() << "the fixtures need files of another owner";
  constexpr uid_t kRoot = 0;
  constexpr uid_t kUser = test::kNobody;
  struct Case {
    const char* name;
    uid_t folderOwner;
    mode_t folderMode;
    std::optional<uid_t> fileOwner;  // none: the name is new
    mode_t fileMode;
    const char* outcome;  // "written" or the start of "refused: REASON"
  };
  // clang-format off
  const Case cases[] = {
    {"our file in our folder",                   kUser, 0755, kUser, 0640, "written"},
    {"new name in our folder",                   kUser, 0755, {},    0,    "written"},
    {"another user's file in our folder",        kUser, 0755, kRoot, 0644, "refused: Permission denied"},
    {"another user's writable file, our folder", kUser, 0755, kRoot, 0666, "written"},
    {"our file in a folder we may not write",    kRoot, 0755, kUser, 0644, "written"},
    {"our file in our read-only folder",         kUser, 0555, kUser, 0600, "written"},
    {"new name in a folder we may not write",    kRoot, 0755, {},    0,    "refused: Permission denied"},
    {"our read-only file",                       kUser, 0755, kUser, 0444, "refused: the file is read-only"},
    {"a folder we may not enter",                kRoot, 0700, kUser, 0666, "refused: Permission denied"},
  };
  // clang-format on
  test::TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  int n = 0;
  for (const Writer writer : kWriters)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(writer)) + ": " + c.name);
    const fs::path folder = dir / ("case" + std::to_string(n++));
    fs::create_directory(folder);
    const fs::path file = folder / "drawing.dxf";
    if (c.fileOwner) {
      test::TempDir::WriteFile(file, "old drawing");
      ASSERT_EQ(::chown(file.c_str(), *c.fileOwner, *c.fileOwner), 0);
      ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const auto before = Listing(folder);

    const std::string outcome =
        test::AsUnprivileged([&] { return TryWrite(writer, file, "new one"); });
    EXPECT_EQ(outcome.rfind(c.outcome, 0), 0u) << outcome;
    const bool written = std::string(c.outcome) == "written";

    std::set<std::string> after = before;
    if (written) after.insert("drawing.dxf");
    EXPECT_EQ(Listing(folder), after) << "no temporary file is left, nothing else appears";
    if (c.fileOwner) {
      EXPECT_EQ(test::TempDir::ReadFile(file), written ? "new one" : "old drawing");
      const struct stat st = StatOf(file);
      EXPECT_EQ(st.st_uid, *c.fileOwner) << "the owner is kept";
      EXPECT_EQ(st.st_gid, *c.fileOwner) << "the group is kept";
      EXPECT_EQ(st.st_mode & 07777, c.fileMode) << "the permission bits are kept";
    } else if (written) {
      EXPECT_EQ(test::TempDir::ReadFile(file), "new one");
      EXPECT_EQ(StatOf(file).st_uid, kUser);
    }
  }
}

// A write that fails half way (here: past the file size limit) leaves the old contents,
// whether the file is replaced by a rename or rewritten in place (a file with a second name
// is always rewritten in place, so that both names keep showing the same file); a new name
// written without a name until whole leaves nothing at all.
TEST(OutputFile, AFailedWriteLeavesTheOldContentsAndNoTemporaryFile) {
  test::TempDir dir;
  const std::string big(4096, 'x');
  enum class Kind { Renamed, Linked, New };
  for (const Kind kind : {Kind::Renamed, Kind::Linked, Kind::New}) {
    SCOPED_TRACE(kind == Kind::Linked ? "rewritten in place"
                 : kind == Kind::New  ? "a new name"
                                      : "replaced by rename");
    const fs::path file = dir / (kind == Kind::Linked ? "linked.dxf"
                                 : kind == Kind::New  ? "new.dxf"
                                                      : "single.dxf");
    if (kind != Kind::New) test::TempDir::WriteFile(file, "old drawing");
    if (kind == Kind::Linked) fs::create_hard_link(file, dir / "other-name.dxf");
    const auto before = Listing(dir.path());
    std::string outcome;
    {
      test::FileSizeLimit limit(1024);
      outcome = TryWrite(file, big);
    }
    EXPECT_EQ(outcome, "refused: File too large");
    if (kind != Kind::New) {
      EXPECT_EQ(test::TempDir::ReadFile(file), "old drawing");
    }
    EXPECT_EQ(Listing(dir.path()), before);
  }
  // The same file written in place without failing: both names show the new contents.
  EXPECT_EQ(TryWrite(dir / "linked.dxf", big), "written");
  EXPECT_EQ(test::TempDir::ReadFile(dir / "other-name.dxf"), big);
  EXPECT_EQ(StatOf(dir / "linked.dxf").st_nlink, 2u);
}

// Only a regular file or a new name can be written; anything else is refused by the check
// and by the writer, and stays what it was.
TEST(OutputFile, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  fs::create_directory(dir / "folder.dxf");
  ASSERT_EQ(::mkfifo((dir / "pipe.svg").c_str(), 0666), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = (dir / "socket.png").string();
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/null", dir / "link-to-null.pdf");
  struct Case {
    fs::path target;
    const char* reason;
    fs::file_type stays;
  };
  std::vector<Case> cases = {
      {dir / "folder.dxf", "is a folder, not a regular file", fs::file_type::directory},
      {dir / "pipe.svg", "is a FIFO (named pipe), not a regular file", fs::file_type::fifo},
      {dir / "socket.png", "is a socket, not a regular file", fs::file_type::socket},
      {"/dev/null", "is a device, not a regular file", fs::file_type::character},
      {dir / "link-to-null.pdf", "is a device, not a regular file", fs::file_type::character},
  };
  // A copy of the full device, made as an administrator would, where the system allows it.
  if (::mknod((dir / "full.dxf").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
    cases.push_back(
        {dir / "full.dxf", "is a device, not a regular file", fs::file_type::character});
  }
  const auto before = Listing(dir.path());
  for (const Writer writer : kWriters)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(writer)) + ": " + c.target.string());
    EXPECT_EQ(TryWrite(writer, c.target, "drawing"), std::string("refused: ") + c.reason);
    EXPECT_THROW(CheckOutputTarget(c.target), OutputError);
    EXPECT_EQ(fs::status(c.target).type(), c.stays);
  }
  EXPECT_EQ(Listing(dir.path()), before);
  ::close(sock);
}

// A symbolic link is followed: the file it names is written and the link stays a link.
TEST(OutputFile, WritesThroughSymbolicLinks) {
  test::TempDir dir;
  fs::create_directory(dir / "real");
  test::TempDir::WriteFile(dir / "real" / "a.dxf", "old");
  fs::create_symlink("real/a.dxf", dir / "relative.dxf");
  fs::create_symlink(dir / "relative.dxf", dir / "chain.dxf");
  fs::create_symlink("real/new.dxf", dir / "dangling.dxf");
  struct Case {
    const char* link;
    fs::path written;
  };
  const Case cases[] = {
      {"relative.dxf", dir / "real" / "a.dxf"},
      {"chain.dxf", dir / "real" / "a.dxf"},
      {"dangling.dxf", dir / "real" / "new.dxf"},
  };
  for (const Writer writer : kWriters)
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(NameOf(writer)) + ": " + c.link);
    const std::string bytes = std::string(NameOf(writer)) + " drawing through " + c.link;
    EXPECT_EQ(TryWrite(writer, dir / c.link, bytes), "written");
    EXPECT_TRUE(fs::is_symlink(dir / c.link));
    EXPECT_EQ(test::TempDir::ReadFile(c.written), bytes);
  }
  EXPECT_EQ(Listing(dir / "real"), (std::set<std::string>{"a.dxf", "new.dxf"}));

  fs::create_symlink("loop-b.dxf", dir / "loop-a.dxf");
  fs::create_symlink("loop-a.dxf", dir / "loop-b.dxf");
  for (const Writer writer : kWriters) {
    EXPECT_EQ(TryWrite(writer, dir / "loop-a.dxf", "x"),
              "refused: Too many levels of symbolic links")
        << NameOf(writer);
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a.dxf"));
  }
}

// Names up to the file system's limit are written; the temporary name is cut to fit.
TEST(OutputFile, NamesUpToTheLimitAreWritten) {
  test::TempDir dir;
  for (const Writer writer : kWriters)
  for (const std::size_t length : {std::size_t{1}, std::size_t{244}, std::size_t{NAME_MAX}}) {
    SCOPED_TRACE(std::string(NameOf(writer)) + ": " + std::to_string(length));
    const std::string name(length, 'n');
    for (const char* contents : {"first", "second"}) {
      EXPECT_EQ(TryWrite(writer, dir / name, contents), "written");
      EXPECT_EQ(test::TempDir::ReadFile(dir / name), contents);
    }
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{name});
    fs::remove(dir / name);
  }
  for (const Writer writer : kWriters) {
    EXPECT_EQ(TryWrite(writer, dir / std::string(NAME_MAX + 1, 'n'), "x"),
              "refused: File name too long")
        << NameOf(writer);
  }
}

TEST(OutputFile, CheckOfSeveralTargetsNamesTheFirstBadOne) {
  test::TempDir dir;
  const fs::path good = dir / "a.dxf";
  const fs::path bad = dir / "missing" / "b.svg";
  try {
    CheckOutputTargets({good, bad, dir.path()});
    ADD_FAILURE() << "no error";
  } catch (const OutputError& e) {
    EXPECT_EQ(e.path(), bad.string());
    EXPECT_EQ(e.reason(), "No such file or directory");
  }
  EXPECT_NO_THROW(CheckOutputTargets({good, dir / "b.svg"}));
  EXPECT_TRUE(Listing(dir.path()).empty()) << "a check writes nothing";
}

}  // namespace
}  // namespace pistra

namespace pistra {
namespace {

// Contents made piece by piece (a manifest too large to hold) are written whole whichever way
// the file is written, flushed at once or left to a later flush of the folder; pieces larger
// than a block and many small ones alike. A maker that raises half way leaves the old file.
TEST(OutputFile, PiecesAreWrittenWholeEveryWay) {
  test::TempDir dir;
  std::string expected;
  for (int i = 0; i < 5000; ++i)
    expected += "row " + std::to_string(i) + "\r\n";
  const std::string big(100000, 'b');
  expected += big;
  const OutputPieces pieces = [&](const OutputSink& sink) {
    for (int i = 0; i < 5000; ++i)
      sink("row " + std::to_string(i) + "\r\n");
    sink(big);
  };
  const OutputPieces broken = [](const OutputSink& sink) {
    sink("half a manifest\r\n");
    throw std::runtime_error("the record could not be read back");
  };
  enum class Kind { Renamed, Linked, New };
  for (const OutputFlush flush : {OutputFlush::Each, OutputFlush::Later}) {
    for (const Kind kind : {Kind::Renamed, Kind::Linked, Kind::New}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) +
                   (flush == OutputFlush::Each ? " flushed" : " flushed later"));
      const fs::path sub = dir / ("f" + std::to_string(static_cast<int>(flush)) +
                                  std::to_string(static_cast<int>(kind)));
      fs::create_directory(sub);
      const fs::path file = sub / "manifest.csv";
      if (kind != Kind::New) test::TempDir::WriteFile(file, "old manifest");
      if (kind == Kind::Linked) fs::create_hard_link(file, sub / "other-name.csv");
      const auto before = Listing(sub);
      try {
        WriteOutputFile(file, broken, flush);
        ADD_FAILURE() << "the maker's error was not passed on";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the record could not be read back");
      }
      EXPECT_EQ(Listing(sub), before);
      if (kind != Kind::New) {
        EXPECT_EQ(test::TempDir::ReadFile(file), "old manifest");
      }

      WriteOutputFile(file, pieces, flush);
      EXPECT_EQ(test::TempDir::ReadFile(file), expected);
      if (kind == Kind::Linked) {
        EXPECT_EQ(test::TempDir::ReadFile(sub / "other-name.csv"), expected);
      }
      WriteOutputFile(sub / "plain.dxf", std::string_view("drawing"), flush);
      EXPECT_EQ(test::TempDir::ReadFile(sub / "plain.dxf"), "drawing");
    }
  }
  EXPECT_NO_THROW(FlushOutputFolder(dir.path()));
  try {
    FlushOutputFolder(dir / "missing");
    ADD_FAILURE() << "a missing folder was flushed";
  } catch (const OutputError& e) {
    EXPECT_EQ(e.path(), (dir / "missing").string());
    EXPECT_EQ(e.reason(), "No such file or directory");
  }
}

// A journal replaces what was there, holds every line as soon as it is appended (another
// reader sees it before any flush), and goes when removed; what is not a file is refused.
TEST(OutputFile, JournalHoldsEveryLineAsItIsAppended) {
  test::TempDir dir;
  const fs::path file = dir / "manifest.csv.partial";
  test::TempDir::WriteFile(file, "left by a killed run\r\n");
  {
    OutputJournal journal(file);
    EXPECT_EQ(test::TempDir::ReadFile(file), "");
    journal.Append("1,first\r\n");
    EXPECT_EQ(test::TempDir::ReadFile(file), "1,first\r\n");
    journal.Append("2,second\r\n");
    journal.Flush();
    EXPECT_EQ(test::TempDir::ReadFile(file), "1,first\r\n2,second\r\n");
  }
  // Closed without removal (the program stopped): the lines stay.
  EXPECT_EQ(test::TempDir::ReadFile(file), "1,first\r\n2,second\r\n");
  {
    OutputJournal journal(file);
    journal.Append("x\r\n");
    journal.Remove();
    EXPECT_FALSE(fs::exists(file));
    journal.Remove();  // once is enough
  }
  fs::create_directory(dir / "folder.partial");
  try {
    OutputJournal journal(dir / "folder.partial");
    ADD_FAILURE() << "a folder was taken for a record";
  } catch (const OutputError& e) {
    EXPECT_EQ(e.reason(), "is a folder, not a regular file");
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.partial"));
}

}  // namespace
}  // namespace pistra
