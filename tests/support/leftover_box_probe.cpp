// Run by test_support, never on its own: one test function leaves a message
// box behind and one takes it, so that test_support can see what the fixture
// makes of each.

#include "runtime/message_box.h"
#include "tests/support/test_support.h"

using namespace salon;
using namespace salon::test;

namespace {

const ShownMessage kBox{QStringLiteral("Left behind on purpose"), MsgWarning, QStringLiteral("Probe Box")};

} // namespace

class LeftoverBoxProbe : public QObject {
    Q_OBJECT

private slots:
    void leavesABox()
    {
        AppFixture app;
        msgBox(kBox.text, kBox.style, kBox.title);
    }

    void takesItsBox()
    {
        AppFixture app;
        msgBox(kBox.text, kBox.style, kBox.title);
        EXPECT_BOXES(app.recorder, kBox);
    }
};

SALON_TEST_MAIN(LeftoverBoxProbe)
#include "leftover_box_probe.moc"
