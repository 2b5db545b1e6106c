// pistra: the desktop program. Opens the main window on a data folder: the one named by
// --data, else the working directory when it holds the catalogue, else the catalogue that
// came with the program. --draw shows a part number straight away; --screenshot saves a
// picture of the window once it is drawn and ends the program (for the documentation).
// --version, --help and a mistyped option are answered without opening the window system, so
// they work where no display is.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cylinder/check.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "data/shipped.h"
#include "partnum/partnum.h"
#include "pistra_version.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace {

std::filesystem::path ChooseDataFolder(const QString& given) {
  if (given.isEmpty()) return pistra::ChooseDataFolder(std::nullopt);
  return pistra::ChooseDataFolder(std::filesystem::path(given.toStdString()));
}

struct Options {
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Displays the program's name and version.")};
  QCommandLineOption data{QStringLiteral("data"),
                          QStringLiteral("Folder of the catalogue's data files."),
                          QStringLiteral("DIR")};
  QCommandLineOption draw{QStringLiteral("draw"),
                          QStringLiteral("Part number to draw at start-up."),
                          QStringLiteral("PART")};
  QCommandLineOption screenshot{
      QStringLiteral("screenshot"),
      QStringLiteral("Save a picture of the window to FILE once it is drawn, then quit."),
      QStringLiteral("FILE")};

  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(QStringLiteral("Draws pneumatic cylinders."));
    parser.addHelpOption();
    parser.addOptions({version, data, draw, screenshot});
  }
};

// The answers that need no window: the version, the help and the complaint about a command
// line that does not parse. They are given without the window system, so they work where no
// display is; anything else returns nothing and the window opens.
std::optional<int> AnsweredWithoutDisplay(int& argc, char* argv[], const Options& options) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  options.AddTo(parser);
  const bool parsed = parser.parse(arguments);
  if (parsed && parser.isSet(options.version)) {
    std::printf("pistra %s\n", pistra::kVersion);
    return 0;
  }
  if (parsed && !parser.isSet(QStringLiteral("help")) &&
      !parser.isSet(QStringLiteral("help-all"))) {
    return std::nullopt;
  }
  const QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Pistra"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(pistra::kVersion));
  QCommandLineParser answer;
  options.AddTo(answer);
  answer.process(arguments);  // prints the help, or the fault and the hint, and ends the program
  return 1;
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
  const Options o;
  if (const std::optional<int> answered = AnsweredWithoutDisplay(argc, argv, o)) return *answered;

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pistra"));
  QApplication::setApplicationVersion(QString::fromLatin1(pistra::kVersion));

  QCommandLineParser options;
  o.AddTo(options);
  options.process(app);

  pistra::MainWindow window(ChooseDataFolder(options.value(o.data)));
  pistra::Dialogs dialogs(window);  // Part Number, Accessories, Settings and Order Info
  window.show();
  QTimer::singleShot(0, &window, [&] {
    window.ReportStartupProblems();
    if (options.isSet(o.draw)) DrawPartNumber(window, options.value(o.draw).toStdString());
    if (!options.isSet(o.screenshot)) return;
    QApplication::processEvents();
    const bool saved = window.grab().save(options.value(o.screenshot));
    QApplication::exit(saved ? 0 : 1);
  });
  return QApplication::exec();
}
