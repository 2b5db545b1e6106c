#pragma once
// The length prompt "Get Length": a horizontal scroll bar in sixteenths of an inch with the
// chosen length read out in inches. The part-number dialog asks it for the rod extension and
// the thread extension. It is made once and reused; the bar keeps its position between
// showings, so a second extension starts where the first one was left.

#include <QDialog>
#include <QString>
#include <string>
#include <string_view>

#include "render/canvas_text.h"

class QLabel;
class QPushButton;
class QScrollBar;
class QTabWidget;

namespace pistra {

// What the part-number dialog needs from a length prompt (a test hands in its own answers).
class LengthPrompt {
 public:
  virtual ~LengthPrompt() = default;
  // The chosen length in inches, or -1 when the user cancelled.
  virtual double GetLength(const QString& prompt, int maximum) = 0;
};

class tglen : public QDialog, public LengthPrompt {
  Q_OBJECT

 public:
  explicit tglen(QWidget* parent = nullptr);

  // Shows the prompt modally with the bar limited to `maximum` sixteenths.
  double GetLength(const QString& prompt, int maximum) override;

  // The value the read-out shows, read back from its text (position / 16 to three decimals).
  double ShownLength() const;

  QLabel* Label3 = nullptr;  // the prompt
  QScrollBar* ScrollBar1 = nullptr;
  QLabel* Label2 = nullptr;  // the read-out
  QPushButton* OKbtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 public slots:
  void ScrollBar1Change();

 private:
  QTabWidget* PageControl1 = nullptr;
};

}  // namespace pistra
