/*
 * Asks for a length with a modal scroll bar and hands it back as a number. Each move of the bar
 * rewrites the read-out label, and the accepted result is parsed from that label, so the caller
 * gets exactly the rounded figure the user saw.
 */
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
  // The upper limit of 100 holds only until GetLength sets the caller's own.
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
  // Dividing by 16.0 keeps the fraction: position 40 gives 2.5, where an integer division would
  // give 2.
  Label2->setText(QString::fromStdString(FormatZeroThree(ScrollBar1->value() / 16.0)));
}

double tglen::ShownLength() const {
  double value = 0;
  ParseNumber(Label2->text().toStdString(), value);
  return value;
}

double tglen::GetLength(const QString& prompt, int maximum) {
  Label3->setText(prompt);
  // A bar standing beyond the new maximum is pulled back to it, and the read-out follows through
  // valueChanged: position 80 with a maximum of 48 becomes 48, or 3 inches.
  ScrollBar1->setMaximum(maximum);
  // Positions start at 0, so -1 cannot be mistaken for a length.
  return exec() == QDialog::Accepted ? ShownLength() : -1;
}

}  // namespace pistra
