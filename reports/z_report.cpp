/*
 * Produces the Z report of a closed day as plain text, as CSV, and as HTML painted onto paged
 * devices for PDF. The report covers the close's own figures, what each payment method should
 * hold, the note-by-note cash count, and the figures per desk account. Row builders (closeRows,
 * expectedRows, expectedByMethod, countRows, accountRows) return lists of string cells.
 * zReportText lays these out in fixed-width columns, zReportCsv flattens them into six-column
 * lines, and zHtml wraps them in tables that renderZReport splits into pages through
 * QTextDocument. A close that is not final is marked in each format through voidLine, and both
 * writers build the whole file in memory before handing it to base::writeAtomically.
 */
#include "reports/z_report.h"

#include "base/files.h"
#include "base/salon.h"
#include "data/accounts.h"
#include "reports/takings_pdf.h"
#include "reports/takings_report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>

namespace salon::reports {

namespace {

using data::formatMoney;

// A missing id gives notRecorded(). An id the lookup cannot find still shows as "account N" rather
// than as a blank.
QString accountName(const std::optional<qint64>& id)
{
    if (!id)
        return notRecorded();
    const std::optional<data::Account> account = data::accountById(*id);
    return account ? account->name : QStringLiteral("account %1").arg(*id);
}

QString atText(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// What a count note by note came to: "50.00 x 2", its amount.
QList<QStringList> countRows(const data::DayClose& close)
{
    QList<QStringList> rows;
    // The amount for each denomination is the denomination times the count; 5000 minor units × 2
    // gives 10000 before formatting.
    for (const data::DenominationCount& count : close.counted)
        rows.append({QStringLiteral("%1 x %2").arg(formatMoney(count.denominationMinor)).arg(count.count),
                     formatMoney(count.denominationMinor * count.count)});
    return rows;
}

QString escaped(const QString& text)
{
    // Every title and cell passes through here before going into the HTML, so a name containing <
    // or & is shown as written and not read as markup.
    return text.toHtmlEscaped();
}

// The first column is left-aligned and every other column is right-aligned. An empty header leaves
// out thead, which the two-column label/value tables rely on. width is inserted as written, for
// example "70%".
QString htmlTable(const QStringList& header, const QList<QStringList>& rows, const QString& width)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse: collapse\" width=\"%1\">")
                       .arg(width);
    if (!header.isEmpty()) {
        html += QStringLiteral("<thead><tr>");
        for (qsizetype c = 0; c < header.size(); ++c)
            html += QStringLiteral("<th align=\"%1\">%2</th>")
                        .arg(c > 0 ? QStringLiteral("right") : QStringLiteral("left"), escaped(header.at(c)));
        html += QStringLiteral("</tr></thead>");
    }
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < row.size(); ++c)
            html += QStringLiteral("<td%1>%2</td>")
                        .arg(c > 0 ? QStringLiteral(" align=\"right\"") : QString(), escaped(row.at(c)));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString zHtml(const data::ZReport& report, const QDateTime& made)
{
    QString html = QStringLiteral("<h1>%1</h1><h2>%2</h2>").arg(escaped(appTitle()), escaped(zTitle(report.close)));
    // The bold void line is shown only for a close that is not final.
    if (!report.close.final())
        html += QStringLiteral("<p><b>%1</b></p>").arg(escaped(voidLine(report.close)));
    html += QStringLiteral("<p>Made %1</p>").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    html += QStringLiteral("<h3>The close</h3>") + htmlTable({}, closeRows(report.close), QStringLiteral("70%"));
    html +=
        QStringLiteral("<h3>Expected</h3>") +
        htmlTable(expectedHeader(), expectedByMethod(report.figures, report.close.floatMinor), QStringLiteral("70%"));
    // The count section appears only when the close recorded a count note by note.
    if (!report.close.counted.isEmpty())
        html += QStringLiteral("<h3>Counted note by note</h3>") +
                htmlTable({}, countRows(report.close), QStringLiteral("50%"));
    html += QStringLiteral("<h3>By desk account</h3>") +
            htmlTable(accountHeader(), accountRows(report.figures), QStringLiteral("100%"));
    return html;
}

} // namespace

