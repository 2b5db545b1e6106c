#include "ui/Glenf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>

#include "data/format.h"
#include "data/textfile.h"

namespace pistra {

namespace {

// Windows-1252 puts printable characters where Latin-1 has control codes (0x80-0x9F).
// Unassigned bytes of that range come through as themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
  }
  return text;
}

std::string ToCp1252(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    char out = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out = static_cast<char>(u);
    } else {
      for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == u) out = static_cast<char>(0x80 + i);
      }
    }
    bytes.push_back(out);
  }
  return bytes;
}

tglen::tglen(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Get Length");
  setObjectName("tglen");

  // The controls sit on one page of a page control whose tabs are hidden.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->tabBar()->hide();
  auto* page = new QWidget;
  PageControl1->addTab(page, QString());

  Label3 = new QLabel(page);
  Label3->setObjectName("Label3");
  ScrollBar1 = new QScrollBar(Qt::Horizontal, page);
  ScrollBar1->setObjectName("ScrollBar1");
  ScrollBar1->setRange(0, 100);
  ScrollBar1->setPageStep(16);  // one inch per page step
  Label2 = new QLabel("0.000", page);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);

  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(Label3);
  pageLayout->addWidget(ScrollBar1);
  pageLayout->addWidget(Label2);

  OKbtn = new QPushButton("OK", this);
  OKbtn->setObjectName("OKbtn");
  OKbtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKbtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  resize(320, 150);

  connect(ScrollBar1, &QScrollBar::valueChanged, this, &tglen::ScrollBar1Change);
  connect(OKbtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void tglen::ScrollBar1Change() {
  Label2->setText(QString::fromStdString(FormatZeroThree(ScrollBar1->value() / 16.0)));
}

double tglen::ShownLength() const {
  double value = 0;
  ParseNumber(Label2->text().toStdString(), value);
  return value;
}

double tglen::GetLength(const QString& prompt, int maximum) {
  Label3->setText(prompt);
  ScrollBar1->setMaximum(maximum);
  return exec() == QDialog::Accepted ? ShownLength() : -1;
}

}  // namespace pistra
