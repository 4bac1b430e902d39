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
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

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
    const auto linesTable = [&](const QList<QStringList>& rows, const QString& first) {
        QString part = table.arg(QStringLiteral("70%")) + QStringLiteral("<thead><tr>");
        QStringList header = serviceHeader();
        header[0] = first;
        for (qsizetype c = 0; c < header.size(); ++c)
            part += headerCell(header.at(c), c > 0);
        part += QStringLiteral("</tr></thead>");
        for (const QStringList& row : rows) {
            part += QStringLiteral("<tr>");
            for (qsizetype c = 0; c < row.size(); ++c)
                part += cell(row.at(c), c > 0);
            part += QStringLiteral("</tr>");
        }
        return part + QStringLiteral("</table>");
    };
    html += QStringLiteral("<h3>Services</h3>") + linesTable(serviceRows(takings), QStringLiteral("Service"));
    if (!takings.barbers.isEmpty())
        html += QStringLiteral("<h3>Barbers</h3>") + linesTable(barberRows(takings), QStringLiteral("Barber"));

    html += QStringLiteral("<h3>Totals</h3>");
    const auto total = [](const char* caption, const QString& value) {
        return QStringLiteral("<p><b>%1:</b> %2</p>").arg(QString::fromLatin1(caption), escaped(value));
    };
    html += total("Payments", QString::number(takings.payments));
    html += total("Takings", data::formatMoney(takings.takingsMinor));
    html += total("Bookings made", QString::number(takings.bookings));
    html += total("Bookings without a payment", QString::number(takings.bookingsWithoutPayment));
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
// as a rich-text table, whose layout grows slow with hundreds of rows. Every
// cell is shown whole: the short columns (time, amounts, method) are as wide
// as their widest text, the others share the rest of the page and wrap.
struct PaymentColumns {
    static constexpr int count = 9;
    static constexpr bool right[count] = {false, false, false, false, true, true, false, false, false};
    static constexpr bool wraps[count] = {false, true, true, true, false, false, false, true, true};
};

// A line's cells as the page shows them: an amount left out of the totals
// says so, and a line break in a text is a space.
QStringList lineCells(const TakingsLine& line)
{
    QStringList cells = line.cells;
    if (!line.counted)
        cells[4] += QStringLiteral(" (not counted)");
    for (QString& text : cells)
        text.replace(u'\n', u' ').replace(u'\r', u' ');
    return cells;
}

// The columns' widths on a page `width` wide: the short columns as wide as
// their widest text; the others at least as wide as their longest word, and
// what is left shared in proportion to how much more each would take.
QList<qreal> columnWidths(const QFont& font, const QFont& bold, QPaintDevice& device, const QStringList& header,
                          const QList<QStringList>& rows, qreal width, qreal pad)
{
    const QFontMetricsF metrics(font, &device);
    const QFontMetricsF boldMetrics(bold, &device);
    QList<qreal> natural(PaymentColumns::count);
    QList<qreal> least(PaymentColumns::count);
    const auto longestWord = [](const QFontMetricsF& m, const QString& text) {
        qreal longest = 0;
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            longest = std::max(longest, m.horizontalAdvance(word));
        return longest;
    };
    for (int c = 0; c < PaymentColumns::count; ++c) {
        natural[c] = boldMetrics.horizontalAdvance(header.value(c));
        least[c] = longestWord(boldMetrics, header.value(c));
        for (const QStringList& row : rows) {
            natural[c] = std::max(natural[c], metrics.horizontalAdvance(row.value(c)));
            least[c] = std::max(least[c], longestWord(metrics, row.value(c)));
        }
        natural[c] += 2 * pad;
        least[c] = std::min(natural[c], least[c] + 2 * pad);
    }
    qreal fixed = 0;
    qreal leastSum = 0;
    qreal more = 0;
    for (int c = 0; c < PaymentColumns::count; ++c) {
        if (!PaymentColumns::wraps[c]) {
            fixed += natural[c];
        } else {
            leastSum += least[c];
            more += natural[c] - least[c];
        }
    }
    const qreal left = std::max<qreal>(0, width - fixed);
    QList<qreal> widths = natural;
    for (int c = 0; c < PaymentColumns::count; ++c) {
        if (!PaymentColumns::wraps[c])
            continue;
        if (leastSum >= left) // a page too narrow even for the words: shrink them alike
            widths[c] = leastSum > 0 ? left * least[c] / leastSum : 0;
        else if (leastSum + more <= left) // room for every text on one line, and to spare
            widths[c] = natural[c] + (left - leastSum - more) * natural[c] / (leastSum + more);
        else
            widths[c] = least[c] + (left - leastSum) * (natural[c] - least[c]) / more;
    }
    return widths;
}

// A cell's text laid out in `width`, wrapped at word boundaries (or anywhere
// in a word longer than the column).
struct CellText {
    std::unique_ptr<QTextLayout> layout;
    qreal height = 0;
};

