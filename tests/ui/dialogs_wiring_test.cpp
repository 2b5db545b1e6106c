// The dialogs plugged into the main window: each command opens its dialog and acts on what
// the dialog hands back. Modal dialogs are answered from a timer inside their own loop.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "data/rlod.h"
#include "dialogs_fixture.h"
#include "ui/Abt.h"
#include "ui/Cadopts.h"
#include "ui/Dialogs.h"
#include "ui/Faccess.h"
#include "ui/MainWindow.h"
#include "ui/Partnum.h"

namespace pistra {
namespace {

// Builds a small catalogue on disk and then a real window with real dialogs on it. The files come
// first because the window and the dialogs take their start values from them; the dialogs come
// last because they attach to the window.
struct WiredWindow : ::testing::Test {
  WiredWindow() {
    test::WriteCatalogue(dir);
    // Each accessory takes two lines, "ALL" and then its text, so these four lines make two list
    // rows: row 0 is M117004 and row 1 is M117099.
    dir.WriteLines("vacc.DAT", {"ALL", "M117004 Nose mount 7/16-20", "ALL",
                                "M117099 Nose mount not in PACCESS.DAT"});
    // The first digit is the show-dimensions choice, the second line the text height, then come
    // three layer names, and the last line is the units, 0 for inches.
    dir.WriteLines("SETTINGS.DAT", {"1 1 1", ".125", "PRIMARY", "HIDDEN", "DIMS", "0"});
    dir.WriteLines("order.dat", {"Order from the works"});
    window = std::make_unique<MainWindow>(dir.path());
    window->SetMessageSink([this](const QString& m) { messages.push_back(m.toStdString()); });
    dialogs = std::make_unique<Dialogs>(*window);
  }
  // The dialogs were built on a reference to the window, so they go while it still exists.
  ~WiredWindow() override { dialogs.reset(); }

  // Answers the part-number dialog with a typed part number once it shows.
  void TypeWhenShown(const std::string& partNumber) {
    TBtnBottomDlg* dlg = dialogs->partNumber();
    // The part number is captured by copy because this function returns before the timer fires; a
    // reference could be dangling by then.
    QTimer::singleShot(0, dlg, [dlg, partNumber] {
      dlg->PageControl1->setCurrentWidget(dlg->TabSheet2);
      dlg->Edit1->setText(QString::fromStdString(partNumber));
      dlg->OKBtn->click();
    });
  }
  // Picks row `row` of the "All Accessories" list once the dialog shows.
  void PickWhenShown(int tab, int row) {
    // The tab numbers and list names cross over: tab 0 goes with ListBox2 and any other tab with
    // ListBox1. The double-click handler is called directly with the chosen list as its sender.
    Taccess* dlg = dialogs->accessories();
    QTimer::singleShot(0, dlg, [dlg, tab, row] {
      dlg->TabSet1->setCurrentIndex(tab);
      QListWidget* list = tab == 0 ? dlg->ListBox2 : dlg->ListBox1;
      list->setCurrentRow(row);
      dlg->ListBox1DblClick(list);
    });
  }

