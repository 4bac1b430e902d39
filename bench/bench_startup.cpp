// Start-up as the application does it (app/main.cpp): the data location is
// settled, the look applied and the splash screen Form1 shown. The process ends
// the moment Form1's first frame is painted, so a launcher can time it whole.

#include "bench/first_paint.h"
#include "data/settings.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "screens/shell/splash_screen.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    int width = 0;
    int height = 0;
    bench::screenSizeFromArguments(argc, argv, width, height);
    bench::useOffscreenScreen(width, height);

    QCoreApplication::setApplicationName(QStringLiteral("belmarro"));
    salon::data::setLocation(salon::data::resolveLocation(std::nullopt));

    QApplication app(argc, argv);
    salon::runtime::applyLook();
    salon::Screens::instance().setOnAllClosed([] { QCoreApplication::quit(); });
    const bench::FirstPaintWatcher watcher([](const QWidget& w) { return w.objectName() == QLatin1String("Form1"); },
                                           [] {
                                               std::fflush(stdout);
                                               std::_Exit(0);
                                           });
    salon::form<salon::Form1>().Show();
    return QApplication::exec();
}