CellText layOut(const QString& text, const QFont& font, QPaintDevice& device, qreal width, bool right)
{
    CellText cell{std::make_unique<QTextLayout>(text, font, &device)};
    QTextOption option(right ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    cell.layout->setTextOption(option);
    cell.layout->beginLayout();
    for (QTextLine line = cell.layout->createLine(); line.isValid(); line = cell.layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, cell.height));
        cell.height += line.height();
    }
    cell.layout->endLayout();
    return cell;
}

// One row laid out: its cells and its height.
struct TableRow {
    std::vector<CellText> cells;
    qreal height = 0;
};

TableRow layOutRow(const QStringList& cells, const QFont& font, QPaintDevice& device, const QList<qreal>& widths,
                   qreal pad, qreal minimum)
{
    TableRow row;
    row.height = minimum;
    for (int c = 0; c < PaymentColumns::count; ++c) {
        row.cells.push_back(layOut(cells.value(c), font, device, widths.at(c) - 2 * pad, PaymentColumns::right[c]));
        row.height = std::max(row.height, row.cells.back().height + pad);
    }
    return row;
}

void drawRow(QPainter& painter, const TableRow& row, const QList<qreal>& widths, qreal top, qreal width, qreal pad)
{
    qreal left = 0;
    for (int c = 0; c < PaymentColumns::count; ++c) {
        const CellText& cell = row.cells.at(static_cast<size_t>(c));
        cell.layout->draw(&painter, QPointF(left + pad, top + (row.height - cell.height) / 2));
        left += widths.at(c);
    }
    painter.drawLine(QPointF(0, top + row.height), QPointF(width, top + row.height));
}

} // namespace

void setReportMargins(QPagedPaintDevice& device)
{
    const QMarginsF now = device.pageLayout().margins(QPageLayout::Millimeter);
    const auto atLeast = [](qreal margin) { return std::max(margin, kReportMarginMm); };
    device.setPageMargins(
        QMarginsF(atLeast(now.left()), atLeast(now.top()), atLeast(now.right()), atLeast(now.bottom())),
        QPageLayout::Millimeter);
}

bool renderTakings(const data::Takings& takings, QPagedPaintDevice& device, const QDateTime& made)
{
    setReportMargins(device);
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
    const qreal pad = metrics.averageCharWidth() / 2;
    const qreal rowHeight = metrics.height() * 1.5;

    // The summary: title, lines per service and per barber, totals and notes.
    QTextDocument summary;
    summary.documentLayout()->setPaintDevice(&device);
    summary.setDefaultFont(font);
    summary.setDocumentMargin(0);
    summary.setHtml(reportHtml(takings, made));
    summary.setTextWidth(area.width());
    const qreal summaryHeight = std::min(summary.size().height(), bodyHeight);

    // The payment rows laid out, then given to pages as they fit.
    const QList<TakingsLine> lines = takingsLines(takings);
    QList<QStringList> cells;
    for (const TakingsLine& line : lines)
        cells.append(lineCells(line));
    const QStringList header = takingsLineHeader();
    const QList<qreal> widths = columnWidths(font, bold, device, header, cells, area.width(), pad);
    const TableRow headerRow = layOutRow(header, bold, device, widths, pad, rowHeight);
    std::vector<TableRow> rows;
    rows.reserve(static_cast<size_t>(cells.size()));
    for (const QStringList& row : std::as_const(cells))
        rows.push_back(layOutRow(row, font, device, widths, pad, rowHeight));
    QList<qsizetype> pageStarts{0}; // the first row of each page
    {
        qreal space = bodyHeight - summaryHeight - headerRow.height;
        for (qsizetype r = 0; r < qsizetype(rows.size()); ++r) {
            const qreal height = rows.at(static_cast<size_t>(r)).height;
            const bool pageEmpty = pageStarts.size() > 1 && pageStarts.last() == r;
            if (height > space && !pageEmpty) {
                pageStarts.append(r);
                space = bodyHeight - headerRow.height;
            }
            space -= height;
        }
    }
    const int pages = int(pageStarts.size());

    const QString footerLeft = QStringLiteral("%1 - takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate));
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        qreal top = 0;
        if (page == 0) {
            summary.drawContents(&painter, QRectF(0, 0, area.width(), summaryHeight));
            top = summaryHeight;
        }
        const qsizetype first = pageStarts.at(page);
        const qsizetype end = page + 1 < pages ? pageStarts.at(page + 1) : qsizetype(rows.size());
        if (first < end) {
            drawRow(painter, headerRow, widths, top, area.width(), pad);
            top += headerRow.height;
            for (qsizetype r = first; r < end; ++r) {
                drawRow(painter, rows.at(static_cast<size_t>(r)), widths, top, area.width(), pad);
                top += rows.at(static_cast<size_t>(r)).height;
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
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("%1: takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate)));
        writer.setCreator(appTitle());
        if (!renderTakings(takings, writer, made))
            return base::Failure{QStringLiteral("the PDF could not be drawn")};
    }
    return base::writeAtomically(path, pdf.data());
}

} // namespace salon::reports
