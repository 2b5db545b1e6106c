#pragma once
// The client area of the main window: paints the drawing, shows the start picture until the
// first drawing, zooms to a rectangle dragged with the mouse, sets the user origin and reads
// out the pointer's coordinates in drawing units.

#include <QPoint>
#include <QString>
#include <QWidget>

#include "drawing/view.h"

class QLabel;
class QRubberBand;

namespace pistra {

class MainWindow;

class DrawingArea : public QWidget {
  Q_OBJECT

 public:
  enum class MouseMode { Idle, Band, Origin };

  // A band must be wider and higher than this many pixels to zoom; smaller ones are clicks.
  static constexpr int kBandMinimum = 5;

  explicit DrawingArea(MainWindow& window);

  QLabel* Readout() const { return readout_; }
  QLabel* StartPicture() const { return picture_; }
  MouseMode Mode() const { return mode_; }
  DrawingPoint Origin() const { return origin_; }

  void SetStartPicture(const QPixmap& picture);
  // Hides the start picture and shows the read-out (the first render does this).
  void EndSplash();
  // "Set Origin": the next button release sets the user origin.
  void WaitForOrigin() { mode_ = MouseMode::Origin; }
  void ResetOrigin() { origin_ = DrawingPoint{}; }
  // The read-out text for a pointer position: "(%7.3f, %7.3f)" in inches,
  // "(%6.2f, %6.2f)" in millimetres, relative to the user origin.
  QString ReadoutText(QPoint pointer) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  DrawingPoint ToDrawingAt(QPoint pointer) const;
  void ZoomToBand();

  MainWindow& window_;
  QLabel* picture_ = nullptr;
  QLabel* readout_ = nullptr;
  QRubberBand* band_ = nullptr;
  MouseMode mode_ = MouseMode::Idle;
  QPoint bandStart_, bandCorner_;
  DrawingPoint origin_;
};

}  // namespace pistra
