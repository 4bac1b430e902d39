// The screens as a keyboard or a screen reader meets them: the tab order each
// layout table sets, and a name on every control a person can use.

#include "runtime/controls.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QAccessible>

#include <algorithm>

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
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&control);
    return face ? face->text(QAccessible::Name) : QString();
}

// Whether a person can use the control: it takes the keyboard focus or it is a
// label that acts on a click.
bool isUsable(QWidget& control, const QWidget& window)
{
    if (!control.isEnabled() || !control.isVisibleTo(&window))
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

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void tabOrderFollowsTheLayoutTable_data();
    void tabOrderFollowsTheLayoutTable();
    void everyUsableControlIsNamedAsShown_data();
    void everyUsableControlIsNamedAsShown();
};

void DesktopTest::tabOrderFollowsTheLayoutTable_data()
{
    // The focusable controls of each screen by TabIndex; labels, pictures and
    // frames take no focus. The information pages have nothing to tab to.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("home") << "Form2" << QStringList{"Command1"};
    QTest::newRow("login") << "Form3" << QStringList{"Text1", "Text2", "Command1", "Command2"};
    QTest::newRow("sign-up") << "Form4" << QStringList{"Command2", "Text1", "Text2", "Command1"};
    QTest::newRow("password reset") << "Form5" << QStringList{"Text1", "Text2", "Text3", "Command2"};
    QTest::newRow("service page") << "Form6" << QStringList{};
    QTest::newRow("about page") << "Form7" << QStringList{};
    QTest::newRow("contact page") << "Form8" << QStringList{};
    QTest::newRow("booking search") << "Form9" << QStringList{"Text1", "Command1"};
    QTest::newRow("booking cancellation") << "Form10" << QStringList{"Text1", "Command1"};
    QTest::newRow("booking") << "Form11" << QStringList{"Command1", "Text1", "Combo1", "Text2", "Text3", "Command2"};
    // The payment panel's controls in its own TabIndex order: "PAY" first,
    // then "Back", the card number and the name on the card.
    QTest::newRow("payment") << "Form12" << QStringList{"Command4", "Command3", "Text2", "Text1"};
}

void DesktopTest::tabOrderFollowsTheLayoutTable()
{
    QFETCH(QString, screen);
    QFETCH(QStringList, expected);
    AppFixture app;
    Screen& shown = showScreen(screen);
    QCOMPARE(tabCircle(*shown.window(), expected.value(0)), expected);
    // The first control of the order starts with the focus.
    if (!expected.isEmpty())
        QCOMPARE(shown.window()->focusWidget(), &find<QWidget>(shown, expected.constFirst().toLatin1().constData()));
}

void DesktopTest::everyUsableControlIsNamedAsShown_data()
{
    QTest::addColumn<QString>("screen");
    for (int n = 1; n <= 12; ++n) {
        const QString name = QStringLiteral("Form%1").arg(n);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void DesktopTest::everyUsableControlIsNamedAsShown()
{
    QFETCH(QString, screen);
    AppFixture app;
    QWidget& window = *showScreen(screen).window();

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
        else if (shown.isEmpty() && !captions.contains(name))
            faults << QStringLiteral("%1 is named \"%2\", which no label on the screen shows")
                          .arg(control->objectName(), name);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

SALON_TEST_MAIN(DesktopTest)

#include "test_desktop.moc"
