// Pictures of the application: shows every screen of the catalogue on an
// offscreen display (1920×1080 unless --display says otherwise), with the
// catalogue's sample data, and saves each as OUTPUT_DIR/<prefix>formN-<name>.png
// for the README.
//
//     belmarro_screenshots [--display WxH] [--width PIXELS] [--only NAMES]
//                          [--prefix TEXT] [--on-screen] OUTPUT_DIR
//
// --width scales every picture down by the same factor, so that a maximised
// screen comes out PIXELS wide (default 960); the display's width keeps the
// full size. --only takes a comma-separated list of names (form3-login,...).
// --on-screen uses the real display instead (e.g. Xvfb with a window manager)
// and saves the whole screen, window frames and all, once each window has
// settled: a check of what a person would see.

#include "data/settings.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "screens/catalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>

using namespace salon;

namespace {

int kScreenWidth = 1920;
int kScreenHeight = 1080;

// The pictures show the screens as they are, without the boxes a handler
// would open on the way.
class SilentMessages : public MessageBoxSeam {
public:
    void show(const ShownMessage&) override {}
    bool ask(const ShownMessage&) override { return false; }
    int choose(const ShownMessage& choice) override { return static_cast<int>(choice.buttons.size()) - 1; }
};

// A 1920×1080 offscreen display without window frames, so that a maximised
// screen takes exactly that size.
QString writeDisplayConfig(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("display.json"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(
            QStringLiteral(
                R"({"windowFrameMargins": false, "screens": [{"name": "desk", "x": 0, "y": 0, "width": %1, "height": %2,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(kScreenWidth)
                .arg(kScreenHeight)
                .toUtf8());
    }
    return path;
}

// The value of "--name=value" or "--name value" before the application exists.
QByteArray earlyOption(int argc, char* argv[], const QByteArray& name)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith(name + "="))
            return arg.mid(name.size() + 1);
        if (arg == name && i + 1 < argc)
            return argv[i + 1];
    }
    return {};
}

bool hasFlag(int argc, char* argv[], const QByteArray& name)
{
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const bool onScreen = hasFlag(argc, argv, "--on-screen");
    const QList<QByteArray> display = earlyOption(argc, argv, "--display").split('x');
    if (display.size() == 2 && display[0].toInt() > 0 && display[1].toInt() > 0) {
        kScreenWidth = display[0].toInt();
        kScreenHeight = display[1].toInt();
    }
    if (!onScreen)
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + writeDisplayConfig(work).toLocal8Bit());

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("belmarro"));
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Saves a picture of every screen of Belmarro Salon."));
    parser.addHelpOption();
    const QCommandLineOption widthOption(QStringLiteral("width"),
                                         QStringLiteral("Width of a maximised screen's picture (default 960)."),
                                         QStringLiteral("pixels"), QStringLiteral("960"));
    parser.addOption(widthOption);
    const QCommandLineOption displayOption(QStringLiteral("display"),
                                           QStringLiteral("Size of the offscreen display (default 1920x1080)."),
                                           QStringLiteral("WxH"));
    parser.addOption(displayOption);
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only these pictures (comma-separated names)."),
                                        QStringLiteral("names"));
    parser.addOption(onlyOption);
    const QCommandLineOption prefixOption(QStringLiteral("prefix"), QStringLiteral("Put before each file name."),
                                          QStringLiteral("text"));
    parser.addOption(prefixOption);
    const QCommandLineOption onScreenOption(QStringLiteral("on-screen"),
                                            QStringLiteral("Use the real display and save the whole screen."));
    parser.addOption(onScreenOption);
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("Folder for the PNG files."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString output = parser.positionalArguments().constFirst();
    if (onScreen) {
        const QSize size = QGuiApplication::primaryScreen()->size();
        kScreenWidth = size.width();
        kScreenHeight = size.height();
    }
    const QStringList only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const double scale = parser.value(widthOption).toDouble() / kScreenWidth;
    if (scale <= 0 || scale > 1 || !QDir().mkpath(output)) {
        err << "need a width of 1 to " << kScreenWidth << " and a folder that can be written\n";
        return 2;
    }

    runtime::applyLook();
    SilentMessages silent;
    setMessageBoxSeam(&silent);

    for (const catalogue::Entry& entry : catalogue::screens()) {
        if (!only.isEmpty() && !only.contains(entry.pictureName()))
            continue;
        // Each screen alone, on the sample data of its own database.
        QTemporaryDir folder;
        data::setLocation(data::parseLocation(folder.filePath(QStringLiteral("Vudado.db"))));
        Screen& screen = catalogue::showSample(entry);
        QCoreApplication::processEvents();

        QImage picture;
        if (onScreen) {
            // Time for the window manager to place, frame and maximise it.
            QElapsedTimer settling;
            settling.start();
            while (settling.elapsed() < 1500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        } else {
            picture = screen.window()->grab().toImage();
        }
        if (scale < 1)
            picture = picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file =
            QDir(output).filePath(parser.value(prefixOption) + entry.pictureName() + QStringLiteral(".png"));
        if (!picture.save(file, "PNG", 0)) {
            err << "cannot write " << file << '\n';
            return 1;
        }
        QTextStream(stdout) << file << ' ' << picture.width() << 'x' << picture.height() << Qt::endl;
        Screens::instance().reset(); // before its database goes
    }
    setMessageBoxSeam(nullptr);
    return 0;
}
