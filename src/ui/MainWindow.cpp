/*
 * Holds the drawing context and turns menu, mouse and keyboard commands into changes of it. A
 * command that draws fills in the request, clears the item list, builds it again, sets the view
 * and asks the drawing area to repaint; painting itself happens there. The dialogs are reached
 * through replaceable hooks, and a command without its hook is disabled. Data and output errors
 * end as messages, while those met during construction are queued until ReportStartupProblems is
 * called. Zooming, printing and stroke changes share the one view stored in the item list, so they
 * save and restore it around their work.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include "cylinder/build.h"
#include "data/errors.h"
#include "drawing/dxf.h"
#include "drawing/view.h"
#include "partnum/partnum.h"
#include "ui/DrawingArea.h"
#include "render/canvas_painter.h"
#include "render/render.h"

namespace pistra {

namespace {

const QString kCaption = QStringLiteral("Brevik Actuator");

}  // namespace

MainWindow::MainWindow(const std::filesystem::path& dataFolder, QWidget* parent)
    : QMainWindow(parent), ctx_(dataFolder) {
  ctx_.SetNotifier(this);
  SetCaption("");
  resize(kWidth, kHeight);
  QFont font = DrawingFont();
  font.setPixelSize(13);
  setFont(font);

  area_ = new DrawingArea(*this);
  setCentralWidget(area_);
  MakeMenus();
  MakePopup();
  // The menus must exist by now, since this call uses their actions. No hooks are set yet, so the
  // dialog commands start disabled.
  EnableDialogCommands();
  CentreOnScreen();

  // Flags are at their start values; the client size is the one the window opens with.
  clientWidth_ = area_->width();
  clientHeight_ = area_->height();
  ResetView(ctx_.ItemList);
  ctx_.ItemList.textHeight = 0;

  ReadStartSettings();
  try {
    CreateCylRout(ctx_);
  } catch (const DataError& e) {
    startupProblems_ << FromCp1252(e.what());
  }
  LoadStartPicture();
  // Keys the drawing area does not handle travel up to this window, where keyPressEvent picks them
  // up.
  area_->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::ReadStartSettings() {
  try {
    std::vector<DataError> problems;
    startSettings_ = ReadSettingsByLine(ctx_.data, problems);
    // One bad line costs only its own settings; the user hears of every such line at once.
    if (!problems.empty()) {
      QString message = QStringLiteral(
          "Some lines of the settings file could not be read; they keep the standard "
          "settings, every other line is used:");
      for (const DataError& p : problems)
        message += QStringLiteral("\n") + FromCp1252(p.what());
      startupProblems_ << message;
    }
  } catch (const DataError& e) {
    // Without the file the program starts with the usual preferences: dimensions shown,
    // automatic text size, dimensions in DXF files, the standard layer names, inches.
    startSettings_ = Settings{};
    startupProblems_ << QStringLiteral(
                            "The settings file could not be read (%1); the program "
                            "starts with its standard settings.")
                            .arg(FromCp1252(e.what()));
  }
  // Reached on both paths, with the settings read from the file or with the defaults.
  ApplySettings(startSettings_, ctx_.ItemList);
  // The window keeps its own copy of this flag, so DimensionsCommand can flip it without changing
  // the start settings.
  showDimensions_ = startSettings_.showDimensions;
}

void MainWindow::LoadStartPicture() {
  const std::filesystem::path file = ctx_.data.Resolve("cad1.bmp");
  QPixmap picture;
  // An empty path means the file was not found; it is tested first so that load is not tried on
  // it.
  if (file.empty() || !picture.load(QString::fromStdString(file.string()))) {
    startupProblems_ << QStringLiteral(
                            "The start picture cad1.bmp was not found or could not "
                            "be read in %1.")
                            .arg(QString::fromStdString(ctx_.data.path().string()));
    return;
  }
  area_->SetStartPicture(picture);
}

void MainWindow::CentreOnScreen() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), QSize(kWidth, kHeight));
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void MainWindow::ReportStartupProblems() {
  // The queue is not emptied, so this is meant to be called once; a second call would show the
  // same messages again.
  for (const QString& problem : startupProblems_)
    Message(ToCp1252(problem));
}

void MainWindow::Message(std::string_view text) {
  const QString message = FromCp1252(text);
  // A handler set in showMessage_ takes the place of the message box, which would block until the
  // user closes it.
  if (showMessage_) {
    showMessage_(message);
  } else {
    QMessageBox::warning(this, kCaption, message);
  }
}

// ---- menus ----

QMenu* MainWindow::MakeStrokeMenu(const QString& title, QWidget* parent, QAction* (&items)[3]) {
  auto* menu = new QMenu(title, parent);
  const QString captions[3] = {QStringLiteral("0 Stroke"), QStringLiteral("Mid Stroke"),
                               QStringLiteral("Full Stroke")};
  // The index is also the stroke position handed to StrokeCommand: 0 for zero, 1 for mid and 2 for
  // full stroke. The lambda copies it, so each item keeps its own value.
  for (int i = 0; i < 3; ++i) {
    items[i] = menu->addAction(captions[i]);
    connect(items[i], &QAction::triggered, this, [this, i] { StrokeCommand(i); });
  }
  // Both Stroke submenus start disabled, and so do both "Mid Stroke" items.
  menu->setEnabled(false);
  items[1]->setEnabled(false);
  return menu;
}

void MainWindow::MakeMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  filePartNumber_ =
      file->addAction(QStringLiteral("Part Number"), this, &MainWindow::PartNumberCommand);
  fileSettings_ = file->addAction(QStringLiteral("Settings"), this, &MainWindow::SettingsCommand);
  // DXF Out and Print are not switched off when there is nothing to draw; their commands test for
  // a drawing themselves.
  fileDxfOut_ = file->addAction(QStringLiteral("DXF Out"), this, &MainWindow::DxfOutCommand);
  filePrint_ = file->addAction(QStringLiteral("Print"), this, &MainWindow::PrintCommand);
  fileExit_ = file->addAction(QStringLiteral("Exit"), this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
  viewZoomPrevious_ =
      view->addAction(QStringLiteral("Zoom Previous"), this, &MainWindow::ZoomPreviousCommand);
  viewZoomExtents_ =
      view->addAction(QStringLiteral("Zoom Extents"), this, &MainWindow::ZoomExtentsCommand);
  viewSetOrigin_ =
      view->addAction(QStringLiteral("Set Origin"), this, &MainWindow::SetOriginCommand);
  viewResetOrigin_ =
      view->addAction(QStringLiteral("Reset Origin"), this, &MainWindow::ResetOriginCommand);
  viewDimensions_ =
      view->addAction(QStringLiteral("Dimensions"), this, &MainWindow::DimensionsCommand);
  strokeMenu_ = MakeStrokeMenu(QStringLiteral("Stroke"), view, strokeItems_);
  view->addMenu(strokeMenu_);

  accessories_ = menuBar()->addAction(QStringLiteral("Accessories"));
  connect(accessories_, &QAction::triggered, this, &MainWindow::AccessoriesCommand);
  orderInfo_ = menuBar()->addAction(QStringLiteral("Order Info"));
  connect(orderInfo_, &QAction::triggered, this, &MainWindow::OrderInfoCommand);
}

void MainWindow::MakePopup() {
  popup_ = new QMenu(this);
  popupPartNumber_ =
      popup_->addAction(QStringLiteral("Part Number"), this, &MainWindow::PartNumberCommand);
  popup_->addAction(QStringLiteral("Zoom Prev"), this, &MainWindow::ZoomPreviousCommand);
  popup_->addAction(QStringLiteral("Extents"), this, &MainWindow::ZoomExtentsCommand);
  popup_->addAction(QStringLiteral("Set Origin"), this, &MainWindow::SetOriginCommand);
  popup_->addAction(QStringLiteral("Reset Origin"), this, &MainWindow::ResetOriginCommand);
  // The pop-up has its own stroke menu and items, so each change of their state has to be made in
  // both places, as UpdateStrokeMenus does.
  popupStrokeMenu_ = MakeStrokeMenu(QStringLiteral("Stroke"), popup_, popupStrokeItems_);
  popup_->addMenu(popupStrokeMenu_);
  popup_->addAction(QStringLiteral("Print"), this, &MainWindow::PrintCommand);
  popupAccessories_ =
      popup_->addAction(QStringLiteral("Accessories"), this, &MainWindow::AccessoriesCommand);
  popup_->addAction(QStringLiteral("Dimensions"), this, &MainWindow::DimensionsCommand);
}

void MainWindow::SetDialogs(DialogHooks hooks) {
  // The whole set is replaced at once. Passing an empty set switches the dialog commands off,
  // which Dialogs does in its destructor before the dialogs its hooks point to are gone.
  hooks_ = std::move(hooks);
  EnableDialogCommands();
}

void MainWindow::EnableDialogCommands() {
  filePartNumber_->setEnabled(static_cast<bool>(hooks_.partNumber));
  popupPartNumber_->setEnabled(static_cast<bool>(hooks_.partNumber));
  // The list only yields a part number and the check supplies the draw mode for it, so Accessories
  // needs both hooks. Without the part-number dialog it is therefore disabled too.
  const bool accessories = hooks_.accessories && hooks_.checkPartNumber;
  accessories_->setEnabled(accessories);
  popupAccessories_->setEnabled(accessories);
  fileSettings_->setEnabled(static_cast<bool>(hooks_.settings));
  orderInfo_->setEnabled(static_cast<bool>(hooks_.orderInfo));
}

QLabel* MainWindow::Readout() const {
  return area_->Readout();
}
QLabel* MainWindow::StartPicture() const {
  return area_->StartPicture();
}

// ---- drawing ----

void MainWindow::SetCaption(const std::string& title) {
  QString caption = kCaption;
  if (!title.empty()) caption += QStringLiteral(" - ") + FromCp1252(title);
  setWindowTitle(caption);
}

template <typename Body>
void MainWindow::Guarded(Body body) {
  // Exceptions must not travel through Qt's event loop, so commands run their work in here. A
  // throw skips the rest of the body; types other than these two are not caught.
  try {
    body();
  } catch (const DataError& e) {
    Message(e.what());
  } catch (const OutputError& e) {
    Message(e.what());
  }
}

bool MainWindow::BuildDrawing() {
  // Caught here and not left to Guarded, because callers go on after a failure: ShowNewDrawing and
  // RebuildAfterSettings still have to fit the view and repaint the emptied area. Callers clear
  // the list before they call.
  try {
    Build(ctx_, ctx_.request);
  } catch (const DataError& e) {
    // No half-built drawing is left on the screen.
    ClearDrawing(ctx_.ItemList);
    Message(e.what());
    return false;
  }
  // Done only after a successful build, so a failed one leaves the stroke menus as they were.
  UpdateStrokeMenus(ctx_.request);
  return true;
}

void MainWindow::UpdateStrokeMenus(const tcyl& request) {
  const std::string& pn = request.partNumber;
  if (request.partKind == 'M' && PN(pn, 5) != 'V') {
    strokeMenu_->setEnabled(true);
    popupStrokeMenu_->setEnabled(true);
    const int midAllowed = PN(pn, 7) == '-' ? 1 : 0;
    // The last state is remembered and the items are touched only when it changes. The branch that
    // disables the menus leaves both alone, so the items still match the remembered state when the
    // menus are enabled again.
    if (midAllowed != midStrokeAllowed_) {
      strokeItems_[1]->setEnabled(midAllowed == 1);
      popupStrokeItems_[1]->setEnabled(midAllowed == 1);
      midStrokeAllowed_ = midAllowed;
    }
  } else {
    strokeMenu_->setEnabled(false);
    popupStrokeMenu_->setEnabled(false);
  }
}

void MainWindow::ShowNewDrawing() {
  ClearDrawing(ctx_.ItemList);
  const bool built = BuildDrawing();
  // After a failed build the caption and drawingShown_ keep their former values. The flag is never
  // set back to false, so it means that some drawing has been built, not that the list has items
  // now.
  if (built) SetCaption(ctx_.request.title);
  ZoomExtents(ctx_.ItemList, clientWidth_, clientHeight_);
  area_->update();
  if (built) drawingShown_ = true;
}

void MainWindow::RunPartNumberSequence(const std::string& partNumber, char drawMode,
                                       int optionFlags) {
  tcyl& request = ctx_.request;
  request.partNumber = partNumber;
  request.title = partNumber;
  request.partKind = drawMode;
  request.optionFlags = optionFlags;
  // The request must be complete before ShowNewDrawing, which builds from it. The stroke position
  // starts from the part number and not from the last Stroke command.
  request.strokePos = InitialStrokePos(partNumber);
  ShowNewDrawing();
}

void MainWindow::RunAccessorySequence(const PartNumberChoice& checked) {
  tcyl& request = ctx_.request;
  // Only part number, title and kind are set; the option flags and stroke position in the request
  // stay as the previous drawing left them.
  request.partNumber = checked.partNumber;
  request.title = checked.partNumber;
  request.partKind = checked.drawMode;
  ShowNewDrawing();
}

void MainWindow::RebuildAfterSettings(bool rebuildNeeded) {
  // The request is unchanged, so the same part is built again under the new settings. Before the
  // first drawing there is nothing to rebuild.
  if (!rebuildNeeded || !drawingShown_) return;
  ClearDrawing(ctx_.ItemList);
  BuildDrawing();
  ZoomExtents(ctx_.ItemList, clientWidth_, clientHeight_);
  area_->update();
}

void MainWindow::Rendered() {
  if (!splashShown_) return;
  // Each paint of a non-empty list calls this. The flag drops before EndSplash, so the start
  // picture is ended only once.
  splashShown_ = false;
  area_->EndSplash();
}

void MainWindow::ClientResized(int width, int height) {
  // Before the first drawing there is no view to keep: the client area is only measured
  // (the window lays it out after creation, which must not move the start view).
  if (drawingShown_) RefitView(ctx_.ItemList, clientWidth_, clientHeight_, width, height);
  // Stored only after RefitView, which needs the old size as well as the new one.
  clientWidth_ = width;
  clientHeight_ = height;
  area_->update();
}

// ---- commands ----

void MainWindow::PartNumberCommand() {
  // Tested although the menu item would be disabled: a typed character or a click on the start
  // picture gets here without the menu.
  if (!hooks_.partNumber) return;
  Guarded([this] {
    PartNumberChoice choice;
    // False means the user cancelled, and the current drawing stays untouched.
    if (!hooks_.partNumber(choice)) return;
    RunPartNumberSequence(choice.partNumber, choice.drawMode, choice.optionFlags);
  });
}

void MainWindow::AccessoriesCommand() {
  if (!hooks_.accessories || !hooks_.checkPartNumber) return;
  Guarded([this] {
    const std::string selected = hooks_.accessories();
    if (selected.empty()) return;
    // A refused part number makes the check throw before the request is changed, so Guarded
    // reports it and the old drawing stays.
    RunAccessorySequence(hooks_.checkPartNumber(selected));
  });
}

void MainWindow::SettingsCommand() {
  if (!hooks_.settings) return;
  Guarded([this] { RebuildAfterSettings(hooks_.settings()); });
}

void MainWindow::OrderInfoCommand() {
  if (hooks_.orderInfo) Guarded([this] { hooks_.orderInfo(); });
}

void MainWindow::ZoomPreviousCommand() {
  if (RestoreView(ctx_.ItemList)) area_->update();
}

void MainWindow::ZoomExtentsCommand() {
  // Saved before the zoom, so that Zoom Previous can come back to this view.
  SaveView(ctx_.ItemList);
  if (drawingShown_) ZoomExtents(ctx_.ItemList, clientWidth_, clientHeight_);
  area_->update();
}

void MainWindow::SetOriginCommand() {
  // This only arms the drawing area; the origin is taken from the next button release there.
  area_->WaitForOrigin();
}

void MainWindow::ResetOriginCommand() {
  area_->ResetOrigin();
}

void MainWindow::DimensionsCommand() {
  // No rebuild is needed, because dimensions are an option given to Render at each painting.
  showDimensions_ = !showDimensions_;
  area_->update();
}

void MainWindow::StrokeCommand(int position) {
  if (!drawingShown_) return;
  tcyl& request = ctx_.request;
  // Two fields hold the three positions: zero stroke sets strokePos to 0 and leaves midStroke
  // alone, mid stroke gives 1 and 1, full stroke gives 1 and 0.
  request.strokePos = position == 0 ? 0 : 1;
  if (position == 1) request.midStroke = 1;
  if (position == 2) request.midStroke = 0;
  itemlist& list = ctx_.ItemList;
  ClearDrawing(list);
  // The view is saved and restored around the build, so the user keeps the current zoom while
  // stepping through the strokes, unlike ShowNewDrawing, which fits the whole part.
  SaveView(list);
  BuildDrawing();
  if (RestoreView(list)) area_->update();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Any character typed in the main window opens the part-number command.
  const QString text = event->text();
  // Arrow and function keys carry no text, and Enter or Escape carry control characters; these go
  // to the base class. The typed character itself is not passed to the dialog.
  if (!text.isEmpty() && text.at(0).isPrint()) {
    PartNumberCommand();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

// ---- output ----

namespace {

// The file types of "DXF Out". The CAD-ready file is a type of its own, as CAD programs
// offer their DXF versions, so that every export says which one it writes; "All Files"
// writes the desktop's own file like the first type.
const QString kDxfFilter = QStringLiteral("DXF Drawing File (*.DXF)");
const QString kCadDxfFilter =
    QStringLiteral("CAD DXF Drawing, R12 with units, layers and linetypes (*.DXF)");
const QString kAllFilesFilter = QStringLiteral("All Files (*.*)");

}  // namespace

std::unique_ptr<QFileDialog> MainWindow::MakeDxfDialog() {
  auto dialog = std::make_unique<QFileDialog>(this);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({kDxfFilter, kCadDxfFilter, kAllFilesFilter});
  // Empty until the first export; from then on the dialog opens with the file type and folder used
  // last.
  if (!dxfFilter_.isEmpty()) dialog->selectNameFilter(dxfFilter_);
  dialog->setDefaultSuffix(QStringLiteral("DXF"));
  // Keeps the dialog's question before an existing file is replaced; the export code does not ask
  // again.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!dxfFolder_.isEmpty()) dialog->setDirectory(dxfFolder_);
  return dialog;
}

void MainWindow::DxfOutCommand() {
  if (!drawingShown_) return;
  const auto dialog = MakeDxfDialog();
  if (dialog->exec() != QDialog::Accepted) return;
  ExportDxfChosen(*dialog);
}

void MainWindow::ExportDxfChosen(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return;
  dxfFilter_ = dialog.selectedNameFilter();
  // The type is recognised by its filter text, so the dialog and this test must use the same
  // constant. The other two filters both give the minimal format.
  ExportDxf(files.first(), dxfFilter_ == kCadDxfFilter ? DxfFormat::Cad : DxfFormat::Minimal);
}

void MainWindow::ExportDxf(const QString& file, DxfFormat format) {
  // Remembered before the export, so the folder is offered again even if writing fails.
  dxfFolder_ = QFileInfo(file).absolutePath();
  Guarded([&] { Export(ctx_.ItemList, std::filesystem::path(file.toStdString()), format); });
}

void MainWindow::PrintCommand() {
  // The second test matters after a failed build, which empties the list while drawingShown_ stays
  // true.
  if (!drawingShown_ || ctx_.ItemList.empty()) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintDrawing(printer);
}

void MainWindow::PrintDrawing(QPrinter& printer) {
  itemlist& list = ctx_.ItemList;
  if (list.empty()) return;
  // Printing borrows the list's own view for the page. The RestoreView at the end undoes this,
  // also when the printer does not start.
  SaveView(list);
  printing_ = true;
  QPainter painter;
  if (painter.begin(&printer)) {
    const QRect page = painter.viewport();
    // Worked out before ZoomWindow replaces the view, so the page shows the part of the drawing
    // visible on the screen and not its full extents.
    const DrawingWindow visible = VisibleWindow(CurrentView(list), clientWidth_, clientHeight_);
    ZoomWindow(list, visible, page.width(), page.height(), 1.0);
    PainterCanvas canvas(painter, page.width(), page.height(), true);
    Render(list, CurrentView(list), canvas, RenderOptions{true, showDimensions_});
    painter.end();
  } else {
    Message("The printer could not start the print job.");
  }
  printing_ = false;
  RestoreView(list);
  area_->update();
}

}  // namespace pistra
