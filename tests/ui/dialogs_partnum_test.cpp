// The part-number dialog: combination tables, the Build page, typed part numbers and the
// check on OK, driven through its controls and handlers without showing it modally.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cylinder/context.h"
#include "dialogs_fixture.h"
#include "qt_app.h"
#include "ui/Partnum.h"

namespace pistra {
namespace {

// The call runs as a namespace-scope initialiser, so the registration is done before any test body
// in this file builds a widget.
const bool kApp = test::RegisterQtApp<QApplication>();

// Splits at white space into a set, so order and repeats do not matter. An empty string gives an
// empty set, which the tables use for "disables nothing".
std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string w; in >> w;)
    words.insert(w);
  return words;
}

// gtest builds a new fixture for each test, so files rewritten or removed in `dir`, and clicks
// made in the dialog, never carry over from one test to another. The tests work the real controls.
// Two things are replaced: the length prompt answers from a list, and message boxes are collected
// in `boxes` instead of being shown.
struct PartnumDialog : ::testing::Test {
  // The comma operator writes the catalogue files first and then yields the folder's path, so
  // Context is never built on an empty folder.
  PartnumDialog() : ctx((test::WriteCatalogue(dir), dir.path())), dlg(ctx, prompt) {
    dlg.SetMessageSink([this](const QString& text) { boxes.push_back(text.toStdString()); });
  }

  // Clicks the item whose code begins `code`, as the user would.
  static void Choose(TRadioGroup* group, const std::string& code) {
    // Searches from the end, so the highest matching item wins, as FindItem is expected to do:
    // "D0" would pick D06, not D01. Pass enough of the code to be unambiguous.
    for (int i = group->Count() - 1; i >= 0; --i) {
      if (group->ItemText(i).startsWith(QString::fromStdString(code))) {
        // click() on a disabled button does nothing, and Choose still returns without a failure. A
        // test that depends on the choice has to check ItemIndex or the assembled number itself.
        group->Button(i)->click();
        return;
      }
    }
    // FAIL() only leaves this function; the calling test is marked failed but runs on.
    FAIL() << "no item " << code;
  }
  // The bore goes first because choosing it decides which mounts are enabled. A mount disabled for
  // that bore would be silently left unchosen.
  void Build(const std::string& bore, const std::string& mount) {
    Choose(dlg.rgbore, bore);
    Choose(dlg.rgmount, mount);
  }
  std::string Assembled() const { return dlg.Label2->text().toStdString(); }
  std::string Panel() const { return dlg.Panel1->text().toStdString(); }
  // Box i stands for bit 1 << i, so bit 8 gives optionBoxes[3]. Pass a single flag: a combination
  // such as 3 matches no box and returns nullptr, which the callers dereference unchecked.
  QCheckBox* Option(int bit) const {
    for (std::size_t i = 0; i < dlg.optionBoxes.size(); ++i) {
      if ((1 << i) == bit) return dlg.optionBoxes[i];
    }
    return nullptr;
  }
  // Presses OK with `text` typed on the "Enter Part Number" page.
  void TypeAndOk(const std::string& text) {
    // The current page decides what OK checks: the typed text here, the assembled number on the
    // Build page.
    dlg.PageControl1->setCurrentWidget(dlg.TabSheet2);
    dlg.Edit1->setText(QString::fromStdString(text));
    // Shown without exec(), so the call returns at once and isVisible() afterwards tells a refusal
    // (still open) from an acceptance (closed). It also reopens a dialog that an earlier call
    // closed.
    dlg.show();
    dlg.OKBtnClick();
  }

  // The declaration order is the construction order: the folder must exist before the context that
  // reads it, and both the context and the prompt before the dialog that is given them.
  test::TempDir dir;
  Context ctx;
  test::FakeLengthPrompt prompt;
  TBtnBottomDlg dlg;
  std::vector<std::string> boxes;  // texts of the Build page's message boxes
};

