// The screens' reaction times, on Qt's offscreen platform at --screen=WxH:
//   - for each screen of the catalogue, Show() to its first painted frame, the
//     first time in the process (cold) and again after Unload (warm, median);
//   - the busiest screen's re-layout when its window is resized, to the
//     frame at the new size (warm, median);
//   - the day sheet (Form16) shows a busy day: 8 barbers with 36 bookings
//     each, stored before the first screen is shown;
//   - a click on "LOGIN" with a known account to the home screen's request to
//     show (QEvent::Show of Form2's window), password check included.
// With --visit-all it only shows every screen once and ends at once, so a
// launcher can read the process's peak resident memory.

#include "bench/bench_common.h"
#include "bench/first_paint.h"
#include "bench/silent_messages.h"
#include "data/book.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "runtime/screen.h"
#include "screens/accounts/login_screen.h"
#include "screens/catalogue.h"
#include "screens/shell/home_screen.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace salon;

// Shows `screen` and returns the milliseconds until its first frame is painted.
double showToFirstFrame(Screen& screen, bench::FirstPaintWatcher& watcher, QEventLoop& loop)
{
    watcher.arm();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    guard.start(120000); // generous: a profiler may run the screens
    const auto start = bench::Clock::now();
    screen.Show();
    if (loop.exec() != 0) {
        std::fprintf(stderr, "%s painted no frame within 120 s\n", qPrintable(screen.formName()));
        std::_Exit(3);
    }
    return bench::msSince(start);
}

// Resizes `screen`'s shown window to `size` and returns the milliseconds until
// the frame at the new size is painted: the re-layout of every control, its
// fonts and pictures, and the paint.
double resizeToFrame(Screen& screen, QSize size, bench::FirstPaintWatcher& watcher, QEventLoop& loop)
{
    watcher.arm();
    const auto start = bench::Clock::now();
    screen.window()->resize(size);
    if (loop.exec() != 0) {
        std::fprintf(stderr, "%s painted no frame after a resize\n", qPrintable(screen.formName()));
        std::_Exit(3);
    }
    return bench::msSince(start);
}

// The number of controls the layout table placed on a loaded screen.
int controlCount(const Screen& screen)
{
    int count = 0;
    for (const QObject* child : screen.window()->findChildren<QWidget*>()) {
        const QString name = child->objectName();
        count += !name.isEmpty() && name.back().isDigit() ? 1 : 0;
    }
    return count;
}

void unload(Screen& screen)
{
    screen.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Today's sheet as a busy salon has it: 8 barbers working 08:00-20:00, each
// booked back to back with 36 twenty-minute shaves.
void bookABusyDay()
{
    const QDate today = QDate::currentDate();
    data::setBookClock([today] { return QDateTime(today, QTime(7, 0)); });
    data::WeekHours hours = data::salonHours();
    for (data::DayHours& day : hours)
        day.open = {8 * 60, 20 * 60};
    for (int b = 1; b <= 8; ++b) {
        const qint64 barber = data::addBarber(QStringLiteral("Barber %1").arg(b)).id;
        data::setBarberHours(barber, hours);
        for (int k = 0; k < 36; ++k) {
            const data::BookOutcome booked = data::book({.name = QStringLiteral("Customer %1-%2").arg(b).arg(k),
                                                         .service = QStringLiteral("Shaving"),
                                                         .age = 30,
                                                         .contact = QStringLiteral("1"),
                                                         .day = today,
                                                         .start = 8 * 60 + k * 20,
                                                         .barberId = barber},
                                                        std::nullopt);
            if (!booked.ok()) {
                std::fprintf(stderr, "bench_screens: %s\n", qPrintable(booked.message));
                std::exit(1);
            }
        }
    }
    data::setBookClock({});
}

// LOGIN with a stored account until Form2's window receives its Show event.
double loginToHome(const QString& user, const QString& password)
{
    Form3& login = form<Form3>();
    login.Show();
    QCoreApplication::processEvents();
    login.textBox("Text1").setText(user);
    login.textBox("Text2").setText(password);

    double elapsed = -1;
    bench::Clock::time_point start;
    struct ShowSpy : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Form2"))
                seen();
            return false;
        }
    } spy;
    spy.seen = [&] {
        if (elapsed < 0)
            elapsed = bench::msSince(start);
    };
    qApp->installEventFilter(&spy);
    start = bench::Clock::now();
    QTest::mouseClick(&login.button("Command1"), Qt::LeftButton);
    qApp->removeEventFilter(&spy);
    if (elapsed < 0) {
        std::fprintf(stderr, "LOGIN did not show the home screen\n");
        std::_Exit(3);
    }
    unload(form<Form2>());
    unload(login);
    return elapsed;
}

} // namespace

