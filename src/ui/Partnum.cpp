/*
 * Assembles a cylinder part number from radio groups, option boxes and stroke bars, or takes a
 * typed one, and closes the dialog only when the check returns 0. Control changes on the Build
 * page end in BuildPartNumber, which gathers the state into a BuildChoice and writes the text to
 * Label2; OK reads that label back. Bore and mount masks disable each other's items, and the
 * options are filtered again whenever bore, mount or ticks change. OptionFlags is shared by the
 * option handlers, the typed-number path and the check, so the order in which it is written
 * matters. Program changes to controls fire the same handlers as user clicks unless signals are
 * blocked.
 */
#include "ui/Partnum.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "cylinder/check.h"
#include "cylinder/context.h"
#include "data/errors.h"
#include "data/format.h"
#include "data/leaders.h"
#include "data/textfile.h"
#include "ui/Glenf.h"

namespace pistra {

namespace {

// Item texts begin with the catalogue code, so the leading characters are the code. An item
// shorter than length is returned whole.
std::string Code(std::string_view item, std::size_t length) {
  return std::string(item.substr(0, length));
}

}  // namespace

// The rod part is built first and the thread part appended, so with both extensions the rod code
// precedes the thread code.
std::string ExtensionSuffix(bool rodExtension, double rodLength, bool threadExtension,
                            double threadLength) {
  std::string suffix;
  if (rodExtension) suffix = "-1A" + EncodeLength(rodLength);
  if (threadExtension) {
    if (suffix.empty()) {
      suffix = "-2A";
    } else {
      // Index 2 is the 'A' of "-1A"; overwriting it gives "-12" and leaves the rod code behind it
      // untouched.
      suffix[2] = '2';  // "-12" followed by the rod extension's code
    }
    suffix += EncodeLength(threadLength);
  }
  return suffix;
}

// Joins bore code, mount code, stroke, mid position, options and extensions in that order. With
// bore code 1500 and mount code D01 the text starts "1500D01-", and the stroke code follows. Item
// 0 and the -1 of an empty selection both count as not chosen and give an empty string.
std::string BuildPartNumber(const BuildChoice& choice, const OptionCodes& optionList) {
  if (choice.boreItem < 1 || choice.mountItem < 1) return {};
  const bool multiposition = choice.mountItem == kMultipositionItem;
  std::string text = Code(kBoreItems.at(static_cast<std::size_t>(choice.boreItem)), 4) +
                     Code(kMountItems.at(static_cast<std::size_t>(choice.mountItem)), 3);
  // The multiposition mount code ends in '-' itself.
  if (!multiposition) text += '-';
  text += ScrollCode(choice.stroke);
  if (multiposition) text += "-" + ScrollCode(choice.midPosition);
  // Without options the whole section is left out, dash included. The extension suffix brings its
  // own dash.
  if (choice.optionFlags > 0) text += "-" + OptionCode(choice.optionFlags, optionList);
  return text + choice.extensionSuffix;
}

// --- TRadioGroup ---------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& caption, std::span<const std::string_view> items,
                         QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  for (std::string_view item : items) {
    auto* button = new QRadioButton(
        QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size())), this);
    // The ids are given explicitly from 0 so that checkedId equals the item's position in
    // buttons_, which the callers use as a table index.
    group_->addButton(button, static_cast<int>(buttons_.size()));
    buttons_.push_back(button);
    layout->addWidget(button);
  }
  layout->addStretch();
  // idClicked reports only user clicks, not setChecked, which is why SetItemIndex has to emit
  // Click itself.
  connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::Click);
}

// Returns -1 when no button is checked; callers must test for that before using the value as an
// index.
int TRadioGroup::ItemIndex() const {
  return group_->checkedId();
}

// Emits Click even when the item was already selected, so the connected handlers run before this
// returns. An index outside the group makes Button throw std::out_of_range.
void TRadioGroup::SetItemIndex(int index) {
  Button(index)->setChecked(true);
  emit Click();
}

QString TRadioGroup::ItemText(int index) const {
  return Button(index)->text();
}

bool TRadioGroup::ItemEnabled(int index) const {
  // Asks for the item's own enabling relative to the group. isEnabled would also report false
  // whenever the group or the dialog is disabled.
  return Button(index)->isEnabledTo(this);
}

void TRadioGroup::SetItemEnabled(int index, bool enabled) {
  Button(index)->setEnabled(enabled);
}

}  // namespace pistra

