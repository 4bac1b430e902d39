// The screens as a keyboard or a screen reader meets them: the tab order each
// layout table sets, links that work from the keyboard, a name on every
// control a person can use, and message boxes whose titles fit; and the
// README's picture of every screen.

#include "runtime/controls.h"
#include "screens/catalogue.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <map>

using namespace salon;
using namespace salon::test;

namespace {

bool takesTabFocus(const QWidget& w, const QWidget& window)
{
    return (w.focusPolicy() & Qt::TabFocus) && !w.focusProxy() && w.isEnabled() && w.isVisibleTo(&window);
}

// The controls Tab visits, in order. Tab goes round in a circle; the list
// starts at `first` (when it is in the circle at all).
QStringList tabCircle(QWidget& window, const QString& first)
{
    QStringList names;
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain()) {
        if (w->window() == &window && takesTabFocus(*w, window))
            names << w->objectName();
    }
    const qsizetype start = std::max<qsizetype>(0, names.indexOf(first));
    return names.mid(start) + names.first(start);
}

QString accessibleName(QWidget& control)
{
    // Qt on Linux reports a list's chosen item as its name and names the list
    // by the label's relation instead; the name it was given is what the
    // other platforms report, and what it falls back to with nothing chosen.
    if (qobject_cast<QComboBox*>(&control))
        return control.accessibleName();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&control);
    return face ? face->text(QAccessible::Name) : QString();
}

// Whether a person can use the control: it takes the keyboard focus or it is a
// label that acts on a click. A part of a control that hands its focus on
// (the date chooser's text) is used, and named, through that control.
bool isUsable(QWidget& control, const QWidget& window)
{
    if (!control.isEnabled() || !control.isVisibleTo(&window) || control.focusProxy())
        return false;
    if (auto* label = qobject_cast<Label*>(&control))
        return label->isClickable();
    return control.focusPolicy() & Qt::TabFocus;
}

QString caption(QWidget& control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(&control))
        return button->text().remove(QLatin1Char('&')).trimmed();
    if (auto* label = qobject_cast<QLabel*>(&control))
        return label->text().trimmed();
    return {};
}

