#pragma once
// File names for part numbers, for commands that write one file per part number into a
// folder chosen by the user.

#include <string>
#include <string_view>

#include "drawing/paper.h"

namespace pistra::jobs {

// The file name (without extension) of a part number's files: the part number itself when
// it is a safe file name (1 to 100 letters, digits, '-', '.', '+', beginning with a letter or
// digit), else "_" + its first safe characters + "_" + 16 hex digits of a hash of all its
// bytes. A safe name never begins with "_", so the two kinds never meet; neither holds a '/'
// or is "." or "..", so no name leaves the folder.
std::string SafeName(const std::string& partNumber);

// What a file shows beyond its part number's default drawing, as its name says it.
struct FileNameParts {
  bool millimetres = false;  // the drawing made is in millimetres
  std::string_view stroke;   // "mid" or "full" when that position was asked for, else empty
  bool noDims = false;       // dimensions were asked off
  std::string_view paper;    // a paper asked for by name ("a3"), empty for the default
  bool datasheet = false;
};

// The one rule for the names of drawing and model files, in the server's downloads, the
// batch's folder and the page alike:
//     NAME[_mm][_mid|_full][_nodims][_PAPER][_datasheet].EXT
// NAME is SafeName of the part number, EXT the format's ("cad.dxf" for the CAD DXF, "dxf"
// for the minimal one): "1500D01-01A_mm_full_a3.pdf".
std::string FileName(const std::string& partNumber, const FileNameParts& parts,
                     std::string_view extension);

// A paper as a file name says it: its word ("a3", "letter", "fit"); empty for Auto, the
// default paper, which names leave out.
std::string_view PaperFileName(Paper paper);

}  // namespace pistra::jobs
