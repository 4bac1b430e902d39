/*
 * Form13 is the screen of one day's takings. On a white panel over a background picture it builds
 * the services and barbers table, four totals, notes, a by-method table, the payments and refunds
 * list, the closed-day line and the buttons. Choosing a day reads that day's takings through
 * withDatabase, and show() fills every table and label from them. show() also keeps the takings in
 * m_shown and, for each line of the list, its payment id in m_linePayment. Print, the two saves,
 * close and refund act on m_shown or on the chosen line, and each asks requireOwner. Printed and
 * saved reports go into the audit trail. A backup runs off the window's thread.
 */
#include "screens/takings/takings_screen.h"

#include "backup/backup.h"
#include "data/audit.h"
#include "reports/backup_report.h"
#include "reports/takings_pdf.h"
#include "reports/takings_report.h"
#include "runtime/background.h"
#include "runtime/dialogs.h"
#include "runtime/message_box.h"
#include "screens/bookings/refund_screen.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"
#include "screens/takings/day_close_screen.h"

#include <QDir>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStandardPaths>

#include <memory>

namespace salon {

Form13::Form13()
    : Screen("Form13", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

// The rest of the class finds controls by the names given here (label("Label14"), table("Table1"),
// ...), so a renamed control must also be renamed in Load, show and the handlers.
void Form13::build(Form& f)
{
    const FontSpec captionFont{"Calibri", 18, Regular, true};
    const FontSpec valueFont{"Calibri", 18, Bold};
    const FontSpec tableFont{"Calibri", 12};
    const FontSpec buttonFont{"Lucida Fax", 15.75, Semibold, true};

    // Everything lies on a white panel over the background picture; the right
    // end of the button row says when the data was last backed up.
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 19800, 10080}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    CommandButton* backUp = panel.button({.name = "Command4",
                                          .caption = QStringLiteral("Back up now"),
                                          .at = {16080, 9240, 3375, 615},
                                          .font = buttonFont,
                                          .backColor = 0x00C0C0C0,
                                          .tabIndex = 19});
    panel.label({.name = "Label14", // the last backup, or why the last one failed
                 .at = {10560, 9180, 5400, 735},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .tabIndex = 20,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    // Tab order runs: the day (1), services (2), by method (3), close (4), the payments list (5),
    // refund (6), then Print, PDF and CSV (7 to 9).
    CommandButton* print = panel.button({.name = "Command1",
                                         .caption = QStringLiteral("Print"),
                                         .at = {360, 9240, 2775, 615},
                                         .font = buttonFont,
                                         .backColor = 0x00FF8080,
                                         .tabIndex = 7});
    CommandButton* savePdf = panel.button({.name = "Command2",
                                           .caption = QStringLiteral("Save as PDF"),
                                           .at = {3360, 9240, 3375, 615},
                                           .font = buttonFont,
                                           .backColor = 0x00FF8080,
                                           .tabIndex = 8});
    CommandButton* saveCsv = panel.button({.name = "Command3",
                                           .caption = QStringLiteral("Save as CSV"),
                                           .at = {6960, 9240, 3375, 615},
                                           .font = buttonFont,
                                           .backColor = 0x00FF8080,
                                           .tabIndex = 9});
    // The day's payments and, as negative lines among them, its refunds.
    // The spot above the table's right end (kRefundSpot) is kept free for a
    // button that acts on the chosen payment.
    panel.table({.name = "Table1",
                 .at = {360, 5940, 19080, 3120},
                 .font = tableFont,
                 .columns = {{QStringLiteral("Time"), 1000},
                             {QStringLiteral("Name on card"), 2700},
                             {QStringLiteral("Customer"), 2700},
                             {QStringLiteral("Service"), 3100},
                             {QStringLiteral("Amount"), 1300, Qt::AlignRight},
                             {QStringLiteral("Tip"), 1000, Qt::AlignRight},
                             {QStringLiteral("Method"), 1100},
                             {QStringLiteral("Card"), 2700},
                             {QStringLiteral("Desk user"), 2180}},
                 .tabIndex = 5,
                 .accessibleName = QStringLiteral("Payments and refunds")});
    panel.label({.name = "Label12",
                 .caption = QStringLiteral("Payments and refunds"),
                 .at = {360, 5460, 6015, 435},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 15});
    // The day by method: payments, taken, tips, refunds and net.
    panel.table({.name = "Table3",
                 .at = {9780, 3480, 9660, 1920},
                 .font = tableFont,
                 .columns = {{QStringLiteral("Method"), 1320},
                             {QStringLiteral("Payments"), 1200, Qt::AlignRight},
                             {QStringLiteral("Taken"), 1440, Qt::AlignRight},
                             {QStringLiteral("Tips"), 1320, Qt::AlignRight},
                             {QStringLiteral("Refunds"), 1200, Qt::AlignRight},
                             {QStringLiteral("Refunded"), 1440, Qt::AlignRight},
                             {QStringLiteral("Net"), 1740, Qt::AlignRight}},
                 .tabIndex = 3,
                 .accessibleName = QStringLiteral("By method")});
    panel.label({.name = "Label17",
                 .caption = QStringLiteral("By method"),
                 .at = {8160, 3480, 1560, 435},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 23});
    // Whether the day is closed, and the way to its close.
    panel.label({.name = "Label16",
                 .at = {16200, 1200, 3240, 1335},
                 .font = {"Calibri", 14.25, Bold},
                 .transparent = true,
                 .tabIndex = 22});
    CommandButton* refund = panel.button({.name = "Command6",
                                          .caption = QStringLiteral("Refund"),
                                          .at = kRefundSpot,
                                          .font = buttonFont,
                                          .backColor = 0x00FF8080,
                                          .tabIndex = 6});
    CommandButton* closeDay = panel.button({.name = "Command5",
                                            .caption = QStringLiteral("Close the day"),
                                            .at = {16200, 2625, 3240, 615},
                                            .font = buttonFont,
                                            .backColor = 0x00FF8080,
                                            .tabIndex = 4});
    panel.label({.name = "Label11", // notes under the totals
                 .at = {360, 4260, 7440, 1140},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .foreColor = 0x00000080,
                 .tabIndex = 14});
    // These three arrays run in parallel: index i gives the caption, the caption label and the
    // value label of one row. The count of 4 must match the loop below and the four values set in
    // show().
    const char* const captions[] = {"Payments", "Takings", "Bookings made", "Bookings without a payment"};
    const char* const captionNames[] = {"Label3", "Label4", "Label5", "Label6"};
    const char* const valueNames[] = {"Label7", "Label8", "Label9", "Label10"};
    for (int i = 0; i < 4; ++i) {
        // The rows are 555 apart, with tops at 1200, 1755, 2310 and 2865.
        const int top = 1200 + i * 555;
        // The value labels sit right-aligned to the right of their captions and take tab indexes
        // 10 to 13.
        panel.label({.name = valueNames[i],
                     .at = {13680, top, 2295, 495},
                     .font = valueFont,
                     .transparent = true,
                     .tabIndex = 10 + i,
                     .alignment = Qt::AlignRight | Qt::AlignVCenter});
        panel.label({.name = captionNames[i],
                     .caption = QString::fromLatin1(captions[i]),
                     .at = {8160, top, 5415, 495},
                     .font = captionFont,
                     .transparent = true,
                     .tabIndex = 9,
                     .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    }
    panel.table({.name = "Table2",
                 .at = {360, 1680, 7440, 2535},
                 .font = tableFont,
                 .columns = {{QStringLiteral("Service"), 3255},
                             {QStringLiteral("Paid"), 900, Qt::AlignRight},
                             {QStringLiteral("Amount"), 1650, Qt::AlignRight},
                             {QStringLiteral("Tips"), 1335, Qt::AlignRight}},
                 .tabIndex = 2,
                 .accessibleName = QStringLiteral("Services")});
    panel.label({.name = "Label15",
                 .caption = QStringLiteral("Services"),
                 .at = {360, 1200, 4095, 435},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 21});
    // A label works as the way back home; the click bound to it below switches to Form2.
    Label* home = panel.label({.name = "Label13",
                               .caption = QStringLiteral("Back To Home"),
                               .at = {15480, 240, 3975, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 16,
                               .alignment = Qt::AlignCenter});
    DateChooser* day = panel.dateChooser({.name = "DateChooser1",
                                          .at = {10680, 240, 2775, 555},
                                          .font = {"Calibri", 18},
                                          .tabIndex = 1,
                                          .accessibleName = QStringLiteral("Day")});
    panel.label({.name = "Label2",
                 .caption = QStringLiteral("Day"),
                 .at = {9840, 270, 840, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 17});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("The Day's Takings"),
                 .at = {360, 120, 8415, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 18});
    f.image({.name = "Image1", .picture = ":/assets/search_background.jpg", .at = {0, 0, 22815, 12375}});

    // Handlers are bound only after every control exists, since each of them looks its controls up
    // by name.
    onChange(day, [this] { DateChooser1_Change(); });
    onClick(print, [this] { Command1_Click(); });
    onClick(savePdf, [this] { Command2_Click(); });
    onClick(saveCsv, [this] { Command3_Click(); });
    onClick(backUp, [this] { Command4_Click(); });
    onClick(closeDay, [this] { Command5_Click(); });
    onClick(refund, [this] { Command6_Click(); });
    onClick(home, [this] { switchTo<Form2>(*this); });
}

// Opens on the day it was told, else today.
void Form13::Load()
{
    DateChooser& day = dateChooser("DateChooser1");
    {
        // Blocking signals keeps setDate from starting a read of its own. The explicit call below
        // then reads the day exactly once, even when the date did not change and no change signal
        // would come.
        const QSignalBlocker quiet(day);
        day.setDate(m_nextDay.value_or(QDate::currentDate()));
    }
    // Cleared, so the next opening without a showDay() call goes back to today.
    m_nextDay.reset();
    DateChooser1_Change();
    // The backup line is refreshed on every opening of the screen.
    label("Label14").setText(reports::backupStatusLine(backup::lastStatus()));
}

// Back up now: a backup to every backup folder, whatever the time since the
// last one. It runs off the window's thread (a pg_dump may take minutes) with
// the button disabled; then the line beside the button and a box say how it
// went.
void Form13::Command4_Click()
{
    label("Label14").setText(QStringLiteral("Backing up now..."));
    // The outcome is shared between the background task and the completion step, so it stays alive
    // until both are done. The location is read here, on the window's thread, and copied into the
    // task.
    const auto outcome = std::make_shared<backup::Outcome>();
    const data::Location where = data::location();
    runtime::runInBackground(
        button("Command4"), [outcome, where] { *outcome = backup::backupNow(where); },
        [this, outcome] {
            // The line beside the button is re-read from backup::lastStatus(), while the box
            // reports this run's own outcome.
            label("Label14").setText(reports::backupStatusLine(backup::lastStatus()));
            msgBox(reports::backupOutcomeText(*outcome), outcome->ok() ? MsgInformation : MsgWarning,
                   QStringLiteral("Back up now"));
        });
}

// Reads the chosen day's takings and shows them; a database failure is
// reported and leaves the screen empty rather than showing another day.
void Form13::DateChooser1_Change()
{
    const QDate day = dateChooser("DateChooser1").date();
    std::optional<data::Takings> takings;
    // If withDatabase fails, whatever takings holds is dropped, so show() clears the screen
    // instead of showing partial or older data.
    if (!withDatabase([&] { takings = data::takingsOf(day); }))
        takings.reset();
    show(takings);
}

std::optional<qint64> Form13::selectedPaymentId() const
{
    // Before the screen is loaded its controls do not exist, so there is no choice to read.
    if (!isLoaded())
        return std::nullopt;
    // The chosen line: the selected one, else the line the keyboard's focus
    // is on (Tab into the list puts it on the first line without selecting).
    const Table& list = table("Table1");
    const QList<QTableWidgetItem*> chosen = list.selectedItems();
    // If nothing is selected and the focus is on row 0, row 0 is used; if there is no current row,
    // row is -1 and no payment is returned. A line that carries no payment id also returns none.
    const int row = chosen.isEmpty() ? list.currentRow() : chosen.front()->row();
    return row >= 0 && row < m_linePayment.size() ? m_linePayment.at(row) : std::nullopt;
}

// Close the day: the owner's, for the day on the screen.
void Form13::Command5_Click()
{
    // If the owner is refused, nothing changes and the screen stays on this day.
    if (!requireOwner(data::Action::CloseDay))
        return;
    const QDate day = dateChooser("DateChooser1").date();
    // The day is handed over before the switch, so Form19 opens on the day shown here instead of
    // today.
    form<Form19>().showDay(day);
    switchTo<Form19>(*this);
}

// Refund: the owner's, for the payment chosen in the list; the list shows the
// refund once it is made.
void Form13::Command6_Click()
{
    const std::optional<qint64> payment = selectedPaymentId();
    // The choice is checked before the owner is asked, so no owner check comes up when nothing is
    // chosen.
    if (!payment) {
        msgBox(QStringLiteral("Choose a payment in the list to refund."), MsgInformation, QStringLiteral("Refund"));
        return;
    }
    if (!requireOwner(data::Action::Refund))
        return;
    // After a refund the day is read again, but only while this screen is still loaded.
    form<Form18>().setPayment(*payment, [this] {
        if (isLoaded())
            DateChooser1_Change();
    });
    // This screen stays open underneath the refund form, so the callback above can refresh it.
    showWithoutClosing<Form18>();
}

void Form13::show(const std::optional<data::Takings>& takings)
{
    // With no takings, every table is emptied and every label is set to an empty text, because the
    // lists start empty and values starts as four empty strings.
    m_shown = takings;
    m_linePayment.clear();
    QList<QStringList> services;
    QList<QStringList> payments;
    QList<QStringList> methods;
    QStringList values(4);
    QString notes;
    QString closed;
    if (takings) {
        // Under the services, the same day by barber, with his tips.
        services = reports::serviceRows(*takings) + reports::barberRows(*takings);
        for (const reports::TakingsLine& line : reports::takingsLines(*takings)) {
            payments.append(line.cells);
            // m_linePayment matches the list's rows index for index; selectedPaymentId() depends
            // on that.
            m_linePayment.append(line.paymentId);
        }
        methods = reports::methodRows(takings->money);
        closed = reports::closedLine(*takings);
        // Only the takings are formatted as money; the other three values are plain counts.
        values = {QString::number(takings->payments), data::formatMoney(takings->takingsMinor),
                  QString::number(takings->bookings), QString::number(takings->bookingsWithoutPayment)};
        QStringList lines = reports::takingsNotes(*takings);
        const QStringList noShows = reports::noShowLines(*takings);
        // The no-shows come first among the notes. Two no-shows, A and B, give "No-shows: 2 (A;
        // B)".
        if (!noShows.isEmpty())
            lines.prepend(
                QStringLiteral("No-shows: %1 (%2)").arg(noShows.size()).arg(noShows.join(QStringLiteral("; "))));
        notes = lines.join(u'\n');
    }
    table("Table2").setRows(services);
    table("Table1").setRows(payments);
    table("Table3").setRows(methods);
    label("Label16").setText(closed);
    // The same label names as in build(), in the order payments, takings, bookings made, bookings
    // without a payment.
    const char* const valueNames[] = {"Label7", "Label8", "Label9", "Label10"};
    for (int i = 0; i < 4; ++i)
        label(valueNames[i]).setText(values.at(i));
    label("Label11").setText(notes);
}

// A report printed or saved goes into the audit trail; a report made is not
// taken back when its record cannot be written (the failure is reported).
void Form13::recordReport(data::audit::Event event, const QString& where) const
{
    // The detail is the ISO day followed by where the report went, such as a printer name or a
    // file path. Every caller checks m_shown before it gets here.
    withDatabase([&] {
        data::audit::record(event, desk::accountId(),
                            QStringLiteral("%1: %2").arg(m_shown->day.toString(Qt::ISODate), where));
    });
}

QString Form13::chooseFile(const QString& title, const QString& extension, const QString& filter) const
{
    // The Documents folder is suggested when it exists, else the home folder. A day shown in ISO
    // form gives a name like takings-<day>.pdf.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString suggested =
        QDir(folder).filePath(QStringLiteral("takings-%1.%2").arg(m_shown->day.toString(Qt::ISODate), extension));
    // Every caller stops when the path is empty.
    return saveFileDialog(title, suggested, filter);
}

// Print: a preview of the report, printed from there on the chosen printer.
void Form13::Command1_Click()
{
    // When the last read failed, m_shown is empty and the button does nothing; the owner is asked
    // only when there is something to print.
    if (!m_shown || !requireOwner(data::Action::PrintTakings))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("takings-%1").arg(m_shown->day.toString(Qt::ISODate)));
    // drawn holds the result of the last paint call. When printWithPreview returns false, the
    // method ends with neither a message nor an audit record.
    bool drawn = false;
    const auto paint = [&](QPrinter& target) {
        drawn = reports::renderTakings(*m_shown, target, QDateTime::currentDateTime());
    };
    if (!printWithPreview(printer, paint))
        return;
    if (!drawn) {
        msgBox(QStringLiteral("The report could not be printed."), MsgError, QStringLiteral("Print Failed"));
        return;
    }
    // The printer's name is what the audit trail records as where the report went.
    recordReport(data::audit::Event::TakingsPrinted, printer.printerName());
}

// Save as PDF.
void Form13::Command2_Click()
{
    // PDF and CSV both ask for the same owner action, SaveTakings.
    if (!m_shown || !requireOwner(data::Action::SaveTakings))
        return;
    const QString path =
        chooseFile(QStringLiteral("Save the takings as PDF"), QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The PDF is stamped with the time of saving, not the time the day was read.
    const base::Result<> written = reports::writeTakingsPdf(*m_shown, path, QDateTime::currentDateTime());
    if (!written) {
        msgBox(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written.error()), MsgError,
               QStringLiteral("Save Failed"));
        return;
    }
    // The audit record is written only after the file is written, and it records the path with
    // native separators.
    recordReport(data::audit::Event::TakingsSaved, QDir::toNativeSeparators(path));
    msgBox(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), MsgInformation, QStringLiteral("Saved"));
}

// Save as CSV.
void Form13::Command3_Click()
{
    if (!m_shown || !requireOwner(data::Action::SaveTakings))
        return;
    const QString path =
        chooseFile(QStringLiteral("Save the takings as CSV"), QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // The CSV takes no time stamp, unlike the PDF.
    const base::Result<> written = reports::writeTakingsCsv(*m_shown, path);
    if (!written) {
        msgBox(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written.error()), MsgError,
               QStringLiteral("Save Failed"));
        return;
    }
    recordReport(data::audit::Event::TakingsSaved, QDir::toNativeSeparators(path));
    msgBox(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), MsgInformation, QStringLiteral("Saved"));
}

} // namespace salon
