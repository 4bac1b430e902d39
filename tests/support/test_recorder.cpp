// The message-box recorder holds tests to their word: a box a test causes and
// does not take fails that test, naming the box.

#include "runtime/message_box.h"
#include "tests/support/test_support.h"

#include <QProcess>

using namespace salon;
using namespace salon::test;

namespace {

// Two boxes that differ in text, style and title, so each check below can tell which one a report
// or a difference names.
const ShownMessage kSuccess{QStringLiteral("Login successful!"), MsgInformation, QStringLiteral("Success")};
const ShownMessage kRefused{QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required")};

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT

private slots:
    void untakenBoxesAreNamedInTheReport()
    {
        // An empty list gives an empty report, which is what lets the fixture treat an empty
        // report as nothing left untaken.
        QCOMPARE(untakenBoxesReport({}), QString());
        const QString report = untakenBoxesReport({kSuccess, kRefused});
        for (const ShownMessage& box : {kSuccess, kRefused}) {
            QVERIFY2(report.contains(box.title), qPrintable(report));
            QVERIFY2(report.contains(box.text), qPrintable(report));
        }
    }

    void takenBoxesAreForgotten()
    {
        MessageRecorder recorder;
        QCOMPARE(recorder.untakenReport(), QString());
        recorder.show(kSuccess);
        recorder.show(kRefused);
        // Before take(), the recorder's report is exactly the shared report function applied to
        // its boxes in the order they were shown.
        QCOMPARE(recorder.untakenReport(), untakenBoxesReport({kSuccess, kRefused}));
        // take() hands back the boxes in showing order and empties the recorder, so the next
        // take() returns nothing.
        QVERIFY(recorder.take() == (QList<ShownMessage>{kSuccess, kRefused}));
        QCOMPARE(recorder.untakenReport(), QString());
        QVERIFY(recorder.take().isEmpty());
    }

    void boxDifferenceShowsBothLists()
    {
        QCOMPARE(boxDifference({kSuccess}, {kSuccess}), QString());
        QCOMPARE(boxDifference({}, {}), QString());
        const ShownMessage otherStyle{kSuccess.text, MsgPlain, kSuccess.title};
        // Each list differs from {kSuccess} in one way: no box, the wrong box, the same text and
        // title in another style, or a duplicate; each must give a non-empty difference naming
        // both lists.
        const QList<QList<ShownMessage>> wrong{{}, {kRefused}, {otherStyle}, {kSuccess, kSuccess}};
        for (const QList<ShownMessage>& shown : wrong) {
            const QString difference = boxDifference(shown, {kSuccess});
            QVERIFY(!difference.isEmpty());
            QVERIFY2(difference.contains(describe(shown)) && difference.contains(describe({kSuccess})),
                     qPrintable(difference));
        }
    }

    // The fixture's end, in a test run of its own: a box left behind fails
    // that test and the failure names it; a box taken does not.
    void fixtureFailsATestThatLeavesABox_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("passes");
        QTest::newRow("box left behind") << "leavesABox" << false;
        QTest::newRow("box taken") << "takesItsBox" << true;
    }

    void fixtureFailsATestThatLeavesABox()
    {
        QFETCH(QString, function);
        QFETCH(bool, passes);
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        // Runs a separate test binary whose path comes from the build as LEFTOVER_BOX_PROBE, with
        // the one test function to run; merged channels put its failure lines into the output read
        // below.
        probe.start(QStringLiteral(LEFTOVER_BOX_PROBE), {function});
        QVERIFY2(probe.waitForFinished(60000), qPrintable(probe.errorString()));
        const QString output = QString::fromUtf8(probe.readAll());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        // QTest::qExec returns the number of failed tests, so a zero exit code means the probe's
        // function passed.
        QVERIFY2((probe.exitCode() == 0) == passes, qPrintable(output));
        const QString failure = QStringLiteral("FAIL!  : LeftoverBoxProbe::") + function;
        QCOMPARE(output.contains(failure), !passes);
        // The leftover box's title and text appear in the output only when the fixture reported
        // the box as untaken.
        QCOMPARE(output.contains(QStringLiteral("\"Probe Box\": Left behind on purpose")), !passes);
    }
};

SALON_TEST_MAIN(RecorderTest)
#include "test_recorder.moc"