// --- TBtnBottomDlg ------------------------------------------------------------------------

namespace pistra {

namespace {

QScrollBar* StrokeBar(const char* name, int maximum, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setObjectName(name);
  bar->setRange(0, maximum);
  bar->setPageStep(16);  // one inch per page step
  return bar;
}

// Reads the code from the button's caption, the same text the user sees; empty when nothing is
// selected.
std::string ItemCode(const TRadioGroup* group, int length) {
  const int index = group->ItemIndex();
  if (index < 0) return {};
  return ToCp1252(group->ItemText(index).left(length));
}

}  // namespace

TBtnBottomDlg::TBtnBottomDlg(Context& ctx, LengthPrompt& lengthPrompt, QWidget* parent)
    : QDialog(parent), ctx_(ctx), lengthPrompt_(lengthPrompt) {
  setObjectName("TBtnBottomDlg");
  setWindowTitle("Enter Part Number");
  showMessage_ = [this](const QString& text) {
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), text);
  };

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setTabPosition(QTabWidget::South);
  TabSheet1 = MakeBuildPage();
  TabSheet2 = MakeEnterPage();
  PageControl1->addTab(TabSheet1, "Build Cylinder");
  PageControl1->addTab(TabSheet2, "Enter Part Number");
  PageControl1->setCurrentWidget(TabSheet1);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1, 1);
  layout->addLayout(buttons);
  resize(599, 537);

  connect(OKBtn, &QPushButton::clicked, this, &TBtnBottomDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Must come last: it fills labels on both pages and runs UpdateBuildPage, which touches nearly
  // every Build page control.
  FormCreate();
}

// Bore group at the left with the options and extensions under it, the two stroke bars in
// the middle with the read-out and the part number under them, the mounts at the right.
QWidget* TBtnBottomDlg::MakeBuildPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet1");

  rgbore = new TRadioGroup("Bore", kBoreItems, page);
  rgbore->setObjectName("rgbore");
  rgmount = new TRadioGroup("Mounts", kMountItems, page);
  rgmount->setObjectName("rgmount");
  // Checked directly on the button, before Click is connected, so no handler runs while the
  // controls created below are still null.
  rgbore->Button(0)->setChecked(true);
  rgmount->Button(0)->setChecked(true);

  gbopts = new QGroupBox("Options", page);
  gbopts->setObjectName("gbopts");
  auto* optsLayout = new QGridLayout(gbopts);
  for (std::size_t i = 0; i < optionBoxes.size(); ++i) {
    auto* box = new QCheckBox(QString::fromLatin1(kOptionLabels[i].data()), gbopts);
    box->setObjectName(QString("CheckBox%1").arg(i + 1));
    // Fills columns of four: box 3 goes to row 3 of column 0, box 4 to row 0 of column 1.
    optsLayout->addWidget(box, static_cast<int>(i % 4), static_cast<int>(i / 4));
    optionBoxes[i] = box;
    connect(box, &QCheckBox::toggled, this, &TBtnBottomDlg::gboptsClick);
  }

  gbrodthd = new QGroupBox("Rod/Thread Extension", page);
  gbrodthd->setObjectName("gbrodthd");
  CheckBox8 = new QCheckBox("Rod Extension", gbrodthd);
  CheckBox8->setObjectName("CheckBox8");
  CheckBox9 = new QCheckBox("Thread Extension", gbrodthd);
  CheckBox9->setObjectName("CheckBox9");
  auto* extLayout = new QHBoxLayout(gbrodthd);
  extLayout->addWidget(CheckBox8);
  extLayout->addWidget(CheckBox9);

  ScrollBar1 = StrokeBar("ScrollBar1", kStrokeBarMax, page);
  ScrollBar2 = StrokeBar("ScrollBar2", kMidPositionMax, page);
  ScrollBar2->hide();
  Label1 = new QLabel("0.000", page);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(page);
  Label2->setObjectName("Label2");
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);

  auto* left = new QVBoxLayout;
  left->addWidget(rgbore);
  left->addWidget(gbopts);
  left->addWidget(gbrodthd);
  auto* bars = new QHBoxLayout;
  bars->addWidget(ScrollBar1);
  bars->addWidget(ScrollBar2);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(bars);
  columns->addWidget(rgmount, 1);
  // The read-outs run under the bars across the page: the mid position makes Label1 long.
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(columns, 1);
  layout->addWidget(Label1, 0, Qt::AlignHCenter);
  layout->addWidget(Label2, 0, Qt::AlignHCenter);

  connect(rgbore, &TRadioGroup::Click, this, &TBtnBottomDlg::rgboreClick);
  connect(rgmount, &TRadioGroup::Click, this, &TBtnBottomDlg::rgmountClick);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TBtnBottomDlg::ScrollBar1Change);
  // Both bars share one handler because the read-out shows both values in one line.
  connect(ScrollBar2, &QScrollBar::valueChanged, this, &TBtnBottomDlg::ScrollBar1Change);
  // toggled also fires when the program changes the box, so the handlers must cope with being
  // called from UpdateBuildPage and from themselves.
  connect(CheckBox8, &QCheckBox::toggled, this, &TBtnBottomDlg::CheckBox8Click);
  connect(CheckBox9, &QCheckBox::toggled, this, &TBtnBottomDlg::CheckBox9Click);
  return page;
}