TEST_F(PartnumDialog, StartsOnTheBuildPageWithNothingChosen) {
  EXPECT_EQ(dlg.windowTitle(), "Enter Part Number");
  EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.TabSheet1);
  // Twelve bores and 21 mounts, each list preceded by its "All" item at index 0, which counts as
  // "nothing chosen".
  EXPECT_EQ(dlg.rgbore->Count(), 13);
  EXPECT_EQ(dlg.rgmount->Count(), 22);
  EXPECT_EQ(dlg.rgbore->ItemIndex(), 0);
  EXPECT_EQ(dlg.rgmount->ItemIndex(), 0);
  EXPECT_EQ(dlg.rgbore->ItemText(12), "3000 - 3\" Bore");
  EXPECT_FALSE(dlg.BuildComplete);
  EXPECT_FALSE(dlg.ScrollBar1->isEnabled());
  EXPECT_TRUE(dlg.ScrollBar2->isHidden());
  // The bars count sixteenths of an inch: 192 is 12 inches and 128 is 8 inches.
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 192);
  EXPECT_EQ(dlg.ScrollBar2->maximum(), 128);
  EXPECT_EQ(dlg.Label1->text(), "0.000");
  EXPECT_EQ(Assembled(), "");
  EXPECT_EQ(dlg.Edit1->text(), "1500D01-01A");
  EXPECT_EQ(Panel(), "Enter Part Number");
  for (QCheckBox* box : dlg.optionBoxes)
    EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(dlg.CheckBox8->isEnabled());
}

// clang-format off
struct Row { const char* item; const char* disabled; };
// Row i describes item i of the bore list, since the test indexes both by the same number. The
// codes are the first three characters of the mount items, so "All" in the 1750 row means the "All
// Mounts" item.
const Row kBoreRows[] = {
    {"All Bores", ""},
    {"0313", "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 V01 D1-"},
    {"0438", "D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-"},
    {"0563", "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-"},
    {"0750", "D13 DH3"},
    {"0875", "D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-"},
    {"1062", "D13"},
    {"1250", "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 V01 D1-"},
    {"1500", "D13"},
    {"1750", "All D01 D02 D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 R02 V01 D1-"},
    {"2000", "D04 D05 D06 D13 DC1 DC2 DC3 DH3 N01 N02"},
    {"2500", "D03 D04 D05 D06 D13 DC1 DC2 DC3 DH3 N01 N02 R01 R02 S01 S02 D1-"},
    {"3000", "D03 D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 R01 R02 S01 S02 D1-"},
};
const char* kAllBores = "0313 0438 0563 0750 0875 1062 1250 1500 1750 2000 2500 3000";
// The bores that several mounts disable alike; it leaves 0750, 1062 and 1500 enabled.
const char* kBlock = "0313 0438 0563 0875 1250 1750 2000 2500 3000";
// Not the mirror image of kBoreRows, so neither table can be derived from the other: D03 disables
// 1750 here, while the 1750 row leaves D03 enabled, and D01 disables no bore although 1750
// disables D01.
const Row kMountRows[] = {
    {"All Mounts", ""}, {"D01", ""}, {"D02", ""},
    {"D03", "1750 2500 3000"},
    {"D04", "0313 0563 1250 1750 2000 2500 3000"},
    {"D05", kBlock}, {"D06", kBlock}, {"D13", kAllBores},
    {"DC1", kBlock}, {"DC2", kBlock}, {"DC3", kBlock},
    {"DG1", "0313 0438 0563 0875 1250 1750 3000"},
    {"DG2", "0313 0438 0563 0875 1250 1750 3000"},
    {"DH3", "0313 0438 0563 0750 0875 1750 2000 2500 3000"},
    {"N01", "0313 1750 2000 2500 3000"}, {"N02", "0313 1750 2000 2500 3000"},
    {"R01", "2500 3000"}, {"R02", "1750 2500 3000"},
    {"S01", "2500 3000"}, {"S02", "2500 3000"},
    {"V01", "0313 0438 0563 0875 1250 1750"},
    {"D1-", "0313 0438 0563 0875 1250 1750 2500 3000"},
};
// clang-format on

