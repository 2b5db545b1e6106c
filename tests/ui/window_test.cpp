// The main window driven as a user drives it: menus, sequences, the view commands, the mouse,
// the read-out, printing and DXF Out, on the shipped catalogue and on broken copies of it.

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>

#include "cylinder/check.h"
#include "cylinder/rout.h"
#include "qt_app.h"
#include "support/tempdir.h"
#include "ui/DrawingArea.h"
#include "ui/MainWindow.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

// The initialiser matters for its effect, which happens before main runs. The tests build widgets,
// and those need a QApplication rather than a plain core application.
const bool kApp = test::RegisterQtApp<QApplication>();

// Dialog stand-ins: the part-number "dialog" hands out queued part numbers after the real
// check, as the dialog's OK button does.
struct FakeDialogs {
  std::deque<std::string> typed;  // empty: the user cancels
  std::string selectedAccessory;
  bool settingsRebuild = false;
  int partNumberShown = 0, settingsShown = 0, orderInfoShown = 0;

  // The hooks keep pointers to this object and to the window, so both must outlive any command
  // that calls them.
  DialogHooks Hooks(MainWindow& window) {
    DialogHooks hooks;
    hooks.partNumber = [this, &window](PartNumberChoice& choice) {
      ++partNumberShown;
      // A cancel still counts as a showing, and it leaves the caller's choice untouched.
      if (typed.empty()) return false;
      choice = Check(window, typed.front());
      typed.pop_front();
      return true;
    };
    // The same check serves numbers that did not come through the part-number dialog.
    hooks.checkPartNumber = [&window](const std::string& pn) { return Check(window, pn); };
    hooks.accessories = [this] { return selectedAccessory; };
    hooks.settings = [this] {
      ++settingsShown;
      return settingsRebuild;
    };
    hooks.orderInfo = [this] { ++orderInfoShown; };
    return hooks;
  }

  static PartNumberChoice Check(MainWindow& window, const std::string& pn) {
    Context& ctx = window.context();
    // The choice starts as a cylinder, kind 'M' with no flags, and the check may overwrite the
    // kind: M117005 comes back as 'X'.
    PartNumberChoice choice{pn, 'M', 0};
    const int error = CheckPartNumber(ctx, ctx.CylRout->optionCodes, pn, 0, choice.drawMode);
    // EXPECT is needed because an ASSERT can only return from a void function. Zero means the
    // number was accepted; a refused one fails the test but is still handed on.
    EXPECT_EQ(error, 0) << pn;
    return choice;
  }
};

class WindowTest : public ::testing::Test {
 protected:
  // Tests call this themselves rather than through SetUp, so that they can first prepare a folder
  // of their own. The sink is attached after construction, so start-up problems reach it only when
  // a test asks for them with ReportStartupProblems.
  void Open(const fs::path& folder = PISTRA_CATALOG_DIR) {
    window = std::make_unique<MainWindow>(folder);
    window->SetMessageSink([this](const QString& m) { messages << m; });
    window->SetDialogs(dialogs.Hooks(*window));
    window->show();
    // Painting and pointer positions are meaningful only once the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A command that opens a modal dialog the test did not expect fails instead of hanging.
    guard = std::make_unique<QTimer>();
    // A modal dialog blocks the test's own code but still runs timers, so this one can close it
    // from inside and let the blocked command return.
    QObject::connect(guard.get(), &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        unexpectedDialogs << modal->windowTitle();
        modal->close();
      }
    });
    guard->start(200);
  }
  void TearDown() override {
    // Checking here makes a stray dialog fail whichever test opened it, even when the rest of that
    // test passed.
    EXPECT_TRUE(unexpectedDialogs.isEmpty()) << unexpectedDialogs.join(", ").toStdString();
  }

  // The number joins the back of the queue and the command takes the front, so this draws `pn`
  // only while the queue is empty.
  void Draw(const std::string& pn) {
    dialogs.typed.push_back(pn);
    window->PartNumberCommand();
    QApplication::processEvents();  // the repaint that replaces the start picture
  }

  DrawingArea* Area() { return window->Area(); }
  itemlist& List() { return window->ItemList(); }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports a released button as the cause of the event but no longer as held. A move has no
    // causing button and lists the held ones, so every move sent here counts as a drag unless told
    // otherwise.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(at), Area()->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // The event goes straight to the drawing area and is handled before this returns, so no event
    // loop is needed afterwards.
    QApplication::sendEvent(Area(), &event);
  }
  void Drag(QPoint from, QPoint to) {
    // One move is enough, since the band's far corner is taken from the last move.
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }

  // One fixed pixel format lets the colour counts below compare plain RGB values.
  QImage Screen() { return Area()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The dialogs and message lists are declared before the window, so they are destroyed after it
  // and its hooks and sink stay valid to the end. The guard timer goes first.
  FakeDialogs dialogs;
  QStringList messages, unexpectedDialogs;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<QTimer> guard;
};

// Counts exact matches with the alpha byte masked off, so blended edge pixels are left out.
int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  }
  return n;
}

View ViewOf(const itemlist& list) {
  return CurrentView(list);
}
// The scale is compared exactly on purpose: a view that was kept or restored must be the very same
// numbers, not a recomputed one that comes close.
bool operator==(const View& a, const View& b) {
  return a.scale == b.scale && a.xOff == b.xOff && a.yOff == b.yOff;
}

QStringList Captions(const QList<QAction*>& actions) {
  QStringList captions;
  for (const QAction* a : actions) {
    // Separators carry no caption and would put empty strings between the expected names.
    if (!a->isSeparator()) captions << a->text();
  }
  return captions;
}

// A printed page read back as an image, and the part of it the printer can print on (in
// the image's pixels).
struct Printed {
  QImage page;
  QRectF paintable;
};

