#include "ui/Dialogs.h"

#include <QDialog>
#include <QTimer>
#include <string>

#include "data/errors.h"
#include "data/leaders.h"
#include "ui/Abt.h"
#include "ui/Cadopts.h"
#include "ui/Faccess.h"
#include "ui/Glenf.h"
#include "ui/MainWindow.h"
#include "ui/Partnum.h"

namespace pistra {

namespace {

std::vector<std::string> AllAccessories(const DataFolder& data, std::string& problem) {
  try {
    return LoadAccessoryList(data, "ALL");
  } catch (const DataError& e) {
    problem = e.what();
    return {};
  }
}

}  // namespace

Dialogs::Dialogs(MainWindow& window)
    : window_(window), lists_(AllAccessories(window.context().data, listProblem_)) {
  Context& ctx = window.context();
  if (!listProblem_.empty()) Later(listProblem_);

  about_ = std::make_unique<TAboutBox>(ctx.data, &window);
  accessories_ = std::make_unique<Taccess>(lists_, &window);
  ctx.listener = &lists_;
  getLength_ = std::make_unique<tglen>(&window);
  try {
    partNumber_ = std::make_unique<TBtnBottomDlg>(ctx, *getLength_, &window);
  } catch (const DataError& e) {
    // Without optcdes.dat the Part Number command stays disabled. The window has already
    // reported the same file when it could not read it for the drawing state: say it once.
    if (ctx.CylRout) Later(e.what());
  }
  settings_ = std::make_unique<TSettingsDlg>(&window);
  settings_->SetSettingsFile(ctx.data);
  settings_->UseSettings(window.StartSettings(), window.ItemList());
  Plug();
}

Dialogs::~Dialogs() {
  window_.SetDialogs({});
  if (window_.context().listener == &lists_) window_.context().listener = nullptr;
}

// Messages of the start-up come after the window has shown itself.
void Dialogs::Later(const std::string& message) {
  QTimer::singleShot(0, &window_, [this, message] { window_.Message(message); });
}

void Dialogs::Plug() {
  DialogHooks hooks;
  if (partNumber_) {
    TBtnBottomDlg* dlg = partNumber_.get();
    hooks.partNumber = [dlg](PartNumberChoice& choice) {
      if (dlg->ShowModal() != QDialog::Accepted) return false;
      choice = {dlg->PartNumber, dlg->DrawMode, dlg->OptionFlags};
      return true;
    };
    // An entry of the lists that the check refuses is not drawn with a draw mode left over
    // from an earlier part number: the refusal is reported instead.
    hooks.checkPartNumber = [dlg, &data = window_.context().data](const std::string& chosen) {
      const int code = dlg->CheckPartNumber(chosen);
      if (code != 0) {
        throw DataError("vacc.DAT", 0, chosen + " cannot be drawn: " + ErrorMessage(data, code));
      }
      return PartNumberChoice{dlg->PartNumber, dlg->DrawMode, dlg->OptionFlags};
    };
  }
  Taccess* accessories = accessories_.get();
  hooks.accessories = [accessories] {
    accessories->ShowModal();
    return accessories->Selected;
  };
  TSettingsDlg* settings = settings_.get();
  hooks.settings = [settings, &window = window_] {
    return settings->SettingsSequence(window.ItemList());
  };
  TAboutBox* about = about_.get();
  hooks.orderInfo = [about] { about->exec(); };
  window_.SetDialogs(std::move(hooks));
}

}  // namespace pistra