// Every item of `group` is disabled exactly when its code is in `disabled`.
void ExpectDisabled(const TRadioGroup* group, int codeLength, const char* disabled,
                    const std::string& chosen) {
  // `codeLength` must fit the group being checked: 4 for bores, 3 for mounts.
  const std::set<std::string> expected = Words(disabled);
  for (int i = 0; i < group->Count(); ++i) {
    // The trim matters for bores: the first four characters of "All Bores" are "All" and a blank.
    const std::string code = group->ItemText(i).left(codeLength).trimmed().toStdString();
    // Comparing for equality catches both mistakes, an item wrongly left enabled and one wrongly
    // disabled.
    EXPECT_EQ(group->ItemEnabled(i), expected.count(code) == 0)
        << "item " << group->ItemText(i).toStdString() << " after choosing " << chosen;
  }
}

TEST_F(PartnumDialog, EachBoreDisablesItsMountRow) {
  for (int b = 0; b < 13; ++b) {
    // Set by index instead of by click, so that every row is reached whatever is enabled. The
    // mount stays at item 0 throughout, and each pass must also re-enable what the previous bore
    // had disabled.
    dlg.rgbore->SetItemIndex(b);
    ExpectDisabled(dlg.rgmount, 3, kBoreRows[b].disabled, kBoreRows[b].item);
    EXPECT_TRUE(dlg.rgbore->ItemText(b).startsWith(kBoreRows[b].item));
  }
}

TEST_F(PartnumDialog, EachMountDisablesItsBoreRow) {
  for (int m = 0; m < 22; ++m) {
    // The bore stays at item 0 here, so only the mount decides what is disabled.
    dlg.rgmount->SetItemIndex(m);
    // "All Bores" gives "All" as its code: it is never disabled.
    ExpectDisabled(dlg.rgbore, 4, kMountRows[m].disabled, kMountRows[m].item);
    EXPECT_TRUE(dlg.rgmount->ItemText(m).startsWith(kMountRows[m].item));
  }
}

TEST_F(PartnumDialog, DisabledItemsCannotBeClicked) {
  Choose(dlg.rgbore, "1750");
  EXPECT_FALSE(dlg.rgmount->ItemEnabled(0));  // "All Mounts" itself
  Choose(dlg.rgmount, "D01");
  // The selection stays on item 0 even though that item is itself disabled now, so the build is
  // still incomplete.
  EXPECT_EQ(dlg.rgmount->ItemIndex(), 0);
  EXPECT_FALSE(dlg.BuildComplete);
}

TEST_F(PartnumDialog, BuildPageAssemblesTheWorkedPartNumbers) {
  Build("1500", "D01");
  EXPECT_TRUE(dlg.BuildComplete);
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 12 * 16);
  dlg.ScrollBar1->setValue(40);
  // 40 sixteenths are 2.5 inches. The length code is two digits of whole inches and a letter for
  // the sixteenths left over, A for 0: 40 = 2 * 16 + 8, which gives 02I.
  EXPECT_EQ(dlg.Label1->text(), "2.500");
  EXPECT_EQ(Assembled(), "1500D01-02I");

  // The dash belongs to this mount's code, so the stroke follows it directly, and the mid position
  // comes after as a second length code.
  Choose(dlg.rgmount, "D1-");
  EXPECT_FALSE(dlg.ScrollBar2->isHidden());
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 16 * 16);
  dlg.ScrollBar1->setValue(64);
  dlg.ScrollBar2->setValue(32);
  EXPECT_EQ(dlg.Label1->text(), "4.000 - Mid Pos: 2.000");
  EXPECT_EQ(Assembled(), "1500D1-04A-02A");

  Choose(dlg.rgmount, "D01");
  EXPECT_TRUE(dlg.ScrollBar2->isHidden());
  // The stroke survives the change of mount; only the mid position leaves the read-out and the
  // number.
  EXPECT_EQ(dlg.Label1->text(), "4.000");
  EXPECT_EQ(Assembled(), "1500D01-04A");
}