// Prints the window's drawing to a PDF in `dir` and reads the page back at `dpi` dots per
// inch; a null page when the machine has no PDF rasteriser.
Printed PrintedPage(MainWindow& window, const test::TempDir& dir, int dpi) {
  const fs::path pdf = dir / "printed.pdf";
  Printed printed;
  {
    // The printer lives in its own block because the PDF is complete only when the printer is
    // destroyed, and the rasteriser reads the file right after.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // The printable area in inches times the dots per inch gives image pixels: at 50 dpi a margin
    // of 0.2 inch is 10 pixels.
    const QRectF inches = printer.pageRect(QPrinter::Inch);
    printed.paintable = QRectF(inches.topLeft() * dpi, inches.size() * dpi);
    window.PrintDrawing(printer);
  }
  // The page stays null here while the printable area is already filled in. Callers must test the
  // page before measuring anything.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) return printed;
  // The -singlefile option keeps the page number out of the name, so the result is exactly
  // printed.png. A second call in the same folder overwrites both files.
  const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" +
                              pdf.string() + "' '" + (dir / "printed").string() + "'";
  if (std::system(command.c_str()) != 0) return printed;
  printed.page = QImage(QString::fromStdString((dir / "printed.png").string()))
                     .convertToFormat(QImage::Format_RGB32);
  return printed;
}

// Pixels of a page that are mostly one primary colour (anti-aliasing blurs the pure ones).
int CountTinted(const QImage& image, int channel) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int c[3] = {qRed(p), qGreen(p), qBlue(p)};
      // The remainder picks the two other channels: for blue, 2, they are red, 0, and green, 1.
      // White fails because its other channels are bright, and black because its own is dark.
      n += c[channel] > 150 && c[(channel + 1) % 3] < 100 && c[(channel + 2) % 3] < 100;
    }
  }
  return n;
}

// Bounding box of the pixels darker than mid grey.
QRect DarkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Uniting with an empty rectangle gives the single pixel, so the first dark one starts the
      // box. An image without dark pixels returns an empty box. QRect's right() and bottom() are
      // the last dark column and row, not one past them.
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST_F(WindowTest, OpensWithItsCaptionSizeMenusAndStartPicture) {
  Open();
  EXPECT_EQ(window->windowTitle(), "Brevik Actuator");
  EXPECT_EQ(window->size(), QSize(609, 446));
  // The shipped catalogue must be complete, so any start-up problem is printed as the reason for
  // the failure.
  EXPECT_TRUE(window->StartupProblems().isEmpty())
      << window->StartupProblems().join("\n").toStdString();
  EXPECT_FALSE(window->StartPicture()->pixmap().isNull());
  EXPECT_TRUE(window->SplashShown());
  EXPECT_TRUE(window->Readout()->isHidden());
  EXPECT_FALSE(window->Readout()->isEnabled());
  EXPECT_EQ(window->Readout()->size(), QSize(121, 27));
  EXPECT_EQ(window->Readout()->pos(), QPoint(0, 0));

  const QList<QAction*> bar = window->menuBar()->actions();
  EXPECT_EQ(Captions(bar), QStringList({"File", "View", "Accessories", "Order Info"}));
  EXPECT_EQ(Captions(bar[0]->menu()->actions()),
            QStringList({"Part Number", "Settings", "DXF Out", "Print", "Exit"}));
  EXPECT_EQ(Captions(bar[1]->menu()->actions()),
            QStringList({"Zoom Previous", "Zoom Extents", "Set Origin", "Reset Origin",
                         "Dimensions", "Stroke"}));
  EXPECT_EQ(Captions(window->StrokeMenu()->actions()),
            QStringList({"0 Stroke", "Mid Stroke", "Full Stroke"}));
  EXPECT_EQ(Captions(window->Popup()->actions()),
            QStringList({"Part Number", "Zoom Prev", "Extents", "Set Origin", "Reset Origin",
                         "Stroke", "Print", "Accessories", "Dimensions"}));
  // Both Stroke submenus and both "Mid Stroke" items start disabled.
  for (QMenu* stroke : {window->StrokeMenu(), window->PopupStrokeMenu()}) {
    // The submenu and its items hold separate states. Enabling the submenu alone therefore makes
    // the outer strokes available while the middle one, index 1, still waits for a part that
    // allows it.
    EXPECT_FALSE(stroke->isEnabled());
    EXPECT_FALSE(stroke->actions()[1]->isEnabled());
    EXPECT_TRUE(stroke->actions()[0]->isEnabled());
  }
}

TEST(WindowDialogs, CommandsWithoutTheirDialogStayDisabled) {
  MainWindow window(PISTRA_CATALOG_DIR);
  for (QAction* item : {window.PartNumberItem(), window.AccessoriesItem(), window.SettingsItem(),
                        window.OrderInfoItem()}) {
    EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
  }
  FakeDialogs dialogs;
  DialogHooks hooks = dialogs.Hooks(window);
  // One hook is left null while the others are given, which shows that each command is enabled by
  // its own hook and not by the call as a whole.
  hooks.orderInfo = nullptr;
  window.SetDialogs(hooks);
  EXPECT_TRUE(window.PartNumberItem()->isEnabled());
  EXPECT_TRUE(window.AccessoriesItem()->isEnabled());
  EXPECT_TRUE(window.SettingsItem()->isEnabled());
  EXPECT_FALSE(window.OrderInfoItem()->isEnabled());
}

