/*
 * Scans text files for a key and cuts comma-separated lists into fields. Each lookup rewinds the
 * file first, so the order of lookups doesn't matter, but a successful one leaves the file just
 * past the matching line for the caller to read on. FindRecord and FindKeyLine step two lines at a
 * time, so they rely on key and data lines alternating. The note functions share NoteNumber, whose
 * 99 ends a list.
 */
#include "data/readers.h"

#include <limits>

#include "data/errors.h"

namespace pistra {

namespace {

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A note number of LEADERS1.DAT. The empty field closes the list.
int NoteNumber(std::string_view field) {
  // Walking past the last pair leaves an empty field, so this is also what ends the loop in
  // NoteByNumber.
  if (field.empty()) return 99;
  long value = 0;
  // A long can be wider than int, so the range is checked before the cast below.
  if (!ParseInteger(TrimBlanks(field), value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    throw DataError("LEADERS1.DAT", 0, "note number " + Excerpt(field) + " is not a whole number");
  }
  return static_cast<int>(value);
}

// SplitField on views: nothing is copied or moved while a list is walked.
std::string_view CutField(char separator, std::string_view& text) {
  const std::size_t at = text.find(separator);
  std::string_view head = text.substr(0, at);
  text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
  return head;
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

void SplitField(char separator, std::string& text, std::string& head) {
  std::size_t at = text.find(separator);
  if (at == std::string::npos) {
    // A moved-from string has unspecified contents, hence the clear that follows.
    head = std::move(text);
    text.clear();
    return;
  }
  head = text.substr(0, at);
  text.erase(0, at + 1);
}

std::string FindRecord(TextFile& file, std::string_view key) {
  file.Reset();
  while (!file.Eof()) {
    std::string line = file.ReadLine();
    // The first match in file order wins, and a prefix is enough: key "A1" also accepts a line
    // "A10 5", giving "5".
    if (StartsWithNoCase(line, key)) {
      std::size_t blank = line.find(' ');
      std::string rest = blank == std::string::npos ? line : line.substr(blank + 1);
      if (!rest.empty()) return rest;
    }
    file.SkipLine();  // the data line of a record that is not the one asked for
  }
  return {};
}

bool FindKeyLine(TextFile& file, std::string_view key) {
  file.Reset();
  while (!file.Eof()) {
    if (EqualNoCase(file.ReadLine(), key)) return true;
    file.SkipLine();
  }
  return false;
}

bool FindLine(TextFile& file, std::string_view line) {
  file.Reset();
  while (!file.Eof()) {
    if (EqualNoCase(file.ReadLineView(), line)) return true;
  }
  return false;
}

bool FindCommaKey(TextFile& file, std::string_view key, std::string& rest) {
  file.Reset();
  while (!file.Eof()) {
    const std::string_view line = file.ReadLineView();
    const std::size_t comma = line.find(',');
    if (comma != std::string_view::npos && EqualNoCase(line.substr(0, comma), key)) {
      rest = std::string(line.substr(comma + 1));
      return true;
    }
  }
  return false;
}

double ReadNumber(TextFile& file) {
  return file.ReadNumber();
}

void ScaleValues(std::initializer_list<double*> fields, double factor) {
  for (double* field : fields)
    *field *= factor;
}

void ZeroValues(std::initializer_list<double*> fields) {
  for (double* field : fields)
    *field = 0;
}

void NextNote(std::string& list, int& number, std::string& text) {
  // With "0,1/8 NPT,3,Rod End" the first call gives 0 and "1/8 NPT" and leaves "3,Rod End"; the
  // third call finds an empty list and gives 99.
  std::string field;
  SplitField(',', list, field);
  number = NoteNumber(field);
  if (number == 99) return;
  text.clear();
  SplitField(',', list, text);
}

std::string NoteByNumber(int number, const std::string& list) {
  std::string_view rest = list;
  while (true) {
    const int found = NoteNumber(CutField(',', rest));
    if (found == 99) return {};  // 99 closes the list, it never names a note
    // The text is cut even when the number differs, otherwise the next pass would read it as a
    // number.
    const std::string_view text = CutField(',', rest);
    if (found == number) return std::string(text);
  }
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace pistra