TEST_F(PartnumDialog, ShorterMaximumStrokePullsTheStrokeBack) {
  Build("1500", "D02");
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 32 * 16);
  dlg.ScrollBar1->setValue(20 * 16);
  Choose(dlg.rgmount, "S01");
  // S01 allows 6 inches, so the bar drops from 320 to 96 and the assembled number follows without
  // a further click.
  EXPECT_EQ(dlg.ScrollBar1->value(), 6 * 16);
  EXPECT_EQ(Assembled(), "1500S01-06A");
}

TEST_F(PartnumDialog, ExtensionsAskForTheirLengthsAndFormTheSuffix) {
  Build("1500", "D01");
  dlg.ScrollBar1->setValue(40);
  // One answer for each box that gets ticked, in the order of the clicks: rod 1 inch, then thread
  // 0.5 inch.
  prompt.answers = {1.0, 0.5};
  dlg.CheckBox8->click();
  EXPECT_EQ(Assembled(), "1500D01-02I-1A01A");
  dlg.CheckBox9->click();
  // With both extensions the suffix starts with 12 and carries the rod length, then the thread
  // length: 12, 01A, 00I. A single extension starts with 1A or 2A instead.
  EXPECT_EQ(Assembled(), "1500D01-02I-1201A00I");
  // Each entry is the prompt's title and its maximum in sixteenths: 12 inches for the rod, 2
  // inches for the thread.
  EXPECT_EQ(prompt.asked, (std::vector<std::string>{"Select Rod Extension / 192",
                                                    "Select Thread Extension / 32"}));

  dlg.CheckBox8->click();  // unticking asks nothing
  EXPECT_EQ(Assembled(), "1500D01-02I-2A00I");
  EXPECT_EQ(prompt.asked.size(), 2U);
}

TEST_F(PartnumDialog, CancelledOrZeroLengthLeavesTheBoxCleared) {
  Build("1500", "D01");
  // -1 stands for a cancelled prompt and 0 for OK at zero length; neither counts as an extension,
  // so no suffix appears.
  for (double answer : {-1.0, 0.0}) {
    prompt.answers = {answer};
    dlg.CheckBox8->click();
    EXPECT_FALSE(dlg.CheckBox8->isChecked()) << answer;
    EXPECT_EQ(Assembled(), "1500D01-00A") << answer;
  }
}

TEST_F(PartnumDialog, ThroughRodMountsClearAndDisableTheExtensionBoxes) {
  for (const char* mount : {"D03", "DC3", "DH3"}) {
    // Going back to D01 enables the boxes that the previous mount in the loop had disabled;
    // without it the clicks below would do nothing.
    Build("1500", "D01");
    prompt.answers = {1.0, 0.5};
    dlg.CheckBox8->click();
    dlg.CheckBox9->click();
    ASSERT_TRUE(dlg.CheckBox8->isChecked() && dlg.CheckBox9->isChecked()) << mount;

    Choose(dlg.rgmount, mount);
    // Proves the mount was really chosen, because Choose is silent when an item is disabled.
    EXPECT_EQ(dlg.rgmount->ItemText(dlg.rgmount->ItemIndex()).left(3), mount);
    EXPECT_FALSE(dlg.CheckBox8->isChecked()) << mount;
    EXPECT_FALSE(dlg.CheckBox9->isChecked()) << mount;
    EXPECT_FALSE(dlg.CheckBox8->isEnabled()) << mount;
    EXPECT_FALSE(dlg.CheckBox9->isEnabled()) << mount;
    EXPECT_EQ(Assembled(), std::string("1500") + mount + "-00A") << mount;
  }
  Choose(dlg.rgmount, "D01");
  EXPECT_TRUE(dlg.CheckBox8->isEnabled());
  EXPECT_TRUE(dlg.CheckBox9->isEnabled());
}