TEST_F(WindowTest, StartsWithoutSettingsFileOrStartPictureAndSaysWhichIsMissing) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    const std::string name = entry.path().filename().string();
    // Everything but these two files is copied, so the two problems expected below can come from
    // nothing else.
    if (name != "SETTINGS.DAT" && name != "cad1.bmp") fs::copy(entry.path(), dir.path() / name);
  }
  Open(dir.path());
  const QString problems = window->StartupProblems().join("\n");
  EXPECT_TRUE(problems.contains("SETTINGS.DAT")) << problems.toStdString();
  EXPECT_TRUE(problems.contains("cad1.bmp")) << problems.toStdString();
  // One entry for each missing file, and no further trouble caused by their absence.
  EXPECT_EQ(window->StartupProblems().size(), 2);
  window->ReportStartupProblems();
  EXPECT_EQ(messages.size(), 2);
  // The standard settings: dimensions shown, automatic text, DXF dimensions, inches.
  EXPECT_TRUE(window->ShowDimensions());
  EXPECT_EQ(List().autoText, 1);
  EXPECT_EQ(List().dxfDims, 1);
  EXPECT_EQ(List().units, 0);
  EXPECT_EQ(List().layerName[2], "DIMS");
  // And it still draws.
  Draw("1500D01-01A");
  EXPECT_TRUE(window->DrawingShown());
  EXPECT_FALSE(List().empty());
}

TEST_F(WindowTest, MessagesShowCatalogueTextsInTheirOwnCodePage) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    // The complete catalogue is copied first; the settings file is then overwritten, which leaves
    // it as the only source of trouble.
    fs::copy(entry.path(), dir.path() / entry.path().filename());
  }
  // A settings file naming a layer with a Windows-1252 letter and a character no CAD program
  // takes in a layer name: refused, and the message quotes the name as the user wrote it.
  std::ofstream(dir.path() / "SETTINGS.DAT", std::ios::binary)
      << "1 1 1\r\n0\r\n\xC4NDERUNG<\r\nHIDDEN\r\nDIMS\r\n0\r\n";
  Open(dir.path());
  window->ReportStartupProblems();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QString::fromUtf8("\u00C4NDERUNG<")))
      << messages[0].toStdString();
  EXPECT_EQ(List().layerName[0], "PRIMARY");  // the standard settings instead
  messages.clear();
  // The argument is Windows-1252 bytes. Read as UTF-8, a lone 0xD8 would be malformed and the
  // diameter sign would be lost.
  window->Message("1.500\xD8 Rod");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("1.500\u00D8 Rod"));
}

// One bad line of the settings file costs only its own settings; one message says which.
TEST_F(WindowTest, ABadSettingsLineKeepsTheOthers) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy(entry.path(), dir.path() / entry.path().filename());
  }
  // The last line is the bad one, since units are 0 or 1. The flags, the height and the first
  // layer name all differ from the standard settings, so the checks can tell a value that was read
  // from a default.
  std::ofstream(dir.path() / "SETTINGS.DAT", std::ios::binary)
      << "0 0 0\r\n2\r\nOUT\r\nHIDDEN\r\nDIMS\r\n2\r\n";
  Open(dir.path());
  window->ReportStartupProblems();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("SETTINGS.DAT, line 6: ")) << messages[0].toStdString();
  EXPECT_FALSE(window->ShowDimensions());
  EXPECT_EQ(List().autoText, 0);
  EXPECT_EQ(List().dxfDims, 0);
  EXPECT_EQ(List().textHeight, 2);
  EXPECT_EQ(List().layerName[0], "OUT");
  EXPECT_EQ(List().units, 0);  // the bad line's default
}

TEST_F(WindowTest, PartNumberSequenceDrawsAtTheExtentsAndNamesTheWindow) {
  Open();
  Draw("1500D01-01A");
  EXPECT_EQ(window->windowTitle(), "Brevik Actuator - 1500D01-01A");
  EXPECT_TRUE(window->DrawingShown());
  EXPECT_EQ(window->Request().strokePos, 0);
  itemlist fitted;
  DrawingWindow box;
  ASSERT_TRUE(DrawingExtents(List(), box));
  // The expected view is worked out on a separate, empty list from the box of the drawing. The
  // factor 0.9 leaves the drawing nine tenths of the tighter direction.
  ZoomWindow(fitted, box, Area()->width(), Area()->height(), 0.9);
  EXPECT_TRUE(ViewOf(List()) == ViewOf(fitted));

  const QImage screen = Screen();
  // The screen is grabbed before the splash is checked, because painting the drawing is what takes
  // the start picture away.
  EXPECT_FALSE(window->SplashShown());
  EXPECT_FALSE(window->Readout()->isHidden());
  // White outlines and green dimensions must both be there. The limit of 500 pixels is only a
  // floor that stray pixels would not reach.
  EXPECT_GT(CountColour(screen, qRgb(255, 255, 255)), 500);
  EXPECT_GT(CountColour(screen, qRgb(0, 255, 0)), 500);
}

// A cylinder whose shape the library lacks is not drawn with lines missing: the window says
// which file and shape, and shows no half drawing.
TEST_F(WindowTest, AShapeMissingFromTheLibraryIsReportedNotSkipped) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR))
    fs::copy_file(entry.path(), dir / entry.path().filename());
  std::string shapes = test::TempDir::ReadFile(dir / "FINAL.QZW");
  const std::size_t at = shapes.find("\r\nCRMPB\r\n");
  ASSERT_NE(at, std::string::npos);
  shapes.replace(at, 9, "\r\nXXXXX\r\n");  // the name line no longer names it
  test::TempDir::WriteFile(dir / "FINAL.QZW", shapes);
  Open(dir.path());
  messages.clear();
  Draw("0563D01-12A");
  ASSERT_EQ(messages.size(), 1) << messages.join("\n").toStdString();
  EXPECT_TRUE(messages[0].contains("FINAL.QZW")) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("'CRMPB'")) << messages[0].toStdString();
  EXPECT_TRUE(List().empty());
}

