/*
 * Turns a day's takings into a paged document and into files. The report is built as HTML, laid
 * out in a QTextDocument sized to the printable area minus a footer band, and painted one page
 * slice at a time onto any paged device, with the title, the day and "Page n of m" in each footer.
 * The PDF and CSV writers both go through QSaveFile, so the file at the path changes only when the
 * commit succeeds. Each writer returns an empty text on success, else the error text.
 */
#include "screens/takings/takings_document.h"

#include "runtime/layout.h"
#include "runtime/salon.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace salon {
namespace {

QString escaped(const QString& text)
{
    // Every text taken from the data goes through this, so a customer or service name containing
    // "<" or "&" shows as typed instead of being read as markup.
    return text.toHtmlEscaped();
}

QString cell(const QString& text, bool right = false)
{
    // Without `right`, no alignment attribute is written and the cell keeps the table's default
    // alignment.
    return QStringLiteral("<td%1>%2</td>").arg(right ? QStringLiteral(" align=\"right\"") : QString(), escaped(text));
}

QString headerCell(const QString& text, bool right = false)
{
    // Headers always get an explicit alignment, left unless `right` is asked, so each header lines
    // up with the cells of its column.
    return QStringLiteral("<th%1>%2</th>")
        .arg(right ? QStringLiteral(" align=\"right\"") : QStringLiteral(" align=\"left\""), escaped(text));
}

// Sections in order: the salon name, the day title with its ISO form, the time made, a services
// table, the totals with notes, then the payments table.
QString reportHtml(const data::Takings& takings, const QDateTime& made)
{
    QString html;
    html += QStringLiteral("<h1>%1</h1>").arg(escaped(appTitle()));
    html += QStringLiteral("<h2>Takings of %1 (%2)</h2>")
                .arg(escaped(data::dayTitle(takings.day)), takings.day.toString(Qt::ISODate));
    html += QStringLiteral("<p>Made %1</p>").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    // One table template, with its width filled in per use: 60% for services and 100% for
    // payments.
    const QString table =
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse\" "
                       "width=\"%1\">");
    html += QStringLiteral("<h3>Services</h3>") + table.arg(QStringLiteral("60%"));
    html += QStringLiteral("<thead><tr>") + headerCell(QStringLiteral("Service")) +
            headerCell(QStringLiteral("Paid"), true) + headerCell(QStringLiteral("Amount"), true) +
            QStringLiteral("</tr></thead>");
    for (const data::ServiceLine& line : takings.services)
        html += QStringLiteral("<tr>") + cell(line.service) + cell(QString::number(line.payments), true) +
                cell(QString::number(line.amount), true) + QStringLiteral("</tr>");
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>Totals</h3>");
    // Totals are plain numbers from QString::arg, not formatted as money; each caption is a
    // Latin-1 literal.
    const auto total = [](const char* caption, qint64 value) {
        return QStringLiteral("<p><b>%1:</b> %2</p>").arg(QString::fromLatin1(caption)).arg(value);
    };
    html += total("Payments", takings.payments);
    html += total("Takings", takings.takings);
    html += total("Bookings made", takings.bookings);
    html += total("Bookings without a payment", takings.bookingsWithoutPayment);
    for (const QString& note : takings.notes)
        html += QStringLiteral("<p><i>Note: %1</i></p>").arg(escaped(note));

    html += QStringLiteral("<h3>Payments</h3>");
    // With no payments the report ends here with a sentence, and no empty table is drawn.
    if (takings.paymentList.isEmpty()) {
        html += QStringLiteral("<p>No payment was taken on this day.</p>");
        return html;
    }
    html += table.arg(QStringLiteral("100%"));
    html += QStringLiteral("<thead><tr>") + headerCell(QStringLiteral("Time")) +
            headerCell(QStringLiteral("Customer")) + headerCell(QStringLiteral("Service")) +
            headerCell(QStringLiteral("Amount"), true) + headerCell(QStringLiteral("Card")) +
            headerCell(QStringLiteral("Desk user")) + QStringLiteral("</tr></thead>");
    for (const data::TakingsPayment& payment : takings.paymentList) {
        // A payment that is not counted is still listed, with " (not counted)" after its amount; a
        // missing service or desk user shows data::notRecorded().
        html += QStringLiteral("<tr>") + cell(payment.at.toString(QStringLiteral("HH:mm:ss"))) +
                cell(payment.customer) + cell(payment.service.value_or(data::notRecorded())) +
                cell(payment.counted ? payment.amount : payment.amount + QStringLiteral(" (not counted)"), true) +
                cell(payment.card) + cell(payment.deskUser.value_or(data::notRecorded())) + QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

} // namespace

// Returns false only when the painter cannot begin on the device; otherwise it returns whatever
// ending the painter reports.
bool renderTakings(const data::Takings& takings, QPagedPaintDevice& device, const QDateTime& made)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;

    // The painter's origin is the top left corner of the printable area.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // Without ligatures, so that the PDF's text reads back (and copies) as written.
    QFont font(substituteFamily(QStringLiteral("Calibri")), 10);
    font.setStyleStrategy(QFont::PreferNoShaping);
    // The footer uses the body's family, after substitution, at 8 points.
    const QFont footerFont(font.family(), 8);
    // The footer band is two footer lines high; its text is drawn in the lower half, and the upper
    // half is left as a gap under the body.
    const qreal footerHeight = QFontMetricsF(footerFont, &device).height() * 2;

    QTextDocument document;
    // The layout measures text on the device itself, so line and page breaks come out at the
    // device's resolution and not the screen's.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(font);
    // The page layout's margins are already left out of `area`, so the document adds none of its
    // own.
    document.setDocumentMargin(0);
    document.setHtml(reportHtml(takings, made));
    const QSizeF body(area.width(), area.height() - footerHeight);
    // Giving the document a page size of the body makes it paginate, so pageCount() below counts
    // pages of exactly that height.
    document.setPageSize(body);

    const int pages = document.pageCount();
    const QString footerLeft = QStringLiteral("%1 - takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate));
    // The device already has a first page, so newPage() is called before every page except the
    // first.
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        // Each page shows one slice of the tall layout. With a body height of 1000 px, page index
        // 1 is shifted up by 1000 and clipped to y 1000..2000, so that slice lands at 0..1000 on
        // the sheet.
        painter.translate(0, -page * body.height());
        document.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
        painter.restore();

        // With a footer band of 40 px, this rectangle starts 20 px above the bottom of the
        // printable area and is 20 px high; the left and right texts share it.
        const QRectF footer(0, area.height() - footerHeight / 2, area.width(), footerHeight / 2);
        painter.setFont(footerFont);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, footerLeft);
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

QString writeTakingsPdf(const data::Takings& takings, const QString& path, const QDateTime& made)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any earlier file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    {
        // The writer lives only in this block, so it is gone before the file is committed.
        QPdfWriter writer(&file);
        // A4 portrait with 15 mm margins on every side; renderTakings then lays out inside the
        // rectangle these margins leave.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("%1: takings of %2").arg(appTitle(), takings.day.toString(Qt::ISODate)));
        writer.setCreator(appTitle());
        if (!renderTakings(takings, writer, made)) {
            // Cancelling drops the temporary file. The error is this fixed text, because the
            // painter gives no reason of its own.
            file.cancelWriting();
            return QStringLiteral("the PDF could not be drawn");
        }
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString writeTakingsCsv(const data::Takings& takings, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray csv = data::takingsCsv(takings);
    // A short write counts as a failure, and the partly written temporary file is discarded.
    if (file.write(csv) != csv.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace salon
