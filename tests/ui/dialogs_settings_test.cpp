// The Settings dialog: SETTINGS.DAT at start-up, the dialog's fields and filters, what each
// change does to the drawing list, and "Save".

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "data/datafolder.h"
#include "data/settings.h"
#include "drawing/itemlist.h"
#include "support/tempdir.h"
#include "ui/Cadopts.h"
#include "ui/Glenf.h"

namespace pistra {
namespace {

using Closed = TSettingsDlg::Closed;

// Follows the settings from SETTINGS.DAT into the drawing list and the dialog's fields, and back
// again through OK, Save or Cancel. LoadSettings fills both from the test's folder and must come
// first in a test that saves, because it tells the dialog where its file is. ApplySettings then
// copies the edited fields into the list, answers whether the drawing has to be rebuilt, and
// writes the file only for Closed::Save. The button handlers check the fields and close the
// dialog, but leave applying to that call. Messages are recorded in the fixture.
struct SettingsDialog : ::testing::Test {
  SettingsDialog() : data(dir.path()) {
    dlg.SetMessageSink([this](const QString& text) { messages.push_back(text.toStdString()); });
  }
  void WriteFile(const std::string& flags, const std::string& size, const std::string& units,
                 const std::string& primary = "PRIMARY") {
    // One setting to a line: the flags, the manual text size, three layer names and the units, 0
    // for inches and 1 for millimetres. The third flag is the DXF dimensions; the first two cover
    // the automatic text size and the dimensions shown at the start.
    dir.WriteLines("SETTINGS.DAT", {flags, size, primary, "HIDDEN", "DIMS", units});
  }
  void Load() { dlg.LoadSettings(data, list); }
  // A folder that has read nothing yet: a file rewritten within one tick of the file
  // system's clock with the same length may look unchanged to a folder that read it before.
  DataFolder Fresh() const { return DataFolder(dir.path()); }
  // The box is cleared last, because the manual size counts only while the automatic size is off.
  void SetManualSize(const char* text) {
    dlg.ManualSize->setText(text);
    dlg.AutoTextSize->setChecked(false);
  }

  test::TempDir dir;
  DataFolder data;
  itemlist list;
  TSettingsDlg dlg;
  std::vector<std::string> messages;
};

TEST_F(SettingsDialog, HasItsPagesAndStartsOnInitialSettings) {
  EXPECT_EQ(dlg.windowTitle(), "Settings");
  ASSERT_EQ(dlg.Pages->count(), 3);
  EXPECT_EQ(dlg.Pages->tabText(0), "DXF Layers");
  EXPECT_EQ(dlg.Pages->tabText(1), "Initial Settings");
  EXPECT_EQ(dlg.Pages->tabText(2), "Text Size");
  EXPECT_EQ(dlg.Pages->currentIndex(), 1);
  // A lower bound, since fonts and style may make the dialog larger than this.
  EXPECT_GE(dlg.width(), 352);
  EXPECT_GE(dlg.height(), 230);
  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());  // a fixed border
}

TEST_F(SettingsDialog, StartUpReadsTheFileIntoListAndDialog) {
  WriteFile("1 1 0", ".125", "0");
  Load();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(list.units, 0);
  EXPECT_EQ(list.unitFactor, 1.0);
  EXPECT_EQ(list.autoText, 1);
  EXPECT_EQ(list.dxfDims, 0);
  EXPECT_EQ(list.textHeight, 0.0);  // automatic: the build sets it
  EXPECT_TRUE(dlg.ShowDimensionsAtStart());
  // The manual size is read and kept although the automatic size is in use, so unticking the box
  // later finds it there.
  EXPECT_EQ(dlg.ManualTextSize(), 0.125);
  EXPECT_EQ(dlg.ManualSize->text(), "0.125");
  EXPECT_TRUE(dlg.AutoTextSize->isChecked());
  EXPECT_FALSE(dlg.DxfDimensions->isChecked());
  EXPECT_TRUE(dlg.ShowDimensions->isChecked());
  EXPECT_TRUE(dlg.Inches->isChecked());
  EXPECT_EQ(dlg.LayerEdit[0]->text(), "PRIMARY");
  EXPECT_EQ(dlg.SettingsFile(), dir / "SETTINGS.DAT");
}

TEST_F(SettingsDialog, ManualSizeAndMillimetresAtStartUp) {
  WriteFile("0 0 1", "1.5", "1");
  Load();
  EXPECT_EQ(list.units, 1);
  EXPECT_EQ(list.unitFactor, 25.4);
  EXPECT_EQ(list.autoText, 0);
  // The size is taken as it stands, also in millimetres: 1.5 is not divided by 25.4.
  EXPECT_EQ(list.textHeight, 1.5);
  EXPECT_FALSE(dlg.ShowDimensionsAtStart());
  EXPECT_FALSE(dlg.AutoTextSize->isChecked());
  EXPECT_TRUE(dlg.Millimeters->isChecked());
}

TEST_F(SettingsDialog, MissingFileStartsWithDefaultsAndSaysSoOnce) {
  // Set to the other unit beforehand, so that the 0 below shows a reset and not a value nobody
  // touched.
  list.units = 1;
  Load();
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("SETTINGS.DAT"), std::string::npos) << messages[0];
  EXPECT_EQ(list.units, 0);
  EXPECT_EQ(list.autoText, 1);
  EXPECT_EQ(list.dxfDims, 1);
  EXPECT_EQ(list.layerName, (std::array<std::string, 3>{"PRIMARY", "HIDDEN", "DIMS"}));
  EXPECT_TRUE(dlg.ShowDimensionsAtStart());
  EXPECT_TRUE(dlg.AutoTextSize->isChecked());
}