TEST_F(WindowTest, CancelledPartNumberChangesNothing) {
  Open();
  QTest::keyClick(window.get(), Qt::Key_A);  // any character key opens the command
  EXPECT_EQ(dialogs.partNumberShown, 1);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(window->windowTitle(), "Brevik Actuator");
  EXPECT_TRUE(window->SplashShown());
  Mouse(QEvent::MouseButtonPress, QPoint(300, 200));  // so does a click on the start picture
  Mouse(QEvent::MouseButtonRelease, QPoint(300, 200));
  EXPECT_EQ(dialogs.partNumberShown, 2);
  // The press was used up by the start picture, so it must not leave a zoom band half begun.
  EXPECT_EQ(Area()->Mode(), DrawingArea::MouseMode::Idle);
}

TEST_F(WindowTest, StrokeMenusFollowThePartNumber) {
  // clang-format off
  struct Case { const char* partNumber; bool stroke; bool mid; int strokePos; };
  // The rows share one window and their order matters, because each starts from the menus the row
  // before left. The accessory at the end shows mid stroke enabled only because the multiposition
  // cylinder above it enabled it.
  const Case cases[] = {
    {"1500D01-01A",    true,  false, 0},
    {"1500D1-04A-02A", true,  true,  0},  // multiposition: mid stroke allowed
    {"1500D01-02A",    true,  false, 0},  // and disallowed again
    {"1500R01-02A",    true,  false, 1},  // reverse acting: first drawn rod out
    {"1500V01-02A",    false, false, 0},  // volume chamber: no strokes
    {"1500D1-04A-02A", true,  true,  0},
    {"M117005",        false, true,  0},  // an accessory: mid item keeps its state
  };
  // clang-format on
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    Draw(c.partNumber);
    // A refused or failed part would leave the old menu state in place and make the checks below
    // misleading, so the test stops here.
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    for (QMenu* stroke : {window->StrokeMenu(), window->PopupStrokeMenu()}) {
      EXPECT_EQ(stroke->isEnabled(), c.stroke);
      EXPECT_EQ(stroke->actions()[1]->isEnabled(), c.mid);
    }
    EXPECT_EQ(window->Request().strokePos, c.strokePos);
  }
}

TEST_F(WindowTest, AccessorySequenceDrawsTheChosenAccessory) {
  Open();
  Draw("1500D01-01A");
  // An empty name is how the accessories dialog reports that nothing was picked.
  dialogs.selectedAccessory = "";
  window->AccessoriesCommand();  // nothing chosen: nothing changes
  EXPECT_EQ(window->Request().partNumber, "1500D01-01A");
  dialogs.selectedAccessory = "M117005";
  window->AccessoriesCommand();
  EXPECT_EQ(window->Request().partKind, 'X');
  EXPECT_EQ(window->windowTitle(), "Brevik Actuator - M117005");
  EXPECT_FALSE(window->StrokeMenu()->isEnabled());
  EXPECT_FALSE(List().empty());
}

TEST_F(WindowTest, ClickOnTheStartPictureOpensThePartNumberEvenWhileWaitingForTheOrigin) {
  Open();
  // Waiting for the origin is started while the start picture still covers the area, so the next
  // click has two possible meanings.
  window->SetOriginCommand();
  Mouse(QEvent::MouseButtonPress, QPoint(300, 200));
  Mouse(QEvent::MouseButtonRelease, QPoint(300, 200));
  EXPECT_EQ(dialogs.partNumberShown, 1);
  // The click belonged to the picture: the origin is still to be set, by the first click on
  // a drawing.
  EXPECT_EQ(Area()->Mode(), DrawingArea::MouseMode::Origin);
  Draw("1500D01-01A");
  // Scale 100 with zero offsets makes the arithmetic plain: 150 pixels from the left and 120 up
  // from the bottom is the point (1.5, 1.2).
  SetView(List(), View{100, 0, 0});
  const int h = Area()->height();
  Mouse(QEvent::MouseButtonPress, QPoint(150, h - 120));
  Mouse(QEvent::MouseButtonRelease, QPoint(150, h - 120));
  EXPECT_EQ(Area()->Mode(), DrawingArea::MouseMode::Idle);
  EXPECT_DOUBLE_EQ(Area()->Origin().x, 1.5);
  EXPECT_DOUBLE_EQ(Area()->Origin().y, 1.2);
}

TEST_F(WindowTest, ANewPartNumberKeepsTheMidStrokeChoice) {
  Open();
  Draw("1500D1-04A-02A");
  window->StrokeCommand(1);  // "Mid Stroke"
  ASSERT_EQ(window->Request().midStroke, 1);
  // A reverse-acting cylinder comes out rod out; the earlier mid choice still stands, while a
  // retracted part number leaves it alone for later.
  Draw("1500R01-02A");
  EXPECT_EQ(window->Request().strokePos, 1);
  EXPECT_EQ(window->Request().midStroke, 1);
  Draw("1500D01-02A");
  EXPECT_EQ(window->Request().strokePos, 0);
  EXPECT_EQ(window->Request().midStroke, 1);
  // Full stroke is what clears the mid choice; the reverse-acting part drawn next sets the rod out
  // again but does not bring the choice back.
  window->StrokeCommand(2);  // "Full Stroke"
  Draw("1500R01-02A");
  EXPECT_EQ(window->Request().strokePos, 1);
  EXPECT_EQ(window->Request().midStroke, 0);
}

