#pragma once
// The dialogs of the desktop program, made once after the main window and plugged into its
// commands: "Part Number", "Accessories", "Settings" and "Order Info". The "This Cylinder"
// list of the Accessories dialog follows every cylinder the window loads.

#include <memory>
#include <string>

#include "accessories/acclists.h"

namespace pistra {

class MainWindow;
class TAboutBox;
class TBtnBottomDlg;
class TSettingsDlg;
class Taccess;
class tglen;

class Dialogs {
 public:
  // A data file a dialog needs (optcdes.dat, vacc.DAT) that is missing is reported once the
  // window shows; the command that needs it stays disabled or shows an empty list.
  // The dialogs are the window's children: destroy this object before the window.
  explicit Dialogs(MainWindow& window);
  ~Dialogs();
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  TBtnBottomDlg* partNumber() const { return partNumber_.get(); }
  Taccess* accessories() const { return accessories_.get(); }
  TSettingsDlg* settings() const { return settings_.get(); }
  TAboutBox* about() const { return about_.get(); }
  tglen* getLength() const { return getLength_.get(); }

 private:
  void Plug();
  void Later(const std::string& message);

  MainWindow& window_;
  std::string listProblem_;  // why vacc.DAT could not be read, if it could not
  AccessoryLists lists_;     // outlives the Accessories dialog that listens to it
  std::unique_ptr<TAboutBox> about_;
  std::unique_ptr<Taccess> accessories_;
  std::unique_ptr<tglen> getLength_;
  std::unique_ptr<TBtnBottomDlg> partNumber_;
  std::unique_ptr<TSettingsDlg> settings_;
};

}  // namespace pistra