// A bad line costs only its own settings: the units of 7 fall back to inches while the
// flags, the manual size and the layer names of the good lines are kept, and one message
// names the file and the line.
TEST_F(SettingsDialog, ABadLineKeepsTheGoodOnesAndSaysWhichLine) {
  dir.WriteLines("SETTINGS.DAT", {"0 0 0", "1.5", "OUT", "HID;DEN", "DIM", "7"});
  list.units = 1;
  Load();
  // Both bad lines, 4 and 6, share a single message.
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("SETTINGS.DAT, line 4: "), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("SETTINGS.DAT, line 6: "), std::string::npos) << messages[0];
  EXPECT_EQ(list.units, 0);
  EXPECT_EQ(list.autoText, 0);
  EXPECT_EQ(list.dxfDims, 0);
  EXPECT_EQ(list.textHeight, 1.5);
  // "HID;DEN" holds a semicolon, which a layer name may not contain, so only this name falls back
  // to its default.
  EXPECT_EQ(list.layerName, (std::array<std::string, 3>{"OUT", "HIDDEN", "DIM"}));
  EXPECT_FALSE(dlg.ShowDimensionsAtStart());
  EXPECT_FALSE(dlg.AutoTextSize->isChecked());
}

TEST_F(SettingsDialog, SaveWithoutAFileWritesOneThatReadsBack) {
  Load();
  ASSERT_TRUE(dlg.SaveSettings(list));
  // The missing file left a manual size of 0, written as a plain 0. Lines end in CR LF, the last
  // one included.
  EXPECT_EQ(dir.Read("SETTINGS.DAT"), "1 1 1\r\n0\r\nPRIMARY\r\nHIDDEN\r\nDIMS\r\n0\r\n");
  // Drops the complaint about the missing file, so that the second load is judged on its own.
  messages.clear();
  Load();
  EXPECT_TRUE(messages.empty());
}

