/*
 * Runs a three-page settings dialog and carries its values between the widgets, the drawing list
 * and the settings file. At start-up the file is read into a Settings value, which fills both the
 * fields and the list. Later SettingsSequence shows the dialog, CloseWith checks the fields and
 * notes the button, and ApplySettings copies the fields into the list and reports whether the
 * drawing must be rebuilt. The start-up dimension choice and the manual text size are kept in the
 * dialog itself, so saving combines these two with the values held by the list.
 */
#include "ui/Cadopts.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "cylinder/build.h"
#include "data/datafolder.h"
#include "data/errors.h"
#include "data/format.h"
#include "data/textfile.h"
#include "drawing/itemlist.h"
#include "ui/Glenf.h"

namespace pistra {

namespace {

constexpr const char* kSettingsFile = "SETTINGS.DAT";
// This array, the two after it and LayerEdit share one index: 0 primary, 1 hidden, 2 dimension. A
// change of order has to be made in all of them, and list.layerName follows the same order.
constexpr std::array<const char*, 3> kLayerDefaults = {"PRIMARY", "HIDDEN", "DIMS"};
constexpr std::array<const char*, 3> kLayerLabels = {"Primary Layer", "Hidden Layer",
                                                     "Dimension Layer"};
constexpr std::array<const char*, 3> kLayerEditNames = {"PrimaryLayer", "HiddenLayer",
                                                        "DimensionLayer"};
// These numbers must match the order of the addTab calls in the constructor, since the refusals
// use them to bring the faulty field into view.
constexpr int kLayersPage = 0;
constexpr int kInitialSettingsPage = 1;
constexpr int kTextSizePage = 2;
QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

// A page holding one group box of the same caption, as the three pages do.
QGroupBox* PageGroup(QWidget* page, const char* caption) {
  auto* group = new QGroupBox(caption, page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(group);
  return group;
}

// Counts the codes below 0x20, and 0x7F up to 0x9F, as control characters; 0xA0 is the first one
// above them that does not count.
bool ControlCharacter(QChar c) {
  return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

// How the refusal names the character: itself when it can be seen.
QString Shown(QChar c) {
  if (ControlCharacter(c)) return QString("a control character (code %1)").arg(c.unicode());
  return QString("'%1'").arg(c);
}

}  // namespace

int UnreadableLayerCharacter(const QString& name) {
  // Looking only at the part that is kept means that a bad character behind the cut does not block
  // the name. The index returned counts QString characters, so the caller can select the offending
  // one in the field.
  const int kept = std::min(static_cast<int>(name.size()), static_cast<int>(kLayerNameLength));
  for (int i = 0; i < kept; ++i) {
    const QChar c = name.at(i);
    // A character Windows-1252 cannot write comes out as '?', which is refused too.
    if (UnreadableLayerByte(ToCp1252(QString(c))) >= 0) return i;
  }
  return -1;
}

TSettingsDlg::TSettingsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("TSettingsDlg");
  setWindowTitle("Settings");
  // The default sink, which SetMessageSink may replace, even by an empty function; that is why
  // callers test showMessage_ before using it.
  showMessage_ = [this](const QString& text) {
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), text);
  };

  Pages = new QTabWidget(this);
  Pages->setObjectName("Pages");
  Pages->setTabPosition(QTabWidget::South);
  Pages->setUsesScrollButtons(false);
  // The pages are made without a parent; addTab hands them to the tab widget, which then owns
  // them.
  Pages->addTab(MakeLayerPage(), "DXF Layers");
  Pages->addTab(MakeInitialPage(), "Initial Settings");
  Pages->addTab(MakeTextSizePage(), "Text Size");
  Pages->setCurrentIndex(kInitialSettingsPage);

  OKBtn = Button("OK", "OKBtn", this);
  OKBtn->setDefault(true);
  CancelBtn = Button("Cancel", "CancelBtn", this);
  SaveBtn = Button("Save", "SaveBtn", this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(SaveBtn);
  buttons->addStretch();

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Pages, 1);
  layout->addLayout(buttons);
  // A fixed border: 352 by 230, or what the pages need in the platform's font.
  setFixedSize(sizeHint().expandedTo(QSize(352, 230)));

