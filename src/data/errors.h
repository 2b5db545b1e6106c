#pragma once
// The two ways a file can let a command down: a data file that is missing or malformed,
// and an output file that cannot be written. Both end the command that hit them; the
// desktop program shows the message and keeps running, the CLI prints it and exits 2.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pistra {

// A piece of offending text for a message: in single quotes, at most `limit` bytes of it
// followed by "..." when there is more, control bytes and NUL written as \xNN. A damaged
// file can hold a line of a megabyte or bytes that would upset a terminal.
std::string Excerpt(std::string_view text, std::size_t limit = 32);

// A data file of the catalogue is missing or does not hold what its reader expects.
// `line` is 1-based; 0 means the problem concerns the file as a whole. Control bytes in the
// message are shown escaped (\xNN), never raw.
class DataError : public std::runtime_error {
 public:
  DataError(std::string file, int line, std::string problem);

  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string problem_;
};

// A file we write (DXF, SETTINGS.DAT, pictures) could not be created or written.
class OutputError : public std::runtime_error {
 public:
  OutputError(std::string path, std::string reason);

  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace pistra