// Refunds are shown negated, so each amount reads as a change to what is held. Expected cash comes
// from data::expectedCash, which is given the float. Expected card is worked out here as taken +
// tips − refunded, so 20000 + 1000 − 3000 gives 18000.
QList<QStringList> expectedRows(const data::DayFigures& figures, qint64 floatMinor)
{
    const auto line = [](const char* caption, qint64 minor) {
        return QStringList{QString::fromLatin1(caption), formatMoney(minor)};
    };
    const data::MethodFigures& cash = figures.cash;
    const data::MethodFigures& card = figures.card;
    return {
        line("Opening float", floatMinor),
        line("Cash taken", cash.takenMinor),
        line("Cash tips", cash.tipsMinor),
        line("Cash refunded", -cash.refundedMinor),
        line("Cash expected in the till", data::expectedCash(figures, floatMinor)),
        line("Card taken", card.takenMinor),
        line("Card tips", card.tipsMinor),
        line("Card refunded", -card.refundedMinor),
        line("Card expected", card.takenMinor + card.tipsMinor - card.refundedMinor),
        line("Tips", figures.tipsMinor()),
        {QStringLiteral("Refunds (%1)").arg(figures.refunds()), formatMoney(-figures.refundedMinor())},
        line("Net", figures.netMinor()),
    };
}

QStringList expectedHeader()
{
    return {QString(), QStringLiteral("Cash"), QStringLiteral("Card"), QStringLiteral("Day")};
}

// The float appears only in the Cash column. The Day cell of Expected is figures.netMinor(), which
// is not given the float, so it is not the sum of the Cash and Card cells beside it.
QList<QStringList> expectedByMethod(const data::DayFigures& figures, qint64 floatMinor)
{
    const data::MethodFigures& cash = figures.cash;
    const data::MethodFigures& card = figures.card;
    const auto money = [](const char* caption, qint64 inCash, qint64 inCard, qint64 inDay) {
        return QStringList{QString::fromLatin1(caption), formatMoney(inCash), formatMoney(inCard), formatMoney(inDay)};
    };
    // The Day column for counts is added up here, while the money rows take their Day column from
    // DayFigures' totals.
    const auto count = [](const char* caption, int inCash, int inCard) {
        return QStringList{QString::fromLatin1(caption), QString::number(inCash), QString::number(inCard),
                           QString::number(inCash + inCard)};
    };
    return {
        {QStringLiteral("Opening float"), formatMoney(floatMinor), QString(), QString()},
        count("Payments", cash.payments, card.payments),
        money("Taken", cash.takenMinor, card.takenMinor, figures.takenMinor()),
        money("Tips", cash.tipsMinor, card.tipsMinor, figures.tipsMinor()),
        count("Refunds", cash.refunds, card.refunds),
        money("Refunded", -cash.refundedMinor, -card.refundedMinor, -figures.refundedMinor()),
        money("Expected", data::expectedCash(figures, floatMinor),
              card.takenMinor + card.tipsMinor - card.refundedMinor, figures.netMinor()),
    };
}

QStringList accountHeader()
{
    return {QStringLiteral("Account"), QStringLiteral("Method"),  QStringLiteral("Payments"), QStringLiteral("Taken"),
            QStringLiteral("Tips"),    QStringLiteral("Refunds"), QStringLiteral("Refunded")};
}

// Each account gives one row per method, and a method with no payments and no refunds is skipped,
// so an account used only for cash gives one row. Refunded amounts are shown positive here, unlike
// in expectedRows. The seven cells match accountHeader, and zReportCsv reads them by position.
QList<QStringList> accountRows(const data::DayFigures& figures)
{
    QList<QStringList> rows;
    for (const data::AccountFigures& account : figures.accounts) {
        const QString name = accountName(account.deskAccount);
        for (const auto& [method, m] :
             {std::pair{data::PaymentMethod::Cash, account.cash}, std::pair{data::PaymentMethod::Card, account.card}}) {
            if (m.payments == 0 && m.refunds == 0)
                continue;
            rows.append({name, data::methodName(method), QString::number(m.payments), formatMoney(m.takenMinor),
                         formatMoney(m.tipsMinor), QString::number(m.refunds), formatMoney(m.refundedMinor)});
        }
    }
    return rows;
}

QString zTitle(const data::DayClose& close)
{
    // The Z number is filled in first; the day title and ISO date then go in together through one
    // multi-argument arg().
    return QStringLiteral("Z %1: %2 (%3)").arg(close.zNumber).arg(dayTitle(close.day), close.day.toString(Qt::ISODate));
}

