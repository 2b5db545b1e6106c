#pragma once
// "Ordering Information": the program's name and version over the ordering text of
// order.dat. The text is read once, when the box is made at start-up; a box without
// order.dat simply shows an empty text.

#include <QDialog>

class QLabel;
class QFrame;
class QPushButton;
class QTextEdit;

namespace pistra {

class DataFolder;

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(const DataFolder& folder, QWidget* parent = nullptr);

  QTextEdit* Memo1 = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QPushButton* OKButton = nullptr;

 private:
  void FormCreate(const DataFolder& folder);
};

}  // namespace pistra
