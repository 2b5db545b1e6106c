#include "render/png.h"

#include <png.h>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace pistra {

namespace {

// Row filters predict smooth gradients; on the palette indices of line art they only cost time.
// zlib's run-length strategy finds the long runs of one index that line art is made of, at the
// cost of its fastest level and a smaller file than a true-colour PNG of the same pixels (see
// docs/performance.md for the figures).
constexpr int kZlibLevel = 1;
constexpr int kZlibStrategy = 3;  // Z_RLE, without including zlib's header for one constant

// The PNG bytes collect in a string the caller owns. A failure to grow it is remembered rather
// than thrown, since an exception must not cross the C library's frames.
struct Sink {
  std::string* out;
  bool failed;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t length) noexcept {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (sink->failed) return;
  try {
    sink->out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink->failed = true;
  }
}

void Flush(png_structp) noexcept {}

// The distinct colours of a picture, each with the palette index it is written as (-1 until
// known). Drawings repeat the colour of the pixel before nearly always and runs are skipped
// before a colour is looked up; antialiased text gives a few hundred colours at most.
class ColourTable {
 public:
  static constexpr int kMaxColours = 8192;

  // The slot of `rgb`, adding it when new; -1 once the table is full.
  int SlotOf(std::uint32_t rgb) {
    std::uint32_t slot = Hash(rgb);
    while (keys_[slot] != kEmpty) {
      if (keys_[slot] == rgb) return static_cast<int>(slot);
      slot = (slot + 1) & (kSlots - 1);
    }
    if (count_ == kMaxColours) return -1;
    keys_[slot] = rgb;
    order_[static_cast<std::size_t>(count_++)] = slot;
    return static_cast<int>(slot);
  }

  int Count() const { return count_; }
  // The slot of the n-th colour in the order first seen.
  std::uint32_t Slot(int n) const { return order_[static_cast<std::size_t>(n)]; }
  std::uint32_t Key(std::uint32_t slot) const { return keys_[slot]; }
  std::int16_t& Index(std::uint32_t slot) { return indices_[slot]; }

 private:
  static constexpr std::uint32_t kSlots = 4 * kMaxColours;  // a power of two
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;       // keys have their alpha cleared

  static std::uint32_t Hash(std::uint32_t rgb) {
    return (rgb * 2654435761u) >> 17;  // Knuth's multiplier, the top fifteen bits
  }

