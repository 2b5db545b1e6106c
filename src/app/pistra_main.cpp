// pistra: the desktop program. Opens the main window on a data folder: the one named by
// --data, else the working directory when it holds the catalogue, else the catalogue that
// came with the program. --draw shows a part number straight away; --screenshot saves a
// picture of the window once it is drawn and ends the program (for the documentation).

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <filesystem>
#include <string>

#include "cylinder/check.h"
#include "data/datafolder.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "partnum/partnum.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace {

std::filesystem::path ChooseDataFolder(const QString& given) {
  if (!given.isEmpty()) return std::filesystem::path(given.toStdString());
  const std::filesystem::path here = std::filesystem::current_path();
  if (pistra::DataFolder(here).Exists("CYLINFO1.DAT")) return here;
  return std::filesystem::path(PISTRA_CATALOG_DIR);
}

// Checks a part number as the part-number dialog does and draws it.
void DrawPartNumber(pistra::MainWindow& window, const std::string& partNumber) {
  pistra::Context& ctx = window.context();
  try {
    const pistra::OptionCodes optionList = pistra::LoadOptionCodes(ctx.data);
    const int flags = pistra::OptionBits(partNumber, optionList).bits;
    char drawMode = 'M';
    const int error = pistra::CheckPartNumber(ctx, optionList, partNumber, flags, drawMode);
    if (error != 0) {
      window.Message(partNumber + ": " + pistra::ErrorMessage(ctx.data, error));
      return;
    }
    window.RunPartNumberSequence(partNumber, drawMode, flags);
  } catch (const pistra::DataError& e) {
    window.Message(e.what());
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pistra"));
  QApplication::setApplicationVersion(QStringLiteral("2.0"));

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Draws pneumatic cylinders."));
  options.addHelpOption();
  options.addVersionOption();
  const QCommandLineOption data(QStringLiteral("data"),
                                QStringLiteral("Folder of the catalogue's data files."),
                                QStringLiteral("DIR"));
  const QCommandLineOption draw(QStringLiteral("draw"),
                                QStringLiteral("Part number to draw at start-up."),
                                QStringLiteral("PART"));
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Save a picture of the window to FILE once it is drawn, then quit."),
      QStringLiteral("FILE"));
  options.addOptions({data, draw, screenshot});
  options.process(app);

  pistra::MainWindow window(ChooseDataFolder(options.value(data)));
  pistra::Dialogs dialogs(window);  // Part Number, Accessories, Settings and Order Info
  window.show();
  QTimer::singleShot(0, &window, [&] {
    window.ReportStartupProblems();
    if (options.isSet(draw)) DrawPartNumber(window, options.value(draw).toStdString());
    if (!options.isSet(screenshot)) return;
    QApplication::processEvents();
    const bool saved = window.grab().save(options.value(screenshot));
    QApplication::exit(saved ? 0 : 1);
  });
  return QApplication::exec();
}