  connect(OKBtn, &QPushButton::clicked, this, &TSettingsDlg::OKBtnClick);
  connect(SaveBtn, &QPushButton::clicked, this, &TSettingsDlg::SaveBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TSettingsDlg::MakeLayerPage() {
  auto* page = new QWidget;
  QGroupBox* group = PageGroup(page, "DXF Layers");
  auto* grid = new QGridLayout(group);
  for (std::size_t i = 0; i < LayerEdit.size(); ++i) {
    LayerEdit[i] = new QLineEdit(kLayerDefaults[i], group);
    LayerEdit[i]->setObjectName(kLayerEditNames[i]);
    // The filter lets the dialog see the field lose focus, which is when an emptied name gets its
    // default back.
    LayerEdit[i]->installEventFilter(this);
    const int row = static_cast<int>(i);
    grid->addWidget(new QLabel(kLayerLabels[i], group), row, 0);
    grid->addWidget(LayerEdit[i], row, 1);
  }
  DxfDimensions = new QCheckBox("DXF Dimensions", group);
  DxfDimensions->setObjectName("DxfDimensions");
  DxfDimensions->setChecked(true);
  grid->addWidget(DxfDimensions, 3, 1);
  return page;
}

QWidget* TSettingsDlg::MakeInitialPage() {
  auto* page = new QWidget;
  QGroupBox* group = PageGroup(page, "Initial Settings");
  ShowDimensions = new QCheckBox("Show Dimensions", group);
  ShowDimensions->setObjectName("ShowDimensions");
  ShowDimensions->setChecked(true);
  auto* units = new QGroupBox("Units", group);
  units->setObjectName("Units");
  Inches = new QRadioButton("Inches", units);
  Inches->setObjectName("Inches");
  // Radio buttons with the same parent exclude each other, so ticking one clears the other and
  // SelectedUnits needs to ask only one of them.
  Inches->setChecked(true);
  Millimeters = new QRadioButton("Millimeters", units);
  Millimeters->setObjectName("Millimeters");
  auto* unitsLayout = new QVBoxLayout(units);
  unitsLayout->addWidget(Inches);
  unitsLayout->addWidget(Millimeters);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(ShowDimensions);
  layout->addWidget(units);
  return page;
}

QWidget* TSettingsDlg::MakeTextSizePage() {
  auto* page = new QWidget;
  QGroupBox* group = PageGroup(page, "Text Size");
  AutoSizePanel = new QLabel(group);
  AutoSizePanel->setObjectName("AutoSizePanel");
  AutoSizePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  ManualSize = new QLineEdit(group);
  ManualSize->setObjectName("ManualSize");
  ManualSize->installEventFilter(this);
  AutoTextSize = new QCheckBox("Automatic Text Size", group);
  AutoTextSize->setObjectName("AutoTextSize");
  AutoTextSize->setChecked(true);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Automatic Text Size", group), 0, 0);
  grid->addWidget(AutoSizePanel, 1, 0);
  grid->addWidget(new QLabel("Manual Text Size", group), 2, 0);
  grid->addWidget(ManualSize, 3, 0);
  grid->addWidget(AutoTextSize, 4, 0);
  // textChanged also fires when the program sets a different text, not just on typing. Connecting
  // last means that AutoTextSize exists before ManualSizeChange can touch it.
  connect(ManualSize, &QLineEdit::textChanged, this, &TSettingsDlg::ManualSizeChange);
  return page;
}

// --- start-up -----------------------------------------------------------------------------

void TSettingsDlg::SetSettingsFile(const DataFolder& folder) {
  // An empty path is taken to mean that no such file was found; the target is then the standard
  // name inside the folder, ready for a first save.
  const std::filesystem::path existing = folder.Resolve(kSettingsFile);
  settingsFile_ = existing.empty() ? folder.path() / kSettingsFile : existing;
}

void TSettingsDlg::LoadSettings(const DataFolder& folder, itemlist& list) {
  SetSettingsFile(folder);
  Settings settings;
  // Failure has two levels. Problems with single lines are collected and shown in one message
  // while the remaining values are used; a DataError that is thrown gives up the file and falls
  // back to a default Settings. Either way UseSettings runs afterwards, so dialog and list start
  // out filled.
  try {
    std::vector<DataError> problems;
    settings = ReadSettingsByLine(folder, problems);
    if (!problems.empty() && showMessage_) {
      QString message = QStringLiteral(
          "Some lines of the settings file could not be read; they keep the default "
          "settings, every other line is used:");
      for (const DataError& p : problems)
        message += QStringLiteral("\n") + FromCp1252(p.what());
      showMessage_(message);
    }
  } catch (const DataError& error) {
    settings = Settings{};
    if (showMessage_) {
      showMessage_(QString("The settings could not be read (%1).\nPistra starts with the default "
                           "settings; \"Save\" in the Settings dialog writes a new file.")
                       .arg(FromCp1252(error.what())));
    }
  }
  UseSettings(settings, list);
}

void TSettingsDlg::UseSettings(const Settings& settings, itemlist& list) {
  showDimensionsAtStart_ = settings.showDimensions;
  manualTextSize_ = settings.manualTextSize;
  // The size first: a change of its text unticks "Automatic Text Size", set just after.
  ManualSize->setText(QString::number(settings.manualTextSize, 'g', 15));
  DxfDimensions->setChecked(settings.dxfDims);
  AutoTextSize->setChecked(settings.autoText);
  ShowDimensions->setChecked(settings.showDimensions);
  (settings.units == 1 ? Millimeters : Inches)->setChecked(true);
  for (std::size_t i = 0; i < LayerEdit.size(); ++i) {
    LayerEdit[i]->setText(FromCp1252(settings.layerName[i]));
  }
  // The qualification picks the namespace function. Without it the name would find the member
  // ApplySettings, which reads the fields and wants to know how the dialog was closed.
  pistra::ApplySettings(settings, list);
}

// --- the dialog's own behaviour -----------------------------------------------------------

void TSettingsDlg::LayerDefault(int layer) {
  QLineEdit* edit = LayerEdit.at(static_cast<std::size_t>(layer));
  // Only a truly empty field is refilled; a name made of blanks stays as typed.
  if (edit->text().isEmpty()) edit->setText(kLayerDefaults.at(static_cast<std::size_t>(layer)));
}

void TSettingsDlg::ManualSizeChange() {
  AutoTextSize->setChecked(false);
}

// Only digits, one point and backspace reach the manual size; every other typed character
// is swallowed. Keys that type nothing (arrows, Delete, Tab, Enter) pass.
bool TSettingsDlg::ManualSizeKey(const QString& typed) const {
  if (typed.isEmpty()) return true;
  const QChar c = typed.front();
  // isDigit also accepts digits of other scripts, so the limit to codes below 0x80 leaves just 0
  // to 9.
  if (c.isDigit() && c.unicode() < 0x80) return true;
  if (c == '\b' || c == '\t' || c == '\r' || c == '\n' || c == QChar(0x1B) || c == QChar(0x7F)) {
    return true;
  }
  return c == '.' && !ManualSize->text().contains('.');
}

bool TSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ManualSize && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true ends the key press here, so the field never sees the character. The focus
    // event below is not swallowed, because the line edit needs it for its own handling.
    if (!ManualSizeKey(key->text())) return true;
  }
  if (event->type() == QEvent::FocusOut) {
    for (std::size_t i = 0; i < LayerEdit.size(); ++i) {
      if (watched == LayerEdit[i]) LayerDefault(static_cast<int>(i));
    }
  }
  return QDialog::eventFilter(watched, event);
}