TEST_F(WindowTest, StrokeCommandsRebuildButKeepTheView) {
  Open();
  // With no drawing there is no part to rebuild, so the command must leave the list empty.
  window->StrokeCommand(2);  // before a drawing: nothing
  EXPECT_TRUE(List().empty());
  Draw("1500D1-04A-02A");
  const View extents = ViewOf(List());
  // A zoom away from the extents is needed to see whether a rebuild keeps the view; at the
  // extents, keeping it and fitting it again could look the same.
  Drag(QPoint(100, 100), QPoint(300, 250));
  const View zoomed = ViewOf(List());
  ASSERT_FALSE(zoomed == extents);
  // clang-format off
  struct { int item; int strokePos, midStroke; } const steps[] = {
    {2, 1, 0}, {1, 1, 1}, {0, 0, 1}, {2, 1, 0},
  };
  // clang-format on
  DrawingWindow previous;
  DrawingExtents(List(), previous);
  for (const auto& s : steps) {
    // Items 1 and 2 both bring the rod out and differ in the mid flag. Item 0 only retracts, so
    // after the mid step it leaves the flag at 1.
    window->StrokeCommand(s.item);
    EXPECT_EQ(window->Request().strokePos, s.strokePos);
    EXPECT_EQ(window->Request().midStroke, s.midStroke);
    EXPECT_TRUE(ViewOf(List()) == zoomed);
    EXPECT_FALSE(List().empty());
  }
  // The last step was full stroke, so the list still holds the extended cylinder, and its width is
  // measured before the next command retracts it.
  DrawingWindow fullStroke;
  DrawingExtents(List(), fullStroke);
  window->StrokeCommand(0);
  DrawingWindow retracted;
  DrawingExtents(List(), retracted);
  EXPECT_GT(fullStroke.xb - fullStroke.xa, retracted.xb - retracted.xa);  // the rod came out
  EXPECT_FALSE(window->ItemList().prevScale > 0);  // Zoom Previous has nothing left
}

TEST_F(WindowTest, BandZoomNeedsMoreThanFivePixelsEachWay) {
  Open();
  Draw("1500D01-01A");
  const View extents = ViewOf(List());
  // Both sides of the band must exceed five pixels; being long in one direction does not make up
  // for being flat in the other.
  Drag(QPoint(100, 100), QPoint(200, 103));  // 100 x 3: a click
  EXPECT_TRUE(ViewOf(List()) == extents);
  Drag(QPoint(100, 100), QPoint(105, 200));  // 5 x 100: still a click
  EXPECT_TRUE(ViewOf(List()) == extents);

  Drag(QPoint(100, 100), QPoint(200, 106));  // 100 x 6 zooms
  itemlist expected;
  const int h = Area()->height();
  // The corners are converted with the view from before the zoom, since the list has already moved
  // on to the new one.
  const DrawingPoint a = ToDrawing(extents, 100, 100, h), b = ToDrawing(extents, 200, 106, h);
  // A band is fitted without a margin, hence 1.0, while the extents use 0.9.
  ZoomWindow(expected, a.x, b.x, a.y, b.y, Area()->width(), h, 1.0);
  EXPECT_DOUBLE_EQ(List().scale, expected.scale);
  EXPECT_EQ(List().xOff, expected.xOff);
  EXPECT_EQ(List().yOff, expected.yOff);

  // The band zoom saved the extents view, and going back uses that one saved view up.
  window->ZoomPreviousCommand();
  EXPECT_TRUE(ViewOf(List()) == extents);
  const View back = ViewOf(List());
  window->ZoomPreviousCommand();  // the second does nothing
  EXPECT_TRUE(ViewOf(List()) == back);
}

TEST_F(WindowTest, BandCornerIsTheLastMoveNotTheRelease) {
  Open();
  Draw("1500D01-01A");
  const View extents = ViewOf(List());
  Mouse(QEvent::MouseButtonPress, QPoint(100, 100));
  // The last move leaves the band 3 pixels wide. Taking the release point instead would make it
  // 300 wide and zoom.
  Mouse(QEvent::MouseMove, QPoint(103, 300));
  Mouse(QEvent::MouseButtonRelease, QPoint(400, 300));  // released far away, band 3 wide
  EXPECT_TRUE(ViewOf(List()) == extents);
}

TEST_F(WindowTest, ZoomExtentsBeforeADrawingOnlySavesTheView) {
  Open();
  // There is nothing to fit, so the scale stays at its starting value of 1, and that same 1 lands
  // in the zoom-previous slot.
  window->ZoomExtentsCommand();
  EXPECT_DOUBLE_EQ(List().scale, 1.0);
  EXPECT_DOUBLE_EQ(List().prevScale, 1.0);
  Draw("1500D01-01A");
  EXPECT_FALSE(List().prevScale > 0);  // a new drawing empties Zoom Previous
  Drag(QPoint(100, 100), QPoint(300, 250));
  window->ZoomExtentsCommand();
  const View extents = ViewOf(List());
  // The extents command saved the zoomed view over the one saved by the drag, so going back leads
  // to the band's view and not to the extents.
  window->ZoomPreviousCommand();
  EXPECT_FALSE(ViewOf(List()) == extents);
}

