// Pictures of the application: shows every screen on an offscreen display
// (1920×1080 unless --display says otherwise), with sample data where a screen
// shows data, and saves each as OUTPUT_DIR/<prefix>formN-<name>.png for the
// README.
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

#include "data/accounts.h"
#include "data/audit.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "screens/accounts/accounts_screen.h"
#include "screens/accounts/audit_screen.h"
#include "screens/accounts/login_screen.h"
#include "screens/accounts/reset_screen.h"
#include "screens/accounts/signup_screen.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/cancel_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/search_screen.h"
#include "screens/info/about_page.h"
#include "screens/info/contact_page.h"
#include "screens/info/service_page.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/splash_screen.h"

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

#include <functional>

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
};

void type(const Screen& screen, const char* box, const QString& text)
{
    screen.textBox(box).setText(text);
}

// One picture: which screen, its file name, and how to set it up once shown.
struct Shot {
    const char* file;
    std::function<Screen&()> screen;
    std::function<void(Screen&)> fill;
};

const std::vector<Shot>& shots()
{
    static const std::vector<Shot> list{
        {"form1-splash", []() -> Screen& { return form<Form1>(); },
         [](Screen& s) {
             // Let the bar fill to 60 %, then hold it there.
             QTimer& timer = s.timer("Timer1");
             timer.setInterval(1);
             QElapsedTimer clock;
             clock.start();
             while (s.progressBar("ProgressBar1").value() < 60.0f && clock.elapsed() < 5000)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
             timer.stop();
         }},
        {"form2-home", []() -> Screen& { return form<Form2>(); }, nullptr},
        {"form3-login", []() -> Screen& { return form<Form3>(); },
         [](Screen& s) {
             type(s, "Text1", QStringLiteral("frontdesk"));
             type(s, "Text2", QStringLiteral("scissors"));
         }},
        {"form4-signup", []() -> Screen& { return form<Form4>(); },
         [](Screen& s) {
             type(s, "Text1", QStringLiteral("frontdesk"));
             type(s, "Text2", QStringLiteral("scissors"));
         }},
        {"form5-reset", []() -> Screen& { return form<Form5>(); },
         [](Screen& s) {
             type(s, "Text1", QStringLiteral("frontdesk"));
             type(s, "Text2", QStringLiteral("clippers"));
             if (s.window()->findChild<TextBox*>(QStringLiteral("Text3")))
                 type(s, "Text3", QStringLiteral("K7QM-3XWD-R9TB-PF4H"));
         }},
        {"form6-service", []() -> Screen& { return form<Form6>(); }, nullptr},
        {"form7-about", []() -> Screen& { return form<Form7>(); }, nullptr},
        {"form8-contact", []() -> Screen& { return form<Form8>(); }, nullptr},
        {"form9-search", []() -> Screen& { return form<Form9>(); },
         [](Screen& s) {
             data::addBooking(QStringLiteral("James Whitfield"), QStringLiteral("Hair Spa"), 34,
                              QStringLiteral("+44 7700 900123"));
             type(s, "Text1", QStringLiteral("James Whitfield"));
             s.button("Command1").click();
         }},
        {"form10-cancel", []() -> Screen& { return form<Form10>(); },
         [](Screen& s) { type(s, "Text1", QStringLiteral("James Whitfield")); }},
        {"form11-booking", []() -> Screen& { return form<Form11>(); },
         [](Screen& s) {
             type(s, "Text1", QStringLiteral("James Whitfield"));
             s.comboBox("Combo1").setCurrentIndex(3);
             type(s, "Text2", QStringLiteral("34"));
             type(s, "Text3", QStringLiteral("+44 7700 900123"));
         }},
        {"form12-payment",
         []() -> Screen& {
             form<Form12>().setprice(380);
             return form<Form12>();
         },
         [](Screen& s) {
             type(s, "Text1", QStringLiteral("J WHITFIELD"));
             type(s, "Text2", QStringLiteral("4929 1234 5678 9012"));
         }},
        {"form14-accounts",
         []() -> Screen& {
             // The owner, a desk account that has signed in, and one disabled.
             const auto olga = data::signUp(QStringLiteral("Olga Marsh"), QStringLiteral("pw"), QString()).account;
             data::signUp(QStringLiteral("Dev Patel"), QStringLiteral("pw"), QString());
             const auto sam = data::signUp(QStringLiteral("Sam Reyes"), QStringLiteral("pw"), QString()).account;
             data::signIn(QStringLiteral("olga marsh"), QStringLiteral("pw"));
             data::signIn(QStringLiteral("dev patel"), QStringLiteral("pw"));
             data::setActive(sam->id, false, olga->id);
             return form<Form14>();
         },
         [](Screen& s) { s.table("Table1").selectRow(1); }},
        {"form15-audit", []() -> Screen& { return form<Form15>(); }, nullptr},
    };
    return list;
}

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
    data::setLocation(data::parseLocation(work.filePath(QStringLiteral("Vudado.db"))));

    for (const Shot& shot : shots()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(shot.file)))
            continue;
        Screens::instance().reset();
        Screen& screen = shot.screen();
        screen.Show();
        if (shot.fill)
            shot.fill(screen);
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
            QDir(output).filePath(parser.value(prefixOption) + QString::fromLatin1(shot.file) + QStringLiteral(".png"));
        if (!picture.save(file, "PNG", 0)) {
            err << "cannot write " << file << '\n';
            return 1;
        }
        QTextStream(stdout) << file << ' ' << picture.width() << 'x' << picture.height() << Qt::endl;
    }
    Screens::instance().reset();
    setMessageBoxSeam(nullptr);
    return 0;
}