TEST_F(SettingsDialog, WhatSaveWritesReadsBackTheSame) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  dlg.LayerEdit[0]->setText("OUTLINE");
  dlg.LayerEdit[2]->setText("ANNOTATION");
  dlg.DxfDimensions->setChecked(false);
  dlg.ShowDimensions->setChecked(false);
  dlg.Millimeters->setChecked(true);
  SetManualSize("3.175");
  dlg.ApplySettings(list, Closed::Save);
  EXPECT_EQ(dir.Read("SETTINGS.DAT"), "0 0 0\r\n3.175\r\nOUTLINE\r\nHIDDEN\r\nANNOTATION\r\n1\r\n");

  // A new list and a new dialog hold nothing from before, so what they show can only come from the
  // file.
  itemlist again;
  TSettingsDlg other;
  other.LoadSettings(Fresh(), again);
  // Comparing the formatted text covers every saved setting at once.
  EXPECT_EQ(FormatSettings(other.CurrentSettings(again)),
            FormatSettings(dlg.CurrentSettings(list)));
  EXPECT_EQ(again.textHeight, 3.175);
  EXPECT_EQ(again.units, 1);
  EXPECT_EQ(again.layerName, list.layerName);
  EXPECT_EQ(other.ManualSize->text(), "3.175");
}

TEST_F(SettingsDialog, OkAppliesWithoutSavingAndCancelChangesNothing) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  const std::string file = dir.Read("SETTINGS.DAT");
  dlg.LayerEdit[1]->setText("DASHED");
  // Cancel leaves the typed name in its field but not in the list, so the OK below can apply the
  // same text without typing it again.
  EXPECT_FALSE(dlg.ApplySettings(list, Closed::Cancel));
  EXPECT_EQ(list.layerName[1], "HIDDEN");
  dlg.ApplySettings(list, Closed::OK);
  EXPECT_EQ(list.layerName[1], "DASHED");
  EXPECT_EQ(dir.Read("SETTINGS.DAT"), file);
}

TEST_F(SettingsDialog, LongLayerNamesAreCutToTwenty) {
  WriteFile("1 1 1", ".125", "0", "ABCDEFGHIJKLMNOPQRSTUVWXY");
  Load();
  // The name has 25 letters; the first 20, A to T, are kept when the file is read.
  EXPECT_EQ(list.layerName[0], "ABCDEFGHIJKLMNOPQRST");
  dlg.LayerEdit[2]->setText("0123456789012345678901234");
  dlg.ApplySettings(list, Closed::Save);
  EXPECT_EQ(list.layerName[2], "01234567890123456789");
  // The file is read back on its own, since a cut in the list would not show that the saved name
  // is cut too.
  EXPECT_EQ(ReadSettings(Fresh()).layerName[2], "01234567890123456789");
}

// clang-format off
struct Change { const char* name; std::function<void(TSettingsDlg&)> edit; bool rebuild; };
// Each edit starts from freshly loaded settings, and the last column is the answer expected from
// ApplySettings. Only the units and the text size alter the drawing itself.
const Change kChanges[] = {
    {"nothing",           [](TSettingsDlg&) {},                                          false},
    {"layer names",       [](TSettingsDlg& d) { d.LayerEdit[0]->setText("A"); },        false},
    {"DXF dimensions",    [](TSettingsDlg& d) { d.DxfDimensions->setChecked(false); },  false},
    {"show dimensions",   [](TSettingsDlg& d) { d.ShowDimensions->setChecked(false); }, false},
    {"units",             [](TSettingsDlg& d) { d.Millimeters->setChecked(true); },     true},
    {"manual text size",  [](TSettingsDlg& d) { d.ManualSize->setText(".2"); },         true},
};
// clang-format on

TEST_F(SettingsDialog, OnlyUnitsAndTextSizeRebuild) {
  for (const Change& c : kChanges) {
    WriteFile("1 1 1", ".125", "0");
    // Loading again undoes the edit of the previous row, which could otherwise cause a rebuild in
    // this one.
    Load();
    // Differs from the .2 of the last row, so that row is a real change of height.
    list.textHeight = 0.15;  // as an automatic build left it
    c.edit(dlg);
    EXPECT_EQ(dlg.ApplySettings(list, Closed::OK), c.rebuild) << c.name;
  }
}