// Returns an empty string when the close was not reopened.
QString voidLine(const data::DayClose& close)
{
    if (!close.reopened)
        return {};
    return QStringLiteral("VOID: the day was reopened on %1 at %2 by %3: %4")
        .arg(close.reopened->at.toString(QStringLiteral("yyyy-MM-dd")),
             close.reopened->at.toString(QStringLiteral("HH:mm")), accountName(close.reopened->deskAccount),
             close.reopened->reason);
}

// The Note row stays in the list for the HTML table. zReportText removes it and prints the note
// separately.
QList<QStringList> closeRows(const data::DayClose& close)
{
    return {
        {QStringLiteral("Z number"), QString::number(close.zNumber)},
        {QStringLiteral("Closed by"), close.closedByName},
        {QStringLiteral("Closed at"), atText(close.closedAt)},
        {QStringLiteral("Opening float"), formatMoney(close.floatMinor)},
        {QStringLiteral("Cash counted"), formatMoney(close.countedMinor)},
        {QStringLiteral("Cash expected"), formatMoney(close.expectedCashMinor)},
        {QStringLiteral("Difference"), formatMoney(close.differenceMinor)},
        {QStringLiteral("Kept in the till"), formatMoney(close.keptInTillMinor)},
        {QStringLiteral("Note"), close.note},
        {QStringLiteral("Report"), close.final() ? QStringLiteral("final") : QStringLiteral("void")},
    };
}