TEST_F(PartnumDialog, OptionBoxesFollowTheRulesOfBoreAndMount) {
  Build("1500", "D02");
  EXPECT_FALSE(Option(kSidePorts)->isEnabled());  // side ports need a nose mount
  EXPECT_TRUE(Option(kPivotBushing)->isEnabled());
  Choose(dlg.rgmount, "D01");
  EXPECT_TRUE(Option(kSidePorts)->isEnabled());
  EXPECT_FALSE(Option(kPivotBushing)->isEnabled());

  Option(kMagnet)->click();
  EXPECT_EQ(dlg.OptionFlags, kMagnet);
  EXPECT_FALSE(Option(kViton)->isEnabled());
  // The option field is one code for the whole set of flags, not a code for each box: magnet alone
  // is 03, and with bumpers it becomes 13.
  EXPECT_EQ(Assembled(), "1500D01-00A-03");
  Option(kBumpers)->click();
  EXPECT_EQ(dlg.OptionFlags, kBumpers | kMagnet);
  EXPECT_EQ(Assembled(), "1500D01-00A-13");
}

TEST_F(PartnumDialog, ChosenOptionsDisabledByANewMountAreDropped) {
  Build("1500", "D01");
  Option(kSidePorts)->click();
  EXPECT_EQ(Assembled(), "1500D01-00A-50");
  Choose(dlg.rgmount, "D02");
  EXPECT_FALSE(Option(kSidePorts)->isChecked());
  EXPECT_EQ(dlg.OptionFlags, 0);
  EXPECT_EQ(Assembled(), "1500D02-00A");
}

TEST_F(PartnumDialog, OptionsWithoutACodeLeaveTheOptionFieldEmpty) {
  Build("1500", "D01");
  dlg.ScrollBar1->setValue(16);
  Option(kBumpers)->click();
  Option(kWiper)->click();  // optcdes.dat has no line for 33
  EXPECT_EQ(dlg.OptionFlags, kBumpers | kWiper);
  // The dash stays although no code follows it, which keeps this apart from a number without
  // options, where the dash is missing too.
  EXPECT_EQ(Assembled(), "1500D01-01A-");
}

// Bumpers and Viton both ticked while both boxes are enabled (as a typed part number can
// leave them): the click disables both and keeps both ticked until the next collection of
// the boxes drops them.
TEST_F(PartnumDialog, BumpersWithVitonDisablesBothUntilCollected) {
  Build("1500", "D01");
  for (int bit : {kBumpers, kViton}) {
    // Blocks the box's signals so that its tick does not run the rules; otherwise ticking Bumpers
    // would disable Viton before the state under test exists. gboptsClick then applies them once
    // to both ticks.
    const QSignalBlocker quiet(Option(bit));
    Option(bit)->setChecked(true);
  }
  dlg.gboptsClick();
  EXPECT_TRUE(Option(kBumpers)->isChecked());
  EXPECT_TRUE(Option(kViton)->isChecked());
  EXPECT_FALSE(Option(kBumpers)->isEnabled());
  EXPECT_FALSE(Option(kViton)->isEnabled());
  EXPECT_FALSE(Option(kMagnet)->isEnabled());
  EXPECT_EQ(dlg.OptionFlags, kBumpers | kViton);
  EXPECT_EQ(Assembled(), "1500D01-00A-");  // optcdes.dat has no code for 3

  dlg.CollectOptions();
  EXPECT_FALSE(Option(kBumpers)->isChecked());
  EXPECT_FALSE(Option(kViton)->isChecked());
  EXPECT_EQ(dlg.OptionFlags, 0);
}

// A user cannot tick Viton once Bumpers is ticked: the rules disable it at once.
TEST_F(PartnumDialog, TickedBumpersDisableViton) {
  Build("1500", "D01");
  Option(kBumpers)->click();
  EXPECT_FALSE(Option(kViton)->isEnabled());
  Option(kViton)->click();
  EXPECT_FALSE(Option(kViton)->isChecked());
  EXPECT_EQ(dlg.OptionFlags, kBumpers);
}

