// Every screen of the catalogue at every window size: the designed layout
// scaled as a whole to the window, centred, with every control whole and every
// caption readable. The display is one screen of 1366 x 768 pixels (the
// commonest laptop), set up before the application starts.

#include "screens/bookings/booking_screen.h"
#include "screens/catalogue.h"
#include "screens/info/service_page.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <map>

using namespace salon;
using namespace salon::test;

namespace {

constexpr int kDisplayWidth = 1366;
constexpr int kDisplayHeight = 768;

// Gives a shown screen's window this client size and lets it settle.
void resizeWindow(const Screen& screen, QSize size)
{
    QWidget* window = screen.window();
    if (window->windowState() != Qt::WindowNoState) {
        window->setWindowState(Qt::WindowNoState);
        settle();
    }
    window->resize(size);
    settle();
    QCOMPARE(window->size(), size);
}

// The controls of a loaded screen, as the layout table names them (Label1,
// Text2, ...), with no part Qt makes inside a control.
QList<QWidget*> controlsOf(const Screen& screen)
{
    static const QRegularExpression tableName(QStringLiteral("^[A-Z][A-Za-z]*[0-9]+$"));
    QList<QWidget*> controls;
    for (QWidget* child : screen.window()->findChildren<QWidget*>()) {
        if (tableName.match(child->objectName()).hasMatch())
            controls << child;
    }
    return controls;
}

QRect inWindow(const Screen& screen, const QWidget& control)
{
    return QRect(control.mapTo(screen.window(), QPoint(0, 0)), control.size());
}

int fontPixels(const QWidget& control)
{
    return QFontInfo(control.font()).pixelSize();
}

// Whether a label's caption shows whole: drawn as the label draws it (wrapped
// at word boundaries within its contents) but with room all round, every
// inked pixel lies inside the label.
bool captionShowsWhole(const Label& label)
{
    const QRect box = label.contentsRect();
    const int margin = box.height() + 16;
    QImage canvas(box.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(label.font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(margin, margin), box.size()),
                         static_cast<int>(label.alignment()) | Qt::TextWordWrap, label.text());
    }
    // An italic's slant may put the foot of its first letter a sliver left of
    // where the line starts (or the top of its last one beyond its advance),
    // as on the designed screens; a letter is lost only beyond a fortieth of
    // the font's size.
    const int slant = 1 + QFontInfo(label.font()).pixelSize() / 40;
    const QRect inside = QRect(QPoint(margin, margin), box.size()).adjusted(-slant, 0, slant, 0);
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            // Faint antialiasing at the very edge is not a lost letter.
            if (qAlpha(row[x]) > 96 && !inside.contains(x, y))
                return false;
        }
    }
    return true;
}

// A control's place and font at the designed size.
struct Designed {
    QPointer<QWidget> control;
    QRect rect; // in the window
    int fontPixels;
    int headerPixels; // a table's column captions; else 0
};

// Whether every line of a table shows its text whole: the header and each row
// at least as tall as their font's line.
bool tableTextFits(const Table& table)
{
    const QHeaderView& header = *table.horizontalHeader();
    if (header.height() < QFontMetrics(header.font()).height())
        return false;
    const int line = QFontMetrics(table.font()).height();
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.rowHeight(row) < line)
            return false;
    }
    return true;
}

} // namespace

class ScalingTest : public QObject {
    Q_OBJECT

private slots:
    void layoutScalesToTheWindow_data();
    void layoutScalesToTheWindow();
    void designedSizeKeepsEveryPixel_data();
    void designedSizeKeepsEveryPixel();
    void resizingShownWindowRelaysItOut();
    void pictureFollowsSizeChangedBeforeFirstFrame();
    void unreadablePictureShowsWhatIsBehind();
    void windowOpensAsCatalogued_data();
    void windowOpensAsCatalogued();
};

void ScalingTest::layoutScalesToTheWindow_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");
    const QList<QSize> sizes = {{1280, 720}, {1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}, {600, 1400}};
    for (const catalogue::Entry& entry : catalogue::screens()) {
        for (const QSize& size : sizes) {
            const QByteArray name =
                QStringLiteral("%1 at %2x%3").arg(entry.rowName()).arg(size.width()).arg(size.height()).toUtf8();
            QTest::newRow(name.constData()) << entry.form << size;
        }
    }
}

