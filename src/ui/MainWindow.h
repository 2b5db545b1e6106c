#pragma once
// The main window: the start picture, the drawing area with its rubber-band zoom and
// coordinate read-out, the main menu and the pop-up menu, and the command sequences that
// rebuild the drawing, change the view, print it and export it. The window owns the working
// context (ItemList, CylInfo, TrimList, CylRout, the request) for as long as it lives.
//
// The dialogs (part number, accessories, settings, ordering information) plug in through
// DialogHooks; a command whose dialog is not plugged in stays disabled.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "cylinder/context.h"
#include "data/notify.h"
#include "data/settings.h"
#include "drawing/dxf.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPrinter;

namespace pistra {

class DrawingArea;

// What the part-number dialog hands back for an accepted part number.
struct PartNumberChoice {
  std::string partNumber;
  char drawMode = 'M';  // 'M' cylinder, 'X' accessory
  int optionFlags = 0;
};

struct DialogHooks {
  // Shows the part-number dialog modally; true with the accepted part number, false when
  // the user cancelled.
  std::function<bool(PartNumberChoice& choice)> partNumber;
  // Checks a part number without showing the dialog (for a chosen accessory) and returns the
  // dialog's PartNumber and DrawMode afterwards.
  std::function<PartNumberChoice(const std::string& partNumber)> checkPartNumber;
  // Shows the Accessories dialog modally; the selected part number, empty when none.
  std::function<std::string()> accessories;
  // Shows the Settings dialog modally and applies it; true when the drawing must be rebuilt
  // (units or text size changed).
  std::function<bool()> settings;
  // Shows the ordering-information box modally.
  std::function<void()> orderInfo;
};

class MainWindow : public QMainWindow, public Notifier {
  Q_OBJECT

 public:
  static constexpr int kWidth = 609;
  static constexpr int kHeight = 446;
  static constexpr int kReadoutWidth = 121;
  static constexpr int kReadoutHeight = 27;

  // Start-up: context, settings from SETTINGS.DAT, CylRout (optcdes.dat) and the start
  // picture cad1.bmp, all from `dataFolder`. A file that is missing does not stop the
  // window: defaults take its place and the problem is kept in StartupProblems().
  explicit MainWindow(const std::filesystem::path& dataFolder, QWidget* parent = nullptr);
  ~MainWindow() override;

  Context& context() { return ctx_; }
  itemlist& ItemList() { return ctx_.ItemList; }
  const tcyl& Request() const { return ctx_.request; }
  const Settings& StartSettings() const { return startSettings_; }
  const QStringList& StartupProblems() const { return startupProblems_; }
  // Shows the start-up problems, one message each (pistra_main does this once shown).
  void ReportStartupProblems();

  void SetDialogs(DialogHooks hooks);
  // Where messages go: a message box unless a test records them.
  void SetMessageSink(std::function<void(const QString&)> sink) { showMessage_ = std::move(sink); }
  void Message(std::string_view text) override;

  // The sequences after a dialog has given its answer.
  void RunPartNumberSequence(const std::string& partNumber, char drawMode, int optionFlags);
  void RunAccessorySequence(const PartNumberChoice& checked);
  // Settings sequence, last step: rebuild when asked to and a drawing is shown.
  void RebuildAfterSettings(bool rebuildNeeded);

  // Printing onto a printer that is already set up (the Print command asks the print dialog
  // first). One page; the visible window fitted to it; the screen view restored after.
  void PrintDrawing(QPrinter& printer);
  // "DXF Out" without its dialog: exports and remembers the folder for the next time.
  void ExportDxf(const QString& file, DxfFormat format = DxfFormat::Minimal);
  // The save dialog of "DXF Out", set up but not shown. Its file types choose the format:
  // the desktop's own DXF file first, the CAD-ready one second; the type chosen last is
  // chosen again.
  std::unique_ptr<QFileDialog> MakeDxfDialog();
  // What "DXF Out" does with the file and the file type chosen in its dialog.
  void ExportDxfChosen(const QFileDialog& dialog);
  const QString& DxfFolder() const { return dxfFolder_; }

