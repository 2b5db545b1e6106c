#pragma once
// The one way Pistra writes a file: DXF drawings, pictures, SETTINGS.DAT and whatever later
// commands produce. The rules are those of a careful plain overwrite:
// - a target is accepted exactly when this user could overwrite it (or create it) in place;
//   a file that carries no write permission for anyone counts as read-only and is refused
//   even for the superuser, as a save dialog refuses a read-only file;
// - a symbolic link is followed and the file it points to is written;
// - anything but a regular file or a new name (directory, device, FIFO, socket) is refused;
// - an existing file keeps its permission bits, its owner, its group and its other links.
// Every failure raises OutputError naming the path as the caller gave it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <functional>
#include <string_view>
#include <vector>

namespace pistra {

// Refuses (OutputError) unless this user could overwrite or create `path` in place.
void CheckOutputTarget(const std::filesystem::path& path);

// Checks every target before any is written, so that a command writing several files either
// refuses at once or goes ahead with all of them. Raises OutputError for the first bad one.
void CheckOutputTargets(const std::vector<std::filesystem::path>& paths);

// How a written file reaches the disk. Either way it is whole before it gets its name.
enum class OutputFlush {
  Each,   // flushed to the disk before it is named: once there, it survives a power cut
  Later,  // left in the system's cache: the caller flushes its folder (FlushOutputFolder)
          // once for many files, before it records them as written
};

// Writes `bytes` safely. A new file is written without a name and named once it is whole.
// Where the folder takes a new file and an existing file is ours, the bytes go to a temporary
// file beside the target that is renamed over it. Either way a failure leaves the target as
// it was and no temporary file behind. Otherwise (a file of another owner, a file
// with other hard links, a folder that takes no new file) the file is rewritten in place;
// a failure there puts the old contents back when they could be read, but a crash in the
// middle of such a write can leave the file cut short. Raises OutputError.
void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes,
                     OutputFlush flush = OutputFlush::Each);

// Contents handed over piece by piece, for a file too large to hold in memory: `produce`
// passes each piece in order to the sink it is given. It may be run more than once (a second
// way of writing starts again from the first piece), and must produce the same each time.
using OutputSink = std::function<void(std::string_view)>;
using OutputPieces = std::function<void(const OutputSink&)>;

// WriteOutputFile with contents made piece by piece; the same rules. Anything `produce`
// raises is passed on, the target left as it was.
void WriteOutputFile(const std::filesystem::path& path, const OutputPieces& produce,
                     OutputFlush flush = OutputFlush::Each);

// Flushes the file system that holds `folder` to the disk: every file written into it with
// OutputFlush::Later is then on the disk. Raises OutputError naming the folder, with the
// reason, when a write-back failed.
void FlushOutputFolder(const std::filesystem::path& folder);

// A folder that many files are written into, opened once: each new file is made, written
// and named relative to it, without the folder's path being walked and checked again for
// every file. A name that is already taken (a file of an earlier run, a link, anything else)
// is written exactly as WriteOutputFile writes it, by the same rules.
class OutputFolder {
 public:
  // Raises OutputError when `folder` cannot be opened as a folder.
  explicit OutputFolder(const std::filesystem::path& folder);
  ~OutputFolder();
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // WriteOutputFile of `path() / name`; `name` is a bare file name. Safe from many threads.
  void Write(const std::string& name, std::string_view bytes,
             OutputFlush flush = OutputFlush::Each) const;
  // FlushOutputFolder of this folder.
  void Flush() const;

 private:
  // Names the nameless file `fd` in this folder; 0, else the errno of the failure.
  int Link(int fd, const std::string& name) const;

  std::filesystem::path path_;
  int fd_ = -1;
  long nameLimit_ = 255;
  mutable std::atomic<std::uint32_t> serial_{0};  // the next temporary name's number
  // Whether this process may link a descriptor itself (a privilege); learnt at the first file.
  mutable std::atomic<bool> linksDescriptors_{true};
};

// A record that grows a line at a time while a long job runs: each line is handed to the
// system as it is appended, so the program's death (a crash, a kill) loses nothing appended;
// Flush makes what is appended survive a power cut too. The target is checked as for
// WriteOutputFile and replaced by an empty file of this user's. Raises OutputError.
class OutputJournal {
 public:
  explicit OutputJournal(const std::filesystem::path& path);
  ~OutputJournal();
  OutputJournal(const OutputJournal&) = delete;
  OutputJournal& operator=(const OutputJournal&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Append(std::string_view bytes);
  void Flush();
  // Closes and removes the record, once what it recorded is kept elsewhere.
  void Remove();

 private:
  std::filesystem::path path_;
  std::filesystem::path file_;  // the file itself, at the end of any symbolic links
  int fd_ = -1;
};

}  // namespace pistra