void ScalingTest::layoutScalesToTheWindow()
{
    QFETCH(QString, screen);
    QFETCH(QSize, size);

    // With the sample's data and typing, so that every caption that shows
    // data is filled.
    AppFixture app;
    Screen& shown = showSample(screen);
    const QSize extent = shown.designedSize();
    QVERIFY(!extent.isEmpty());

    // The design first, at its own size.
    resizeWindow(shown, extent);
    QCOMPARE(shown.layoutArea(), QRect(QPoint(0, 0), extent));
    std::vector<Designed> designed;
    for (QWidget* control : controlsOf(shown)) {
        const auto* table = qobject_cast<const Table*>(control);
        designed.push_back({control, inWindow(shown, *control), fontPixels(*control),
                            table ? fontPixels(*table->horizontalHeader()) : 0});
    }
    QVERIFY(designed.size() >= 2);

    resizeWindow(shown, size);
    const qreal factor = std::min(qreal(size.width()) / extent.width(), qreal(size.height()) / extent.height());

    // The scaled extent fills the window in one dimension and is centred in
    // the other; the rest is the window's own background.
    const QRect area = shown.layoutArea();
    QVERIFY(std::abs(area.width() - extent.width() * factor) <= 1);
    QVERIFY(std::abs(area.height() - extent.height() * factor) <= 1);
    QVERIFY2((area.left() == 0 && area.width() == size.width()) || (area.top() == 0 && area.height() == size.height()),
             qPrintable(QStringLiteral("layout area %1,%2 %3x%4")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())));
    QVERIFY(std::abs(area.left() - (size.width() - area.right() - 1)) <= 1);
    QVERIFY(std::abs(area.top() - (size.height() - area.bottom() - 1)) <= 1);

    const QRect window(QPoint(0, 0), size);
    const QRect designedExtent(QPoint(0, 0), extent);
    for (const Designed& d : designed) {
        QVERIFY(d.control);
        const QWidget& control = *d.control;
        const QString name = control.objectName();
        const QRect now = inWindow(shown, control);

        // Each edge where the factor puts it, give or take the pixel rounding.
        const auto near = [&](int edge, int designedEdge, int offset) {
            return std::abs(edge - (offset + designedEdge * factor)) <= 1.0;
        };
        QVERIFY2(near(now.left(), d.rect.left(), area.left()) && near(now.top(), d.rect.top(), area.top()) &&
                     near(now.left() + now.width(), d.rect.left() + d.rect.width(), area.left()) &&
                     near(now.top() + now.height(), d.rect.top() + d.rect.height(), area.top()),
                 qPrintable(name));

        // Whole inside the window, if the design shows it whole.
        if (designedExtent.contains(d.rect))
            QVERIFY2(window.contains(now), qPrintable(name));

        // Fonts follow the factor, never beyond it. A table whose rows grow
        // no larger (the day sheet's grid) shows more rows on a large window
        // instead, its text at the designed size.
        if (d.fontPixels > 0) {
            const auto* table = qobject_cast<const Table*>(&control);
            const qreal exact =
                d.fontPixels * (table && table->rowsGrowNoLarger() ? std::min<qreal>(factor, 1.0) : factor);
            QVERIFY2(fontPixels(control) <= exact + 1e-6 && fontPixels(control) > exact - 1.0,
                     qPrintable(name + QStringLiteral(": %1 px, designed %2 px at %3")
                                           .arg(fontPixels(control))
                                           .arg(d.fontPixels)
                                           .arg(factor)));
        }

        // Every caption shows whole.
        if (const auto* label = qobject_cast<const Label*>(&control))
            QVERIFY2(captionShowsWhole(*label), qPrintable(name + QStringLiteral(": ") + label->text()));
        if (const auto* button = qobject_cast<const CommandButton*>(&control))
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(), qPrintable(name));

        // A table's column captions follow the factor as its rows' text does,
        // and its header and rows grow and shrink with them.
        if (const auto* table = qobject_cast<const Table*>(&control)) {
            const qreal exact = d.headerPixels * factor;
            const int header = fontPixels(*table->horizontalHeader());
            QVERIFY2(header <= exact + 1e-6 && header > exact - 1.0, qPrintable(name + QStringLiteral(" header")));
            QVERIFY2(tableTextFits(*table), qPrintable(name));
        }
    }

    // No two controls of one container change places: what lay left of or
    // above another still does.
    for (const Designed& a : designed) {
        for (const Designed& b : designed) {
            if (a.control->parentWidget() != b.control->parentWidget())
                continue;
            const QRect na = inWindow(shown, *a.control);
            const QRect nb = inWindow(shown, *b.control);
            if (a.rect.left() + a.rect.width() <= b.rect.left())
                QVERIFY(na.left() + na.width() <= nb.left());
            if (a.rect.top() + a.rect.height() <= b.rect.top())
                QVERIFY(na.top() + na.height() <= nb.top());
        }
    }
}