QWidget* TBtnBottomDlg::MakeEnterPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet2");
  Edit1 = new QLineEdit("1500D01-01A", page);
  Edit1->setObjectName("Edit1");
  Panel1 = new QLabel(page);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setAlignment(Qt::AlignCenter);
  // A refusal's text can be long (the catalogue's error 4 is 174 characters): it wraps at
  // the panel's width instead of widening the dialog past the screen.
  Panel1->setWordWrap(true);
  Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addWidget(Edit1);
  layout->addWidget(Panel1);
  layout->addStretch();

  // Letters turn to upper case as they are typed.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = Edit1->cursorPosition();
    // setText moves the cursor to the end, hence the saved position; without it, typing in the
    // middle of the number would jump. It does not emit textEdited, so this handler is not entered
    // again.
    Edit1->setText(upper);
    Edit1->setCursorPosition(cursor);
  });
  connect(Edit1, &QLineEdit::textChanged, this, &TBtnBottomDlg::Edit1Change);
  return page;
}

void TBtnBottomDlg::FormCreate() {
  Label2->clear();
  OptionList = LoadOptionCodes(ctx_.data);
  Panel1->setText("Enter Part Number");
  UpdateBuildPage();
}

std::string TBtnBottomDlg::BoreCode() const {
  return ItemCode(rgbore, 4);
}
std::string TBtnBottomDlg::MountCode() const {
  return ItemCode(rgmount, 3);
}

bool TBtnBottomDlg::OnBuildPage() const {
  return PageControl1->currentWidget() == TabSheet1;
}

// Bit i belongs to item i: mask 5 (binary 101) disables items 0 and 2 and enables the others. The
// shift limits a group to 32 items.
void TBtnBottomDlg::EnableItems(TRadioGroup* group, std::uint32_t mask) {
  for (int i = 0; i < group->Count(); ++i)
    group->SetItemEnabled(i, ((mask >> i) & 1U) == 0);
}

// Changes only the enabling. A disabled box keeps its tick until CollectOptions clears it.
void TBtnBottomDlg::EnableItems(QGroupBox* /*options*/, int mask) {
  for (std::size_t i = 0; i < optionBoxes.size(); ++i) {
    optionBoxes[i]->setEnabled(((mask >> i) & 1) == 0);
  }
}

// The bore's row of the table is the mask of mounts it excludes; rgmountClick does the reverse. An
// item must be selected, since an index of -1 would make at() throw.
void TBtnBottomDlg::rgboreClick() {
  EnableItems(rgmount, BoreRows().at(static_cast<std::size_t>(rgbore->ItemIndex())));
  UpdateBuildPage();
}

void TBtnBottomDlg::rgmountClick() {
  EnableItems(rgbore, MountRows().at(static_cast<std::size_t>(rgmount->ItemIndex())));
  UpdateBuildPage();
}