  // Members are destroyed in reverse order, so the folder outlasts the window and the dialogs that
  // work in it.
  test::TempDir dir;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<Dialogs> dialogs;
  std::vector<std::string> messages;
};

TEST_F(WiredWindow, EveryDialogCommandIsEnabled) {
  for (QAction* item : {window->PartNumberItem(), window->SettingsItem(), window->AccessoriesItem(),
                        window->OrderInfoItem()}) {
    EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
  }
  EXPECT_EQ(dialogs->accessories()->ListBox2->count(), 2);
}

TEST_F(WiredWindow, PartNumberCommandDrawsWhatTheDialogAccepted) {
  TypeWhenShown("1500D01-02I-51");
  window->PartNumberCommand();
  EXPECT_EQ(window->Request().partNumber, "1500D01-02I-51");
  EXPECT_EQ(window->Request().title, "1500D01-02I-51");
  EXPECT_EQ(window->Request().partKind, 'M');
  // Equality, not a bit test: a further flag set by mistake would fail as well.
  EXPECT_EQ(window->Request().optionFlags, kBumpers | kSidePorts);
  // Loading the cylinder rebuilt the Accessories dialog's "This Cylinder" list.
  const QListWidget* thisCylinder = dialogs->accessories()->ListBox1;
  // This stops the test on an empty list, where count() - 1 would be -1 and item() would return
  // null.
  ASSERT_GE(thisCylinder->count(), 1);
  EXPECT_EQ(thisCylinder->item(thisCylinder->count() - 1)->text(),
            "1500D01-02I-51 - Reload Cylinder");
}

TEST_F(WiredWindow, CancelledPartNumberChangesNothing) {
  TBtnBottomDlg* dlg = dialogs->partNumber();
  QTimer::singleShot(0, dlg, [dlg] { dlg->CancelBtn->click(); });
  const std::string before = window->Request().partNumber;
  window->PartNumberCommand();
  EXPECT_EQ(window->Request().partNumber, before);
  EXPECT_FALSE(window->DrawingShown());
}

TEST_F(WiredWindow, AccessoryChosenFromTheListIsCheckedAndDrawnAsAnAccessory) {
  // This replaces the accessory records after the window was built, so that M117004, row 0 of the
  // list, has a record to draw from.
  dir.WriteLines("PACCESS.DAT", {"M117004", test::kNineteenValues});
  // The cylinder is drawn with the magnet flag so that there is something for the accessory to
  // inherit.
  window->RunPartNumberSequence("1500D01-01A", 'M', kMagnet);
  PickWhenShown(0, 0);
  window->AccessoriesCommand();
  EXPECT_EQ(window->Request().partNumber, "M117004");
  EXPECT_EQ(window->Request().title, "M117004");
  EXPECT_EQ(window->Request().partKind, 'X');
  EXPECT_EQ(window->Request().optionFlags, kMagnet);  // kept from the cylinder
}

TEST_F(WiredWindow, ReloadCylinderDrawsTheCylinderAgain) {
  dir.WriteLines("PACCESS.DAT", {"M117004", test::kNineteenValues});
  TypeWhenShown("M117004");
  window->PartNumberCommand();
  ASSERT_EQ(window->Request().partKind, 'X');

  // The listener is called directly so that the list offers 1500D01-01A while M117004 is still the
  // part drawn. The reload then has to change both the number and the kind.
  window->context().listener->RebuildCylinderList("1500D01-01A", rlod{});
  // The row is worked out after the rebuild, because the reload entry is the last one and its
  // index depends on the new list.
  PickWhenShown(1, dialogs->accessories()->ListBox1->count() - 1);
  window->AccessoriesCommand();
  EXPECT_EQ(window->Request().partNumber, "1500D01-01A");
  EXPECT_EQ(window->Request().partKind, 'M');
  EXPECT_EQ(window->Request().optionFlags, 0);
}

TEST_F(WiredWindow, RefusedListEntryIsReportedAndNotDrawn) {
  // An accessory that does draw goes first, so that "not drawn" can be checked as the request
  // still naming M117001.
  TypeWhenShown("M117001");
  window->PartNumberCommand();
  ASSERT_EQ(window->Request().partKind, 'X');
  // Dropping earlier messages lets the count below stand for the refusal alone.
  messages.clear();

  PickWhenShown(0, 1);  // M117099: listed, but PACCESS.DAT has no record for it
  window->AccessoriesCommand();
  EXPECT_EQ(window->Request().partNumber, "M117001");
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("M117099 cannot be drawn: Bore not available"), std::string::npos)
      << messages[0];
}

TEST_F(WiredWindow, EscapeInTheAccessoriesDialogDrawsNothing) {
  Taccess* dlg = dialogs->accessories();
  // The key goes to the list, which is where the focus would be, so this also covers Escape
  // pressed inside a child of the dialog.
  QTimer::singleShot(0, dlg, [dlg] { QTest::keyClick(dlg->ListBox1, Qt::Key_Escape); });
  const std::string before = window->Request().partNumber;
  window->AccessoriesCommand();
  EXPECT_EQ(window->Request().partNumber, before);
  EXPECT_FALSE(window->DrawingShown());
}

TEST_F(WiredWindow, SettingsCommandAppliesToTheDrawingList) {
  TSettingsDlg* dlg = dialogs->settings();
  EXPECT_EQ(dlg->SettingsFile(), dir / "SETTINGS.DAT");
  // The file holds ".125"; the dialog shows it in its own three-decimal form.
  EXPECT_EQ(dlg->ManualSize->text(), "0.125");
  QTimer::singleShot(0, dlg, [dlg] {
    dlg->Millimeters->setChecked(true);
    dlg->LayerEdit[0]->setText("OUTLINE");
    dlg->OKBtn->click();
  });
  window->SettingsCommand();
  EXPECT_EQ(window->ItemList().units, 1);
  EXPECT_EQ(window->ItemList().layerName[0], "OUTLINE");
}

// "Show Dimensions" is for the next start: the dimensions hidden now stay hidden; "Save"
// keeps the choice for that start.
TEST_F(WiredWindow, ShowDimensionsTakesEffectOnlyAtTheNextStart) {
  window->DimensionsCommand();
  ASSERT_FALSE(window->ShowDimensions());

  TSettingsDlg* dlg = dialogs->settings();
  // Saving "off" first makes the second save a real change from off to on. Only such a change
  // could wrongly bring the hidden dimensions back in the running window.
  QTimer::singleShot(0, dlg, [dlg] {
    dlg->ShowDimensions->setChecked(false);
    dlg->SaveBtn->click();
  });
  window->SettingsCommand();
  QTimer::singleShot(0, dlg, [dlg] {
    dlg->ShowDimensions->setChecked(true);
    dlg->SaveBtn->click();
  });
  window->SettingsCommand();
  EXPECT_FALSE(window->ShowDimensions());
  EXPECT_TRUE(dlg->ShowDimensionsAtStart());
  // The first character of the settings file is the show-dimensions digit, so this reads the saved
  // choice from disk.
  EXPECT_EQ(dir.Read("SETTINGS.DAT").substr(0, 1), "1");

  // A second window on the same folder stands for the next start of the program.
  MainWindow next(dir.path());
  EXPECT_TRUE(next.ShowDimensions());
}

// This does not use the fixture, whose constructor builds the window at once; here optcdes.dat has
// to be gone before that.
TEST(WiredWindowStart, AMissingOptionCodeFileIsReportedOnce) {
  test::TempDir dir;
  test::WriteCatalogue(dir);
  std::filesystem::remove(dir / "optcdes.dat");
  MainWindow window(dir.path());
  std::vector<std::string> messages;
  window.SetMessageSink([&](const QString& m) { messages.push_back(m.toStdString()); });
  Dialogs dialogs(window);
  window.ReportStartupProblems();
  QCoreApplication::processEvents();  // messages the dialogs leave for after the start
  int aboutOptionCodes = 0;
  // Each comparison adds 0 or 1, so the sum counts the messages that name the file, whichever
  // object sent them.
  for (const std::string& m : messages)
    aboutOptionCodes += m.find("optcdes.dat") != std::string::npos;
  EXPECT_EQ(aboutOptionCodes, 1);
  EXPECT_FALSE(window.PartNumberItem()->isEnabled());
}

TEST_F(WiredWindow, OrderInfoShowsTheOrderingText) {
  TAboutBox* box = dialogs->about();
  bool shown = false;
  // Visibility is read inside the box's own loop, because the box is closed again once the command
  // returns. Capturing the local flag by reference is sound since the command returns before the
  // test does.
  QTimer::singleShot(0, box, [box, &shown] {
    shown = box->isVisible();
    box->OKButton->click();
  });
  window->OrderInfoCommand();
  EXPECT_TRUE(shown);
  EXPECT_EQ(box->Memo1->toPlainText(), "Order from the works");
}

}  // namespace
}  // namespace pistra
