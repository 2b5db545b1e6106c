#pragma once
// The two ways a file can let a command down: a data file that is missing or malformed,
// and an output file that cannot be written. Both end the command that hit them; the
// desktop program shows the message and keeps running, the CLI prints it and exits 2.

#include <stdexcept>
#include <string>

namespace pistra {

// A data file of the catalogue is missing or does not hold what its reader expects.
// `line` is 1-based; 0 means the problem concerns the file as a whole.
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