// Brings the whole Build page in line with the selected bore and mount. The steps depend on each
// other: bar visibility before the read-out, and the option mask before the ticks are collected.
void TBtnBottomDlg::UpdateBuildPage() {
  BuildComplete = rgbore->ItemIndex() >= 1 && rgmount->ItemIndex() >= 1;
  ScrollBar1->setEnabled(BuildComplete);
  // All boxes are first enabled together; the rules below then disable single ones, so nothing
  // stays disabled from an earlier bore or mount.
  for (QCheckBox* box : optionBoxes)
    box->setEnabled(BuildComplete);

  // Through-rod mounts have no rod end to extend.
  const bool throughRod = PN(MountCode(), 3) == '3';
  if (BuildComplete && throughRod) {
    // Unticking fires the box's handler, which asks for a length only when ticked, so here it just
    // rebuilds the part number.
    CheckBox8->setChecked(false);
    CheckBox9->setChecked(false);
  }
  CheckBox8->setEnabled(BuildComplete && !throughRod);
  CheckBox9->setEnabled(BuildComplete && !throughRod);
  // Set before ScrollBar1Change runs, because that decides from this bar's hidden state whether to
  // show the mid position.
  ScrollBar2->setVisible(BuildComplete && rgmount->ItemIndex() == kMultipositionItem);

  if (BuildComplete) {
    const std::string code = BoreCode() + MountCode();
    // Inches to sixteenths: a maximum stroke of 10 gives 160. A larger current value is pulled
    // down to the new maximum by the scroll bar.
    ScrollBar1->setMaximum(MaxStroke(code) * 16);
    // Called explicitly because the bar signals only when its value changes, while the mid
    // position may have appeared or gone with the value unchanged.
    ScrollBar1Change();
    EnableItems(gbopts, DisallowedOptions(code, OptionFlags));
    CollectOptions();
  }
  BuildPartNumber();
}

// The ticks are collected first because DisallowedOptions works from the options chosen so far.
void TBtnBottomDlg::gboptsClick() {
  CollectOptions();
  EnableItems(gbopts, DisallowedOptions(BoreCode() + MountCode(), OptionFlags));
  BuildPartNumber();
}

// Rebuilds OptionFlags from nothing, one bit per box: boxes 0 and 2 ticked give 1 + 4 = 5.
void TBtnBottomDlg::CollectOptions() {
  OptionFlags = 0;
  for (std::size_t i = 0; i < optionBoxes.size(); ++i) {
    QCheckBox* box = optionBoxes[i];
    if (!box->isChecked()) continue;
    // Relative to gbopts, so a box counts by its own enabling even if the group or the page is
    // disabled.
    if (box->isEnabledTo(gbopts)) {
      OptionFlags += 1 << i;
    } else {
      // A box the rules have just disabled drops its tick without counting as a click.
      const QSignalBlocker quiet(box);
      box->setChecked(false);
    }
  }
}

// Each box that changes fires gboptsClick, which rewrites OptionFlags. bits is a copy, so the loop
// still works from the options it was called with.
void TBtnBottomDlg::ShowOptions(int bits) {
  for (std::size_t i = 0; i < optionBoxes.size(); ++i) {
    optionBoxes[i]->setChecked(((bits >> i) & 1) != 0);
  }
}

void TBtnBottomDlg::ScrollBar1Change() {
  // Dividing by 16.0 keeps the fraction: a value of 24 is 1.5 inches.
  QString text = QString::fromStdString(FormatZeroThree(ScrollBar1->value() / 16.0));
  // isHidden tells whether the bar was explicitly hidden. isVisible would be false for both bars
  // until the dialog itself is on screen.
  if (!ScrollBar2->isHidden()) {
    text += " - Mid Pos: " + QString::fromStdString(FormatZeroThree(ScrollBar2->value() / 16.0));
  }
  Label1->setText(text);
  BuildPartNumber();
}

void TBtnBottomDlg::BuildPartNumber() {
  BuildChoice choice;
  choice.boreItem = rgbore->ItemIndex();
  choice.mountItem = rgmount->ItemIndex();
  choice.stroke = ScrollBar1->value();
  choice.midPosition = ScrollBar2->value();
  choice.optionFlags = OptionFlags;
  // The lengths keep their last values after a box is unticked; the ticks decide whether they are
  // used.
  choice.extensionSuffix = ExtensionSuffix(CheckBox8->isChecked(), RodExtensionLength,
                                           CheckBox9->isChecked(), ThreadExtensionLength);
  // The pistra:: prefix is needed because this member function hides the free function of the same
  // name.
  Label2->setText(FromCp1252(pistra::BuildPartNumber(choice, OptionList)));
}

// Ticking asks for the length at once. The box stays ticked only with a positive length, so a
// ticked box always has one to encode.
void TBtnBottomDlg::CheckBox8Click() {
  if (CheckBox8->isChecked()) {
    RodExtensionLength = lengthPrompt_.GetLength("Select Rod Extension", kRodExtensionMax);
    // Unticking enters this handler again, which then only rebuilds the number. The negated
    // comparison also turns away a NaN.
    if (!(RodExtensionLength > 0)) CheckBox8->setChecked(false);
  }
  BuildPartNumber();
}