  std::vector<std::uint32_t> keys_ = std::vector<std::uint32_t>(kSlots, kEmpty);
  std::vector<std::int16_t> indices_ = std::vector<std::int16_t>(kSlots, -1);
  std::vector<std::uint32_t> order_ = std::vector<std::uint32_t>(kMaxColours, 0);
  int count_ = 0;
};

std::uint32_t Pack(const Rgb& c) {
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// The inks exactly, then shades from the background (the first ink) towards each other ink,
// evenly spaced. A few inks fit sixteen colours with two shades each, which halves what the
// compressor reads; more inks take a palette of 256 with as many shades as fit.
std::vector<std::uint32_t> InkPalette(const std::vector<Rgb>& inks) {
  std::vector<std::uint32_t> palette;
  for (const Rgb& ink : inks) {
    if (std::find(palette.begin(), palette.end(), Pack(ink)) == palette.end()) {
      palette.push_back(Pack(ink));
    }
  }
  if (palette.size() < 2 || palette.size() > 200) return {};
  const std::uint32_t ground = palette.front();
  const int colours = static_cast<int>(palette.size());
  const int others = colours - 1;
  const int size = colours + 2 * others <= 16 ? 16 : 256;
  const int shades = (size - colours) / others;
  const auto channel = [](std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
  for (int i = 1; i <= others; ++i) {
    const std::uint32_t ink = palette[static_cast<std::size_t>(i)];
    for (int k = 1; k <= shades; ++k) {
      std::uint32_t shade = 0;
      for (int shift : {16, 8, 0}) {
        const int from = channel(ground, shift);
        const double step = (channel(ink, shift) - from) * static_cast<double>(k) / (shades + 1);
        shade |= static_cast<std::uint32_t>(std::lround(from + step)) << shift;
      }
      palette.push_back(shade);
    }
  }
  return palette;
}

int Nearest(std::uint32_t rgb, const std::vector<std::uint32_t>& palette) {
  int best = 0;
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    int distance = 0;
    for (int shift : {16, 8, 0}) {
      const int d = static_cast<int>((rgb >> shift) & 0xFF) -
                    static_cast<int>((palette[i] >> shift) & 0xFF);
      distance += d * d;
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

struct Layout {
  int width;
  int height;
  int colourType;
  int bitDepth;
  int dotsPerMetreX;
  int dotsPerMetreY;
};

// Writes row `y` of the picture, as the file lays it out, into `out`. Never throws: it runs
// between the C library's calls.
struct RowSource {
  void (*fill)(const void* context, int y, png_byte* out) noexcept;
  const void* context;
};

template <typename Fill>
RowSource RowsOf(const Fill& fill) {
  return {[](const void* context, int y, png_byte* out) noexcept {
            (*static_cast<const Fill*>(context))(y, out);
          },
          &fill};
}

// Runs the C library over rows the caller lays out one at a time into `row`, so that no more
// than a row of the file's pixels is ever held. Every object with a destructor lives in the
// caller, so the library's long jump on an error skips none.
bool Encode(const Layout& layout, const RowSource& rows, png_bytep row, const png_color* palette,
            int paletteSize, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, WriteBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) png_set_PLTE(png, info, palette, paletteSize);
  if (layout.dotsPerMetreX > 0 && layout.dotsPerMetreY > 0) {
    png_set_pHYs(png, info, static_cast<png_uint_32>(layout.dotsPerMetreX),
                 static_cast<png_uint_32>(layout.dotsPerMetreY), PNG_RESOLUTION_METER);
  }
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    // Every index is one of the palette's by construction: the library need not look at each
    // pixel again to make sure.
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    png_set_check_for_invalid_index(png, 0);
#endif
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kZlibLevel);
    png_set_compression_strategy(png, kZlibStrategy);
  }
  png_write_info(png, info);
  for (int y = 0; y < layout.height; ++y) {
    rows.fill(rows.context, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::uint32_t PixelAt(const std::uint32_t* row, int x) { return row[x] & 0xFFFFFFu; }

// Where the run of row[x]'s value that starts at x ends: the first later position holding
// another value, or `width`. Line art is mostly long runs of the background, compared here
// four pixels at a time.
int RunEnd(const std::uint32_t* row, int x, int width) {
  const std::uint32_t pixel = row[x];
  ++x;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(pixel));
  for (; x + 4 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const unsigned same =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(four, wanted)));
    if (same != 0xFFFFu) return x + __builtin_ctz(~same & 0xFFFFu) / 4;
  }
#endif
  while (x < width && row[x] == pixel) ++x;
  return x;
}

// Pixels [start, end) of a row of four-bit indices set to `index`, the row written from left
// to right: a run that starts in a byte's low half completes the byte its left neighbour
// began; one that ends in a byte's high half leaves the low half zero for the next run.
void FillNibbles(png_byte* out, int start, int end, png_byte index) {
  int x = start;
  if ((x & 1) != 0) {
    out[x / 2] = static_cast<png_byte>((out[x / 2] & 0xF0) | index);
    ++x;
  }
  const int pairs = (end - x) / 2;
  if (pairs > 0) {
    std::memset(out + x / 2, index * 0x11, static_cast<std::size_t>(pairs));
    x += 2 * pairs;
  }
  if (x < end) out[x / 2] = static_cast<png_byte>(index << 4);
}

}  // namespace

QImage PaintableImage(int width, int height) {
  constexpr std::size_t kLargePage = std::size_t{2} << 20;
  if (width <= 0 || height <= 0) return {};
  const std::size_t bytes = std::size_t{4} * static_cast<std::size_t>(width) *
                            static_cast<std::size_t>(height);
  // Beyond a few large pages the kernel may first have to compact memory to find them free,
  // which costs more than the faults saved: a 4096 x 4096 picture in a fresh server took 33
  // or 165 ms with them, 84 ms without; a picture of the usual size gains 2 ms a process.
  constexpr std::size_t kMostInLargePages = 8 * kLargePage;
  if (bytes < kLargePage || bytes > kMostInLargePages) {
    return QImage(width, height, QImage::Format_RGB32);
  }
  // A block of whole large pages at a large page's boundary: mapped with one more page's
  // room, then trimmed at both ends. Where the kernel keeps large pages for those who ask
  // (madvise), the picture gets them; elsewhere it gets the usual small ones.
  const std::size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* block = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return QImage(width, height, QImage::Format_RGB32);
  const auto at = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t start = (at + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
  if (start > at) ::munmap(block, start - at);
  if (const std::size_t tail = kLargePage - (start - at); tail > 0) {
    ::munmap(reinterpret_cast<void*>(start + length), tail);
  }
  void* const pixels = reinterpret_cast<void*>(start);
  ::madvise(pixels, length, MADV_HUGEPAGE);  // a hint: refused, the small pages serve
  struct Mapping {
    void* at;
    std::size_t length;
  };
  Mapping* mapping = new (std::nothrow) Mapping{pixels, length};
  if (mapping == nullptr) {
    ::munmap(pixels, length);
    return QImage(width, height, QImage::Format_RGB32);
  }
  QImage image(
      static_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(4) * width,
      QImage::Format_RGB32,
      [](void* info) {
        const auto* m = static_cast<Mapping*>(info);
        ::munmap(m->at, m->length);
        delete m;
      },
      mapping);
  if (image.isNull()) {
    ::munmap(pixels, length);
    delete mapping;
  }
  return image;
}

std::string EncodePng(const QImage& source, const std::vector<Rgb>& inks) {
  PngBuffers buffers;
  return EncodePng(source, inks, buffers);
}

std::string EncodePng(const QImage& source, const std::vector<Rgb>& inks, PngBuffers& buffers) {
  const QImage image = source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  const int width = image.width();
  const int height = image.height();
  if (width <= 0 || height <= 0) return {};
  const auto line = [&image](int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
  };

  // The palette: the inks and their shades when the caller names the inks; otherwise the
  // picture's own colours when they fit, found in a pass of their own.
  ColourTable table;
  std::vector<std::uint32_t> palette = InkPalette(inks);
  if (palette.empty()) {
    bool fits = true;
    for (int y = 0; y < height && fits; ++y) {
      const std::uint32_t* row = line(y);
      for (int x = 0; x < width && fits;) {
        const std::uint32_t pixel = row[x];
        const int slot = table.SlotOf(pixel & 0xFFFFFFu);
        fits = slot >= 0 && table.Count() <= 256;
        if (fits && table.Index(static_cast<std::uint32_t>(slot)) < 0) {
          table.Index(static_cast<std::uint32_t>(slot)) =
              static_cast<std::int16_t>(palette.size());
          palette.push_back(pixel & 0xFFFFFFu);
        }
        while (++x < width && row[x] == pixel) {
        }
      }
    }
    if (!fits) palette.clear();
  }

  Layout layout{width,  height, PNG_COLOR_TYPE_PALETTE, palette.size() <= 16 ? 4 : 8,
                image.dotsPerMeterX(), image.dotsPerMeterY()};
  std::array<png_color, 256> colours{};
  std::vector<png_byte>& row = buffers.pixels;  // every byte of it is written for each row
  std::string bytes;
  bytes.reserve(64 * 1024);
  Sink sink{&bytes, false};
  bool encoded = false;
  if (!palette.empty()) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
      colours[i] = png_color{static_cast<png_byte>(palette[i] >> 16),
                             static_cast<png_byte>(palette[i] >> 8),
                             static_cast<png_byte>(palette[i])};
    }
    const auto indexOf = [&](std::uint32_t rgb) {
      const int slot = table.SlotOf(rgb);
      if (slot < 0) return static_cast<png_byte>(Nearest(rgb, palette));  // table full
      std::int16_t& index = table.Index(static_cast<std::uint32_t>(slot));
      if (index < 0) index = static_cast<std::int16_t>(Nearest(rgb, palette));
      return static_cast<png_byte>(index);
    };
    const std::size_t rowBytes = layout.bitDepth == 8 ? static_cast<std::size_t>(width)
                                                      : (static_cast<std::size_t>(width) + 1) / 2;
    row.resize(rowBytes);
    // Each run of one colour is written at once: a byte an index, or two indices a byte (the
    // first in the high four bits; an odd width's last byte has zero in its low four).
    const auto indexRow = [&](int y, png_byte* out) {
      const std::uint32_t* pixels = line(y);
      for (int x = 0; x < width;) {
        const png_byte index = indexOf(PixelAt(pixels, x));
        const int start = x;
        x = RunEnd(pixels, x, width);
        if (layout.bitDepth == 8) {
          std::memset(out + start, index, static_cast<std::size_t>(x - start));
        } else {
          FillNibbles(out, start, x, index);
        }
      }
    };
    encoded = Encode(layout, RowsOf(indexRow), row.data(), colours.data(),
                     static_cast<int>(palette.size()), &sink);
  } else {
    // A picture rather than a drawing: true colour, with the library's adaptive filters.
    layout.colourType = PNG_COLOR_TYPE_RGB;
    layout.bitDepth = 8;
    row.resize(static_cast<std::size_t>(width) * 3);
    const auto colourRow = [&](int y, png_byte* out) {
      const std::uint32_t* pixels = line(y);
      for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<png_byte>(pixels[x] >> 16);
        out[3 * x + 1] = static_cast<png_byte>(pixels[x] >> 8);
        out[3 * x + 2] = static_cast<png_byte>(pixels[x]);
      }
    };
    encoded = Encode(layout, RowsOf(colourRow), row.data(), colours.data(), 0, &sink);
  }
  if (!encoded || sink.failed) return {};
  return bytes;
}

}  // namespace pistra
