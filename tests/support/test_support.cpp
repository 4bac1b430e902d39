/*
 * Implements the harness the GUI tests share: a recorder that stands in for every message box,
 * helpers that describe and compare recorded boxes, and a per-test fixture. The fixture's
 * constructor clears the screens and termination state, routes boxes to its recorder, captures the
 * exit code and the all-closed event, and points the data layer at its temporary database. Its
 * destructor undoes these, then fails the test for queued answers or picks never used and for
 * boxes never taken. The control helpers find controls by name on a loaded screen and drive them
 * with QTest events.
 */
#include "tests/support/test_support.h"

#include "data/settings.h"
#include "runtime/runtime.h"
#include "screens/catalogue.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace salon::test {

// show, ask and choose each record the box before calling onShow, so the recorder already holds it
// while the callback runs.
void MessageRecorder::show(const ShownMessage& message)
{
    m_shown.append(message);
    if (onShow)
        onShow(message);
}

bool MessageRecorder::ask(const ShownMessage& question)
{
    m_shown.append(question);
    if (onShow)
        onShow(question);
    // An unqueued question fails the test yet still returns No, so the call returns a definite
    // answer.
    if (answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected question: \"%1\" (%2)").arg(question.text, question.title)),
                     __FILE__, __LINE__);
        return false;
    }
    // Answers are used first in, first out: answer(true) then answer(false) gives Yes to the first
    // question and No to the second.
    return answers.takeFirst();
}

int MessageRecorder::choose(const ShownMessage& choice)
{
    m_shown.append(choice);
    if (onShow)
        onShow(choice);
    // The fallback index when no usable pick exists: 2 for a choice of three buttons, and -1 for a
    // choice with no buttons.
    const int last = static_cast<int>(choice.buttons.size()) - 1;
    if (picks.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected choice: \"%1\" (%2)").arg(choice.text, choice.title)),
                     __FILE__, __LINE__);
        return last;
    }
    const QString button = picks.takeFirst();
    // Buttons are matched by their exact caption as the choice lists it.
    const qsizetype index = choice.buttons.indexOf(button);
    if (index < 0) {
        QTest::qFail(qPrintable(QStringLiteral("no button \"%1\" in the choice \"%2\" (%3)")
                                    .arg(button, choice.buttons.join(QStringLiteral(", ")), choice.title)),
                     __FILE__, __LINE__);
        return last;
    }
    return static_cast<int>(index);
}

QList<ShownMessage> MessageRecorder::take()
{
    QList<ShownMessage> taken;
    // Swapping empties m_shown in one step, so the list handed back holds exactly the boxes since
    // the previous take().
    taken.swap(m_shown);
    return taken;
}

QString MessageRecorder::untakenReport() const
{
    return untakenBoxesReport(m_shown);
}

QString describe(const QList<ShownMessage>& boxes)
{
    QStringList lines;
    // One line per box, with the button list added only when the box has buttons, as in "Title":
    // text (style N) [A | B].
    for (const ShownMessage& box : boxes)
        lines << QStringLiteral("\"%1\": %2 (style %3)%4")
                     .arg(box.title, box.text)
                     .arg(box.style)
                     .arg(box.buttons.isEmpty() ? QString()
                                                : QStringLiteral(" [%1]").arg(box.buttons.join(QStringLiteral(" | "))));
    // An empty list reads "no box", so a difference against an empty expectation still prints both
    // sides.
    return lines.isEmpty() ? QStringLiteral("no box") : lines.join(u'\n');
}

QString untakenBoxesReport(const QList<ShownMessage>& untaken)
{
    if (untaken.isEmpty())
        return {};
    return QStringLiteral("%1 message box(es) shown that the test did not take:\n").arg(untaken.size()) +
           describe(untaken);
}

QString boxDifference(const QList<ShownMessage>& shown, const QList<ShownMessage>& expected)
{
    // Uses the header's operator== field by field and the lists' order, so the same boxes in
    // another order count as different.
    if (shown == expected)
        return {};
    return QStringLiteral("Shown:\n%1\nExpected:\n%2").arg(describe(shown), describe(expected));
}

bool isDatabaseErrorBox(const ShownMessage& box)
{
    const QString lead = QStringLiteral("Error connecting to the database: ");
    // Some description must follow the lead, so a text that is the lead alone does not count.
    return box.title == u"Database Error" && box.style == MsgError && box.text.startsWith(lead) &&
           box.text.size() > lead.size();
}