TEST_F(SettingsDialog, TextSizeDecision) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  list.textHeight = 0.15;

  // Unticked with a size equal to the current height: the automatic size stays.
  SetManualSize(".15");
  dlg.ApplySettings(list, Closed::OK);
  EXPECT_EQ(list.autoText, 1);
  EXPECT_EQ(list.textHeight, 0.15);

  SetManualSize(".25");
  // .25 differs from the current .15, so the manual size takes over and the drawing must be
  // rebuilt.
  EXPECT_TRUE(dlg.ApplySettings(list, Closed::OK));
  EXPECT_EQ(list.autoText, 0);
  EXPECT_EQ(list.textHeight, 0.25);
  EXPECT_EQ(dlg.ManualTextSize(), 0.25);

  dlg.AutoTextSize->setChecked(true);
  EXPECT_TRUE(dlg.ApplySettings(list, Closed::OK));
  EXPECT_EQ(list.autoText, 1);

  // An empty size is 0, which ticks the box again.
  SetManualSize("");
  dlg.ApplySettings(list, Closed::OK);
  EXPECT_TRUE(dlg.AutoTextSize->isChecked());
  EXPECT_EQ(list.autoText, 1);
  EXPECT_EQ(dlg.ManualTextSize(), 0.0);
}

TEST_F(SettingsDialog, ManualSizeTakesDigitsOnePointAndBackspace) {
  Load();
  dlg.ManualSize->clear();
  dlg.AutoTextSize->setChecked(true);
  // The letters, the minus, the blank and the second point are dropped, which leaves 1, point, 2
  // and 5. Typing also unticks the automatic size.
  QTest::keyClicks(dlg.ManualSize, "1a.2-.5 e");
  EXPECT_EQ(dlg.ManualSize->text(), "1.25");
  EXPECT_FALSE(dlg.AutoTextSize->isChecked());
  QTest::keyClick(dlg.ManualSize, Qt::Key_Backspace);
  QTest::keyClick(dlg.ManualSize, Qt::Key_Backspace);
  QTest::keyClick(dlg.ManualSize, Qt::Key_Backspace);
  // The three backspaces took 5, 2 and the point, leaving 1. With the old point gone, a new one is
  // accepted.
  QTest::keyClicks(dlg.ManualSize, ".75");
  EXPECT_EQ(dlg.ManualSize->text(), "1.75");
}

TEST_F(SettingsDialog, ASizeThatIsNotANumberIsRefusedAndNothingApplied) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  dlg.show();
  dlg.DxfDimensions->setChecked(false);
  dlg.Millimeters->setChecked(true);
  // setText goes round the key filter, so texts that could not be typed reach the check as well.
  for (const char* text : {".", "1.2.3", "-1"}) {
    SetManualSize(text);
    messages.clear();
    dlg.OKBtnClick();
    EXPECT_TRUE(dlg.isVisible()) << text;
    ASSERT_EQ(messages.size(), 1U) << text;
    EXPECT_NE(messages[0].find(std::string("'") + text + "'"), std::string::npos) << messages[0];
    EXPECT_EQ(dlg.Pages->currentIndex(), 2);
    // Called as if OK had succeeded: the check is repeated here, and one bad field holds back the
    // changed units and DXF dimensions too.
    EXPECT_FALSE(dlg.ApplySettings(list, Closed::OK)) << text;
    EXPECT_EQ(list.dxfDims, 1) << text;
    EXPECT_EQ(list.units, 0) << text;
  }
  // The field still holds -1, so Save is refused as well and the file keeps its original text,
  // down to the size written as .125.
  dlg.SaveBtnClick();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dir.Read("SETTINGS.DAT"), "1 1 1\r\n.125\r\nPRIMARY\r\nHIDDEN\r\nDIMS\r\n0\r\n");
}