// clang-format off
struct Refusal { const char* name; const char* partNumber; const char* message; };
// The messages are the texts of the fixture's catalogue. The limits are passed narrowly where
// possible: 12B is 193 sixteenths against a maximum of 192. 1500D05 is refused although the Build
// page leaves D05 enabled for 1500, so the combination tables do not replace the catalogue check.
const Refusal kRefusals[] = {
    {"bore not in the catalogue",      "0313D01-01A",         "Bore not available"},
    {"mount not with this bore",       "1500D05-01A",         "Mount not available"},
    {"stroke not a length code",       "1500D01-0XA",         "Stroke is not a length"},
    {"option code not in optcdes.dat", "1500D01-01A-99",      "Option not available"},
    {"side ports on a rear pivot",     "1500D02-01A-50",      "Option not available"},
    {"malformed extension suffix",     "1500D01-01A-1A01",    "Option not available"},
    {"magnet length negative",         "1500D01-01A-03",      "Option length missing"},
    {"stroke above the maximum",       "1500D01-12B",         "Stroke too long"},
    {"extension not a length code",    "1500D01-01A-1AXYZ",   "Extension is not a length"},
    {"rod extension above 12 inches",  "1500D01-01A-1A13A",   "Extension too long"},
    {"thread extension above 2 inches","1500D01-01A-2A03A",   "Extension too long"},
    {"mid position beyond the stroke", "1500D1-02A-03A",      "Mid position beyond stroke"},
};
// clang-format on

TEST_F(PartnumDialog, RefusedPartNumbersShowTheirTextAndKeepTheDialogOpen) {
  for (const Refusal& r : kRefusals) {
    // Several rows in succession expect the same message, so a text left over from the previous
    // row could otherwise pass for a new refusal.
    dlg.Edit1->setText("");  // Panel1 back to its prompt
    TypeAndOk(r.partNumber);
    EXPECT_TRUE(dlg.isVisible()) << r.name;
    EXPECT_NE(dlg.result(), QDialog::Accepted) << r.name;
    EXPECT_EQ(Panel(), r.message) << r.name;
    EXPECT_EQ(dlg.Edit1->text().toStdString(), r.partNumber) << r.name;
  }
  EXPECT_TRUE(boxes.empty()) << "the Enter page shows its errors only in Panel1";
}

// The catalogue's longest refusal (error 4, 174 characters) wraps in its panel at the
// dialog's width: the dialog neither grows past its own width nor pushes its buttons off a
// screen, and shows the whole text.
TEST(PartnumDialogPanel, ALongRefusalWrapsAtTheDialogsWidth) {
  // Uses the shipped catalogue instead of the fixture's small one, because only its long text
  // exercises the wrapping.
  Context ctx{std::filesystem::path(PISTRA_CATALOG_DIR)};
  test::FakeLengthPrompt prompt;
  TBtnBottomDlg dlg(ctx, prompt);
  dlg.PageControl1->setCurrentWidget(dlg.TabSheet2);
  dlg.show();
  // Lets the layout settle, so that `before` is the width the dialog really has on screen.
  QApplication::processEvents();
  const int before = dlg.width();
  dlg.Edit1->setText("1500D01-01A-77");
  dlg.OKBtnClick();
  QApplication::processEvents();
  const QString text = dlg.Panel1->text();
  // Guards the checks below: a short text would fit on one line and prove nothing.
  ASSERT_GE(text.size(), 170) << text.toStdString();
  EXPECT_LE(dlg.width(), before);
  EXPECT_LE(dlg.minimumSizeHint().width(), before);
  // Wrapped, not cut: the panel is as tall as the lines of the whole text at its width.
  EXPECT_TRUE(dlg.Panel1->wordWrap());
  EXPECT_GE(dlg.Panel1->height(), dlg.Panel1->heightForWidth(dlg.Panel1->width()));
  EXPECT_LE(dlg.Panel1->geometry().right(), dlg.TabSheet2->width());
}