// A size that is not a number (a lone '.', or text pasted in) is refused here, before
// anything is applied, and the dialog stays open on it.
bool TSettingsDlg::ManualSizeAcceptable() {
  const QString text = ManualSize->text().trimmed();
  double value = 0;
  // An empty field passes because ApplySettings reads it as 0, which means automatic size. A
  // negative number is refused even though it can be parsed.
  if (text.isEmpty() || (ParseNumber(ToCp1252(text), value) && value >= 0)) return true;
  Pages->setCurrentIndex(kTextSizePage);
  ManualSize->setFocus();
  ManualSize->selectAll();
  if (showMessage_) {
    showMessage_(QString("'%1' is not a valid text size. Enter a size such as .125, or leave "
                         "the field empty for automatic text size.")
                     .arg(text));
  }
  return false;
}

// Every DXF entity carries its layer name, so a name a CAD program cannot read makes the
// whole file unreadable. Such a name is refused before anything is applied.
bool TSettingsDlg::LayerNamesAcceptable() {
  for (std::size_t i = 0; i < LayerEdit.size(); ++i) {
    const QString name = LayerEdit[i]->text();
    const int bad = UnreadableLayerCharacter(name);
    // The search ends at the first bad name, so the user is led to one field at a time, with the
    // offending character selected.
    if (bad < 0) continue;
    Pages->setCurrentIndex(kLayersPage);
    LayerEdit[i]->setFocus();
    LayerEdit[i]->setSelection(bad, 1);
    if (showMessage_) {
      // The three values go into one arg call, which replaces the markers in a single pass. A name
      // such as "A%3" is therefore shown as typed; chained calls would fill in the marker inside
      // the name.
      showMessage_(QString("The %1 name '%2' holds %3, which CAD programs do not accept in a "
                           "layer name. Leave out control characters and < > / \\ \" : ; ? * "
                           "| = `.")
                       .arg(kLayerLabels[i], name, Shown(name.at(bad))));
    }
    return false;
  }
  return true;
}

void TSettingsDlg::CloseWith(Closed how) {
  // A refusal returns before accept, so the dialog stays open and closedWith_ is unchanged. The
  // size is checked first, and the names are looked at only once it passes.
  if (!ManualSizeAcceptable() || !LayerNamesAcceptable()) return;
  closedWith_ = how;
  accept();
}

void TSettingsDlg::OKBtnClick() {
  CloseWith(Closed::OK);
}
void TSettingsDlg::SaveBtnClick() {
  CloseWith(Closed::Save);
}

