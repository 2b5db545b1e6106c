// pistra: the desktop program. Opens the main window on a data folder: the one named by
// --data, else the working directory when it holds the catalogue, else the catalogue that
// came with the program.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <filesystem>

#include "data/datafolder.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace {

std::filesystem::path ChooseDataFolder(const QString& given) {
  if (!given.isEmpty()) return std::filesystem::path(given.toStdString());
  const std::filesystem::path here = std::filesystem::current_path();
  if (pistra::DataFolder(here).Exists("CYLINFO1.DAT")) return here;
  return std::filesystem::path(PISTRA_CATALOG_DIR);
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
  options.addOption(data);
  options.process(app);

  pistra::MainWindow window(ChooseDataFolder(options.value(data)));
  pistra::Dialogs dialogs(window);
  window.show();
  QTimer::singleShot(0, &window, [&window] { window.ReportStartupProblems(); });
  return QApplication::exec();
}