// Whether a box in a grid is named by the label of its row and the heading
// of its column, as "Monday break from" by "Monday" and "Break from".
bool namedByRowAndColumn(const QString& name, const QStringList& captions)
{
    for (qsizetype space = name.indexOf(u' '); space > 0; space = name.indexOf(u' ', space + 1)) {
        if (captions.contains(name.left(space)) && captions.contains(name.mid(space + 1), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The day-close screen's boxes of the count, largest note first.
QStringList countBoxes()
{
    QStringList boxes;
    for (int box = 3; box <= 14; ++box)
        boxes << QStringLiteral("Text%1").arg(box);
    return boxes;
}

// The barbers screen's 28 boxes of hours, Monday's four first.
QStringList hourBoxes()
{
    QStringList boxes;
    for (int box = 1; box <= 28; ++box)
        boxes << QStringLiteral("Combo%1").arg(box);
    return boxes;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void tabOrderFollowsTheLayoutTable_data();
    void tabOrderFollowsTheLayoutTable();
    void linksWorkFromTheKeyboard_data();
    void linksWorkFromTheKeyboard();
    void captionWithoutActionIsNoLink();
    void everyUsableControlIsNamedAsShown_data();
    void everyUsableControlIsNamedAsShown();
    void realBoxesShowWholeTitles_data();
    void realBoxesShowWholeTitles();
    void readmeShowsEveryScreen_data();
    void readmeShowsEveryScreen();
};

void DesktopTest::tabOrderFollowsTheLayoutTable_data()
{
    // The focusable controls of each screen by TabIndex: boxes, buttons, lists,
    // tables and links (labels that act on a click). Other labels, pictures
    // and frames take no focus; the home screen's "Login" (Label3) has no
    // action, and the splash screen takes no input at all.
    const std::map<QString, QStringList> orders{
        {"Form1", {}},
        {"Form2",
         {"Command1", "Label2", "Label4", "Label6", "Label8", "Label7", "Command2", "Command3", "Label9", "Command4",
          "Command5"}},
        {"Form3", {"Text1", "Text2", "Command1", "Command2", "Label5"}},
        // The sign-up opens on the user name; "Back" comes round last.
        {"Form4", {"Text1", "Text2", "Command1", "Command2"}},
        {"Form5", {"Text1", "Text2", "Text3", "Command2", "Label7"}},
        {"Form6", {"Label4"}},
        {"Form7", {"Label4"}},
        {"Form8", {"Label9"}},
        // The name, the contacts to pick one of several customers by (shown
        // while several are called so), Search, the way home and the record
        // of the customer found.
        {"Form9", {"Text1", "Combo1", "Command1", "Label5", "Label23"}},
        // The record, Save and Forget, the visits and the way back.
        {"Form20", {"Text1", "Text2", "Text3", "Text4", "Command1", "Command2", "Table1", "Label17"}},
        {"Form10", {"Text1", "Command1", "Label5"}},
        // The booking: the boxes as they are read, then "Next" before "Cancel"
        // (the chosen customer's record link, shown only once one is chosen,
        // stands just before the name).
        {"Form11", {"Text1", "Combo1", "Text2", "Text3", "DateChooser1", "Combo2", "Combo3", "Command1", "Command2"}},
        // The payment panel as it is read: Card or Cash, the card's boxes, the
        // tip (with Card chosen, the cash received is not asked for), "PAY"
        // and "Back".
        {"Form12", {"Option1", "Option2", "Text1", "Text2", "Text3", "Command4", "Command3"}},
        // The day, the services, the day by method, "Close the day", the
        // payments and "Refund" for the chosen one, the report's buttons,
        // "Back To Home", and "Back up now" last.
        {"Form13",
         {"DateChooser1", "Table2", "Table3", "Command5", "Table1", "Command6", "Command1", "Command2", "Command3",
          "Label13", "Command4"}},
        // An open day: the float, the total or the count note by note, the
        // note and "Close day", then what the desk expected and the way back
        // (a closed day's report and "Reopen" wait for a close).
        {"Form19", QStringList{"DateChooser1", "Text1", "Text2"} + countBoxes() +
                       QStringList{"Text15", "Command1", "Table1", "Table2", "Label3"}},
        // The accounts: the list, what to do with the chosen account, the idle
        // time, the audit trail and the way home.
        {"Form14",
         {"Table1", "Command1", "Command2", "Command3", "Command4", "Command5", "Text1", "Command6", "Command7",
          "Label6"}},
        {"Form15", {"DateChooser1", "Table1", "Label3"}},
        // The sheet first, the days around it, what to do with the chosen
        // slot, and the way home.
        {"Form16",
         {"Table1", "Command1", "DateChooser1", "Command2", "Command3", "Command4", "Command5", "Command6", "Command7",
          "Command8", "Command9", "Label3"}},
        // The refund: the amount, Card or Cash, the reason, "Refund" and
        // "Back".
        {"Form18", {"Text1", "Option1", "Option2", "Text2", "Command1", "Command2"}},
        // The barbers: the list, the name and what to do with it, then the
        // hours day by day (from, to, break from, break to), "Save hours" and
        // the way home.
        {"Form17", QStringList{"Table1", "Text1", "Command1", "Command2", "Command3"} + hourBoxes() +
                       QStringList{"Command4", "Label17"}},
    };
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("expected");
    for (const catalogue::Entry& entry : catalogue::screens()) {
        const auto order = orders.find(entry.form);
        QTest::newRow(qPrintable(entry.rowName()))
            << entry.form << (order != orders.end()) << (order != orders.end() ? order->second : QStringList());
    }
}

void DesktopTest::tabOrderFollowsTheLayoutTable()
{
    QFETCH(QString, screen);
    QFETCH(bool, written);
    QFETCH(QStringList, expected);
    QVERIFY2(written, qPrintable(QStringLiteral("the tab order of %1 is not written down here").arg(screen)));

    // With sample data: a table with rows or a box with text must let Tab
    // through as an empty one does.
    AppFixture app;
    Screen& shown = showSample(screen);
    QWidget* window = shown.window();
    QCOMPARE(tabCircle(*window, expected.value(0)), expected);
    if (expected.isEmpty())
        return;
    // The first control of the order starts with the focus.
    auto& first = find<QWidget>(shown, expected.constFirst().toLatin1().constData());
    QCOMPARE(window->focusWidget(), &first);

    // Tab visits the controls in that order and comes round to the first
    // again; Shift+Tab goes back the same way. Of a group of option buttons
    // Tab stops at the chosen one only, as in any radio group: the arrow keys
    // move within it.
    QStringList stops;
    for (const QString& name : std::as_const(expected)) {
        auto* option = qobject_cast<OptionButton*>(&find<QWidget>(shown, name.toLatin1().constData()));
        if (!option || option->value())
            stops << name;
    }
    expected = stops;
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    first.setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    visited << QApplication::focusWidget()->objectName();
    QCOMPARE(visited, expected + QStringList{expected.constFirst()});
    QStringList back;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, expected);
}

void DesktopTest::linksWorkFromTheKeyboard_data()
{
    // Each link: how many Tabs from the screen's first focus reach it, the key
    // that presses it, and the screen it opens.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opens");
    const int enter = Qt::Key_Return;
    const int space = Qt::Key_Space;
    QTest::newRow("home, ContactUs") << "Form2"
                                     << "Label2" << 1 << enter << "Form8";
    QTest::newRow("home, About") << "Form2"
                                 << "Label4" << 2 << space << "Form7";
    QTest::newRow("home, Service") << "Form2"
                                   << "Label6" << 3 << enter << "Form6";
    QTest::newRow("home, Cancel Booking") << "Form2"
                                          << "Label8" << 4 << space << "Form10";
    QTest::newRow("home, Find Booking") << "Form2"
                                        << "Label7" << 5 << enter << "Form9";
    QTest::newRow("login, Sinup ?") << "Form3"
                                    << "Label5" << 4 << space << "Form4";
    QTest::newRow("reset, Go Back") << "Form5"
                                    << "Label7" << 4 << enter << "Form3";
    QTest::newRow("service, Back") << "Form6"
                                   << "Label4" << 0 << space << "Form2";
    QTest::newRow("about, Back") << "Form7"
                                 << "Label4" << 0 << enter << "Form2";
    QTest::newRow("contact, Back") << "Form8"
                                   << "Label9" << 0 << space << "Form2";
    QTest::newRow("search, Back To Home") << "Form9"
                                          << "Label5" << 3 << enter << "Form2";
    QTest::newRow("customer, Back") << "Form20"
                                    << "Label17" << 7 << enter << "Form2";
    QTest::newRow("cancellation, Back To Home") << "Form10"
                                                << "Label5" << 2 << space << "Form2";
    QTest::newRow("accounts, Back To Home") << "Form14"
                                            << "Label6" << 9 << enter << "Form2";
    QTest::newRow("audit trail, Back To Accounts") << "Form15"
                                                   << "Label3" << 2 << space << "Form14";
    QTest::newRow("barbers, Back To Home") << "Form17"
                                           << "Label17" << 34 << space << "Form2";
    QTest::newRow("takings, Back To Home") << "Form13"
                                           << "Label13" << 9 << enter << "Form2";
    QTest::newRow("day close, Back To Takings") << "Form19"
                                                << "Label3" << 19 << space << "Form13";
}

void DesktopTest::linksWorkFromTheKeyboard()
{
    QFETCH(QString, screen);
    QFETCH(QString, link);
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QString, opens);

    AppFixture app;
    Screen& shown = showSample(screen);
    QWidget* window = shown.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto& target = find<Label>(shown, link.toLatin1().constData());

    // Tab from the first control to the link, as a person would.
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), &target);

    // The focus shows on the link itself.
    const QImage focused = target.grab().toImage();
    target.clearFocus();
    const QImage unfocused = target.grab().toImage();
    QVERIFY(focused != unfocused);
    target.setFocus(Qt::TabFocusReason);

    // Screen readers meet a link they can press.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&target);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Link);
    QCOMPARE(face->text(QAccessible::Name), target.text().trimmed());
    QVERIFY(face->state().focusable);
    QVERIFY(face->actionInterface());
    QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // The key presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(loadedForms(), QStringList{opens});
    QVERIFY(app.recorder.take().isEmpty());
}