TEST_F(WindowTest, ReadoutShowsCoordinatesFromTheUserOrigin) {
  // clang-format off
  struct Case { const char* name; int units; QPoint origin, pointer; const char* text; };
  // In the rows without a text the pointer is at the top edge, y = 0. The "away" row gives (250 -
  // 150)/100 = 1.0 and (120 - 0)/100 = 1.2; the negative row gives x = (50 - 150)/100 = -1.0.
  const Case cases[] = {
    {"at the origin, inches",      0, {150, 120}, {150, 120}, "(  0.000,   0.000)"},
    {"at the origin, millimetres", 1, {150, 120}, {150, 120}, "(  0.00,   0.00)"},
    // Scale 100, offsets 0: pixel (250, H - 70) is drawing (2.5, 0.7); origin (1.5, y0).
    {"away, inches",      0, {150, 120}, {250, 0}, nullptr},
    {"negative, millimetres", 1, {150, 120}, {50, 0}, nullptr},
  };
  // clang-format on
  Open();
  Draw("1500D01-01A");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drawing is not rebuilt, so a pixel keeps the same coordinates in either unit. Only the
    // format changes, from three decimals to two.
    SetUnits(List(), c.units);
    SetView(List(), View{100, 0, 0});
    // Without the reset, the origin of the row before would still be in force while the new one is
    // set.
    window->ResetOriginCommand();
    window->SetOriginCommand();
    Mouse(QEvent::MouseButtonPress, c.origin);  // a press while waiting starts no band
    EXPECT_EQ(Area()->Mode(), DrawingArea::MouseMode::Origin);
    Mouse(QEvent::MouseButtonRelease, c.origin);
    // The click that sets the origin must not be taken for a zoom as well.
    EXPECT_TRUE(ViewOf(List()) == (View{100, 0, 0}));
    Mouse(QEvent::MouseMove, c.pointer);
    if (c.text) {
      EXPECT_EQ(window->Readout()->text().toStdString(), c.text);
      continue;
    }
    const double x = (c.pointer.x() - c.origin.x()) / 100.0;
    // The area's height cancels out: both points are measured up from the same bottom edge, so
    // their difference needs only the two pixel rows.
    const double y = (c.origin.y() - c.pointer.y()) / 100.0;
    const QString expected = c.units == 1 ? QString::asprintf("(%6.2f, %6.2f)", x, y)
                                          : QString::asprintf("(%7.3f, %7.3f)", x, y);
    EXPECT_EQ(window->Readout()->text(), expected);
  }
  window->ResetOriginCommand();
  SetUnits(List(), 0);
  // With the origin back at the corner of the drawing, 150 and 120 pixels at scale 100 read 1.5
  // and 1.2.
  Mouse(QEvent::MouseMove, QPoint(150, Area()->height() - 120));
  EXPECT_EQ(window->Readout()->text().toStdString(), "(  1.500,   1.200)");
}

TEST_F(WindowTest, DimensionsCommandHidesAndShowsTheDimensionPen) {
  Open();
  Draw("1500D01-01A");
  EXPECT_GT(CountColour(Screen(), qRgb(0, 255, 0)), 500);
  window->DimensionsCommand();
  EXPECT_FALSE(window->ShowDimensions());
  const QImage hidden = Screen();
  // Exactly zero, not just fewer: one green pixel left would be part of a dimension that is still
  // drawn.
  EXPECT_EQ(CountColour(hidden, qRgb(0, 255, 0)), 0);
  EXPECT_GT(CountColour(hidden, qRgb(255, 255, 255)), 500);
  window->DimensionsCommand();
  EXPECT_GT(CountColour(Screen(), qRgb(0, 255, 0)), 500);
}

TEST_F(WindowTest, ResizeKeepsTheVisibleAreaCentred) {
  Open();
  Draw("1500D01-01A");
  const int w = Area()->width(), h = Area()->height();
  const DrawingWindow before = VisibleWindow(ViewOf(List()), w, h);
  window->resize(900, 446);
  QApplication::processEvents();
  const int w2 = Area()->width(), h2 = Area()->height();
  // If the platform ignored the resize, every check below would pass without testing anything.
  ASSERT_NE(w2, w);
  const DrawingWindow after = VisibleWindow(ViewOf(List()), w2, h2);
  // Offsets are whole pixels, so the centre may move by up to a pixel. One pixel is 1/scale in
  // drawing units.
  const double pixel = 1 / List().scale;
  EXPECT_NEAR((after.xa + after.xb) / 2, (before.xa + before.xb) / 2, pixel);
  EXPECT_NEAR((after.ya + after.yb) / 2, (before.ya + before.yb) / 2, pixel);
  // The height is checked for containment as well as centring, so the refit may show more than
  // before but not cut anything off.
  EXPECT_LE(after.ya, before.ya + pixel);
  EXPECT_GE(after.yb, before.yb - pixel);
}

TEST_F(WindowTest, PrintsOnePdfPageAndRestoresTheView) {
  Open();
  Draw("1500D01-01A");
  // The zoom gives printing a view other than the extents to restore, and also fills the
  // zoom-previous slot, which printing is then seen to empty.
  Drag(QPoint(100, 100), QPoint(400, 300));
  const View screen = ViewOf(List());
  test::TempDir dir;
  const fs::path pdf = dir / "page.pdf";
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    window->PrintDrawing(printer);
  }
  EXPECT_TRUE(ViewOf(List()) == screen);
  EXPECT_FALSE(List().prevScale > 0);  // printing used the zoom-previous slot
  // With the slot empty this must do nothing; a view left behind by the page would show up here.
  window->ZoomPreviousCommand();
  EXPECT_TRUE(ViewOf(List()) == screen);

  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(dir.Read("page.pdf").substr(0, 5), "%PDF-");
  // The skip comes after the checks that need no rasteriser, so those still run on every machine.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftoppm";
  const std::string command =
      "pdftoppm -r 30 -png -singlefile '" + pdf.string() + "' '" + (dir / "page").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage page = QImage(QString::fromStdString((dir / "page.png").string()))
                          .convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(page.isNull());
  // Black pens on white paper; blue hidden lines may show, nothing white-on-black.
  int dark = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x)
      dark += qGray(page.pixel(x, y)) < 100;
  }
  EXPECT_GT(dark, 200);
  // The corner shows the page background: had the black of the screen been printed too, it would
  // be dark.
  EXPECT_EQ(qGray(page.pixel(0, 0)), 255);
}