void TBtnBottomDlg::CheckBox9Click() {
  if (CheckBox9->isChecked()) {
    ThreadExtensionLength = lengthPrompt_.GetLength("Select Thread Extension", kThreadExtensionMax);
    if (!(ThreadExtensionLength > 0)) CheckBox9->setChecked(false);
  }
  BuildPartNumber();
}

// Replaces an earlier refusal as soon as the text changes, so the message never stands beside a
// number it was not about.
void TBtnBottomDlg::Edit1Change() {
  Panel1->setText("Enter Part Number");
}

// Makes the Build page follow a typed part number: bore, mount and options. The stroke bars
// and the extension boxes are left as they are.
void TBtnBottomDlg::LoadPartNumber(const std::string& partNumber) {
  BuildComplete = false;
  // The positions match the built layout: "1500D01-01A" gives bore "1500" here and mount "D01"
  // from position 5 below.
  const int bore = FindItem(kBoreItems, Chars(partNumber, 1, 4));
  BuildComplete = bore > 0;
  // Emits Click, so rgboreClick and UpdateBuildPage have run, and BuildComplete has been set
  // again, before the mount is looked up.
  rgbore->SetItemIndex(bore);
  EnableItems(rgmount, BoreRows().at(static_cast<std::size_t>(bore)));

  const int mount = FindItem(kMountItems, Chars(partNumber, 5, 3));
  // Tested after the bore's mask has been applied, so a mount that this bore excludes is not
  // selected.
  if (rgmount->ItemEnabled(mount)) {
    rgmount->SetItemIndex(mount);
    EnableItems(rgbore, MountRows().at(static_cast<std::size_t>(mount)));
    BuildComplete = BuildComplete && mount > 0;
  }

  // Has to follow the two selections: their handlers can run CollectOptions, which would replace
  // these bits with the ticks of the boxes as they were.
  OptionFlags = OptionBits(partNumber, OptionList).bits;
  if (BuildComplete) {
    ShowOptions(OptionFlags);
    UpdateBuildPage();
  }
}

// The check is given OptionFlags as the dialog holds them, so a caller that depends on particular
// options must set them first.
int TBtnBottomDlg::CheckPartNumber(const std::string& text) {
  SetPartNumber(text);
  return pistra::CheckPartNumber(ctx_, OptionList, PartNumber, OptionFlags, DrawMode);
}

void TBtnBottomDlg::OKBtnClick() {
  try {
    int code = 0;
    if (OnBuildPage()) {
      // The label is the only source of the built number; it is empty while bore or mount is
      // unchosen, and the empty text goes through the check like any other.
      SetPartNumber(ToCp1252(Label2->text()));
      code = CheckPartNumber(PartNumber);
    } else {
      SetPartNumber(ToCp1252(Edit1->text()));
      LoadPartNumber(PartNumber);
      // The typed number is checked as every other caller checks one: with the options its
      // bore and mount allow, as the Build page now shows them.
      const TypedCheck checked = CheckTypedPartNumber(ctx_, OptionList, PartNumber);
      // Replaces what LoadPartNumber and the box handlers left in OptionFlags.
      OptionFlags = checked.optionFlags;
      // A refused number leaves DrawMode at its previous value.
      if (checked.code == 0) DrawMode = checked.drawMode;
      code = checked.code;
    }
    if (code == 0) {
      accept();
      return;
    }
    // Inside the try block because the message text comes from a data file too.
    QString message = FromCp1252(ErrorMessage(ctx_.data, code));
    // A catalogue without a text for this number must not leave the user guessing.
    if (message.isEmpty()) message = QString("Part number refused (error %1).").arg(code);
    ReportRefusal(message);
  } catch (const DataError& error) {
    // A missing or broken data file is shown on either page; the dialog stays open.
    const QString message = FromCp1252(error.what());
    Panel1->setText(message);
    if (showMessage_) showMessage_(message);
  }
}

// The dialog stays open with the user's input as it was.
void TBtnBottomDlg::ReportRefusal(const QString& message) {
  Panel1->setText(message);
  // The panel lies on the other page, so a refusal on the Build page needs a message box to be
  // seen; on the Enter page the panel is enough.
  if (OnBuildPage() && showMessage_) showMessage_(message);
}

}  // namespace pistra
