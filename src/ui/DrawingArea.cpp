#include "ui/DrawingArea.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include "data/format.h"
#include "ui/MainWindow.h"
#include "render/canvas_painter.h"
#include "render/render.h"

namespace pistra {

DrawingArea::DrawingArea(MainWindow& window) : QWidget(&window), window_(window) {
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  black.setColor(QPalette::WindowText, Qt::white);
  setPalette(black);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  picture_ = new QLabel(this);
  picture_->setAlignment(Qt::AlignCenter);
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("Readout"));
  readout_->setGeometry(0, 0, MainWindow::kReadoutWidth, MainWindow::kReadoutHeight);
  readout_->setAutoFillBackground(true);
  readout_->setPalette(black);
  readout_->setAlignment(Qt::AlignCenter);
  readout_->hide();
  readout_->setEnabled(false);
  // The pointer passes through the panel to the drawing below it, so the read-out keeps
  // following it in the corner the panel covers.
  readout_->setAttribute(Qt::WA_TransparentForMouseEvents);

  band_ = new QRubberBand(QRubberBand::Rectangle, this);
}

void DrawingArea::SetStartPicture(const QPixmap& picture) {
  picture_->setPixmap(picture);
}

void DrawingArea::EndSplash() {
  picture_->hide();
  picture_->setPixmap(QPixmap());
  readout_->show();
}

void DrawingArea::paintEvent(QPaintEvent*) {
  itemlist& list = window_.ItemList();
  if (list.empty()) return;  // black, or the start picture
  window_.Rendered();
  QPainter painter(this);
  PainterCanvas canvas(painter, width(), height(), false);
  Render(list, CurrentView(list), canvas, RenderOptions{false, window_.ShowDimensions()});
}

void DrawingArea::resizeEvent(QResizeEvent*) {
  picture_->setGeometry(rect());
  window_.ClientResized(width(), height());
}

DrawingPoint DrawingArea::ToDrawingAt(QPoint pointer) const {
  return ToDrawing(CurrentView(window_.ItemList()), pointer.x(), pointer.y(), height());
}

QString DrawingArea::ReadoutText(QPoint pointer) const {
  const DrawingPoint p = ToDrawingAt(pointer);
  const double x = p.x - origin_.x;
  const double y = p.y - origin_.y;
  const bool millimetres = window_.ctx_.ItemList.units == 1;
  const int width = millimetres ? 6 : 7;
  const int decimals = millimetres ? 2 : 3;
  const std::string text =
      "(" + FormatWidth(x, width, decimals) + ", " + FormatWidth(y, width, decimals) + ")";
  return QString::fromStdString(text);
}

void DrawingArea::mousePressEvent(QMouseEvent* event) {
  // The right button opens the pop-up menu; it never starts a band. Nor does a click on the
  // start picture, which opens the part-number command when released.
  if (event->button() == Qt::RightButton || mode_ != MouseMode::Idle) return;
  if (window_.SplashShown()) return;
  bandStart_ = bandCorner_ = event->position().toPoint();
  band_->setGeometry(QRect(bandStart_, bandCorner_).normalized());
  band_->show();
  mode_ = MouseMode::Band;
}

void DrawingArea::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (mode_ == MouseMode::Band) {
    bandCorner_ = at;
    band_->setGeometry(QRect(bandStart_, bandCorner_).normalized());
  }
  readout_->setText(ReadoutText(at));
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return;
  // The start picture covers the whole area: a click on it is the picture's, never a band
  // or the origin click that "Set Origin" waits for.
  if (window_.SplashShown()) {
    if (event->button() == Qt::LeftButton) window_.PartNumberCommand();
    return;
  }
  if (mode_ == MouseMode::Band) {
    band_->hide();
    mode_ = MouseMode::Idle;
    // The band's far corner is where the last move left it, not the release position.
    if (std::abs(bandCorner_.x() - bandStart_.x()) > kBandMinimum &&
        std::abs(bandCorner_.y() - bandStart_.y()) > kBandMinimum) {
      ZoomToBand();
    }
  }
  if (mode_ == MouseMode::Origin) {
    mode_ = MouseMode::Idle;
    origin_ = ToDrawingAt(event->position().toPoint());
  }
}

void DrawingArea::ZoomToBand() {
  itemlist& list = window_.ItemList();
  const DrawingPoint a = ToDrawingAt(bandStart_);
  const DrawingPoint b = ToDrawingAt(bandCorner_);
  SaveView(list);
  ZoomWindow(list, a.x, b.x, a.y, b.y, width(), height(), 1.0);
  update();
}

void DrawingArea::contextMenuEvent(QContextMenuEvent* event) {
  window_.Popup()->popup(event->globalPos());
}

}  // namespace pistra