TEST_F(PartnumDialog, RefusalOnTheBuildPageAlsoShowsAMessageBox) {
  Build("1500", "D01");
  dlg.ScrollBar1->setValue(16);
  Option(kMagnet)->click();  // this cylinder has no magnet length
  dlg.show();
  dlg.OKBtnClick();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Panel(), "Option length missing");
  // Comparing the whole vector also proves that there was exactly one box.
  EXPECT_EQ(boxes, std::vector<std::string>{"Option length missing"});
}

TEST_F(PartnumDialog, TypingResetsTheStatusLine) {
  TypeAndOk("0313D01-01A");
  // Makes sure there is a message to clear before the reset is tested.
  ASSERT_EQ(Panel(), "Bore not available");
  dlg.Edit1->setText("1500D01-01A");
  EXPECT_EQ(Panel(), "Enter Part Number");
}

TEST_F(PartnumDialog, AcceptedTypedCylinderClosesAndMovesTheBuildPage) {
  TypeAndOk("1500D01-02I-51");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.PartNumber, "1500D01-02I-51");
  EXPECT_EQ(dlg.DrawMode, 'M');
  EXPECT_EQ(dlg.OptionFlags, kBumpers | kSidePorts);
  // The Build page follows bore, mount and options, not the stroke.
  EXPECT_EQ(dlg.rgbore->ItemText(dlg.rgbore->ItemIndex()).left(4), "1500");
  EXPECT_EQ(dlg.rgmount->ItemText(dlg.rgmount->ItemIndex()).left(3), "D01");
  EXPECT_TRUE(Option(kBumpers)->isChecked());
  EXPECT_TRUE(Option(kSidePorts)->isChecked());
  // The typed stroke 02I is not carried over, so the Build page assembles 00A while PartNumber
  // keeps the typed text.
  EXPECT_EQ(dlg.ScrollBar1->value(), 0);
  EXPECT_EQ(Assembled(), "1500D01-00A-51");
}

TEST_F(PartnumDialog, AcceptedAssembledCylinderCloses) {
  Build("1500", "D1-");
  dlg.ScrollBar1->setValue(64);
  dlg.ScrollBar2->setValue(32);
  dlg.show();
  dlg.OKBtnClick();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.PartNumber, "1500D1-04A-02A");
  EXPECT_EQ(dlg.DrawMode, 'M');
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PartnumDialog, TypedAccessoryClosesWithDrawModeX) {
  TypeAndOk("M117001");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.PartNumber, "M117001");
  EXPECT_EQ(dlg.DrawMode, 'X');
  // An accessory the catalogue lacks is refused with the cylinder check's error.
  TypeAndOk("M117009");
  // TypeAndOk showed the dialog again after the first acceptance; being visible now means the
  // second number was refused.
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Panel(), "Bore not available");
}

TEST_F(PartnumDialog, TypedLettersTurnToUpperCase) {
  dlg.Edit1->clear();
  dlg.Edit1->setFocus();
  // Sends real key events, so the conversion is tested on typing and not on setText.
  QTest::keyClicks(dlg.Edit1, "1500d01-01a");
  EXPECT_EQ(dlg.Edit1->text(), "1500D01-01A");
}

TEST_F(PartnumDialog, MissingErrorTextStillSaysWhatWentWrong) {
  struct Case {
    const char* textLine;  // the line after ERR2; nullptr: no ERR2 record at all
    const char* shown;
  };
  // Both passes provoke error 2 on the same dialog. Without an ERR2 record only the number is
  // shown; with a record whose text is empty, a general sentence takes its place. The second pass
  // also shows that the rewritten file is read again.
  for (const Case c : {Case{nullptr, "Error 2"}, Case{"0~~", "Part number refused (error 2)."}}) {
    if (c.textLine == nullptr) {
      dir.WriteLines("erLEADER.DAT", {"ERR1", "1~Bore not available~"});
    } else {
      dir.WriteLines("erLEADER.DAT", {"ERR2", c.textLine, "ERR1", "1~Bore not available~"});
    }
    TypeAndOk("1500D05-01A");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Panel(), c.shown);
  }
}