TEST_F(SettingsDialog, EmptyLayerNamesGetTheirDefaultsBack) {
  // Written directly because WriteFile puts a fixed name on the hidden layer's line.
  dir.WriteLines("SETTINGS.DAT", {"1 1 1", ".125", "PRIMARY", "", "DIMS", "0"});
  Load();
  EXPECT_EQ(list.layerName[1], "");  // carried into DXF until the dialog closes

  dlg.LayerEdit[0]->clear();
  // The dialog is not shown and has no focus to lose, so the event that restores the default is
  // sent by hand.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(dlg.LayerEdit[0], &leave);
  EXPECT_EQ(dlg.LayerEdit[0]->text(), "PRIMARY");

  dlg.LayerEdit[2]->clear();
  dlg.show();
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.ClosedWith(), Closed::OK);
  // This field was empty from the load on and was not visited; OK fills it in all the same.
  EXPECT_EQ(dlg.LayerEdit[1]->text(), "HIDDEN");
  EXPECT_EQ(dlg.LayerEdit[2]->text(), "DIMS");
  dlg.ApplySettings(list, Closed::OK);
  EXPECT_EQ(list.layerName, (std::array<std::string, 3>{"PRIMARY", "HIDDEN", "DIMS"}));
}

// clang-format off
struct LayerName { const char* name; QString text; int bad; };
// The last column is the index of the first unreadable character, counted from 0, or -1 if there
// is none. Only the first 20 characters count: a "<" at index 20 is cut off and passes, while one
// at index 19 is refused. The euro sign has a Windows-1252 code and passes; U+4E2D has none.
const LayerName kLayerNames[] = {
    {"plain",                 "PRIMARY",                      -1},
    {"blanks and signs",      "Layer 1-A_$.#,'()",            -1},
    {"Windows-1252 letters",  QString::fromUtf8("MA\u00DFE \u20AC"), -1},
    {"less than",             "A<B",                           1},
    {"greater than",          "A>B",                           1},
    {"slash",                 "A/B",                           1},
    {"backslash",             "A\\B",                         1},
    {"double quote",          "A\"B",                          1},
    {"colon",                 "A:B",                           1},
    {"semicolon",             "A;B",                           1},
    {"question mark",         "A?B",                           1},
    {"star",                  "A*B",                           1},
    {"bar",                   "A|B",                           1},
    {"equals",                "A=B",                           1},
    {"back quote",            "A`B",                           1},
    {"tab",                   "A\tB",                          1},
    {"line feed",             "AB\n",                          2},
    {"delete",                "\x7F",                          0},
    {"unassigned 1252 code",  QString(QChar(0x81)),            0},
    {"no Windows-1252 form",  QString::fromUtf8("AB\u4E2D"),   2},
    {"first of two",          "A:B<",                          1},
    {"only past 20, cut off", "ABCDEFGHIJKLMNOPQRST<",        -1},
    {"last one kept",         "ABCDEFGHIJKLMNOPQRS<",         19},
};
// clang-format on