TEST_F(WindowTest, DxfOutAsksWithItsFilterAndRemembersTheFolder) {
  Open();
  Draw("1500D01-01A");
  // The dialog is built but not run, so its settings can be read without a modal loop.
  auto dialog = window->MakeDxfDialog();
  EXPECT_EQ(dialog->nameFilters(),
            QStringList({"DXF Drawing File (*.DXF)",
                         "CAD DXF Drawing, R12 with units, layers and linetypes (*.DXF)",
                         "All Files (*.*)"}));
  EXPECT_EQ(dialog->selectedNameFilter(), "DXF Drawing File (*.DXF)");
  EXPECT_EQ(dialog->defaultSuffix(), "DXF");
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));

  test::TempDir dir;
  const fs::path file = dir / "cyl.DXF";
  window->ExportDxf(QString::fromStdString(file.string()));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  // The first 22 characters stop inside "ENTITIES": 3 + 9 + 3 characters with their line ends,
  // then 7 letters. The plain format opens with that section and has no header before it.
  EXPECT_EQ(dir.Read("cyl.DXF").substr(0, 22), "0\r\nSECTION\r\n2\r\nENTITIE");
  // The folder is remembered from the export itself, and the next dialog starts there.
  EXPECT_EQ(fs::path(window->DxfFolder().toStdString()), dir.path());
  EXPECT_EQ(fs::path(window->MakeDxfDialog()->directory().absolutePath().toStdString()),
            dir.path());
  // A file that cannot be written is reported and the program carries on.
  window->ExportDxf(QString::fromStdString((dir / "no" / "such" / "x.DXF").string()));
  // The parent folders do not exist and are not created, so the write fails with a single message.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(window->DrawingShown());
}

// The file type chosen in the save dialog chooses the format, and is offered again at the
// next "DXF Out".
TEST_F(WindowTest, DxfOutFileTypeChoosesTheFormat) {
  Open();
  Draw("1500D01-01A");
  test::TempDir dir;
  struct Case {
    int filter;  // index among the dialog's file types
    const char* firstSection;
  };
  // The cases switch back and forth so that each choice has to replace the one remembered before
  // it. "All Files", index 2, gives the plain format, the same as index 0.
  const Case cases[] = {{1, "HEADER"}, {0, "ENTITIES"}, {1, "HEADER"}, {2, "ENTITIES"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    auto dialog = window->MakeDxfDialog();
    // Qt's own dialog keeps the filter, folder and file set from code even though it is not shown;
    // a native one may take them over only when it opens.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const QString filter = dialog->nameFilters().at(c.filter);
    dialog->selectNameFilter(filter);
    dialog->setDirectory(QString::fromStdString(dir.path().string()));
    dialog->selectFile(QStringLiteral("cyl.DXF"));
    window->ExportDxfChosen(*dialog);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // Searching backwards from position 0 can only match at the very start, so this tests what the
    // file begins with. The name is the same each time, so the file must also be replaced.
    EXPECT_EQ(dir.Read("cyl.DXF").rfind(std::string("0\r\nSECTION\r\n2\r\n") + c.firstSection, 0),
              0u);
    EXPECT_EQ(window->MakeDxfDialog()->selectedNameFilter(), filter);
  }
}

TEST_F(WindowTest, MissingDataFileDuringABuildIsShownAndTheWindowCarriesOn) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name != "FINAL.QZW") fs::copy(entry.path(), dir.path() / name);
  }
  Open(dir.path());
  // The part number itself passes the check; it is the build that then needs the file left out
  // above.
  Draw("1500D01-01A");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("FINAL.QZW")) << messages[0].toStdString();
  // Nothing half built may remain, or the later commands would take it for a drawing.
  EXPECT_TRUE(List().empty());
  EXPECT_FALSE(window->DrawingShown());
  EXPECT_EQ(window->windowTitle(), "Brevik Actuator");
  // These three commands must notice that there is no drawing and return quietly, which the
  // unchanged message count confirms.
  window->ZoomExtentsCommand();
  window->PrintCommand();  // no drawing: nothing to print, no dialog
  window->DxfOutCommand();
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(WindowTest, PrintAndDxfOutDoNothingBeforeTheFirstDrawing) {
  Open();
  for (QAction* item : {window->PrintItem(), window->DxfOutItem(), window->ZoomExtentsItem()}) {
    // The items stay enabled without a drawing, so the commands themselves have to do the
    // checking.
    EXPECT_TRUE(item->isEnabled());
    item->trigger();  // a dialog here would be caught by the guard
  }
  // The wait is longer than the guard's 200 milliseconds, so the guard looks at least once for a
  // dialog that opened late.
  QTest::qWait(300);
  EXPECT_TRUE(List().empty());
  EXPECT_TRUE(window->SplashShown());
}

TEST_F(WindowTest, SettingsRebuildOnlyWhenAskedAndADrawingIsShown) {
  Open();
  // The dialog asks for a rebuild, but with no part drawn there is nothing to rebuild.
  dialogs.settingsRebuild = true;
  window->SettingsCommand();  // no drawing yet
  EXPECT_TRUE(List().empty());
  Draw("1500D01-01A");
  Drag(QPoint(100, 100), QPoint(300, 250));
  const View zoomed = ViewOf(List());
  dialogs.settingsRebuild = false;
  window->SettingsCommand();
  EXPECT_TRUE(ViewOf(List()) == zoomed);
  // Changing the units alone does not touch the entities; the rebuild that follows makes them anew
  // in millimetres.
  SetUnits(List(), 1);
  dialogs.settingsRebuild = true;
  window->SettingsCommand();
  EXPECT_FALSE(ViewOf(List()) == zoomed);  // rebuilt in millimetres, at the extents
  DrawingWindow box;
  ASSERT_TRUE(DrawingExtents(List(), box));
  // One inch is 25.4 millimetres, so this asks for a drawing wider than an inch, measured in the
  // new unit.
  EXPECT_GT(box.xb - box.xa, 25.4);
  // The dialog was shown each time, also before the first drawing; only the rebuild depends on the
  // conditions.
  EXPECT_EQ(dialogs.settingsShown, 3);
}