TEST_F(PartnumDialog, MissingDataFileIsReportedAndTheDialogStaysOpen) {
  // Removed after the dialog was built, so the failure arises during the check on OK.
  std::filesystem::remove(dir / "CYLINFO1.DAT");
  TypeAndOk("1500D01-01A");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(Panel().find("CYLINFO1.DAT"), std::string::npos) << Panel();
  // Unlike an ordinary refusal, a missing file raises a message box on the Enter page too.
  ASSERT_EQ(boxes.size(), 1U);
}

// --- the pure steps ------------------------------------------------------------------------

TEST(PartnumSteps, FindItemTakesTheHighestItemBeginningWithTheCode) {
  // clang-format off
  struct Case { const char* code; int bore; int mount; };
  // Each code is looked up in both lists. A code that is not found gives 0, the same as "All".
  // "D1" begins both D13 (7) and D1- (21), and the higher wins; the empty code begins every item
  // and so gives the last one.
  const Case cases[] = {
      {"1500", 8, 0}, {"0313", 1, 0}, {"D01", 0, 1}, {"D1-", 0, 21}, {"D1", 0, 21},
      {"All", 0, 0}, {"9999", 0, 0}, {"15", 8, 0}, {"", 12, 21},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FindItem(kBoreItems, c.code), c.bore) << c.code;
    EXPECT_EQ(FindItem(kMountItems, c.code), c.mount) << c.code;
  }
}

TEST(PartnumSteps, ExtensionSuffix) {
  // A length is ignored unless its flag is set.
  EXPECT_EQ(ExtensionSuffix(false, 1, false, 1), "");
  EXPECT_EQ(ExtensionSuffix(true, 1, false, 0.5), "-1A01A");
  EXPECT_EQ(ExtensionSuffix(false, 1, true, 0.5), "-2A00I");
  EXPECT_EQ(ExtensionSuffix(true, 1, true, 0.5), "-1201A00I");
  EXPECT_EQ(ExtensionSuffix(true, 12, true, 2), "-1212A02A");
}

TEST(PartnumSteps, OptionCodeIsTheFirstLineWithExactlyTheseBits) {
  OptionCodes list;
  // "XX-" has no number and matches nothing, leading zeros and a leading blank are accepted, and 5
  // finds "13" because that line comes before "1B".
  list.lines = {"01-1", "XX-", "02-002", "13-5", "1B-5", "20- 16", "03-4x"};
  EXPECT_EQ(OptionCode(1, list), "01");
  EXPECT_EQ(OptionCode(2, list), "02");
  EXPECT_EQ(OptionCode(5, list), "13");
  EXPECT_EQ(OptionCode(16, list), "20");
  EXPECT_EQ(OptionCode(4, list), "");  // "4x" is not a number
  EXPECT_EQ(OptionCode(33, list), "");
}

TEST(PartnumSteps, BuildPartNumberNeedsABoreAndAMount) {
  OptionCodes list;
  list.lines = {"05-8"};
  // In order: bore item 8 (1500), mount item 2 (D02), stroke 40, mid position 0, option flags, and
  // a suffix that brings its own dash.
  BuildChoice choice{8, 2, 40, 0, kPivotBushing, "-2A00I"};
  EXPECT_EQ(BuildPartNumber(choice, list), "1500D02-02I-05-2A00I");
  choice.boreItem = 0;
  EXPECT_EQ(BuildPartNumber(choice, list), "");
  choice = {12, 0, 40, 0, 0, ""};
  EXPECT_EQ(BuildPartNumber(choice, list), "");
  // 34 = 2 * 16 + 2 gives 02C, and 17 = 1 * 16 + 1 gives 01B; the mid position appears only with
  // this mount item.
  choice = {10, kMultipositionItem, 34, 17, 0, ""};
  EXPECT_EQ(BuildPartNumber(choice, list), "2000D1-02C-01B");
}

}  // namespace
}  // namespace pistra
