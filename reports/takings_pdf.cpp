#include "reports/takings_pdf.h"

#include "base/files.h"
#include "base/salon.h"
#include "reports/takings_report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace salon::reports {
namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString cell(const QString& text, bool right = false)
{
    return QStringLiteral("<td%1>%2</td>").arg(right ? QStringLiteral(" align=\"right\"") : QString(), escaped(text));
}

QString headerCell(const QString& text, bool right = false)
{
    return QStringLiteral("<th%1>%2</th>")
        .arg(right ? QStringLiteral(" align=\"right\"") : QStringLiteral(" align=\"left\""), escaped(text));
}

QString reportHtml(const data::Takings& takings, const QDateTime& made)
{
    QString html;
    html += QStringLiteral("<h1>%1</h1>").arg(escaped(appTitle()));
    html += QStringLiteral("<h2>Takings of %1 (%2)</h2>")
                .arg(escaped(dayTitle(takings.day)), takings.day.toString(Qt::ISODate));
    html += QStringLiteral("<p>Made %1</p>").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    const QString table =
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse\" "
                       "width=\"%1\">");
    html += QStringLiteral("<h3>Services</h3>") + table.arg(QStringLiteral("60%"));
    html += QStringLiteral("<thead><tr>") + headerCell(QStringLiteral("Service")) +
            headerCell(QStringLiteral("Paid"), true) + headerCell(QStringLiteral("Amount"), true) +
            QStringLiteral("</tr></thead>");
    for (const data::ServiceLine& line : takings.services)
        html += QStringLiteral("<tr>") + cell(serviceName(line)) + cell(QString::number(line.payments), true) +
                cell(QString::number(line.amount), true) + QStringLiteral("</tr>");
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>Totals</h3>");
    const auto total = [](const char* caption, qint64 value) {
        return QStringLiteral("<p><b>%1:</b> %2</p>").arg(QString::fromLatin1(caption)).arg(value);
    };
    html += total("Payments", takings.payments);
    html += total("Takings", takings.takings);
    html += total("Bookings made", takings.bookings);
    html += total("Bookings without a payment", takings.bookingsWithoutPayment);
    for (const QString& note : takingsNotes(takings))
        html += QStringLiteral("<p><i>Note: %1</i></p>").arg(escaped(note));

    html += QStringLiteral("<h3>By method</h3>") + table.arg(QStringLiteral("100%")) + QStringLiteral("<thead><tr>");
    const QStringList header = methodHeader();
    for (qsizetype c = 0; c < header.size(); ++c)
        html += headerCell(header.at(c), c > 0);
    html += QStringLiteral("</tr></thead>");
    for (const QStringList& row : methodRows(takings.money)) {
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.size(); ++c)
            html += cell(row.at(c), c > 0);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p><b>Tips:</b> %1 &nbsp; <b>Refunds:</b> %2 (%3) &nbsp; <b>Net:</b> %4</p>")
                .arg(data::formatMoney(takings.money.tipsMinor()))
                .arg(takings.money.refunds())
                .arg(data::formatMoney(takings.money.refundedMinor()), data::formatMoney(takings.money.netMinor()));
    html += QStringLiteral("<p><b>%1</b></p>").arg(escaped(closedLine(takings)));

    html += QStringLiteral("<h3>Payments and refunds</h3>");
    if (takings.paymentList.isEmpty() && takings.refundList.isEmpty())
        html += QStringLiteral("<p>No payment was taken on this day.</p>");
    return html;
}

// The day's payments as a table drawn row by row under the summary, its
// header repeated at the top of every page. Drawn by hand rather than laid out
// as a rich-text table, whose layout grows slow with hundreds of rows.
struct PaymentColumns {
    static constexpr int count = 9;
    static constexpr double share[count] = {0.07, 0.14, 0.14, 0.16, 0.09, 0.07, 0.07, 0.14, 0.12};
    static constexpr bool right[count] = {false, false, false, false, true, true, false, false, false};
};

