#pragma once
// The fonts a program without a desktop draws its pictures in: those of one folder, the
// drawing font's (Liberation Sans, Arial's metric twin), rather than whatever the system's
// font configuration offers. Reading the system's configuration is most of what a picture's
// process spends on fonts, and a picture is then the same wherever it is drawn.

#include <string>

namespace pistra {

// The folder of the drawing font: PISTRA_FONT_DIR when set, otherwise the folder the build
// names (Debian's fonts-liberation).
std::string DrawingFontFolder();

// Makes the process's font configuration the fonts of `folder` alone, rendered as the
// system's default configuration renders them (slight hinting, greyscale antialiasing), with
// Arial and the generic sans-serif family meaning Liberation Sans. Must run before Qt's font
// database is loaded. Raises DataError naming the folder when Liberation Sans is not in it:
// pictures are refused rather than set in some other font.
void UseDrawingFontsOnly(const std::string& folder);

}  // namespace pistra