QString recoveryCodeIn(const ShownMessage& box)
{
    // Static so the pattern is built once; the code is four groups of four characters from the
    // class shown, joined by hyphens, and the whole text must match or the capture is empty.
    static const QRegularExpression text(QStringLiteral(
        "^Your recovery code is ([A-HJKMNP-Z2-9]{4}(?:-[A-HJKMNP-Z2-9]{4}){3})\\. Keep it somewhere safe: it is the "
        "only way to reset a forgotten password\\.$"));
    if (box.title != u"Recovery Code" || box.style != MsgInformation)
        return {};
    return text.match(box.text).captured(1);
}

AppFixture::AppFixture()
{
    // Resetting before the seam and callbacks are installed clears screens left over from an
    // earlier test.
    Screens::instance().reset();
    runtime::resetTermination();
    setMessageBoxSeam(&recorder);
    // Termination records the code instead of ending the process, so a test can check exitCode
    // afterwards.
    runtime::setTerminate([this](int code) { exitCode = code; });
    Screens::instance().setOnAllClosed([this] { allClosed = true; });
    repairDatabase();
}

AppFixture::~AppFixture()
{
    // A queued answer or pick left over means the test expected a box that never came.
    if (!recorder.answers.isEmpty())
        QTest::qFail("answers were queued for questions that were never asked", __FILE__, __LINE__);
    if (!recorder.picks.isEmpty())
        QTest::qFail("buttons were queued for choices that were never offered", __FILE__, __LINE__);
    // The screens are reset and settled while the recorder is still the seam, so boxes raised
    // while they close are recorded and reported below.
    Screens::instance().reset();
    settle();
    Screens::instance().setOnAllClosed({});
    runtime::setTerminate({});
    runtime::resetTermination();
    setMessageBoxSeam(nullptr);

    // A box the test did not take is one it did not check. After an earlier
    // failure the test stopped short of taking its boxes: they are context only.
    const QString untaken = recorder.untakenReport();
    if (untaken.isEmpty())
        return;
    if (QTest::currentTestFailed())
        qWarning("%s", qPrintable(untaken));
    else
        QTest::qFail(qPrintable(untaken), __FILE__, __LINE__);
}

QString AppFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("Vudado.db"));
}

data::Location AppFixture::databaseLocation() const
{
    return data::parseLocation(databasePath());
}

void AppFixture::breakDatabase()
{
    // A folder under the temporary directory that this code never creates, so the database cannot
    // be opened there.
    data::setLocation(data::parseLocation(m_dir.filePath(QStringLiteral("missing-folder/Vudado.db"))));
}

void AppFixture::repairDatabase()
{
    data::setLocation(databaseLocation());
}

Screen& showScreen(const QString& formName)
{
    return catalogue::show(catalogue::entry(formName));
}

Screen& showSample(const QString& formName)
{
    return catalogue::showSample(catalogue::entry(formName));
}

void click(QWidget& control)
{
    // Clicks at the centre of the control's own rectangle, in the control's coordinates.
    QTest::mouseClick(&control, Qt::LeftButton, Qt::NoModifier, control.rect().center());
}

void click(const Screen& screen, const char* name)
{
    click(find(screen, name));
}

void type(const Screen& screen, const char* name, const QString& text)
{
    auto& box = find<QLineEdit>(screen, name);
    // Clearing first makes insert replace the whole text rather than add at the cursor.
    box.clear();
    box.insert(text);
}

QString textOf(const Screen& screen, const char* name)
{
    return find<QLineEdit>(screen, name).text();
}

void settle()
{
    // Deferred deletions are flushed explicitly first, since processEvents alone does not run
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void pickFromMenuWhenItOpens(const QString& caption)
{
    // Polls every 10 ms, so the check runs from the event loop that is active while the menu is
    // open.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, caption] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The timer stops and is deleted on the first menu it sees, whether or not an entry
        // matches, so it acts on one menu only.
        poll->deleteLater();
        poll->stop();
        for (QAction* action : menu->actions()) {
            // Mnemonic ampersands are removed before comparing, so "&Cancel booking" matches the
            // caption "Cancel".
            if (action->text().remove(u'&').startsWith(caption)) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // With no matching entry the menu is closed rather than left open.
        menu->close();
    });
    poll->start(10);
}

QStringList loadedForms()
{
    QStringList names;
    for (const Screen* screen : Screens::instance().loadedScreens())
        names << screen->formName();
    return names;
}

} // namespace salon::test
