#pragma once
// Paper for printed drawings: the standard sheets, landscape, and the standard scale a
// drawing is placed at on them.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pistra {

// The ground a picture is drawn on: white for documents, black as on the screen.
enum class Background { White, Black };
std::optional<Background> BackgroundByName(std::string_view name);  // "white", "black"

// Auto: A4 for a drawing in millimetres, Letter for one in inches. Fit: a page the shape of
// the picture with the drawing fitted to it, at no scale.
enum class Paper { Auto, A4, A3, Letter, Tabloid, Fit };

// "a4", "a3", "letter", "tabloid" or "fit" (the words of the command line and the server).
std::optional<Paper> PaperByName(std::string_view name);

struct SheetSize {
  double width = 0, height = 0;  // millimetres, landscape
};
// The sheet of a paper for a drawing in these units (0 inches, 1 millimetres); Auto is
// resolved, Fit has no sheet (0 x 0).
SheetSize SheetOf(Paper paper, int units);

// A standard scale: paper length = drawing length * paper / drawing.
struct DrawingScale {
  int paper = 1, drawing = 1;
  double factor() const { return static_cast<double>(paper) / drawing; }
  std::string text() const;  // "SCALE 1:2"
};

// The standard scales from the largest down: 10:1, 5:1, 2:1, 1:1, 1:2, 1:5, ... 1:100.
std::span<const DrawingScale> StandardScales();

// The largest standard scale (10:1, 5:1, 2:1, 1:1, 1:2, 1:5, 1:10, ... 1:100) at which a
// drawing of width x height millimetres fits into an area of areaWidth x areaHeight
// millimetres; none when even the smallest does not.
std::optional<DrawingScale> ChooseScale(double width, double height, double areaWidth,
                                        double areaHeight);

}  // namespace pistra
