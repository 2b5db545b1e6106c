#pragma once
// PNG files of line drawings. A drawing on a plain background holds a handful of colours: the
// background, the pens' inks, and the shades that antialiased text leaves between the
// background and an ink. Such a picture is written as an indexed (palette) PNG without row
// filters, which encodes several times faster than a true-colour PNG with adaptive filters and
// gives a smaller file that looks the same.

#include <QImage>

#include <string>
#include <vector>

#include "render/canvas.h"

namespace pistra {

// The image as the bytes of an indexed PNG file. With at most 256 colours every pixel is kept
// exactly. With more, the palette holds `inks` (the background first, then the pens' colours)
// exactly and evenly spaced shades from the background to each ink, and every other pixel
// takes the palette colour nearest to it: a pixel in an ink or the background stays exact, a
// text edge moves by less than one shade step. Without inks such an image is written in true
// colour. The image's resolution is kept. Returns an empty string when the encoder fails.
std::string EncodePng(const QImage& image, const std::vector<Rgb>& inks);

// A blank (uninitialised) RGB32 image of `width` x `height` to paint a picture into. One of
// 2 to 16 MB lies in memory the kernel may map in pages of 2 MB rather than 4 kB: a picture
// of 1600 x 1000 then costs a few page faults instead of some 1,600, which is much of what a
// single picture costs a process that draws one and ends. Null when there is no memory.
QImage PaintableImage(int width, int height);

// What a thread's PNG pictures reuse from one picture to the next instead of allocating and
// faulting in megabytes for each: the painted image and the encoder's row of indices. Owned
// by the drawing context (one per thread), never shared between threads.
struct PngBuffers {
  QImage image;
  std::vector<unsigned char> pixels;
};

// EncodePng with the encoder's row in `buffers`.
std::string EncodePng(const QImage& image, const std::vector<Rgb>& inks, PngBuffers& buffers);

}  // namespace pistra
