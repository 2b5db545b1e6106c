#include "ui/Abt.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "data/datafolder.h"
#include "pistra_version.h"
#include "ui/Glenf.h"

namespace pistra {

namespace {

QLabel* BoldCentredLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  // font() hands out a copy, so the bold version has to be set back on the label to have an
  // effect.
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

TAboutBox::TAboutBox(const DataFolder& folder, QWidget* parent) : QDialog(parent) {
  setObjectName("TAboutBox");
  setWindowTitle("Ordering Information");

  // Read-only, and enabled so that it scrolls: the shipped text is longer than the box, and
  // its last lines (how to order) must be readable. It can be selected and copied, not
  // edited.
  Memo1 = new QTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  ProductName = BoldCentredLabel("Pistra", "ProductName", Panel1);
  Version = BoldCentredLabel(QStringLiteral("Version ") + QString::fromLatin1(kVersion), "Version",
                             Panel1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->addWidget(ProductName);
  panelLayout->addWidget(Version);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addWidget(Panel1);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);
  setFixedSize(383, 276);

  FormCreate(folder);
}

// The lines are shown as they are written: a line such as "<b>Sales</b>" is text, not markup.
void TAboutBox::FormCreate(const DataFolder& folder) {
  if (!folder.Exists("order.dat")) return;
  TextFile file = folder.Open("order.dat");
  QStringList lines;
  while (!file.Eof())
    lines.append(FromCp1252(file.ReadLine()));
  Memo1->setPlainText(lines.join('\n'));
  // The centring has to follow setPlainText, because it applies to the blocks that exist when it
  // is merged. Merging changes their alignment and leaves the other block properties alone.
  QTextCursor all(Memo1->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignCenter);
  all.mergeBlockFormat(centred);
}

}  // namespace pistra
