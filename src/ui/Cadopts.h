#pragma once
// "Settings": the DXF layer names, whether dimensions go into DXF files, whether dimensions
// are shown at start-up, the units and the text size. The dialog is made once and keeps its
// page and fields between openings. SETTINGS.DAT is read at start-up and written only by the
// dialog's "Save" button; the drawing is rebuilt when the units or the text size change.

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>

#include "data/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pistra {

class DataFolder;
class itemlist;

// Where the first character lies that a CAD program cannot read in a DXF layer name: a
// control character, one of < > / \ " : ; ? * | = `, or a character Windows-1252 cannot
// write (it would reach the file as '?'). -1 when the name can be written. Only the first
// 20 characters count, since the rest is cut off before the name is used.
int UnreadableLayerCharacter(const QString& name);

class TSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  enum class Closed { Cancel, OK, Save };

  explicit TSettingsDlg(QWidget* parent = nullptr);

  // Where messages go (a failed read at start-up, a failed save, a refused text size).
  // By default a message box; a test records them.
  void SetMessageSink(std::function<void(const QString&)> sink) { showMessage_ = std::move(sink); }

  // Start-up: reads SETTINGS.DAT of the data folder into the dialog and the drawing list.
  // A missing or unreadable file is reported once and the defaults are used instead;
  // "Save" then writes a new file.
  void LoadSettings(const DataFolder& folder, itemlist& list);
  // "Save" writes SETTINGS.DAT of this folder (the file found there, whatever its letter case).
  void SetSettingsFile(const DataFolder& folder);
  // Fills the dialog and the list from `settings` (the second half of LoadSettings).
  void UseSettings(const Settings& settings, itemlist& list);

  // The Settings command: shows the dialog and applies what it was closed with. Returns
  // whether the drawing must be rebuilt (the units or the text size changed).
  bool SettingsSequence(itemlist& list);
  // The part after the dialog has closed, `how` telling which button closed it.
  bool ApplySettings(itemlist& list, Closed how);

  // Overwrites the settings file with the current values; false (and a message) on failure,
  // in which case the old file is kept.
  bool SaveSettings(const itemlist& list);
  Settings CurrentSettings(const itemlist& list) const;

  bool ShowDimensionsAtStart() const { return showDimensionsAtStart_; }
  double ManualTextSize() const { return manualTextSize_; }
  const std::filesystem::path& SettingsFile() const { return settingsFile_; }
  Closed ClosedWith() const { return closedWith_; }

  QTabWidget* Pages = nullptr;            // "DXF Layers", "Initial Settings", "Text Size"
  std::array<QLineEdit*, 3> LayerEdit{};  // primary, hidden, dimension layer
  QCheckBox* DxfDimensions = nullptr;
  QCheckBox* ShowDimensions = nullptr;
  QRadioButton* Inches = nullptr;
  QRadioButton* Millimeters = nullptr;
  QLabel* AutoSizePanel = nullptr;
  QLineEdit* ManualSize = nullptr;
  QCheckBox* AutoTextSize = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* SaveBtn = nullptr;

 public slots:
  void OKBtnClick();
  void SaveBtnClick();
  void ManualSizeChange();
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeLayerPage();
  QWidget* MakeInitialPage();
  QWidget* MakeTextSizePage();
  void LayerDefault(int layer);
  bool ManualSizeKey(const QString& typed) const;
  bool ManualSizeAcceptable();
  bool LayerNamesAcceptable();
  void CloseWith(Closed how);
  int SelectedUnits() const;

  bool showDimensionsAtStart_ = true;
  double manualTextSize_ = 0;  // drawing units; not converted when the units change
  std::filesystem::path settingsFile_ = "SETTINGS.DAT";
  Closed closedWith_ = Closed::Cancel;
  std::function<void(const QString&)> showMessage_;
};

}  // namespace pistra
