#pragma once
// The small readers every data file of the catalogue shares: key lookup by prefix or by
// whole line, field splitting, and the comma-separated note lists of LEADERS1.DAT.
// Keys compare without regard to the letter case of ASCII letters.

#include <initializer_list>
#include <string>
#include <string_view>

#include "data/textfile.h"

namespace pistra {

// Cuts `text` at the first `separator`: `head` gets what stands before it, `text` keeps what
// follows. Without the separator `head` gets all of `text` and `text` becomes empty.
void SplitField(char separator, std::string& text, std::string& head);

// From the start of the file, reads key lines (skipping each data line that follows a key
// line that does not match). A key line matches when it begins with `key`; the result is
// its text after the first blank (the whole line when it has none), and the file is left at
// the data line. A match with nothing after its first blank does not count. Empty: no match.
std::string FindRecord(TextFile& file, std::string_view key);

// From the start of the file: true when a key line equals `key` as a whole (no trimming),
// with the file left at its data line.
bool FindKeyLine(TextFile& file, std::string_view key);

// From the start of the file: true when any line, of whatever kind, equals `line` as a
// whole, with the file left at the line after it (the shape library's name lines).
bool FindLine(TextFile& file, std::string_view line);

// From the start of the file: the text after the first ',' of the first line whose text
// before that comma equals `key`; false when no line has that key.
bool FindCommaKey(TextFile& file, std::string_view key, std::string& rest);

// The scanning lookups above are what a CatalogFile's indexes answer without scanning; the
// catalogue's readers use the indexes, and a TextFile of any other origin these.

// One free-format number; 0 at the end of the file.
double ReadNumber(TextFile& file);

void ScaleValues(std::initializer_list<double*> fields, double factor);
void ZeroValues(std::initializer_list<double*> fields);

// Cuts the next (number, text) pair from a note list "0,1/8 NPT,3,Rod End". An empty number
// field gives 99, which means the list is done; then `text` is left as it was.
void NextNote(std::string& list, int& number, std::string& text);
// The text paired with `number` in a note list, or the empty text.
std::string NoteByNumber(int number, const std::string& list);

// The text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view s);

// Letter-case-blind comparison of ASCII letters; other bytes compare as they are.
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

}  // namespace pistra