  // State the tests and the dialogs look at.
  bool DrawingShown() const { return drawingShown_; }
  bool SplashShown() const { return splashShown_; }
  bool ShowDimensions() const { return showDimensions_; }
  DrawingArea* Area() const { return area_; }
  QLabel* Readout() const;
  QLabel* StartPicture() const;
  QMenu* Popup() const { return popup_; }

  // Menu items, by the captions they show.
  QAction* PartNumberItem() const { return filePartNumber_; }
  QAction* SettingsItem() const { return fileSettings_; }
  QAction* DxfOutItem() const { return fileDxfOut_; }
  QAction* PrintItem() const { return filePrint_; }
  QAction* ExitItem() const { return fileExit_; }
  QAction* AccessoriesItem() const { return accessories_; }
  QAction* OrderInfoItem() const { return orderInfo_; }
  QAction* ZoomPreviousItem() const { return viewZoomPrevious_; }
  QAction* ZoomExtentsItem() const { return viewZoomExtents_; }
  QAction* SetOriginItem() const { return viewSetOrigin_; }
  QAction* ResetOriginItem() const { return viewResetOrigin_; }
  QAction* DimensionsItem() const { return viewDimensions_; }
  QMenu* StrokeMenu() const { return strokeMenu_; }
  QMenu* PopupStrokeMenu() const { return popupStrokeMenu_; }

 public slots:
  void PartNumberCommand();
  void AccessoriesCommand();
  void SettingsCommand();
  void OrderInfoCommand();
  void DxfOutCommand();
  void PrintCommand();
  void ZoomPreviousCommand();
  void ZoomExtentsCommand();
  void SetOriginCommand();
  void ResetOriginCommand();
  void DimensionsCommand();
  // position: 0 "0 Stroke", 1 "Mid Stroke", 2 "Full Stroke"
  void StrokeCommand(int position);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class DrawingArea;

  void MakeMenus();
  void MakePopup();
  QMenu* MakeStrokeMenu(const QString& title, QWidget* parent, QAction* (&items)[3]);
  void EnableDialogCommands();
  void ReadStartSettings();
  void LoadStartPicture();
  void CentreOnScreen();

  void SetCaption(const std::string& title);
  // Build into ItemList and set the Stroke menus; false (and a message) when a data file let
  // the build down, leaving the chain empty.
  bool BuildDrawing();
  void UpdateStrokeMenus(const tcyl& request);
  // Steps shared by the sequences that show a new drawing at its extents.
  void ShowNewDrawing();
  // Runs a command body, showing a data or output problem instead of ending the program.
  template <typename Body>
  void Guarded(Body body);

  // Called by the drawing area.
  void Rendered();
  void ClientResized(int width, int height);

  Context ctx_;
  Settings startSettings_;
  QStringList startupProblems_;
  DialogHooks hooks_;
  std::function<void(const QString&)> showMessage_;

  bool drawingShown_ = false;
  bool splashShown_ = true;
  bool printing_ = false;
  bool showDimensions_ = true;
  int clientWidth_ = 0, clientHeight_ = 0;  // stored client size
  int midStrokeAllowed_ = 0;                // cached enabling of the "Mid Stroke" items
  QString dxfFolder_;
  QString dxfFilter_;  // the file type chosen at the last "DXF Out"

  DrawingArea* area_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction *filePartNumber_ = nullptr, *fileSettings_ = nullptr, *fileDxfOut_ = nullptr,
          *filePrint_ = nullptr, *fileExit_ = nullptr;
  QAction *viewZoomPrevious_ = nullptr, *viewZoomExtents_ = nullptr, *viewSetOrigin_ = nullptr,
          *viewResetOrigin_ = nullptr, *viewDimensions_ = nullptr;
  QAction *accessories_ = nullptr, *orderInfo_ = nullptr;
  QAction *popupPartNumber_ = nullptr, *popupAccessories_ = nullptr;
  QMenu *strokeMenu_ = nullptr, *popupStrokeMenu_ = nullptr;
  QAction* strokeItems_[3] = {};
  QAction* popupStrokeItems_[3] = {};
};

}  // namespace pistra