void ScalingTest::designedSizeKeepsEveryPixel_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("rect");
    // Straight from the layout tables: twips / 15, rounded.
    QTest::newRow("home BOOK") << "Form2"
                               << "Command1" << QRect(240, 480, 257, 67);
    QTest::newRow("home header bar") << "Form2"
                                     << "Shape1" << QRect(-8, -8, 1577, 81);
    QTest::newRow("login box") << "Form3"
                               << "Text1" << QRect(640, 200, 217, 41);
    QTest::newRow("booking service list") << "Form11"
                                          << "Combo1" << QRect(1200, 248, 265, 44);
    QTest::newRow("booking picture above the window") << "Form11"
                                                      << "Image1" << QRect(0, -8, 1521, 825);
    QTest::newRow("payment frame") << "Form12"
                                   << "Frame1" << QRect(16, 8, 449, 600);
    QTest::newRow("contact heading") << "Form8"
                                     << "Label3" << QRect(1120, 592, 225, 41);
    QTest::newRow("takings day in its panel") << "Form13"
                                              << "DateChooser1" << QRect(744, 40, 185, 37);
}

void ScalingTest::designedSizeKeepsEveryPixel()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    QFETCH(QRect, rect);

    AppFixture app;
    Screen& shown = showScreen(screen);
    resizeWindow(shown, shown.designedSize());
    QCOMPARE(shown.layoutScale(), 1.0);
    QCOMPARE(inWindow(shown, find(shown, control.toLatin1().constData())), rect);

    // Away and back again: every control of the screen returns to its pixel,
    // fonts too.
    std::map<QString, std::pair<QRect, QFont>> before;
    for (QWidget* c : controlsOf(shown))
        before[c->objectName()] = {inWindow(shown, *c), c->font()};
    resizeWindow(shown, {3840, 2160});
    resizeWindow(shown, {700, 700});
    resizeWindow(shown, shown.designedSize());
    for (QWidget* c : controlsOf(shown)) {
        QCOMPARE(inWindow(shown, *c), before.at(c->objectName()).first);
        QCOMPARE(c->font(), before.at(c->objectName()).second);
    }
}

void ScalingTest::resizingShownWindowRelaysItOut()
{
    AppFixture app;
    Form11& booking = form<Form11>();
    booking.Show();
    settle();
    // Maximised on the 1366 x 768 display: the layout is smaller than designed.
    QVERIFY(booking.window()->isMaximized());
    QVERIFY(booking.window()->width() <= kDisplayWidth && booking.window()->width() > kDisplayWidth - 20);
    const QWidget& list = find(booking, "Combo1");
    const QRect small = inWindow(booking, list);
    const int smallFont = fontPixels(list);
    QVERIFY(small.width() < 265 && smallFont < 29);

    // Restored and dragged larger, wider than the design's proportions.
    resizeWindow(booking, {2400, 1000});
    const QRect large = inWindow(booking, list);
    QVERIFY(large.width() > small.width() && fontPixels(list) > smallFont);
    const QRect area = booking.layoutArea();
    QCOMPARE(area.height(), 1000);
    QVERIFY(area.left() > 0);

    // The margins show the window's background; the layout its picture.
    const QImage frame = booking.window()->grab().toImage();
    const QColor face = toQColor(SysColor::ButtonFace);
    QCOMPARE(frame.pixelColor(area.left() / 2, 500), face);
    QCOMPARE(frame.pixelColor(2400 - area.left() / 2, 500), face);
    QVERIFY(frame.pixelColor(area.left() + 5, 500) != face);

    // The text boxes' text follows too.
    QVERIFY(fontPixels(find(booking, "Text1")) > 29);
}