int main(int argc, char* argv[])
{
    int width = 0;
    int height = 0;
    bench::screenSizeFromArguments(argc, argv, width, height);
    bench::useOffscreenScreen(width, height);
    bool visitAll = false;
    int warmRuns = 7;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        visitAll = visitAll || std::strcmp(argv[i], "--visit-all") == 0;
        if (std::strncmp(argv[i], "--warm=", 7) == 0)
            warmRuns = std::atoi(argv[i] + 7);
        if (std::strncmp(argv[i], "--only=", 7) == 0) // one screen, e.g. under a profiler
            only = argv[i] + 7;
    }

    QTemporaryDir dataDir;
    data::setLocation(data::parseLocation(dataDir.filePath(QStringLiteral("bench.db"))));
    QApplication app(argc, argv);
    runtime::applyLook();
    bench::SilentMessages silent;
    setMessageBoxSeam(&silent);

    QEventLoop loop;
    const QString* target = nullptr;
    QString targetName;
    bench::FirstPaintWatcher watcher([&](const QWidget& w) { return target && w.objectName() == *target; },
                                     [&loop] { loop.exit(0); });
    target = &targetName;

    // Every screen in the catalogue's order, the order a person first meets
    // them: the splash is the process's first window.
    std::vector<catalogue::Entry> screens = catalogue::screens();
    if (!only.empty())
        std::erase_if(screens, [&only](const catalogue::Entry& e) {
            return !e.rowName().startsWith(QString::fromStdString(only));
        });
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (std::any_of(screens.begin(), screens.end(), [](const catalogue::Entry& e) { return e.form == u"Form16"; }))
        bookABusyDay();
    std::vector<double> cold;
    for (const catalogue::Entry& screen : screens) {
        Screen& instance = screen.instance();
        targetName = instance.formName();
        cold.push_back(showToFirstFrame(instance, watcher, loop));
        unload(instance);
    }
    if (visitAll) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    for (size_t i = 0; i < screens.size(); ++i) {
        Screen& instance = screens[i].instance();
        targetName = instance.formName();
        std::vector<double> warm;
        for (int run = 0; run < warmRuns; ++run) {
            warm.push_back(showToFirstFrame(instance, watcher, loop));
            unload(instance);
        }
        const double warmMs = bench::median(warm);
        const std::string name = screens[i].rowName().toStdString();
        bench::row("show to first frame, cold: " + name, size, bench::fmtMs(cold[i]), "-", "-", "< 100 ms",
                   cold[i] < 100 ? "yes" : "NO");
        const bool warmGoal = width >= 3840;
        bench::row("show to first frame, warm: " + name, size, bench::fmtMs(warmMs), "-", "-",
                   warmGoal ? "< 16.7 ms" : "(goal at 3840x2160)", warmGoal ? (warmMs < 16.7 ? "yes" : "NO") : "-");
    }

    if (!only.empty())
        return 0;

    // Re-layout on a resize: the busiest screen (the most controls), restored
    // from maximised and resized between the full screen and four fifths of
    // it. Each size is shown once first, so the figure is the warm one: fonts
    // and pictures at both sizes already made.
    {
        Screen* busiest = nullptr;
        int most = -1;
        std::string busiestName;
        for (const catalogue::Entry& screen : screens) {
            Screen& instance = screen.instance();
            instance.Show();
            const int count = controlCount(instance);
            unload(instance);
            if (count > most) {
                most = count;
                busiest = &instance;
                busiestName = screen.rowName().toStdString();
            }
        }
        targetName = busiest->formName();
        showToFirstFrame(*busiest, watcher, loop);
        busiest->window()->setWindowState(Qt::WindowNoState);
        const QSize sizes[] = {{width, height}, {width * 4 / 5, height * 4 / 5}};
        for (const QSize& s : sizes)
            resizeToFrame(*busiest, s, watcher, loop);
        std::vector<double> relayouts;
        for (int run = 0; run < 2 * warmRuns; ++run)
            relayouts.push_back(resizeToFrame(*busiest, sizes[run % 2], watcher, loop));
        unload(*busiest);
        const double relayoutMs = bench::median(relayouts);
        const bool goal = width >= 3840;
        bench::row("re-layout on a resize to first frame, warm: " + busiestName + " (" + std::to_string(most) +
                       " controls)",
                   size, bench::fmtMs(relayoutMs), "-", "-", goal ? "< 16.7 ms" : "(goal at 3840x2160)",
                   goal ? (relayoutMs < 16.7 ? "yes" : "NO") : "-");
    }

    // LOGIN with an account stored beforehand (its hash made at the
    // application's limits, so the check costs what it costs at the desk).
    const QString user = QStringLiteral("frontdesk");
    const QString password = QStringLiteral("correct horse");
    data::addAccount(user, password, QString());
    std::vector<double> logins;
    for (int run = 0; run < 3; ++run)
        logins.push_back(loginToHome(user, password));
    const double loginMs = bench::median(logins);
    bench::row("LOGIN click to home screen's show (incl. password check)", size, bench::fmtMs(loginMs), "-", "-",
               "< 300 ms", loginMs < 300 ? "yes" : "NO");

    setMessageBoxSeam(nullptr);
    Screens::instance().reset();
    return 0;
}
