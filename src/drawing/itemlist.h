#pragma once
// The drawing: one ordered chain of typed entities that every builder appends to and every
// output (screen, printer, pictures, DXF) reads from head to tail. The list also carries
// what travels with a drawing: the view transform, the text size used for annotation, the
// units and the DXF output settings.

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace pistra {

// Entity kinds.
inline constexpr char kLine = '1';
inline constexpr char kArc = '2';
inline constexpr char kCircle = '4';
inline constexpr char kText = '5';
inline constexpr char kArrowhead = '6';

// Pens. A pen of 10 or more draws like pen - 10.
inline constexpr int kPrimaryPen = 0;
inline constexpr int kHiddenPen = 1;
inline constexpr int kDimensionPen = 2;
inline constexpr int kFourthPen = 4;
inline int BasePen(int pen) { return pen > 9 ? pen - 10 : pen; }

// The diameter sign, byte 0xD8 of Windows-1252.
inline constexpr char kDiameterSign[] = "\xD8";

// One entity. The meaning of the numeric slots depends on the kind:
//   Line       x1,y1 start   x2,y2 end
//   Arc        x1,y1 centre  r radius   a1 start angle  a2 end angle (radians, CCW)
//   Circle     x1,y1 centre  r radius
//   Text       x1,y1 anchor  r height   a1 alignment code
//   Arrowhead  x1,y1 tip     x2,y2 first back corner   a1,a2 second back corner
// Slots a kind does not use hold 0.
struct pdwgitem {
  char kind = kLine;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0, a1 = 0, a2 = 0;
  std::int8_t pen = 0;
  // A note in the catalogue's own words: any length in it is in inches, whatever the
  // drawing's units (NoteText gives it in the drawing's units).
  bool catalogueNote = false;
  // A leader note's text: the point its leader aims at and the radius of the circle its
  // arrow stops on (0: on the point itself), so that the note can be moved and its leader
  // drawn again to the same aim. Unset on every other entity.
  struct LeaderAim {
    bool set = false;
    double x = 0, y = 0, radius = 0;
  } leader;
  pdwgitem* next = nullptr;  // owned by the list, never by the entity
  std::string text;
};

class itemlist {
 public:
  itemlist() = default;
  ~itemlist();
  itemlist(const itemlist&) = delete;
  itemlist& operator=(const itemlist&) = delete;

  // View: the one-level zoom-previous slot (empty while prevScale is 0) and the current
  // transform, screen = drawing * scale + offset (y flipped by the target height).
  double prevScale = 0;
  std::int32_t prevXOff = 0, prevYOff = 0;
  double scale = 1.0;

  // Annotation.
  double autoTextHeight = 0;  // computed by the build
  double textHeight = 0;      // height of new texts; unit of gaps and arrow sizes
  double charWidth = 0;       // estimated character width, fraction of textHeight

  double unitFactor = 1.0;  // drawing units per inch: 1.0 or 25.4
  std::int32_t xOff = 0, yOff = 0;
  std::int32_t dxfDims = 1;   // 1: dimension-pen entities go into DXF files
  std::int32_t autoText = 1;  // 1: the build sets textHeight from autoTextHeight
  std::uint8_t units = 0;     // 0 inches, 1 millimetres

  // One-shot insertion mark: the next Append links directly after this entity.
  pdwgitem* insertAfter = nullptr;

  std::array<std::string, 3> layerName{"PRIMARY", "HIDDEN", "DIMS"};  // pens 0, 1, 2
  std::array<std::uint8_t, 3> decimals{0, 2, 3};  // by precision index

  pdwgitem* head() const { return head_; }
  pdwgitem* tail() const { return tail_; }
  bool empty() const { return head_ == nullptr; }

  // Links a freshly built entity into the chain; the list takes ownership.
  void Append(pdwgitem* entity);
  // Removes one entity of this chain and frees it.
  void Unlink(pdwgitem* entity);
  // Frees every entity and empties the zoom-previous slot; view and settings stay.
  void ClearDrawing();

  // Read-only walk over the chain: for (const pdwgitem& e : list).
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = pdwgitem;
    using difference_type = std::ptrdiff_t;
    using pointer = const pdwgitem*;
    using reference = const pdwgitem&;
    explicit const_iterator(const pdwgitem* p = nullptr) : p_(p) {}
    reference operator*() const { return *p_; }
    pointer operator->() const { return p_; }
    const_iterator& operator++() {
      p_ = p_->next;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      p_ = p_->next;
      return old;
    }
    bool operator==(const const_iterator& o) const { return p_ == o.p_; }

   private:
    const pdwgitem* p_;
  };
  const_iterator begin() const { return const_iterator(head_); }
  const_iterator end() const { return const_iterator(nullptr); }
  std::size_t size() const;

 private:
  pdwgitem* head_ = nullptr;
  pdwgitem* tail_ = nullptr;
};

// The primitive operations every builder uses. Coordinates and sizes in drawing units.
void Append(itemlist& list, pdwgitem* entity);
void Unlink(itemlist& list, pdwgitem* entity);
void ClearDrawing(itemlist& list);
void AddLine(itemlist& list, int pen, double x1, double y1, double x2, double y2);
void AddArc(itemlist& list, int pen, double cx, double cy, double r, double startAngle,
            double endAngle);
// The arc through three points, from the first counter-clockwise to the third.
void AddArc3(itemlist& list, int pen, double x1, double y1, double x2, double y2, double x3,
             double y3);
void AddCircle(itemlist& list, int pen, double cx, double cy, double r);
pdwgitem* AddText(itemlist& list, const std::string& text, int pen, double x, double y,
                  double alignment, double height);
// A dimension-pen Line from the tip to the tail, then a filled arrowhead `size` long at the tip.
void AddArrow(itemlist& list, double tipX, double tipY, double tailX, double tailY, double size);
// 0 inches (factor 1.0, decimals 0, 2, 3); anything else millimetres (25.4; 0, 0, 1).
void SetUnits(itemlist& list, int units);

}  // namespace pistra
