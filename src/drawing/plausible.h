#pragma once
// Whether a built drawing is one a CAD program, the screen and the printer can use. A damaged
// data file (a stroke pitch of 1e-320, a cap value of -1e308, a shape coordinate of 2^31) can
// build a drawing at infinite or absurd positions, which would be written into DXF files as
// "inf" or as numbers no CAD program places sensibly.

#include <string>

#include "drawing/itemlist.h"

namespace pistra {

// No coordinate, radius or text height of a real cylinder or accessory comes near this many
// drawing units. The largest catalogue cylinders are well under 2000 mm long with their
// dimension rows and end views; 100000 units is 100 m in millimetres and over 2.5 km in
// inches. It keeps a wide margin for any catalogue while refusing the values only a damaged
// file produces, and keeps screen positions (drawing units times a zoom factor, held in 32-bit
// integers) and the six-decimal numbers of DXF files in range.
inline constexpr double kDrawingBound = 100000;

// A text height the DXF file writes as 0 (six decimals) shows no text anywhere.
inline constexpr double kSmallestTextHeight = 0.0000005;

// Empty when every number of every entity is finite and within kDrawingBound and every text
// height reaches kSmallestTextHeight; otherwise a description of the first value that does
// not, for example "a Line end point at x = inf".
std::string ImplausibleValue(const itemlist& list);

}  // namespace pistra