TEST_F(SettingsDialog, LayerNamesACadProgramCannotReadAreRefused) {
  // In the order of LayerEdit, so labels[layer] names the field that a message must mention.
  const char* const labels[] = {"Primary Layer", "Hidden Layer", "Dimension Layer"};
  WriteFile("1 1 1", ".125", "0");
  Load();
  const std::array<std::string, 3> loaded = list.layerName;
  const std::string file = dir.Read("SETTINGS.DAT");
  for (const LayerName& c : kLayerNames) {
    EXPECT_EQ(UnreadableLayerCharacter(c.text), c.bad) << c.name;
    for (std::size_t layer = 0; layer < dlg.LayerEdit.size(); ++layer) {
      // Gives all three fields a readable name first, which also removes the bad text of the
      // previous pass; only the field under test can then be refused.
      for (QLineEdit* edit : dlg.LayerEdit)
        edit->setText("OUTLINE");
      dlg.LayerEdit[layer]->setText(c.text);
      // Starts on another page, so that page 0 below shows the dialog turned to the layer names by
      // itself.
      dlg.Pages->setCurrentIndex(1);
      messages.clear();
      dlg.show();
      dlg.SaveBtnClick();
      if (c.bad < 0) {
        EXPECT_FALSE(dlg.isVisible()) << c.name;
        EXPECT_TRUE(messages.empty()) << c.name;
        // Applied with OK rather than Save, so the file stays as it was for the comparisons of
        // later rows.
        dlg.ApplySettings(list, Closed::OK);
        // The list holds the name as Windows-1252 bytes, one for each character, cut to the
        // allowed length.
        EXPECT_EQ(list.layerName[layer], ToCp1252(c.text).substr(0, kLayerNameLength)) << c.name;
        // The refused rows compare the list with the loaded names, so this row's name must not
        // stay in it.
        list.layerName = loaded;
        continue;
      }
      EXPECT_TRUE(dlg.isVisible()) << c.name << ", layer " << layer;
      ASSERT_EQ(messages.size(), 1U) << c.name;
      EXPECT_NE(messages[0].find(labels[layer]), std::string::npos) << messages[0];
      EXPECT_EQ(dlg.Pages->currentIndex(), 0) << c.name;
      // The selection begins at the offending character, which takes the user straight to it.
      EXPECT_EQ(dlg.LayerEdit[layer]->selectionStart(), c.bad) << c.name;
      // Nothing is applied or saved, even if the settings were taken all the same.
      dlg.Millimeters->setChecked(true);
      // The changed units alone would make this true, so false shows that they were not taken
      // either.
      EXPECT_FALSE(dlg.ApplySettings(list, Closed::Save)) << c.name;
      dlg.Inches->setChecked(true);
      EXPECT_EQ(list.layerName, loaded) << c.name;
      EXPECT_EQ(list.units, 0) << c.name;
      EXPECT_EQ(dir.Read("SETTINGS.DAT"), file) << c.name;
    }
  }
}

TEST_F(SettingsDialog, SettingsCommandShowsTheAutomaticSizeAndApplies) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  list.autoTextHeight = 0.1875;
  // SettingsSequence does not return until the dialog closes. The timer is set beforehand and
  // fires once the dialog's event loop runs, which then edits and presses Save from inside.
  QTimer::singleShot(0, &dlg, [this] {
    dlg.Millimeters->setChecked(true);
    dlg.SaveBtn->click();
  });
  EXPECT_TRUE(dlg.SettingsSequence(list));
  // 0.1875 is rounded to three decimals and shown without its leading zero.
  EXPECT_EQ(dlg.AutoSizePanel->text(), ".188");
  EXPECT_EQ(list.units, 1);
  EXPECT_EQ(ReadSettings(Fresh()).units, 1);

  QTimer::singleShot(0, &dlg, [this] {
    dlg.Inches->setChecked(true);
    dlg.CancelBtn->click();
  });
  EXPECT_FALSE(dlg.SettingsSequence(list));
  // The switch back to inches was made in the dialog only; Cancel must leave the list in
  // millimetres.
  EXPECT_EQ(list.units, 1);
}

TEST_F(SettingsDialog, FailedSaveIsReportedAndTheAppliedSettingsStay) {
  WriteFile("1 1 1", ".125", "0");
  Load();
  // The file's place is taken by a folder that cannot be replaced.
  std::filesystem::remove(dir / "SETTINGS.DAT");
  std::filesystem::create_directory(dir / "SETTINGS.DAT");
  // The entry makes the folder non-empty, so a plain rename or remove cannot put a file in its
  // place.
  dir.WriteLines("SETTINGS.DAT/keep", {"x"});
  dlg.Millimeters->setChecked(true);
  // The answer concerns the rebuild, not the file: the units did change, so it is true although
  // saving failed.
  EXPECT_TRUE(dlg.ApplySettings(list, Closed::Save));
  EXPECT_EQ(list.units, 1);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
  EXPECT_TRUE(std::filesystem::exists(dir / "SETTINGS.DAT" / "keep"));
}

}  // namespace
}  // namespace pistra
