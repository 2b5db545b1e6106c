#pragma once
// "Enter Part Number": the dialog in which the user names the cylinder to draw. On the
// "Build Cylinder" page the part number is assembled from a bore, a mount, option boxes, a
// stroke bar and rod or thread extensions, with the combinations the catalogue does not
// offer disabled as the user chooses; on the "Enter Part Number" page it is typed. OK
// checks it against the data files and closes only for an acceptable cylinder or accessory.
//
// The item tables and the text-building steps are plain functions so that they can be
// checked without a window; the dialog class wires them to its controls.

#include <QDialog>
#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "partnum/offered.h"
#include "partnum/partnum.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;

namespace pistra {

struct Context;
class LengthPrompt;

// "-1A" + rod code, "-2A" + thread code, "-12" + rod code + thread code, or empty.
std::string ExtensionSuffix(bool rodExtension, double rodLength, bool threadExtension,
                            double threadLength);

// What the Build page has chosen, in the units of its controls.
struct BuildChoice {
  int boreItem = 0;
  int mountItem = 0;
  int stroke = 0;       // sixteenths of an inch
  int midPosition = 0;  // sixteenths; multiposition mount only
  int optionFlags = 0;
  std::string extensionSuffix;
};
// The part number the Build page shows; empty until a bore and a mount are chosen.
std::string BuildPartNumber(const BuildChoice& choice, const OptionCodes& optionList);

// A radio group with per-item enabling. Choosing an item, by the user or by the program,
// reports Click just as a click would.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& caption, std::span<const std::string_view> items,
              QWidget* parent = nullptr);

  int Count() const { return static_cast<int>(buttons_.size()); }
  int ItemIndex() const;
  void SetItemIndex(int index);
  QString ItemText(int index) const;
  bool ItemEnabled(int index) const;
  void SetItemEnabled(int index, bool enabled);
  QRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

 signals:
  void Click();

 private:
  QButtonGroup* group_ = nullptr;
  std::vector<QRadioButton*> buttons_;
};

class TBtnBottomDlg : public QDialog {
  Q_OBJECT

 public:
  // The check works in `ctx` (its data folder, cylinder record and accessory); the rod and
  // thread extension lengths are asked of `lengthPrompt`.
  TBtnBottomDlg(Context& ctx, LengthPrompt& lengthPrompt, QWidget* parent = nullptr);

  int ShowModal() { return exec(); }

  // Checks `text` as OK does and returns its error number (0: acceptable). Sets PartNumber
  // and DrawMode; the main window also calls it for an accessory picked from a list.
  int CheckPartNumber(const std::string& text);

  // Where the Build page's error message box goes (a test records it instead of showing it).
  void SetMessageSink(std::function<void(const QString&)> sink) { showMessage_ = std::move(sink); }

  bool BuildComplete = false;
  double RodExtensionLength = 0;     // inches
  double ThreadExtensionLength = 0;  // inches
  char DrawMode = 'M';               // 'M' a cylinder, 'X' an accessory
  std::string PartNumber;
  int OptionFlags = 0;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // "Build Cylinder"
  QWidget* TabSheet2 = nullptr;  // "Enter Part Number"
  TRadioGroup* rgbore = nullptr;
  TRadioGroup* rgmount = nullptr;
  QGroupBox* gbopts = nullptr;
  std::array<QCheckBox*, 7> optionBoxes{};  // CheckBox1 .. CheckBox7
  QScrollBar* ScrollBar1 = nullptr;         // stroke, sixteenths
  QScrollBar* ScrollBar2 = nullptr;         // mid position, sixteenths
  QLabel* Label1 = nullptr;                 // stroke read-out
  QLabel* Label2 = nullptr;                 // the assembled part number
  QGroupBox* gbrodthd = nullptr;
  QCheckBox* CheckBox8 = nullptr;  // rod extension
  QCheckBox* CheckBox9 = nullptr;  // thread extension
  QLineEdit* Edit1 = nullptr;
  QLabel* Panel1 = nullptr;  // status line of the "Enter Part Number" page
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 public slots:
  void OKBtnClick();
  void Edit1Change();
  void rgboreClick();
  void rgmountClick();
  void gboptsClick();
  void ScrollBar1Change();
  void CheckBox8Click();
  void CheckBox9Click();

 public:
  void LoadPartNumber(const std::string& partNumber);
  void UpdateBuildPage();
  void CollectOptions();
  void ShowOptions(int bits);
  void BuildPartNumber();

 private:
  void FormCreate();
  QWidget* MakeBuildPage();
  QWidget* MakeEnterPage();
  void SetPartNumber(const std::string& text) { PartNumber = text; }
  std::string BoreCode() const;
  std::string MountCode() const;
  bool OnBuildPage() const;
  // Each item (or option box) i is enabled exactly when bit i of mask is clear.
  static void EnableItems(TRadioGroup* group, std::uint32_t mask);
  void EnableItems(QGroupBox* options, int mask);
  void ReportRefusal(const QString& message);

  Context& ctx_;
  LengthPrompt& lengthPrompt_;
  OptionCodes OptionList;
  std::function<void(const QString&)> showMessage_;
};

}  // namespace pistra