void DesktopTest::captionWithoutActionIsNoLink()
{
    AppFixture app;
    Screen& home = showScreen(QStringLiteral("Form2"));
    auto& login = find<Label>(home, "Label3");
    QCOMPARE(login.text(), QStringLiteral("Login"));
    QCOMPARE(login.focusPolicy(), Qt::NoFocus);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&login);
    QVERIFY(face);
    QVERIFY(face->role() != QAccessible::Link);
}

void DesktopTest::everyUsableControlIsNamedAsShown_data()
{
    QTest::addColumn<QString>("screen");
    for (const catalogue::Entry& entry : catalogue::screens())
        QTest::newRow(qPrintable(entry.rowName())) << entry.form;
}

void DesktopTest::everyUsableControlIsNamedAsShown()
{
    QFETCH(QString, screen);
    AppFixture app;
    QWidget& window = *showSample(screen).window();

    // What is written on the screen: a box is named by the label beside it.
    QStringList captions;
    for (QLabel* label : window.findChildren<QLabel*>())
        captions << label->text().trimmed();

    QStringList faults;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!isUsable(*control, window))
            continue;
        const QString name = accessibleName(*control);
        const QString shown = caption(*control);
        if (name.isEmpty())
            faults << control->objectName() + QStringLiteral(" has no accessible name");
        else if (!shown.isEmpty() && name != shown)
            faults << QStringLiteral("%1 is named \"%2\" but shows \"%3\"").arg(control->objectName(), name, shown);
        else if (shown.isEmpty() && !captions.contains(name) && !namedByRowAndColumn(name, captions))
            faults << QStringLiteral("%1 is named \"%2\", which no label on the screen shows")
                          .arg(control->objectName(), name);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void DesktopTest::realBoxesShowWholeTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("question");
    QTest::newRow("Recovery Code") << "Recovery Code"
                                   << "Your recovery code is ABCD-EFGH-JKMN-PQRS. Keep it somewhere safe." << true
                                   << false;
    QTest::newRow("Booking Saved") << "Booking Saved"
                                   << "Success" << false << false;
    QTest::newRow("Success") << "Success"
                             << "Login successful!" << false << false;
    QTest::newRow("Record Saved") << "Record Saved"
                                  << "Success" << false << false;
    QTest::newRow("question") << "Cancel Booking"
                              << "Delete 2 booking(s) for Arjun?" << false << true;
}

