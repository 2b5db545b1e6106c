#pragma once
// "Accessories": the user picks an accessory to draw from one of two lists, "This Cylinder"
// (the accessories sized for the cylinder loaded last, and an entry that draws it again) and
// "All Accessories" (every entry of vacc.DAT). A double click or Enter closes the dialog with
// the entry's part number in Selected; Escape closes it with Selected empty.

#include <QDialog>
#include <string>

class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTabBar;

namespace pistra {

class AccessoryLists;

class Taccess : public QDialog {
  Q_OBJECT

 public:
  // Shows `lists` and follows every rebuild of its "This Cylinder" list. The lists must
  // outlive the dialog.
  explicit Taccess(AccessoryLists& lists, QWidget* parent = nullptr);
  ~Taccess() override;

  int ShowModal();

  std::string Selected;  // part number of the chosen entry; empty when none was chosen

  QStackedWidget* Notebook1 = nullptr;  // page 0 "This Cyl", page 1 "All"
  QListWidget* ListBox1 = nullptr;      // this cylinder
  QListWidget* ListBox2 = nullptr;      // all accessories
  QTabBar* TabSet1 = nullptr;           // tab 0 "All Accessories", tab 1 "This Cylinder"

 public slots:
  void FormShow();
  void ListBox1DblClick(QListWidget* list);
  void TabSet1Change(int tab);
  void RebuildCylinderList();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListBoxKeyPress(QListWidget* list, int key);
  void ListBoxKeyUp(QListWidget* list, int key);
  QListWidget* OtherList(QListWidget* list) const;

  AccessoryLists& lists_;
};

}  // namespace pistra