TEST_F(WindowTest, ReadoutFollowsThePointerOverItsOwnPanel) {
  Open();
  Draw("1500D01-01A");
  SetView(List(), View{100, 0, 0});
  const int h = Area()->height();
  // Through the window, as the pointer really moves: first beside the panel, then over it.
  // clang-format off
  struct { QPoint at; const char* text; } const cases[] = {
    {{250, h - 70}, "(  2.500,   0.700)"},
    {{10, 5},       nullptr},
    {{60, 20},      nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    // This goes through the window so that Qt picks the widget under the pointer, which Mouse()
    // would bypass. The read-out is 121 by 27 pixels in the top left corner, so the last two
    // points lie on it.
    QTest::mouseMove(window->windowHandle(), Area()->mapTo(window.get(), c.at));
    QApplication::processEvents();
    // For a point on the panel the same rule must hold as beside it: x = 10 reads 0.100, with no
    // offset from the panel's own coordinates.
    const QString expected =
        c.text ? QString(c.text)
               : QString::asprintf("(%7.3f, %7.3f)", c.at.x() / 100.0, (h - c.at.y()) / 100.0);
    EXPECT_EQ(window->Readout()->text().toStdString(), expected.toStdString())
        << c.at.x() << ", " << c.at.y();
  }
}

TEST_F(WindowTest, PaperLeavesOutHiddenDimensionsAndKeepsBlueDashesAndGreenArrows) {
  Open();
  Draw("1500D01-01A");
  test::TempDir dir;
  const QImage shown = PrintedPage(*window, dir, 100).page;
  if (shown.isNull()) GTEST_SKIP() << "no pdftoppm";
  constexpr int kRed = 0, kGreen = 1, kBlue = 2;
  EXPECT_GT(CountTinted(shown, kGreen), 20);  // arrowheads keep their green fill
  EXPECT_GT(CountTinted(shown, kBlue), 20);   // hidden lines stay blue
  EXPECT_EQ(CountTinted(shown, kRed), 0);
  window->DimensionsCommand();
  // This print overwrites the first PDF and PNG, but the first page is already in memory.
  const QImage hidden = PrintedPage(*window, dir, 100).page;
  EXPECT_EQ(CountTinted(hidden, kGreen), 0);
  // The blue lines must survive, which shows that only the dimensions were left out and not all
  // colour.
  EXPECT_GT(CountTinted(hidden, kBlue), 20);
}

TEST_F(WindowTest, WideWindowPrintsItsVisibleAreaAcrossThePageWidth) {
  Open();
  window->resize(1200, 300);
  QApplication::processEvents();
  Draw("1500D01-01A");
  // A plain frame in place of the cylinder, at the extents of the wide window.
  ClearDrawing(List());
  AddLine(List(), 0, 0, 0, 4, 0);
  AddLine(List(), 0, 4, 0, 4, 1);
  AddLine(List(), 0, 4, 1, 0, 1);
  AddLine(List(), 0, 0, 1, 0, 0);
  // The lines were added straight to the list, so the view still fits the cylinder until this
  // command fits it to the frame.
  window->ZoomExtentsCommand();
  const int h = Area()->height();
  const ScreenPoint low = ToScreen(ViewOf(List()), 0, 0, h);
  // Screen y grows downwards, so the corner (4, 1) has the smaller y. It marks the top and right
  // edges below, while (0, 0) marks the bottom and left.
  const ScreenPoint high = ToScreen(ViewOf(List()), 4, 1, h);
  test::TempDir dir;
  const Printed printed = PrintedPage(*window, dir, 50);  // A4 upright
  if (printed.page.isNull()) GTEST_SKIP() << "no pdftoppm";
  // The visible area fills the printable width; the same proportions put it in a band
  // across the middle of the page.
  const QRectF area = printed.paintable;
  // Paper pixels for each screen pixel. The window is much wider than the page in proportion, so
  // the width sets the scale.
  const double s = area.width() / Area()->width();
  const double left = area.left();
  // Half of the height left over goes above the band: in an area 550 high, a band of 100 would
  // start 225 below its top.
  const double bandTop = area.top() + (area.height() - h * s) / 2;
  const QRect onPaper = DarkBox(printed.page);
  const double tolerance = 1.5;
  EXPECT_NEAR(onPaper.left(), left + low.x * s, tolerance);
  EXPECT_NEAR(onPaper.right(), left + high.x * s, tolerance);
  EXPECT_NEAR(onPaper.top(), bandTop + high.y * s, tolerance);
  EXPECT_NEAR(onPaper.bottom(), bandTop + low.y * s, tolerance);
  // If the band nearly filled the page, centring could not be told from starting at the top; this
  // keeps the position checks meaningful.
  EXPECT_GT(area.height(), 2 * h * s);  // the band is well inside the page's height
}

TEST_F(WindowTest, ExitWritesNoFile) {
  test::TempDir dir;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR))
    fs::copy(entry.path(), dir.path() / entry.path().filename());
  // Names are mapped to whole contents, so the comparison notices a file added, removed or
  // changed.
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      files[name] = dir.Read(name);
    }
    return files;
  };
  // The listing is taken before the window opens, so anything written at the start would count as
  // well.
  const auto before = listing();
  Open(dir.path());
  Draw("1500D1-04A-02A");
  // The stroke and the dimensions are changed first, so that there is state a program might be
  // tempted to save on exit.
  window->StrokeCommand(1);
  window->DimensionsCommand();
  window->ExitItem()->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  // Destroying the window before the second listing includes its destructor in the check.
  window.reset();
  EXPECT_TRUE(listing() == before);
}

}  // namespace
}  // namespace pistra
