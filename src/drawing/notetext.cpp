/*
 * Rewrites a catalogue note word by word, swapping decimal inches for millimetres and keeping
 * spaces and surrounding punctuation as they were.
 */
#include "drawing/notetext.h"

#include "data/format.h"

namespace pistra {

namespace {

bool Opening(char c) { return c == '('; }
bool Closing(char c) { return c == ')' || c == ',' || c == ';' || c == kDiameterSign[0]; }

// One word, a length in it in millimetres.
std::string Word(std::string_view word) {
  std::size_t begin = 0, end = word.size();
  while (begin < end && Opening(word[begin]))
    ++begin;
  // For "(.100)," begin is 1 and end drops from 7 to 5, leaving .100; stopping at begin keeps "()"
  // from giving a negative length.
  while (end > begin && Closing(word[end - 1]))
    --end;
  std::string_view core = word.substr(begin, end - begin);
  std::string out(word.substr(0, begin));
  const auto mm = MillimetresFromDecimalInches(core);
  out += mm ? std::string_view(*mm) : core;
  out += word.substr(end);
  return out;
}

}  // namespace

std::string NoteInMillimetres(std::string_view note) {
  std::string out;
  std::size_t i = 0;
  while (i < note.size()) {
    // Spaces are copied one at a time, so runs of them survive.
    if (note[i] == ' ') {
      out += ' ';
      ++i;
      continue;
    }
    std::size_t j = note.find(' ', i);
    if (j == std::string_view::npos) j = note.size();
    out += Word(note.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string DocumentText(const itemlist& list, const pdwgitem& e) {
  // Units 0 means inches, which the note is already written in.
  if (!e.catalogueNote || list.units == 0) return e.text;
  return NoteInMillimetres(e.text);
}

}  // namespace pistra
