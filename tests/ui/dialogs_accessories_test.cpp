// The Accessories dialog: its two lists, the tabs, and choosing with the mouse and the keys.

#include <gtest/gtest.h>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "accessories/acclists.h"
#include "data/rlod.h"
#include "ui/Faccess.h"

namespace pistra {
namespace {

// Texts are taken in row order, so a comparison with the result checks the order of the entries as
// well as their wording.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> items;
  for (int i = 0; i < list->count(); ++i)
    items.push_back(list->item(i)->text().toStdString());
  return items;
}

struct AccessoriesDialog : ::testing::Test {
  AccessoriesDialog()
      : lists({"M117001 Nose mount 5/16-32", "M117004 Nose mount 7/16-20",
               "M127001 Rod clevis 5-40", "M127006 Rod clevis 5/16-24", "M129003 Pivot mount"}),
        dlg(std::make_unique<Taccess>(lists)) {}

  // A 1500 nose-mount cylinder: rod .5 (clevis 6), nose .3 with its thread (mount 4), pivot
  // hole .25 (M129003).
  void LoadCylinder(const std::string& partNumber) {
    rlod record;
    record.RodDiameter = 0.5;
    record.NoseDiameter = 0.3;
    record.NoseLength = 0.5;
    record.PivotHoleDiameter = 0.25;
    // No call to the dialog follows this: an existing dialog picks up the rebuilt list by itself,
    // which the tests rely on.
    lists.RebuildCylinderList(partNumber, record);
  }
  // Shows the dialog without blocking, as ShowModal would before its loop.
  void Show() {
    dlg->FormShow();
    dlg->show();
  }
  // The key event is delivered to the given list itself, so callers must name the list that is
  // meant to handle it.
  void Press(QListWidget* list, Qt::Key key) {
    list->setFocus();
    QTest::keyClick(list, key);
  }

