// The application shell: the splash screen's timeline, screen switching and
// the default instances, the uncaught-error path (and how it differs from a
// database failure), the home screen and the information pages.

#include "base/salon.h"
#include "data/salon_db.h"
#include "runtime/error.h"
#include "runtime/runtime.h"
#include "screens/accounts/login_screen.h"
#include "screens/common/with_database.h"
#include "screens/info/about_page.h"
#include "screens/info/contact_page.h"
#include "screens/info/service_page.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/splash_screen.h"
#include "tests/support/test_support.h"

#include <QScreen>

#include <QPointer>
#include <QSignalSpy>

using namespace salon;
using namespace salon::test;

namespace {

// A screen of the tests' own: a field that must outlive the window, a Load
// counter and a button whose handler the test chooses.
class ProbeScreen : public Screen {
public:
    ProbeScreen()
        : Screen("Probe", WindowState::Normal, {0, 0, 3000, 2000})
    {
    }
    int field = 0;
    int loads = 0;
    std::function<void()> onPress;

protected:
    void build(Form& f) override
    {
        CommandButton* press =
            f.button({.name = "Command1", .caption = QStringLiteral("Press"), .at = {120, 120, 1500, 500}});
        onClick(press, [this] {
            if (onPress)
                onPress();
        });
    }
    void Load() override { ++loads; }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void splashCountsToHundredThenOpensLogin();
    void splashCloseBoxEndsApplication();
    void homeLinksOpenPagesAndBackReturns_data();
    void homeLinksOpenPagesAndBackReturns();
    void homeLoginLinkDoesNothing();
    void defaultInstanceKeepsItsFieldsAcrossUnload();
    void uncaughtErrorEndsApplicationAfterMessage();
    void programmingFaultBesideDataCallIsNoDatabaseError_data();
    void programmingFaultBesideDataCallIsNoDatabaseError();
    void applicationEndsOnlyWhenNoScreenIsLoaded();
    void contactPageShowsTheSalonsDetails();
    void layoutUsesFifteenTwipsPerPixel();
};

void ShellTest::splashCountsToHundredThenOpensLogin()
{
    AppFixture app;
    Form1& splash = form<Form1>();
    splash.Show();
    QVERIFY(splash.window()->isMaximized());
    QCOMPARE(find<Label>(splash, "Label1").text(), QStringLiteral("Loading..."));

    // Read the caption after every tick; a shorter interval keeps the test quick.
    QPointer<Label> caption = &find<Label>(splash, "Label1");
    QTimer& timer = find<QTimer>(splash, "Timer1");
    QCOMPARE(timer.interval(), 200);
    QVERIFY(timer.isActive());
    timer.setInterval(5);
    QStringList captions;
    connect(&timer, &QTimer::timeout, caption, [&] { captions << caption->text(); });

    QTRY_VERIFY(form<Form3>().isLoaded());
    QTest::qWait(50); // no tick may follow the tenth
    QCOMPARE(captions, (QStringList{"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
    QVERIFY(!splash.isLoaded());
    QCOMPARE(loadedForms(), QStringList{"Form3"});
    QVERIFY(form<Form3>().window()->isMaximized());
    EXPECT_BOXES(app.recorder);
    QVERIFY(!app.allClosed);
}

void ShellTest::splashCloseBoxEndsApplication()
{
    AppFixture app;
    Form1& splash = form<Form1>();
    splash.Show();
    find<QTimer>(splash, "Timer1").setInterval(20);
    QTest::qWait(50);
    splash.window()->close();

    QTRY_VERIFY(app.allClosed);
    QTest::qWait(300); // well past the tenth tick at this interval
    QVERIFY(loadedForms().isEmpty());
    QVERIFY(!form<Form3>().isLoaded());
}

void ShellTest::homeLinksOpenPagesAndBackReturns_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QPoint>("backAt");

    QTest::newRow("Service") << "Label6"
                             << "Form6"
                             << "Label4" << QPoint(8, 8);
    QTest::newRow("About") << "Label4"
                           << "Form7"
                           << "Label4" << QPoint(8, 16);
    QTest::newRow("ContactUs") << "Label2"
                               << "Form8"
                               << "Label9" << QPoint(0, 0);
}

void ShellTest::homeLinksOpenPagesAndBackReturns()
{
    QFETCH(QString, link);
    QFETCH(QString, page);
    QFETCH(QString, back);
    QFETCH(QPoint, backAt);

    AppFixture app;
    form<Form2>().Show();
    click(form<Form2>(), link.toLatin1().constData());

    QCOMPARE(loadedForms(), QStringList{page});
    const Screen& shown = *Screens::instance().loadedScreens().front();
    QCOMPARE(shown.window()->windowTitle(), page);
    QVERIFY(!shown.window()->isMaximized());
    // Designed 1520 pixels wide; on a display too small for that, the page
    // opens smaller, keeping its proportions, and its layout fills it.
    QCOMPARE(shown.designedSize().width(), 1520);
    const QSize available = shown.window()->screen()->availableGeometry().size();
    QVERIFY(shown.window()->width() == 1520 || shown.window()->width() < available.width());
    QCOMPARE(shown.layoutArea(), QRect(QPoint(0, 0), shown.window()->size()));
    auto& backLink = find<Label>(shown, back.toLatin1().constData());
    QCOMPARE(backLink.text(), QStringLiteral("Back"));
    QCOMPARE(backLink.pos(), scaledRect(QRect(backAt, QSize(1, 1)), shown.layoutScale()).topLeft());

    // The picture is no link.
    click(find(shown, "Image1"));
    QCOMPARE(loadedForms(), QStringList{page});

    click(backLink);
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    QVERIFY(form<Form2>().window()->isMaximized());
    EXPECT_BOXES(app.recorder);
    settle();
    QVERIFY(!app.allClosed);
}

void ShellTest::homeLoginLinkDoesNothing()
{
    AppFixture app;
    form<Form2>().Show();
    QWidget* window = form<Form2>().window();
    click(form<Form2>(), "Label3");
    settle();
    QCOMPARE(loadedForms(), QStringList{"Form2"});
    QCOMPARE(form<Form2>().window(), window);
    EXPECT_BOXES(app.recorder);
}

void ShellTest::defaultInstanceKeepsItsFieldsAcrossUnload()
{
    AppFixture app;
    ProbeScreen& probe = form<ProbeScreen>();
    QCOMPARE(&form<ProbeScreen>(), &probe); // one default instance

    probe.Show();
    QCOMPARE(probe.loads, 1);
    probe.field = 380;
    QPointer<QWidget> firstWindow = probe.window();

    probe.Show(); // already loaded: only brought forward
    QCOMPARE(probe.loads, 1);
    QCOMPARE(probe.window(), firstWindow.data());

    probe.Unload();
    QVERIFY(!probe.isLoaded());
    settle();
    QVERIFY(firstWindow.isNull()); // window and controls destroyed

    probe.Show();
    QCOMPARE(probe.loads, 2);
    QCOMPARE(probe.field, 380);
    QVERIFY(probe.window() != nullptr);
}

void ShellTest::uncaughtErrorEndsApplicationAfterMessage()
{
    AppFixture app;
    ProbeScreen& probe = form<ProbeScreen>();
    probe.Show();
    int runs = 0;
    probe.onPress = [&] {
        ++runs;
        throw salon::RuntimeError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    };

    click(probe, "Command1");
    QCOMPARE(runs, 1);
    EXPECT_BOXES(app.recorder, {QStringLiteral("Run-time error '3704':\n\nOperation is not allowed when the object is "
                                               "closed."),
                                MsgError, appTitle()});
    QCOMPARE(app.exitCode, std::optional<int>(runtime::kUncaughtErrorExitCode));

    // The application has ended: no further handler runs.
    click(probe, "Command1");
    QCOMPARE(runs, 1);
}

void ShellTest::programmingFaultBesideDataCallIsNoDatabaseError_data()
{
    // Where the handler looks up a control its screen does not have.
    QTest::addColumn<QString>("fault");
    QTest::newRow("lookup inside the data call") << "inside";
    QTest::newRow("lookup after the data call") << "after";
    QTest::newRow("no lookup, database unreachable") << "database";
}

// A handler that stores a booking through withDatabase and then reaches for a
// control that is not there: that is a fault of the program, reported as a
// run-time error that ends the application, never as "Database Error" (which
// only a database failure shows, the screen carrying on).
void ShellTest::programmingFaultBesideDataCallIsNoDatabaseError()
{
    QFETCH(QString, fault);
    AppFixture app;
    ProbeScreen& probe = form<ProbeScreen>();
    probe.Show();
    bool carriedOn = false;
    probe.onPress = [&] {
        withDatabase([&] {
            data::addBooking(QStringLiteral("Probe"), QStringLiteral("Haircut"), 30, QStringLiteral("555-0100"));
            if (fault == u"inside")
                probe.textBox("Nope");
        });
        if (fault == u"after")
            probe.textBox("Nope");
        carriedOn = true;
    };
    if (fault == u"database")
        app.breakDatabase();

    click(probe, "Command1");
    if (fault == u"database") {
        const QList<ShownMessage> shown = app.recorder.take();
        QVERIFY2(shown.size() == 1 && isDatabaseErrorBox(shown[0]), qPrintable(describe(shown)));
        QVERIFY(carriedOn);
        QCOMPARE(app.exitCode, std::nullopt);
        return;
    }
    EXPECT_BOXES(app.recorder,
                 {QStringLiteral("Run-time error '424':\n\nObject required: Nope"), MsgError, appTitle()});
    QVERIFY(!carriedOn);
    QCOMPARE(app.exitCode, std::optional<int>(runtime::kUncaughtErrorExitCode));
    QCOMPARE(runtime::kUncaughtErrorExitCode, 1);
}

void ShellTest::applicationEndsOnlyWhenNoScreenIsLoaded()
{
    AppFixture app;
    form<Form2>().Show();
    click(form<Form2>(), "Label6"); // a switch: Form2 closes before Form6 shows
    settle();
    QVERIFY(!app.allClosed);

    form<Form6>().window()->close(); // the close box of the last screen
    QVERIFY(!form<Form6>().isLoaded());
    QTRY_VERIFY(app.allClosed);
    QVERIFY(!form<Form2>().isLoaded());
}

void ShellTest::contactPageShowsTheSalonsDetails()
{
    AppFixture app;
    form<Form8>().Show();
    const Form8& page = form<Form8>();
    QCOMPARE(find<Label>(page, "Label2").text(), QStringLiteral("Address:") + salonAddress());
    QCOMPARE(find<Label>(page, "Label4").text(), salonEmail());
    QVERIFY(find<Label>(page, "Label7").text().startsWith(QLatin1Char('+')));
    QCOMPARE(find<Label>(page, "Label8").text(), QStringLiteral("Mon-Sun : 10:00AM 07:00PM"));

    // The e-mail address is drawn in the highlight colour but is no link.
    click(page, "Label4");
    QCOMPARE(loadedForms(), QStringList{"Form8"});
}

void ShellTest::layoutUsesFifteenTwipsPerPixel()
{
    AppFixture app;
    form<Form2>().Show();
    // In a window of the designed size, where the layout is not scaled.
    QWidget* window = form<Form2>().window();
    window->setWindowState(Qt::WindowNoState);
    settle();
    window->resize(form<Form2>().designedSize());
    settle();
    QCOMPARE(form<Form2>().layoutScale(), 1.0);
    // "BOOK" at 3600, 6360 twips, 3855 x 855.
    QCOMPARE(find(form<Form2>(), "Command1").geometry(), QRect(240, 424, 257, 57));
    // The header bar starts outside the window's top-left corner.
    QCOMPARE(find(form<Form2>(), "Shape1").pos(), QPoint(-8, -8));
}

SALON_TEST_MAIN(ShellTest)
#include "test_shell.moc"
