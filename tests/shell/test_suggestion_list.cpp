// The suggestion list under a text box, on its own: when it asks for rows,
// how the keyboard moves through it and chooses, and that it never writes
// into the box or takes the typing away.

#include "runtime/controls.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace salon;

namespace {

// A box and its list on a shown window, the list given 300×200 pixels of room
// under the box.
struct Fixture {
    QWidget window;
    QLineEdit* box = new QLineEdit(&window);
    SuggestionList* list = new SuggestionList(&window, box);
    QSignalSpy asked{list, &SuggestionList::suggest};
    QSignalSpy chosen{list, &SuggestionList::chosen};

    Fixture()
    {
        window.resize(400, 300);
        box->setGeometry(10, 10, 200, 24);
        list->setGeometry(10, 34, 300, 200);
        list->setColumns({2, 1});
        list->setLayoutScale(1.0);
        window.show();
        box->setFocus();
    }

    void offer(int rows)
    {
        QList<QStringList> texts;
        for (int i = 0; i < rows; ++i)
            texts.append({QStringLiteral("Sam Lee %1").arg(i), QStringLiteral("0770 %1").arg(i)});
        list->setRows(texts);
    }
};

} // namespace

class SuggestionListTest : public QObject {
    Q_OBJECT

private slots:
    // Typing asks once the typing pauses, for the text as it then is; a text
    // set from code, or typing that empties the box, asks nothing.
    void asksWhenTheTypingPauses()
    {
        Fixture f;
        QTest::keyClicks(f.box, QStringLiteral("Sa"));
        QCOMPARE(f.asked.count(), 0);
        QVERIFY(f.list->isWaiting());
        QTest::keyClicks(f.box, QStringLiteral("m"));
        QTRY_COMPARE(f.asked.count(), 1);
        QCOMPARE(f.asked.at(0).at(0).toString(), QStringLiteral("Sam"));

        f.box->setText(QStringLiteral("Sam Lee"));
        QVERIFY(!f.list->isWaiting());

        f.offer(2);
        QVERIFY(f.list->isVisible());
        QTest::keyClick(f.box, Qt::Key_End);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(f.box, Qt::Key_Backspace);
        QVERIFY(f.list->isVisible()); // "S" still asks
        QTest::keyClick(f.box, Qt::Key_Backspace);
        QVERIFY(!f.list->isVisible());
        QVERIFY(!f.list->isWaiting());
        QTest::qWait(2 * SuggestionList::kPauseMs);
        QCOMPARE(f.asked.count(), 1);
    }

    // Down leads from the box into the list, Enter chooses; the box keeps
    // what was typed (filling it is the screen's part).
    void keyboardChoosesARow()
    {
        Fixture f;
        QTest::keyClicks(f.box, QStringLiteral("Sam"));
        f.offer(3);
        QCOMPARE(f.list->currentRow(), -1); // nothing chosen by merely showing
        QTest::keyClick(f.box, Qt::Key_Down);
        QCOMPARE(f.list->currentRow(), 0);
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.list->currentRow(), 1);
        QTest::keyClick(f.list, Qt::Key_Return);
        QCOMPARE(f.chosen.count(), 1);
        QCOMPARE(f.chosen.at(0).at(0).toInt(), 1);
        QVERIFY(!f.list->isVisible());
        QCOMPARE(f.box->text(), QStringLiteral("Sam"));
    }

    // Up from the first row goes back to the box; a letter typed in the list
    // goes on into the box, and asks again.
    void typingOnFromTheList()
    {
        Fixture f;
        QTest::keyClicks(f.box, QStringLiteral("Sam"));
        QTRY_COMPARE(f.asked.count(), 1);
        f.offer(2);
        QTest::keyClick(f.box, Qt::Key_Down);
        QTest::keyClick(f.list, Qt::Key_Up);
        QCOMPARE(f.list->currentRow(), -1);
        QVERIFY(f.list->isVisible());
        QTest::keyClick(f.box, Qt::Key_Down);
        QTest::keyClick(f.list, Qt::Key_L);
        QCOMPARE(f.box->text(), QStringLiteral("Saml"));
        QCOMPARE(f.chosen.count(), 0);
        QTRY_COMPARE(f.asked.count(), 2);
        QCOMPARE(f.asked.at(1).at(0).toString(), QStringLiteral("Saml"));
    }

    // Escape closes the list, from the box or from the list, keeps the text
    // and drops a request still waiting for the pause.
    void escapeKeepsWhatWasTyped_data()
    {
        QTest::addColumn<bool>("inList");
        QTest::newRow("from the box") << false;
        QTest::newRow("from the list") << true;
    }

    void escapeKeepsWhatWasTyped()
    {
        QFETCH(bool, inList);
        Fixture f;
        QTest::keyClicks(f.box, QStringLiteral("Sam"));
        f.offer(2);
        if (inList)
            QTest::keyClick(f.box, Qt::Key_Down);
        else
            QTest::keyClicks(f.box, QStringLiteral(" L")); // a request waits
        QTest::keyClick(inList ? static_cast<QWidget*>(f.list) : f.box, Qt::Key_Escape);
        QVERIFY(!f.list->isVisible());
        QVERIFY(!f.list->isWaiting());
        QCOMPARE(f.box->text(), inList ? QStringLiteral("Sam") : QStringLiteral("Sam L"));
        QCOMPARE(f.chosen.count(), 0);
        QTest::qWait(2 * SuggestionList::kPauseMs);
        QCOMPARE(f.asked.count(), 0);
    }

    // A click chooses the row under it.
    void clickChoosesARow()
    {
        Fixture f;
        f.offer(3);
        const QRect second = f.list->visualItemRect(f.list->item(2));
        QTest::mouseClick(f.list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(f.chosen.count(), 1);
        QCOMPARE(f.chosen.at(0).at(0).toInt(), 2);
        QVERIFY(!f.list->isVisible());
    }

    // As tall as its rows, never taller than its room, at any scale; no rows,
    // no list.
    void heightFollowsTheRows()
    {
        Fixture f;
        f.offer(2);
        const int two = f.list->height();
        QVERIFY2(two < 200, qPrintable(QString::number(two)));
        QVERIFY(two >= 2 * f.list->fontMetrics().height());
        f.offer(40);
        QCOMPARE(f.list->height(), 200);
        QCOMPARE(f.list->width(), 300);
        // The layout places it at a new scale: the room is the new place.
        f.list->setGeometry(15, 51, 450, 300);
        f.list->setLayoutScale(1.5);
        QCOMPARE(f.list->geometry(), QRect(15, 51, 450, 300));
        f.offer(1);
        QCOMPARE(f.list->pos(), QPoint(15, 51));
        QVERIFY(f.list->height() < two);
        // What a screen reader says of a row: the texts joined, or as given.
        QCOMPARE(f.list->rowText(0), QStringLiteral("Sam Lee 0, 0770 0"));
        f.list->setRows({{QStringLiteral("Sam"), QStringLiteral("never")}}, {QStringLiteral("Sam, last visit never")});
        QCOMPARE(f.list->rowText(0), QStringLiteral("Sam, last visit never"));
        f.offer(0);
        QVERIFY(!f.list->isVisible());
        QCOMPARE(f.list->count(), 0);
    }
};

QTEST_MAIN(SuggestionListTest)
#include "test_suggestion_list.moc"