// A line's cells as the page shows them: an amount left out of the totals
// says so, and no text breaks its row.
QStringList lineCells(const TakingsLine& line)
{
    QStringList cells = line.cells;
    if (!line.counted)
        cells[4] += QStringLiteral(" (not counted)");
    for (QString& text : cells)
        text.replace(u'\n', u' ').replace(u'\r', u' ');
    return cells;
}

void drawRow(QPainter& painter, const QFontMetricsF& metrics, const QStringList& cells, qreal top, qreal width,
             qreal height)
{
    const qreal pad = metrics.averageCharWidth() / 2;
    qreal left = 0;
    for (int c = 0; c < PaymentColumns::count; ++c) {
        const qreal columnWidth = width * PaymentColumns::share[c];
        const QRectF box(left + pad, top, columnWidth - 2 * pad, height);
        const QString text = metrics.elidedText(cells.value(c), Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignVCenter | (PaymentColumns::right[c] ? Qt::AlignRight : Qt::AlignLeft), text);
        left += columnWidth;
    }
    painter.drawLine(QPointF(0, top + height), QPointF(width, top + height));
}

} // namespace

bool renderTakings(const data::Takings& takings, QPagedPaintDevice& device, const QDateTime& made)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    // The painter's origin is the top left corner of the printable area.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // Carlito, the free font of Calibri's metrics that the screens draw with;
    // without ligatures, so that the PDF's text reads back (and copies) as
    // written.
    QFont font(QStringLiteral("Carlito"), 10);
    font.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = font;
    bold.setBold(true);
    QFont footerFont = font;
    footerFont.setPointSize(8);
    const QFontMetricsF metrics(font, &device);
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() * 2;
    const qreal bodyHeight = area.height() - footerHeight;
    const qreal rowHeight = metrics.height() * 1.5;

    // The summary: title, lines per service, totals and notes.
    QTextDocument summary;
    summary.documentLayout()->setPaintDevice(&device);
    summary.setDefaultFont(font);
    summary.setDocumentMargin(0);
    summary.setHtml(reportHtml(takings, made));
    summary.setTextWidth(area.width());
    const qreal summaryHeight = std::min(summary.size().height(), bodyHeight);

    // How many payment rows each page holds, and so how many pages there are.
    const QList<TakingsLine> lines = takingsLines(takings);
    const qsizetype rows = lines.size();
    const auto fits = [&](qreal space) { return std::max<qsizetype>(1, qsizetype((space - rowHeight) / rowHeight)); };
    const qsizetype firstPageRows = std::max<qsizetype>(0, qsizetype((bodyHeight - summaryHeight) / rowHeight) - 1);
    const qsizetype perPage = fits(bodyHeight);
    const qsizetype rest = std::max<qsizetype>(0, rows - firstPageRows);
    const int pages = 1 + int((rest + perPage - 1) / perPage);

    const QStringList header = takingsLineHeader();
    const QString footerLeft = QStringLiteral("%1 - takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate));
    qsizetype next = 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        qreal top = 0;
        qsizetype capacity = perPage;
        if (page == 0) {
            summary.drawContents(&painter, QRectF(0, 0, area.width(), summaryHeight));
            top = summaryHeight;
            capacity = firstPageRows;
        }
        if (next < rows && capacity > 0) {
            painter.setFont(bold);
            drawRow(painter, metrics, header, top, area.width(), rowHeight);
            top += rowHeight;
            painter.setFont(font);
            for (qsizetype shown = 0; shown < capacity && next < rows; ++shown, ++next) {
                drawRow(painter, metrics, lineCells(lines.at(next)), top, area.width(), rowHeight);
                top += rowHeight;
            }
        }

        const QRectF footer(0, area.height() - footerHeight / 2, area.width(), footerHeight / 2);
        painter.setFont(footerFont);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, footerLeft);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

base::Result<> writeTakingsPdf(const data::Takings& takings, const QString& path, const QDateTime& made)
{
    // Drawn in memory first (a day's report is small), then written whole.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("%1: takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate)));
        writer.setCreator(appTitle());
        if (!renderTakings(takings, writer, made))
            return base::Failure{QStringLiteral("the PDF could not be drawn")};
    }
    return base::writeAtomically(path, pdf.data());
}

} // namespace salon::reports