// A picture starts being made when the layout first places it. A screen
// closed before its first frame lets that go; a window resized before its
// first frame shows, in that frame, the picture made for the size it ends at.
void ScalingTest::pictureFollowsSizeChangedBeforeFirstFrame()
{
    AppFixture app;
    Form6& page = form<Form6>(); // opens at its own size, laid out before it shows
    page.Show();
    page.Unload();
    settle();
    page.Show();
    const QSize ending = page.window()->size() * 3 / 4;
    page.window()->resize(ending);
    settle();

    // The frame as painted, read back from the display (nothing is painted
    // again for it).
    const Image& picture = find<Image>(page, "Image1");
    const QRect at(picture.mapTo(page.window(), QPoint(0, 0)), picture.size());
    const QImage shown = page.window()
                             ->screen()
                             ->grabWindow(page.window()->winId())
                             .toImage()
                             .copy(at)
                             .convertToFormat(QImage::Format_RGB32);
    // The same picture stretched whole to the control, smoothed.
    QImage expected(at.size(), QImage::Format_RGB32);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(expected.rect(), QImageReader(QStringLiteral(":/assets/service_page.jpg")).read());
    painter.end();
    qint64 difference = 0;
    for (int y = 0; y < at.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < at.width(); ++x)
            difference += std::abs(qGray(a[x]) - qGray(b[x]));
    }
    const double perPixel = double(difference) / (qint64(at.width()) * at.height());
    QVERIFY2(perPixel < 2.0, qPrintable(QString::number(perPixel)));
}

// A picture is first read on the thread that makes it, after its control has
// taken the JPEG's name at its word: one that cannot be read paints nothing,
// and what lies behind shows through rather than an unpainted hole.
void ScalingTest::unreadablePictureShowsWhatIsBehind()
{
    AppFixture app;
    QWidget behind;
    behind.setAutoFillBackground(true);
    QPalette palette = behind.palette();
    palette.setColor(QPalette::Window, Qt::green);
    behind.setPalette(palette);
    behind.resize(200, 120);
    auto* picture = new Image(&behind, QStringLiteral(":/assets/no_such_picture.jpg"));
    picture->setGeometry(behind.rect());
    behind.show();
    picture->setLayoutScale(1.0);
    QVERIFY(QTest::qWaitForWindowExposed(&behind));

    const auto middle = [&behind] { return behind.screen()->grabWindow(behind.winId()).toImage().pixelColor(100, 60); };
    QTRY_COMPARE(middle(), QColor(Qt::green));
}

void ScalingTest::windowOpensAsCatalogued_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("page");
    for (const catalogue::Entry& entry : catalogue::screens())
        QTest::newRow(qPrintable(entry.rowName())) << entry.form << (entry.kind == catalogue::Kind::InformationPage);
}

void ScalingTest::windowOpensAsCatalogued()
{
    QFETCH(QString, screen);
    QFETCH(bool, page);

    AppFixture app;
    Screen& shown = showScreen(screen);
    settle();
    QWidget& window = *shown.window();
    QCOMPARE(window.isMaximized(), !page);
    if (!page) {
        QVERIFY(window.width() <= kDisplayWidth && window.width() > kDisplayWidth - 20);
        return;
    }
    // Larger than the display as designed, the page opens at the largest size
    // of its proportions that leaves room for its title bar.
    const QSize extent = shown.designedSize();
    QVERIFY(extent.width() > kDisplayWidth || extent.height() > kDisplayHeight);
    const QRect available = window.screen()->availableGeometry();
    const QSize opened = window.size();
    QVERIFY(opened.width() <= available.width() && opened.height() + 24 <= available.height());
    QVERIFY(std::abs(qreal(opened.width()) / opened.height() - qreal(extent.width()) / extent.height()) < 0.01);
    QCOMPARE(shown.layoutArea(), QRect(QPoint(0, 0), opened));
}

int main(int argc, char** argv)
{
    // One screen of kDisplayWidth x kDisplayHeight at 96 dpi.
    const QString config = QDir::temp().filePath(QStringLiteral("belmarro-test-scaling-screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    file.write(QStringLiteral(R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": %1, "height": %2, )"
                              R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(kDisplayWidth)
                   .arg(kDisplayHeight)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());

    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("belmarro-tests"));
    runtime::applyLook();
    ScalingTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_scaling.moc"
