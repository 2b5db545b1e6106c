#pragma once
// Reading of the catalogue's plain-text files: whole lines, and free-format numbers that
// skip blanks and line ends. Lines end in CR LF (a lone LF or CR is accepted too).
// Everything is bytes (Windows-1252); nothing here depends on the locale.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pistra {

class TextFile {
 public:
  // `name` is what errors call the file (its bare name, for example "CYLINFO1.DAT").
  TextFile(std::string name, std::shared_ptr<const std::string> contents);
  // A reader of text it does not hold: the text must outlive the reader. For readers of a
  // catalogue shared by many threads, which would otherwise all write the one reference count
  // of its text with every file they open.
  TextFile(std::string name, std::string_view borrowed);

  const std::string& name() const { return name_; }

  // Back to the start of the file, as reopening it would.
  void Reset();
  bool Eof() const { return pos_ >= text_.size(); }

  // The rest of the current line (without its line end); moves to the next line.
  // At the end of the file it returns the empty text.
  std::string ReadLine();
  // The same without copying: the view stays valid while the file's contents live.
  std::string_view ReadLineView();
  // Moves to the start of the next line.
  void SkipLine();

  // Free-format number: skips blanks, tabs and line ends, takes the characters up to the
  // next one at or below blank and converts them. At the end of the file it yields 0. A token
  // that is not a number, or is longer than 64 characters, raises DataError with this file
  // and its line.
  double ReadNumber();
  // The same for an integer (a token such as "2.5" is refused).
  long ReadInteger();

  // 1-based number of the line the reader is on.
  int Line() const { return line_; }

  // Where the reader is: the byte offset, and with it the line it lies on. Seek takes the
  // pair another reader of the same contents reported.
  std::size_t Offset() const { return pos_; }
  void Seek(std::size_t offset, int line) {
    pos_ = offset;
    line_ = line;
  }

 private:
  std::string_view NextToken();

  std::string name_;
  std::shared_ptr<const std::string> contents_;  // empty for a borrowed text
  // Where the text lies, kept in the reader itself: the string object beside the shared
  // reference count is then never read while tokens are taken, so readers on other cores
  // that copy the count do not pull its cache line away from this one.
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Converts a whole token to a double the way the catalogue writes numbers: optional sign,
// digits with an optional point (".5" and "5." included), optional exponent.
// Returns false when the token is not such a number.
bool ParseNumber(std::string_view token, double& value);
bool ParseInteger(std::string_view token, long& value);

}  // namespace pistra