QString zReportText(const data::ZReport& report, const QString& salonName, const QDateTime& made)
{
    // The label column is as wide as the longest label plus 2, and values are right-justified in
    // 16. With "Cash expected in the till" (25 characters) as the longest label, every label is
    // padded to 27.
    const auto block = [](const QList<QStringList>& rows) {
        qsizetype width = 0;
        for (const QStringList& row : rows)
            width = std::max(width, row.at(0).size());
        QString text;
        for (const QStringList& row : rows)
            text += row.at(0).leftJustified(width + 2) + row.at(1).rightJustified(16) + u'\n';
        return text;
    };
    QString text = QStringLiteral("%1: %2\n").arg(salonName, zTitle(report.close));
    if (!report.close.final())
        text += voidLine(report.close) + u'\n';
    text += QStringLiteral("Made %1\n\n").arg(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QList<QStringList> close = closeRows(report.close);
    // The note is left out of the aligned block and printed on its own line below, and only when
    // it has text.
    close.removeIf([](const QStringList& row) { return row.at(0) == QStringLiteral("Note"); });
    text += block(close);
    if (!report.close.note.isEmpty())
        text += QStringLiteral("Note: ") + report.close.note + u'\n';
    text += u'\n' + block(expectedRows(report.figures, report.close.floatMinor));
    if (!report.close.counted.isEmpty())
        text += QStringLiteral("\nCounted note by note:\n") + block(countRows(report.close));
    const QList<QStringList> accounts = accountRows(report.figures);
    if (!accounts.isEmpty()) {
        text += QStringLiteral("\nBy desk account:\n");
        QList<qsizetype> widths;
        const QStringList header = accountHeader();
        // Each column's width is the longest of its header and its cells, plus 2. The first two
        // columns (account and method) are left-aligned and the rest are right-aligned.
        for (qsizetype c = 0; c < header.size(); ++c) {
            qsizetype width = header.at(c).size();
            for (const QStringList& row : accounts)
                width = std::max(width, row.at(c).size());
            widths << width + 2;
        }
        const auto line = [&](const QStringList& cells) {
            QString out;
            for (qsizetype c = 0; c < cells.size(); ++c)
                out += c < 2 ? cells.at(c).leftJustified(widths.at(c)) : cells.at(c).rightJustified(widths.at(c));
            return out + u'\n';
        };
        text += line(header);
        for (const QStringList& row : accounts)
            text += line(row);
    }
    return text;
}

QByteArray zReportCsv(const data::ZReport& report)
{
    const data::DayClose& close = report.close;
    QString csv = QStringLiteral("Z number,Day,Line,Count,Amount,Text\r\n");
    // Appends one line to csv, which is captured by reference. Only the line label and the text go
    // through csvField; counts and amounts are written as they are.
    const auto row = [&](const QString& line, const QString& count, const QString& amount, const QString& text) {
        csv += QStringList{QString::number(close.zNumber),
                           close.day.toString(Qt::ISODate),
                           csvField(line),
                           count,
                           amount,
                           csvField(text)}
                   .join(u',') +
               QStringLiteral("\r\n");
    };
    // For a close that is not final, the Text column holds the whole void sentence.
    row(QStringLiteral("Report"), {}, {}, close.final() ? QStringLiteral("final") : voidLine(close));
    row(QStringLiteral("Closed by"), {}, {}, close.closedByName);
    row(QStringLiteral("Closed at"), {}, {}, atText(close.closedAt));
    row(QStringLiteral("Cash counted"), {}, formatMoney(close.countedMinor), {});
    row(QStringLiteral("Cash expected"), {}, formatMoney(close.expectedCashMinor), {});
    row(QStringLiteral("Difference"), {}, formatMoney(close.differenceMinor), {});
    row(QStringLiteral("Kept in the till"), {}, formatMoney(close.keptInTillMinor), {});
    row(QStringLiteral("Note"), {}, {}, close.note);
    // Each expected row becomes a line with its amount in the Amount column and no count.
    for (const QStringList& line : expectedRows(report.figures, close.floatMinor))
        row(line.at(0), {}, line.at(1), {});
    for (const data::DenominationCount& count : close.counted)
        row(QStringLiteral("Counted %1").arg(formatMoney(count.denominationMinor)), QString::number(count.count),
            formatMoney(count.denominationMinor * count.count), {});
    // Each account row is split into three lines (taken with its payment count, tips, and refunded
    // with its refund count), read by position from accountRows' seven cells.
    for (const QStringList& account : accountRows(report.figures)) {
        const QString who = account.at(0) + QStringLiteral(", ") + account.at(1);
        row(who + QStringLiteral(" taken"), account.at(2), account.at(3), {});
        row(who + QStringLiteral(" tips"), {}, account.at(4), {});
        row(who + QStringLiteral(" refunded"), account.at(5), account.at(6), {});
    }
    return csv.toUtf8();
}

base::Result<> writeZReportCsv(const data::ZReport& report, const QString& path)
{
    return base::writeAtomically(path, zReportCsv(report));
}

bool renderZReport(const data::ZReport& report, QPagedPaintDevice& device, const QDateTime& made)
{
    // The margins are set before the page layout is read below, so the printable area already
    // takes them into account.
    setReportMargins(device);
    // Carlito without ligatures, as the takings are drawn, so that the PDF's
    // text reads back as written.
    QFont font(QStringLiteral("Carlito"), 10);
    font.setStyleStrategy(QFont::PreferNoShaping);
    QTextDocument document;
    // Setting the paint device makes the layout measure text at the device's resolution, not the
    // screen's.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(zHtml(report, made));
    // The area inside the margins in device pixels becomes the document's page size, so
    // QTextDocument breaks the pages to fit it.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    document.setPageSize(area.size());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The page count is read after setPageSize, when the layout is split into pages of that size.
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        // A new page is started before every page except the first.
        if (page > 0)
            device.newPage();
        painter.save();
        // The painter is shifted up by the earlier pages' height and the clip rectangle selects
        // this page's slice. With a page height of 1000, the second page is drawn from y 1000 to
        // 2000 at a shift of −1000.
        painter.translate(0, -page * area.height());
        document.drawContents(&painter, QRectF(0, page * area.height(), area.width(), area.height()));
        painter.restore();
    }
    // The result of end() is returned, so a device that fails while finishing counts as a failure
    // too.
    return painter.end();
}

base::Result<> writeZReportPdf(const data::ZReport& report, const QString& path, const QDateTime& made)
{
    // The PDF is first written into memory, so a drawing failure leaves the file at path
    // untouched.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        // A4 portrait, with every margin already at kReportMarginMm, so setReportMargins in
        // renderZReport has nothing to widen.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("%1: %2").arg(appTitle(), zTitle(report.close)));
        writer.setCreator(appTitle());
        // Returning here means nothing at all is written to path.
        if (!renderZReport(report, writer, made))
            return base::Failure{QStringLiteral("the PDF could not be drawn")};
    }
    return base::writeAtomically(path, pdf.data());
}

} // namespace salon::reports