void TSettingsDlg::done(int result) {
  // Escape and the window's close button arrive here as a rejection, just like Cancel. An accepted
  // result keeps the value that CloseWith stored just before.
  if (result != QDialog::Accepted) closedWith_ = Closed::Cancel;
  // An empty layer name gets its default back whichever way the dialog closes.
  for (int i = 0; i < static_cast<int>(LayerEdit.size()); ++i)
    LayerDefault(i);
  QDialog::done(result);
}

int TSettingsDlg::SelectedUnits() const {
  // The same coding as list.units: 1 for millimetres, 0 for inches.
  return Millimeters->isChecked() ? 1 : 0;
}

// --- the Settings command ------------------------------------------------------------------

bool TSettingsDlg::SettingsSequence(itemlist& list) {
  // The label is refreshed at every opening because the automatic height belongs to the drawing
  // and may have changed since the last one.
  AutoSizePanel->setText(QString::fromStdString(FormatHashThreeZeros(list.autoTextHeight)));
  // Resetting before exec keeps the button of an earlier opening from being applied again. exec
  // returns after done has refilled empty layer names, so ApplySettings reads the completed
  // fields.
  closedWith_ = Closed::Cancel;
  exec();
  return ApplySettings(list, closedWith_);
}

bool TSettingsDlg::ApplySettings(itemlist& list, Closed how) {
  if (how == Closed::Cancel) return false;
  // A size that is not a number, or a layer name a CAD program cannot read, leaves every
  // setting as it was.
  double manual = 0;
  // The checks of CloseWith are repeated because this method is public and can be called without
  // the dialog having been shown. All refusals come before the first assignment, so a refused call
  // changes neither the list nor the dialog.
  const QString sizeText = ManualSize->text().trimmed();
  if (!sizeText.isEmpty() && !ParseNumber(ToCp1252(sizeText), manual)) return false;
  if (manual < 0) return false;
  for (const QLineEdit* edit : LayerEdit) {
    if (UnreadableLayerCharacter(edit->text()) >= 0) return false;
  }

  bool rebuild = false;
  list.dxfDims = DxfDimensions->isChecked() ? 1 : 0;
  manualTextSize_ = manual;
  // Zero stands for automatic size, whether typed or left empty. Ticking the box here keeps the
  // branch below from setting a text height of 0.
  if (manual == 0) AutoTextSize->setChecked(true);

  // Suppose the height is 0.125 and automatic. Unticked with 0.25 typed, the first branch sets
  // 0.25 and switches automatic off. If the box is then ticked again, true differs from false and
  // the second branch switches automatic back on. Unticked with the size unchanged while automatic
  // is already off, neither branch runs and no rebuild is asked for.
  if (!AutoTextSize->isChecked() && manual != list.textHeight) {
    list.autoText = 0;
    list.textHeight = manual;
    rebuild = true;
  } else if (AutoTextSize->isChecked() != (list.autoText == 1)) {
    // Also when the box was unticked for a size equal to the current one: that keeps the
    // automatic size.
    list.autoText = 1;
    rebuild = true;
  }

  showDimensionsAtStart_ = ShowDimensions->isChecked();
  for (std::size_t i = 0; i < LayerEdit.size(); ++i) {
    // Windows-1252 uses one byte per character, so cutting after the conversion keeps the same
    // leading characters that UnreadableLayerCharacter examined. New layer names alone do not ask
    // for a rebuild.
    list.layerName[i] = ToCp1252(LayerEdit[i]->text()).substr(0, kLayerNameLength);
  }
  if (SelectedUnits() != list.units) {
    SetUnits(list, SelectedUnits());
    rebuild = true;
  }
  // Saving comes last because CurrentSettings reads the values assigned above. Its result does not
  // matter here: after a failed write the new settings still apply to the running program.
  if (how == Closed::Save) SaveSettings(list);
  return rebuild;
}

Settings TSettingsDlg::CurrentSettings(const itemlist& list) const {
  Settings settings;
  // This and the manual size come from the dialog's own members. The typed size is thus saved even
  // while automatic size is in use and list.textHeight does not hold it.
  settings.showDimensions = showDimensionsAtStart_;
  settings.autoText = list.autoText != 0;
  settings.dxfDims = list.dxfDims != 0;
  settings.manualTextSize = manualTextSize_;
  settings.layerName = list.layerName;
  settings.units = list.units;
  return settings;
}

bool TSettingsDlg::SaveSettings(const itemlist& list) {
  try {
    WriteSettings(settingsFile_, CurrentSettings(list));
    return true;
  } catch (const OutputError& error) {
    // Only an OutputError is turned into a message and false; any other exception passes on to the
    // caller.
    if (showMessage_) {
      showMessage_(QString("The settings could not be saved (%1); the old settings file is kept.")
                       .arg(FromCp1252(error.what())));
    }
    return false;
  }
}

}  // namespace pistra
