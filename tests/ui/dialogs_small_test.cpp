// The length prompt and the ordering-information box.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <iterator>

#include "data/datafolder.h"
#include "support/tempdir.h"
#include "ui/Abt.h"
#include "ui/Glenf.h"

namespace pistra {
namespace {

// Answers the length prompt once it is showing: moves the bar (when `position` is not -1)
// and presses the button.
double Answer(tglen& dlg, int maximum, int position, QPushButton* tglen::*button) {
  // The timer is armed first because GetLength blocks until the prompt closes. A zero-delay timer
  // fires once an event loop runs, which here is the prompt's own.
  QTimer::singleShot(0, &dlg, [&dlg, position, button] {
    // With -1 the bar stays where the last showing left it, which the tests of a second showing
    // rely on.
    if (position >= 0) dlg.ScrollBar1->setValue(position);
    (dlg.*button)->click();
  });
  return dlg.GetLength("Select Rod Extension", maximum);
}

TEST(GetLength, FirstShowingWithoutMovingGivesZero) {
  tglen dlg;
  EXPECT_EQ(dlg.windowTitle(), "Get Length");
  EXPECT_EQ(dlg.Label2->text(), "0.000");
  EXPECT_EQ(Answer(dlg, 192, -1, &tglen::OKbtn), 0.0);
  EXPECT_EQ(dlg.Label3->text(), "Select Rod Extension");
  EXPECT_EQ(dlg.ScrollBar1->maximum(), 192);
  // The bar counts sixteenths, so 192 steps are a length of 12 and a page step of 16 is one whole
  // unit.
  EXPECT_EQ(dlg.ScrollBar1->pageStep(), 16);
}

TEST(GetLength, ReturnsTheReadOutAndKeepsThePosition) {
  tglen dlg;
  // The exact comparison tells the rounded read-out from the raw position: 1/16 is 0.0625, which
  // would not equal 0.063.
  EXPECT_EQ(Answer(dlg, 192, 1, &tglen::OKbtn), 0.063);  // 1/16 shown to three decimals
  EXPECT_EQ(dlg.Label2->text(), "0.063");
  EXPECT_EQ(Answer(dlg, 192, 24, &tglen::OKbtn), 1.5);
  // The second showing starts where the first was left.
  EXPECT_EQ(Answer(dlg, 192, -1, &tglen::OKbtn), 1.5);
  EXPECT_EQ(dlg.ScrollBar1->value(), 24);
}

TEST(GetLength, CancelGivesMinusOne) {
  tglen dlg;
  // Minus one keeps a cancel apart from zero, which OK returns for an unmoved bar. Position 16
  // would have given 1.0.
  EXPECT_EQ(Answer(dlg, 192, 16, &tglen::CancelBtn), -1.0);
}

TEST(GetLength, ASmallerMaximumPullsThePositionBack) {
  tglen dlg;
  EXPECT_EQ(Answer(dlg, 192, 100, &tglen::OKbtn), 6.25);
  // Position 100 is above the new maximum of 32, so the bar is pulled back to 32, and 32/16 gives
  // 2.0 without a move.
  EXPECT_EQ(Answer(dlg, 32, -1, &tglen::OKbtn), 2.0);
  EXPECT_EQ(dlg.Label2->text(), "2.000");
}

TEST(Cp1252, TextsComeAndGoUnchanged) {
  // The last three bytes lie in 0x80 to 0x9F, where Windows-1252 has printable characters and
  // Latin-1 has control codes, so a Latin-1 conversion would fail here.
  const std::string bytes = "0.500\xD8 Pivot \x80\x96\x9F";
  const QString text = FromCp1252(bytes);
  EXPECT_EQ(text, QString::fromUtf8("0.500Ø Pivot €–Ÿ"));
  EXPECT_EQ(ToCp1252(text), bytes);
  EXPECT_EQ(ToCp1252(QString::fromUtf8("a\u4E2Db")), "a?b");  // nothing to write it with
}

TEST(OrderingInformation, ShowsNameVersionAndOrderText) {
  test::TempDir dir;
  dir.WriteLines("order.dat", {"To order:", "", "call the works \x96 ask for sales"});
  DataFolder data(dir.path());
  TAboutBox box(data);
  EXPECT_EQ(box.windowTitle(), "Ordering Information");
  EXPECT_EQ(box.ProductName->text(), "Pistra");
  EXPECT_EQ(box.Version->text(), "Version 2.0");
  EXPECT_EQ(box.Memo1->toPlainText(),
            QString::fromUtf8("To order:\n\ncall the works – ask for sales"));
  EXPECT_TRUE(box.Memo1->isReadOnly());
  EXPECT_TRUE(box.Memo1->isEnabled());
  EXPECT_EQ(box.Memo1->alignment(), Qt::AlignCenter);
  EXPECT_EQ(box.size(), QSize(383, 276));
}

// Lines that look like markup are shown as written, every one of them centred.
TEST(OrderingInformation, ShowsTheLinesAsWritten) {
  test::TempDir dir;
  const QString lines[] = {"<b>Sales</b> & <i>service</i>", "Mail: <orders@works.example>",
                           "&amp; &lt;", "<p align=left>last</p>"};
  dir.WriteLines("order.dat", {lines[0].toStdString(), lines[1].toStdString(),
                               lines[2].toStdString(), lines[3].toStdString()});
  DataFolder data(dir.path());
  TAboutBox box(data);
  // Read as HTML, the tags would vanish from the plain text and "&amp;" would shrink to "&".
  EXPECT_EQ(box.Memo1->toPlainText(), QStringList(std::begin(lines), std::end(lines)).join('\n'));
  int blocks = 0;
  // Alignment belongs to each paragraph, and the editor's own alignment() reports just the one at
  // the cursor, so the test walks every block.
  for (QTextBlock b = box.Memo1->document()->begin(); b.isValid(); b = b.next(), ++blocks)
    EXPECT_EQ(b.blockFormat().alignment(), Qt::AlignCenter) << b.text().toStdString();
  // Without this count the loop would also pass on a document that held fewer paragraphs than
  // lines.
  EXPECT_EQ(blocks, 4);
}

// The shipped text is longer than the box: it scrolls, and its last line can be brought into
// view; typing changes nothing.
TEST(OrderingInformation, EveryLineOfTheShippedTextCanBeRead) {
  DataFolder data(std::filesystem::path(PISTRA_CATALOG_DIR));
  TAboutBox box(data);
  box.show();
  QApplication::processEvents();
  const QStringList lines = box.Memo1->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 13);
  EXPECT_EQ(lines.last(), "Cylinders ship within five working days.");
  QScrollBar* bar = box.Memo1->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the text fits: nothing to scroll";
  EXPECT_TRUE(box.Memo1->isEnabled());
  EXPECT_TRUE(bar->isEnabled());
  // The user scrolls to the end; the last line lies inside the box.
  QTest::keyClick(box.Memo1, Qt::Key_End, Qt::ControlModifier);
  QApplication::processEvents();
  QTextCursor end(box.Memo1->document());
  end.movePosition(QTextCursor::End);
  EXPECT_TRUE(box.Memo1->viewport()->rect().contains(box.Memo1->cursorRect(end)))
      << "the last line is out of view";
  QTest::keyClicks(box.Memo1, "typed");
  EXPECT_EQ(box.Memo1->toPlainText().split('\n'), lines);
}

TEST(OrderingInformation, ReadsTheFileOnceAndNeedsNone) {
  test::TempDir dir;
  DataFolder data(dir.path());
  // order.dat does not exist yet, and the box must still open, with an empty text.
  TAboutBox empty(data);
  EXPECT_EQ(empty.Memo1->toPlainText(), "");

  dir.WriteLines("order.dat", {"first"});
  TAboutBox box(data);
  // The file changes after the box was built. Still seeing "first" shows that neither the rewrite
  // nor the OK click makes the box read again.
  dir.WriteLines("order.dat", {"second text"});
  box.OKButton->click();
  EXPECT_EQ(box.Memo1->toPlainText(), "first");
}

}  // namespace
}  // namespace pistra