  // Declared before dlg because the dialog is constructed from it and follows its rebuilds;
  // members are destroyed in reverse order, so the dialog goes first.
  AccessoryLists lists;
  std::unique_ptr<Taccess> dlg;
};

TEST_F(AccessoriesDialog, StartsOnThisCylinderWithAllAccessoriesRead) {
  EXPECT_EQ(dlg->windowTitle(), "Accessories");
  EXPECT_EQ(dlg->TabSet1->count(), 2);
  EXPECT_EQ(dlg->TabSet1->tabText(0), "All Accessories");
  EXPECT_EQ(dlg->TabSet1->tabText(1), "This Cylinder");
  EXPECT_EQ(dlg->TabSet1->currentIndex(), 1);
  // Tabs and list numbers run crosswise: tab 0 shows ListBox2 and tab 1 shows ListBox1.
  EXPECT_EQ(dlg->Notebook1->currentWidget(), dlg->ListBox1);
  EXPECT_EQ(Items(dlg->ListBox1), std::vector<std::string>{});
  EXPECT_EQ(Items(dlg->ListBox2), lists.all());
}

TEST_F(AccessoriesDialog, ThisCylinderFollowsEveryCylinderLoad) {
  LoadCylinder("1500D01-01A");
  // Entries come in the order rod, nose, pivot, with the reload entry last. Rod .5 gives M127006,
  // nose .3 gives M117004 and pivot hole .25 gives M129003, so the reload entry is row 3.
  EXPECT_EQ(Items(dlg->ListBox1),
            (std::vector<std::string>{"M127006 Rod clevis 5/16-24", "M117004 Nose mount 7/16-20",
                                      "M129003 Pivot mount", "1500D01-01A - Reload Cylinder"}));
  LoadCylinder("1500D02-03A");
  // Still four entries after a second load: the new list replaces the old one instead of being
  // appended to it.
  EXPECT_EQ(dlg->ListBox1->count(), 4);
  EXPECT_EQ(dlg->ListBox1->item(3)->text(), "1500D02-03A - Reload Cylinder");

  dlg.reset();  // a load after the dialog is gone must not reach it
  LoadCylinder("1500D01-01A");
  EXPECT_EQ(lists.thisCylinder().size(), 4U);
}

TEST_F(AccessoriesDialog, TabsShowTheirPages) {
  dlg->TabSet1->setCurrentIndex(0);
  EXPECT_EQ(dlg->Notebook1->currentWidget(), dlg->ListBox2);
  dlg->TabSet1->setCurrentIndex(1);
  EXPECT_EQ(dlg->Notebook1->currentWidget(), dlg->ListBox1);
}

TEST_F(AccessoriesDialog, ChoosingReloadCylinderSelectsThePartNumber) {
  LoadCylinder("1500D01-01A");
  Show();
  // Row 3 reads "1500D01-01A - Reload Cylinder"; only the part number in front of the suffix ends
  // up in Selected.
  dlg->ListBox1->setCurrentRow(3);
  dlg->ListBox1DblClick(dlg->ListBox1);
  EXPECT_EQ(dlg->Selected, "1500D01-01A");
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(AccessoriesDialog, DoubleClickWithoutASelectionDoesNothing) {
  Show();
  // Row -1 leaves the list with no current item, so the handler, which serves both lists, has
  // nothing to choose from.
  dlg->ListBox2->setCurrentRow(-1);
  dlg->ListBox1DblClick(dlg->ListBox2);
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Selected, "");
}

TEST_F(AccessoriesDialog, EnterChoosesTheEntryOfEitherList) {
  LoadCylinder("1500D01-01A");
  struct Case {
    int tab;
    int row;
    const char* selected;
  };
  // Tab 0, row 2 is "M127001 Rod clevis 5-40" from the full list; tab 1, row 0 is the rod clevis
  // found for the loaded cylinder. One dialog serves both passes, so each has to show it again
  // after the previous choice closed it.
  for (const Case c : {Case{0, 2, "M127001"}, Case{1, 0, "M127006"}}) {
    Show();
    dlg->TabSet1->setCurrentIndex(c.tab);
    auto* list = static_cast<QListWidget*>(dlg->Notebook1->currentWidget());
    list->setCurrentRow(c.row);
    Press(list, Qt::Key_Return);
    EXPECT_EQ(dlg->Selected, c.selected);
    EXPECT_FALSE(dlg->isVisible());
  }
}

// A list that takes the keyboard focus marks its first entry as current without selecting
// it; Enter or a double click then must not choose an entry the user never picked.
TEST_F(AccessoriesDialog, EnterOnACurrentButUnselectedEntryDoesNothing) {
  LoadCylinder("1500D01-01A");
  for (QListWidget* list : {dlg->ListBox1, dlg->ListBox2}) {
    Show();
    list->clearSelection();
    // NoUpdate moves the current item but leaves the selection empty, which separates the two
    // states that a plain setCurrentRow would change together.
    list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    ASSERT_NE(list->currentItem(), nullptr);
    Press(list, Qt::Key_Return);
    dlg->ListBox1DblClick(list);
    EXPECT_TRUE(dlg->isVisible()) << list->objectName().toStdString();
    EXPECT_EQ(dlg->Selected, "") << list->objectName().toStdString();
    // Once the entry is selected, Enter takes it.
    list->setCurrentRow(0);
    Press(list, Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible()) << list->objectName().toStdString();
    EXPECT_EQ(dlg->Selected, SelectedPartNumber(list->item(0)->text().toStdString()));
  }
}

TEST_F(AccessoriesDialog, TabSwitchesToTheOtherListAndItsTab) {
  Show();
  Press(dlg->ListBox1, Qt::Key_Tab);
  EXPECT_EQ(dlg->TabSet1->currentIndex(), 0);
  EXPECT_EQ(dlg->Notebook1->currentWidget(), dlg->ListBox2);
  // The second key goes to ListBox2 because that page is now in front; from there Tab leads back
  // to index 1, so the key cycles between the two lists.
  Press(dlg->ListBox2, Qt::Key_Tab);
  EXPECT_EQ(dlg->TabSet1->currentIndex(), 1);
  EXPECT_EQ(dlg->Notebook1->currentWidget(), dlg->ListBox1);
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(AccessoriesDialog, EscapeClosesWithOkAndNothingSelected) {
  Show();
  // A selected row and a leftover value are both in place, so an empty Selected afterwards shows
  // that Escape discards them. The result is Accepted here just as after a choice, so only
  // Selected tells the two apart.
  dlg->ListBox2->setCurrentRow(0);
  dlg->Selected = "left over";
  Press(dlg->ListBox2, Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(dlg->Selected, "");
}

TEST_F(AccessoriesDialog, ShowingClearsTheLastChoice) {
  Show();
  dlg->ListBox2->setCurrentRow(0);
  dlg->ListBox1DblClick(dlg->ListBox2);
  // Makes sure there is a choice to clear; otherwise the final check would pass without showing
  // anything.
  ASSERT_EQ(dlg->Selected, "M117001");
  Show();
  EXPECT_EQ(dlg->Selected, "");
}

}  // namespace
}  // namespace pistra