void DesktopTest::realBoxesShowWholeTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, selectable);
    QFETCH(bool, question);

    AppFixture app;
    setMessageBoxSeam(nullptr); // the real boxes, looked at while open
    int width = 0;
    QString shownTitle;
    Qt::TextInteractionFlags flags;
    bool textFocused = false;
    bool closedByEnter = false;
    QString copied;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        poll.stop();
        width = box->width();
        shownTitle = box->windowTitle();
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        flags = label->textInteractionFlags();
        if (selectable) {
            // From the keyboard alone: the text has the focus; select it all,
            // copy it, then Tab to the button and press Enter.
            QApplication::clipboard()->clear();
            textFocused = QApplication::focusWidget() == label;
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            QTest::keyClick(label, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            closedByEnter = !box->isVisible();
            if (closedByEnter)
                return;
        }
        box->done(question ? QMessageBox::Yes : QMessageBox::Ok);
    });
    poll.start();
    bool answer = false;
    if (question)
        answer = askYesNo(text, title);
    else if (selectable)
        msgBoxSelectable(text, MsgInformation, title);
    else
        msgBox(text, MsgInformation, title);
    setMessageBoxSeam(&app.recorder);

    QCOMPARE(shownTitle, title);
    QCOMPARE(answer, question);
    // Room for the title in a bold title-bar font and for the window's icon
    // and its three buttons beside it.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    QVERIFY2(width >= QFontMetrics(titleFont).horizontalAdvance(title) + 120, qPrintable(QString::number(width)));
    // Qt lets the mouse select any box's text; the recovery code's box lets
    // the keyboard select and copy it too.
    QCOMPARE(bool(flags & Qt::TextSelectableByKeyboard), selectable);
    if (selectable) {
        QVERIFY(flags & Qt::TextSelectableByMouse);
        QVERIFY(textFocused);
        QVERIFY(closedByEnter);
        QCOMPARE(copied, text);
    }
}

void DesktopTest::readmeShowsEveryScreen_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("picture");
    for (const catalogue::Entry& entry : catalogue::screens())
        QTest::newRow(qPrintable(entry.rowName())) << entry.title << entry.pictureName() + QStringLiteral(".png");
}

// The README's table of screens shows each screen's picture, made by the
// screenshot tool, under the screen's title.
void DesktopTest::readmeShowsEveryScreen()
{
    QFETCH(QString, title);
    QFETCH(QString, picture);
    const QDir source(QStringLiteral(BELMARRO_SOURCE_DIR));
    QFile readme(source.filePath(QStringLiteral("README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString shown = QStringLiteral("![%1](docs/screenshots/%2)").arg(title, picture);
    QVERIFY2(QString::fromUtf8(readme.readAll()).contains(shown), qPrintable(shown + QStringLiteral(" is not in it")));
    QVERIFY2(QFileInfo::exists(source.filePath(QStringLiteral("docs/screenshots/") + picture)), qPrintable(picture));
}

SALON_TEST_MAIN(DesktopTest)

#include "test_desktop.moc"
