/*
 * Runs the accessory picker: two lists on stacked pages, a tab bar that turns the pages, and an
 * event filter that takes over some of the lists' keys. ShowModal empties the result and then
 * blocks; a double click or Enter stores the part number and accepts. Escape accepts as well, so a
 * caller must look at Selected and not at the dialog's result. Between construction and
 * destruction a callback on the shared lists refills one of the pages.
 */
#include "ui/Faccess.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <vector>

#include "accessories/acclists.h"
#include "ui/Glenf.h"

namespace pistra {

namespace {

// Tabs and pages are numbered in opposite order: tab 0 belongs to page 1 and tab 1 to page 0. A
// tab index must go through TabSet1Change before it is used as a page index.
constexpr int kAllAccessoriesTab = 0;
constexpr int kThisCylinderTab = 1;
constexpr int kThisCylPage = 0;
constexpr int kAllPage = 1;

QListWidget* MakeList(const char* name) {
  auto* list = new QListWidget;
  list->setObjectName(name);
  list->setUniformItemSizes(true);
  return list;
}

void Fill(QListWidget* list, const std::vector<std::string>& entries) {
  // Clearing deletes the old items, so no item pointer may be kept across a refill.
  list->clear();
  for (const std::string& entry : entries) {
    auto* item = new QListWidgetItem(FromCp1252(entry), list);
    item->setSizeHint(QSize(0, 16));
  }
}

}  // namespace

Taccess::Taccess(AccessoryLists& lists, QWidget* parent) : QDialog(parent), lists_(lists) {
  setObjectName("Taccess");
  setWindowTitle("Accessories");

  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  ListBox1 = MakeList("ListBox1");
  ListBox2 = MakeList("ListBox2");
  Notebook1->insertWidget(kThisCylPage, ListBox1);
  Notebook1->insertWidget(kAllPage, ListBox2);

  TabSet1 = new QTabBar(this);
  TabSet1->setObjectName("TabSet1");
  TabSet1->setShape(QTabBar::RoundedSouth);
  TabSet1->insertTab(kAllAccessoriesTab, "All Accessories");
  TabSet1->insertTab(kThisCylinderTab, "This Cylinder");
  TabSet1->setCurrentIndex(kThisCylinderTab);
  // The tab signal is not connected yet, so the matching page has to be set by hand here.
  Notebook1->setCurrentIndex(kThisCylPage);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addWidget(TabSet1);
  resize(420, 300);

  for (QListWidget* list : {ListBox1, ListBox2}) {
    list->installEventFilter(this);
    connect(list, &QListWidget::itemDoubleClicked, this, [this, list] { ListBox1DblClick(list); });
  }
  connect(TabSet1, &QTabBar::currentChanged, this, &Taccess::TabSet1Change);

  // FormCreate: "All Accessories" is read once; "This Cylinder" follows every cylinder load.
  Fill(ListBox2, lists_.all());
  RebuildCylinderList();
  // The assignment replaces any earlier callback, so one dialog at a time can follow a given set
  // of lists.
  lists_.changed = [this] { RebuildCylinderList(); };
}

Taccess::~Taccess() {
  // The callback holds this dialog's address and the lists live longer; a later cylinder load
  // would otherwise call into a destroyed object.
  lists_.changed = nullptr;
}

int Taccess::ShowModal() {
  FormShow();
  return exec();
}

void Taccess::FormShow() {
  // Closing the dialog by its window frame leaves Selected alone, so an old choice would be
  // returned again without this.
  Selected.clear();
}

void Taccess::RebuildCylinderList() {
  Fill(ListBox1, lists_.thisCylinder());
}

// The entry must be selected, not merely current: a list given the keyboard focus makes its
// first entry current without the user having picked it.
void Taccess::ListBox1DblClick(QListWidget* list) {
  const QListWidgetItem* item = list->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  Selected = SelectedPartNumber(ToCp1252(item->text()));
  accept();
}

void Taccess::TabSet1Change(int tab) {
  Notebook1->setCurrentIndex(tab == kAllAccessoriesTab ? kAllPage : kThisCylPage);
}

QListWidget* Taccess::OtherList(QListWidget* list) const {
  return list == ListBox1 ? ListBox2 : ListBox1;
}

void Taccess::ListBoxKeyPress(QListWidget* list, int key) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) ListBox1DblClick(list);
}

void Taccess::ListBoxKeyUp(QListWidget* list, int key) {
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    QListWidget* other = OtherList(list);
    // The tab change also turns the page through TabSet1Change. It comes before setFocus because a
    // list on a hidden page cannot take the focus.
    TabSet1->setCurrentIndex(other == ListBox2 ? kAllAccessoriesTab : kThisCylinderTab);
    other->setFocus();
  } else if (key == Qt::Key_Escape) {
    Selected.clear();
    accept();
  }
}

// The lists take Enter, Tab and Escape before the dialog's own key handling would.
bool Taccess::eventFilter(QObject* watched, QEvent* event) {
  auto* list = qobject_cast<QListWidget*>(watched);
  // Both key handlers run on the press, ListBoxKeyUp included; releases go on to the base class.
  if (list == nullptr || event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  const int key = static_cast<QKeyEvent*>(event)->key();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ListBoxKeyPress(list, key);
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
      ListBoxKeyUp(list, key);
      return true;
    default:
      return QDialog::eventFilter(watched, event);
  }
}

}  // namespace pistra
