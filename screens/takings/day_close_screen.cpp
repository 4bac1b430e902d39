/*
 * Closes a trading day: the owner picks a day, counts the till either as one total or note by
 * note, compares it with what the desk expected and stores a close that gets a Z number. A closed
 * day can instead be printed, saved as PDF or CSV, or reopened with a reason. DateChooser1_Change
 * reads the day's figures into m_figures through show, which fills the boxes and enables the
 * controls for an open or a closed day. Every edit in a money or count box runs typingChanged,
 * which recomputes amounts, sum, expected table and difference from m_figures. The close and the
 * reopen both end by rereading the day through DateChooser1_Change.
 */
#include "screens/takings/day_close_screen.h"

#include "data/audit.h"
#include "data/book.h"
#include "reports/z_report.h"
#include "runtime/dialogs.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/takings/takings_screen.h"

#include <QDir>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStandardPaths>

namespace salon {

namespace {

// The caption for the warnings and for the confirmation question of a close.
const QString kTitle = QStringLiteral("Close Day");

// The count's grid: two columns of six, each row a note or coin, the box of
// its count and what they come to.
constexpr int kRows = 6;
// Count slot i goes in column i / kRows and row i % kRows. For example, index 7 lands in column 1
// (left 4680), row 1, at top 3960 + 435 = 4395.
constexpr int kGridTop = 3960;
constexpr int kRowStep = 435;
constexpr int kColumnLeft[2] = {360, 4680};

// The value label of count slot i is Label(20 + i), so index 0 is Label20; the amount labels start
// at Label32.
QString denominationLabel(int index)
{
    return QStringLiteral("Label%1").arg(20 + index);
}

// The amount label of count slot i is Label(32 + i); it stays empty until typingChanged fills it.
QString amountLabel(int index)
{
    return QStringLiteral("Label%1").arg(32 + index);
}

// "-5.00 (short)", "2.00 (over)", "0.00 (exact)".
QString differenceText(qint64 minor)
{
    // The sign alone picks the word. formatMoney gets the signed value, so a shortfall keeps its
    // minus sign in the number.
    const QString how = minor < 0   ? QStringLiteral("short")
                        : minor > 0 ? QStringLiteral("over")
                                    : QStringLiteral("exact");
    return QStringLiteral("%1 (%2)").arg(data::formatMoney(minor), how);
}

// A booking the day still owes an end to: neither paid, nor cancelled, nor
// a no-show.
bool stillOpen(const data::BookingDetails& booking)
{
    // A paid booking counts as ended whatever its status; an unpaid one is ended only when it is
    // cancelled or a no-show.
    return !booking.paid && booking.status != data::Status::Cancelled && booking.status != data::Status::NoShow;
}

// "10:00 Sam, Haircut with Ali (booked)"
QString openLine(const data::BookingDetails& booking)
{
    // The clock time and the space after it appear only when the booking has a time, and " with
    // <barber>" only when a barber is named.
    QString line = (booking.hasTime() ? data::clockText(booking.time.start) + u' ' : QString()) + booking.name +
                   QStringLiteral(", ") + booking.service;
    if (!booking.barber.isEmpty())
        line += QStringLiteral(" with ") + booking.barber;
    return line + QStringLiteral(" (") + data::statusText(booking.status) + u')';
}

// The question before a close: the day, and what of it is still open.
QString closeQuestion(const QDate& day, const QList<data::BookingDetails>& open)
{
    // At most kNamed open bookings are listed by name. For example, 9 open bookings give six lines
    // and then "and 3 more".
    constexpr int kNamed = 6;
    QString text = QStringLiteral("Close %1?\n\n").arg(data::shortDayText(day));
    if (open.isEmpty()) {
        text += QStringLiteral("Every booking of the day is paid, cancelled or marked no-show.");
    } else {
        // Picks the singular sentence for exactly one open booking, otherwise puts the count into
        // the plural one.
        text += open.size() == 1 ? QStringLiteral("1 booking of the day is still open")
                                 : QStringLiteral("%1 bookings of the day are still open").arg(open.size());
        text += QStringLiteral(" (neither paid, nor cancelled, nor no-show):");
        for (qsizetype i = 0; i < open.size() && i < kNamed; ++i)
            text += QStringLiteral("\n  ") + openLine(open.at(i));
        if (open.size() > kNamed)
            text += QStringLiteral("\n  and %1 more").arg(open.size() - kNamed);
    }
    return text + QStringLiteral("\n\nA payment taken after the close counts on the next day.");
}

} // namespace

// Passes Screen the form's name, a maximised window and its design rectangle; the controls are
// made in build.
Form19::Form19()
    : Screen("Form19", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

// Count box i is Text(3 + i). Text1 is the float, Text2 the total, Text15 the note and Text16 the
// reason, so twelve count boxes (Text3 to Text14) fit between them.
QString Form19::countBox(int index)
{
    return QStringLiteral("Text%1").arg(3 + index);
}

QDate Form19::day() const
{
    // While loaded, the day is the chooser's date. Otherwise it is the day Load would open on: the
    // pending m_nextDay, or else today.
    return isLoaded() ? dateChooser("DateChooser1").date() : m_nextDay.value_or(QDate::currentDate());
}

std::optional<data::DayClose> Form19::shownClose() const
{
    // The close of the figures last passed to show; empty when no figures could be read or the day
    // is open.
    return m_figures ? m_figures->close : std::nullopt;
}

void Form19::build(Form& f)
{
    const FontSpec captionFont{"Calibri", 15.75, Regular, true};
    const FontSpec boxFont{"Calibri", 15.75};
    const FontSpec gridFont{"Calibri", 14.25};
    const FontSpec headingFont{"Calibri", 15.75, Bold};
    const FontSpec tableFont{"Calibri", 12};
    const FontSpec buttonFont{"Lucida Fax", 14.25, Semibold, true};
    // Makes an upright bold copy of a font; the Count headings use it.
    const auto bold = [](FontSpec font) {
        font.weight = Bold;
        font.italic = false;
        return font;
    };

    // All controls except the background image go inside the white Frame1 panel.
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 19800, 10080}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("Close the Day"),
                 .at = {360, 120, 8415, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 30});
    panel.label({.name = "Label2",
                 .caption = QStringLiteral("Day"),
                 .at = {9840, 270, 840, 495},
                 .font = {"Calibri", 18, Regular, true},
                 .transparent = true,
                 .tabIndex = 31});
    DateChooser* day = panel.dateChooser({.name = "DateChooser1",
                                          .at = {10680, 240, 2775, 555},
                                          .font = {"Calibri", 18},
                                          .tabIndex = 1,
                                          .accessibleName = QStringLiteral("Day")});
    Label* back = panel.label({.name = "Label3",
                               .caption = QStringLiteral("Back To Takings"),
                               .at = {15480, 240, 3975, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 25,
                               .alignment = Qt::AlignCenter});
    panel.label({.name = "Label4", // whether the day is closed
                 .at = {360, 1020, 19080, 495},
                 .font = headingFont,
                 .transparent = true,
                 .tabIndex = 32,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});

    // The till: the float, the cash counted as a total or note by note.
    panel.label({.name = "Label5",
                 .caption = QStringLiteral("Opening float"),
                 .at = {360, 1620, 3600, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 33,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    TextBox* floatBox = panel.textBox({.name = "Text1",
                                       .at = {4080, 1620, 2400, 495},
                                       .font = boxFont,
                                       .tabIndex = 2,
                                       .accessibleName = QStringLiteral("Opening float")});
    panel.label({.name = "Label6", // where the proposed float comes from
                 .at = {360, 2160, 8640, 375},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .foreColor = 0x00404040,
                 .tabIndex = 34});
    panel.label({.name = "Label7",
                 .caption = QStringLiteral("Cash counted"),
                 .at = {360, 2580, 3600, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 35,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    TextBox* totalBox = panel.textBox({.name = "Text2",
                                       .at = {4080, 2580, 2400, 495},
                                       .font = boxFont,
                                       .tabIndex = 3,
                                       .accessibleName = QStringLiteral("Cash counted")});
    panel.label({.name = "Label8",
                 .caption = QStringLiteral("or counted note by note and coin by coin:"),
                 .at = {360, 3120, 8640, 435},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 36,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    for (int column = 0; column < 2; ++column) {
        // One Count heading per grid column, placed at the same +1260 offset as that column's
        // count boxes.
        panel.label({.name = column == 0 ? "Label18" : "Label19",
                     .caption = QStringLiteral("Count"),
                     .at = {kColumnLeft[column] + 1260, 3540, 1200, 375},
                     .font = bold(gridFont),
                     .transparent = true,
                     .tabIndex = 37});
    }
    // Gathers the boxes whose edits must recompute the totals; the float and total boxes are added
    // after the grid is built.
    std::vector<QLineEdit*> countBoxes;
    // Slot i of the grid belongs to denomination i of this list. Later methods call
    // denominations() again and rely on the same order to match Text(3 + i), Label(20 + i) and
    // Label(32 + i).
    const QList<qint64> values = data::denominations();
    for (int i = 0; i < values.size(); ++i) {
        const int left = kColumnLeft[i / kRows];
        const int top = kGridTop + (i % kRows) * kRowStep;
        // The names are held in QByteArrays for the loop body, so the const char* pointers passed
        // as .name stay valid for the builder calls.
        const QByteArray name = countBox(i).toLatin1();
        const QByteArray valueName = denominationLabel(i).toLatin1();
        const QByteArray amountName = amountLabel(i).toLatin1();
        panel.label({.name = valueName.constData(),
                     .caption = data::formatMoney(values.at(i)),
                     .at = {left, top, 1140, 405},
                     .font = gridFont,
                     .transparent = true,
                     .tabIndex = 38,
                     .alignment = Qt::AlignRight | Qt::AlignVCenter});
        // The count boxes tab from 4 upward, after the float (2) and the total (3); twelve of them
        // reach 15, and the note follows at 16.
        countBoxes.push_back(
            panel.textBox({.name = name.constData(),
                           .at = {left + 1260, top, 1200, 405},
                           .font = gridFont,
                           .tabIndex = 4 + i,
                           .accessibleName = data::formatMoney(values.at(i)) + QStringLiteral(" Count")}));
        panel.label({.name = amountName.constData(),
                     .at = {left + 2520, top, 1560, 405},
                     .font = gridFont,
                     .transparent = true,
                     .foreColor = 0x00404040,
                     .tabIndex = 39,
                     .alignment = Qt::AlignRight | Qt::AlignVCenter});
    }
    panel.label({.name = "Label9",
                 .caption = QStringLiteral("Sum of the count"),
                 .at = {360, 6660, 3600, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 40,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    panel.label({.name = "Label10",
                 .at = {4080, 6660, 2400, 495},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 41,
                 .alignment = Qt::AlignRight | Qt::AlignVCenter});
    panel.label({.name = "Label11",
                 .caption = QStringLiteral("Difference"),
                 .at = {360, 7200, 3600, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 42,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    panel.label({.name = "Label12",
                 .at = {4080, 7200, 4920, 495},
                 .font = {"Calibri", 18, Bold},
                 .transparent = true,
                 .tabIndex = 43,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    panel.label({.name = "Label14",
                 .caption = QStringLiteral("Note"),
                 .at = {360, 7860, 1200, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 44,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    TextBox* note = panel.textBox({.name = "Text15",
                                   .at = {1620, 7860, 7380, 495},
                                   .font = boxFont,
                                   .tabIndex = 16,
                                   .accessibleName = QStringLiteral("Note")});
    CommandButton* close = panel.button({.name = "Command1",
                                         .caption = QStringLiteral("Close day"),
                                         .at = {360, 9240, 2775, 615},
                                         .font = buttonFont,
                                         .backColor = 0x00FF8080,
                                         .tabIndex = 17});

    // What the desk expected, beside the till.
    panel.label({.name = "Label15",
                 .caption = QStringLiteral("What the desk expected"),
                 .at = {9480, 1620, 9960, 435},
                 .font = headingFont,
                 .transparent = true,
                 .tabIndex = 45});
    // Table1 is filled by typingChanged from expectedByMethod; Table2 is filled by show from
    // accountRows.
    panel.table({.name = "Table1",
                 .at = {9480, 2100, 9960, 3840},
                 .font = tableFont,
                 .columns = {{QString(), 3240},
                             {QStringLiteral("Cash"), 2200, Qt::AlignRight},
                             {QStringLiteral("Card"), 2200, Qt::AlignRight},
                             {QStringLiteral("Day"), 2200, Qt::AlignRight}},
                 .tabIndex = 18,
                 .accessibleName = QStringLiteral("What the desk expected")});
    panel.label({.name = "Label16",
                 .caption = QStringLiteral("By desk account"),
                 .at = {9480, 5985, 9960, 435},
                 .font = headingFont,
                 .transparent = true,
                 .tabIndex = 46});
    panel.table({.name = "Table2",
                 .at = {9480, 6420, 9960, 2100},
                 .font = tableFont,
                 .columns = {{QStringLiteral("Account"), 2160},
                             {QStringLiteral("Method"), 1200},
                             {QStringLiteral("Payments"), 1200, Qt::AlignRight},
                             {QStringLiteral("Taken"), 1500, Qt::AlignRight},
                             {QStringLiteral("Tips"), 1200, Qt::AlignRight},
                             {QStringLiteral("Refunds"), 1200, Qt::AlignRight},
                             {QStringLiteral("Refunded"), 1500, Qt::AlignRight}},
                 .tabIndex = 19,
                 .accessibleName = QStringLiteral("By desk account")});

    // A closed day: its report, and the way to reopen it.
    panel.label({.name = "Label17",
                 .caption = QStringLiteral("Reason to reopen"),
                 .at = {9480, 8640, 2700, 495},
                 .font = captionFont,
                 .transparent = true,
                 .tabIndex = 47,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    TextBox* reason = panel.textBox({.name = "Text16",
                                     .at = {12240, 8640, 7200, 495},
                                     .font = boxFont,
                                     .tabIndex = 20,
                                     .accessibleName = QStringLiteral("Reason to reopen")});
    CommandButton* print = panel.button({.name = "Command2",
                                         .caption = QStringLiteral("Print"),
                                         .at = {9480, 9240, 1935, 615},
                                         .font = buttonFont,
                                         .backColor = 0x00FF8080,
                                         .tabIndex = 21});
    CommandButton* savePdf = panel.button({.name = "Command3",
                                           .caption = QStringLiteral("Save as PDF"),
                                           .at = {11535, 9240, 2655, 615},
                                           .font = buttonFont,
                                           .backColor = 0x00FF8080,
                                           .tabIndex = 22});
    CommandButton* saveCsv = panel.button({.name = "Command4",
                                           .caption = QStringLiteral("Save as CSV"),
                                           .at = {14310, 9240, 2655, 615},
                                           .font = buttonFont,
                                           .backColor = 0x00FF8080,
                                           .tabIndex = 23});
    CommandButton* reopen = panel.button({.name = "Command5",
                                          .caption = QStringLiteral("Reopen"),
                                          .at = {17085, 9240, 2355, 615},
                                          .font = buttonFont,
                                          .backColor = 0x00C0C0C0,
                                          .tabIndex = 24});
    f.image({.name = "Image1", .picture = ":/assets/payment_background.jpg", .at = {0, 0, 22815, 12375}});

    onChange(day, [this] { DateChooser1_Change(); });
    onClick(close, [this] { Command1_Click(); });
    onClick(print, [this] { Command2_Click(); });
    onClick(savePdf, [this] { Command3_Click(); });
    onClick(saveCsv, [this] { Command4_Click(); });
    onClick(reopen, [this] { Command5_Click(); });
    // Tells the takings screen the chosen day, so it opens on the same day.
    onClick(back, [this] {
        form<Form13>().showDay(this->day());
        switchTo<Form13>(*this);
    });
    countBoxes.push_back(floatBox);
    countBoxes.push_back(totalBox);
    // Every edit in these boxes runs typingChanged through runtime::runHandler. The note and
    // reason boxes are not in the list, so typing in them recomputes nothing.
    for (QLineEdit* box : countBoxes)
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [this] { runtime::runHandler([this] { typingChanged(); }); });
    // Enter in the float, total or note box presses Close day; Enter in the reason box presses
    // Reopen.
    pressOnEnter({floatBox, totalBox, note}, close);
    pressOnEnter({reason}, reopen);
}

// Opens on the day it was told, else today.
void Form19::Load()
{
    DateChooser& chooser = dateChooser("DateChooser1");
    {
        // Blocking the chooser's signals keeps setDate from running the change handler before the
        // state below is reset; the handler then runs once, explicitly.
        const QSignalBlocker quiet(chooser);
        chooser.setDate(m_nextDay.value_or(QDate::currentDate()));
    }
    // m_nextDay serves a single Load, so the next opening falls back to today. m_reopened is
    // cleared so an earlier reopen message does not show on a new visit.
    m_nextDay.reset();
    m_reopened.clear();
    DateChooser1_Change();
}

void Form19::DateChooser1_Change()
{
    const QDate chosen = dateChooser("DateChooser1").date();
    std::optional<data::CloseFigures> figures;
    // When the database fails, figures ends up empty. show then disables the count and reports
    // that the day's figures cannot be read.
    if (!withDatabase([&] { figures = data::closeFigures(chosen); }))
        figures.reset();
    show(figures);
}

void Form19::show(const std::optional<data::CloseFigures>& figures)
{
    // Stored first, because typingChanged at the end of this method reads m_figures.
    m_figures = figures;
    const bool closed = figures && figures->close;
    const QList<qint64> values = data::denominations();
    {
        // Filled without the sums following each box.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        // Blocks every box's signals until this block ends, so clearing and refilling them does
        // not run typingChanged once per box; it runs a single time at the end of show instead.
        for (const char* name : {"Text1", "Text2", "Text15"})
            quiet.push_back(std::make_unique<QSignalBlocker>(textBox(name)));
        for (int i = 0; i < values.size(); ++i)
            quiet.push_back(std::make_unique<QSignalBlocker>(textBox(countBox(i).toLatin1().constData())));
        // Every box is cleared first, so typing or figures from the previous day never remain.
        for (int i = 0; i < values.size(); ++i)
            textBox(countBox(i).toLatin1().constData()).clear();
        textBox("Text2").clear();
        textBox("Text15").clear();
        textBox("Text1").clear();
        if (closed) {
            const data::DayClose& close = *figures->close;
            textBox("Text1").setText(data::formatMoney(close.floatMinor));
            // A close counted as a single total has no denomination list, so its figure goes into
            // the total box. Otherwise each stored count goes to the box of its denomination
            // value, and a value no longer among the denominations (indexOf gives -1) is skipped.
            if (close.counted.isEmpty())
                textBox("Text2").setText(data::formatMoney(close.countedMinor));
            for (const data::DenominationCount& count : close.counted) {
                const qsizetype at = values.indexOf(count.denominationMinor);
                if (at >= 0)
                    textBox(countBox(int(at)).toLatin1().constData()).setText(QString::number(count.count));
            }
            textBox("Text15").setText(close.note);
        } else if (figures) {
            textBox("Text1").setText(data::formatMoney(figures->floatMinor));
        }
    }

    QString status;
    QString source;
    if (!figures) {
        status = QStringLiteral("The day's figures cannot be read.");
    } else if (closed) {
        const data::DayClose& close = *figures->close;
        // The close time is shown as a yyyy-MM-dd date followed by an HH:mm time.
        status = QStringLiteral("Closed: Z %1 by %2 on %3 at %4")
                     .arg(close.zNumber)
                     .arg(close.closedByName, close.closedAt.toString(QStringLiteral("yyyy-MM-dd")),
                          close.closedAt.toString(QStringLiteral("HH:mm")));
        source = QStringLiteral("As counted at the close; %1 was kept in the till for the next day.")
                     .arg(data::formatMoney(close.keptInTillMinor));
    } else {
        // After a reopen on this visit, the reopen message takes the place of the usual open-day
        // line.
        status = m_reopened.isEmpty() ? QStringLiteral("Open: count the till, then close the day.") : m_reopened;
        source = figures->floatFrom == data::FloatSource::LastClose
                     ? QStringLiteral("Proposed: the cash the last close left in the till.")
                     : QStringLiteral("No earlier close to take it from: type the cash in the till this morning.");
    }
    label("Label4").setText(status);
    label("Label6").setText(source);

    QList<QStringList> accounts;
    // Account rows are read only when there are figures; a database failure leaves Table2 empty.
    if (figures)
        withDatabase([&] { accounts = reports::accountRows(figures->figures); });
    table("Table2").setRows(accounts);

    // An open day is counted; a closed one is reported or reopened. A
    // closed day's count stays readable (read-only, not greyed out).
    const auto countable = [&](TextBox& box) {
        // With no figures, every count box is disabled. On a closed day the boxes stay enabled but
        // read-only, so they can still be read.
        box.setEnabled(figures.has_value());
        box.setReadOnly(closed);
    };
    for (const char* name : {"Text1", "Text2", "Text15"})
        countable(textBox(name));
    for (int i = 0; i < values.size(); ++i)
        countable(textBox(countBox(i).toLatin1().constData()));
    // Close day works only for an open day whose figures were read. The report and reopen buttons,
    // and the reason box, work only for a closed day.
    button("Command1").setEnabled(figures && !closed);
    for (const char* name : {"Command2", "Command3", "Command4", "Command5"})
        button(name).setEnabled(closed);
    textBox("Text16").setEnabled(closed);
    // Clears the reason whenever the day is open, so a reason typed earlier is not carried over to
    // another day.
    if (!closed)
        textBox("Text16").clear();
    typingChanged();
}

// What the typing comes to: each count's amount and their sum, the cash
// expected with the float typed, and the difference. What cannot be read yet
// shows as nothing; the boxes say what is wrong on "Close day".
void Form19::typingChanged()
{
    // Edits can arrive while the screen is not loaded; this method reads its controls, so it does
    // nothing then.
    if (!isLoaded())
        return;
    const QList<qint64> values = data::denominations();
    QList<data::DenominationCount> counts;
    bool countsRead = true;
    bool anyCount = false;
    for (int i = 0; i < values.size(); ++i) {
        const QString typed = textBox(countBox(i).toLatin1().constData()).text();
        // A box that cannot be parsed marks the whole count unread and shows no amount. A blank
        // box adds nothing. The empty name means the refusal text is never used here.
        const data::Checked<qint64> count = data::parseCount(typed, QString());
        QString amount;
        if (!count.ok())
            countsRead = false;
        else if (!typed.trimmed().isEmpty()) {
            anyCount = true;
            counts.append({values.at(i), *count.value});
            qint64 minor = 0;
            // When value times count overflows qint64, the row's amount stays blank, but the count
            // is still kept for the sum.
            if (!__builtin_mul_overflow(values.at(i), *count.value, &minor))
                amount = data::formatMoney(minor);
        }
        label(amountLabel(i).toLatin1().constData()).setText(amount);
    }
    std::optional<qint64> sum;
    // The sum shows only when every box parses and at least one holds a count. countedTotal may
    // still return no value, and the sum then stays blank.
    if (countsRead && anyCount) {
        const data::Checked<qint64> total = data::countedTotal(counts);
        sum = total.value;
    }
    label("Label10").setText(sum ? data::formatMoney(*sum) : QString());

    if (!m_figures) {
        table("Table1").setRows({});
        label("Label12").setText(QString());
        return;
    }
    // On a closed day, the expected table and the difference come from the stored close, not from
    // the boxes.
    if (m_figures->close) {
        const data::DayClose& close = *m_figures->close;
        table("Table1").setRows(reports::expectedByMethod(m_figures->figures, close.floatMinor));
        label("Label12").setText(differenceText(close.differenceMinor));
        return;
    }
    const data::Checked<qint64> floatMinor = data::parseMoney(textBox("Text1").text(), QString());
    // A float that cannot be read counts as 0 in the expected table, but it leaves the difference
    // blank.
    table("Table1").setRows(reports::expectedByMethod(m_figures->figures, floatMinor.value.value_or(0)));
    const QString totalTyped = textBox("Text2").text();
    std::optional<qint64> counted;
    // The typed total is used only when no count box holds a count. With both filled, counted
    // stays empty and the difference blank. A blank total takes the sum of the counts instead,
    // which may itself be empty.
    if (!totalTyped.trimmed().isEmpty() && !anyCount)
        counted = data::parseMoney(totalTyped, QString()).value;
    else if (totalTyped.trimmed().isEmpty())
        counted = sum;
    // The difference is counted minus expected cash. For example, counting 250.00 against 255.00
    // expected shows "-5.00 (short)".
    if (floatMinor.ok() && counted)
        label("Label12").setText(differenceText(*counted - data::expectedCash(m_figures->figures, *floatMinor.value)));
    else
        label("Label12").setText(QString());
}

// Close day: checks what was typed, then stores the close; a box says what is
// wrong and keeps the typing, or gives the Z number.
void Form19::Command1_Click()
{
    // Does nothing unless the owner is at the desk and the shown day is open with its figures
    // read.
    if (!requireOwner(data::Action::CloseDay) || !m_figures || m_figures->close)
        return;
    const auto refuse = [](const QString& why) { msgBox(why, MsgWarning, kTitle); };
    // The name passed to each parse goes into its refusal text, so the warning names the box that
    // is wrong.
    const data::Checked<qint64> floatMinor = data::parseMoney(textBox("Text1").text(), QStringLiteral("opening float"));
    if (!floatMinor.ok())
        return refuse(floatMinor.refusal);

    const QList<qint64> values = data::denominations();
    QList<data::DenominationCount> counts;
    for (int i = 0; i < values.size(); ++i) {
        const QString typed = textBox(countBox(i).toLatin1().constData()).text();
        // Blank count boxes are skipped. Unlike typingChanged, the first box that cannot be read
        // refuses the whole close.
        if (typed.trimmed().isEmpty())
            continue;
        const data::Checked<qint64> count =
            data::parseCount(typed, QStringLiteral("count of %1").arg(data::formatMoney(values.at(i))));
        if (!count.ok())
            return refuse(count.refusal);
        counts.append({values.at(i), *count.value});
    }
    const QString totalTyped = textBox("Text2").text();
    // The cash must be typed exactly one way: as a total or counted by denomination.
    if (!totalTyped.trimmed().isEmpty() && !counts.isEmpty())
        return refuse(QStringLiteral("Type the cash counted as a total or count it note by note, not both."));
    if (totalTyped.trimmed().isEmpty() && counts.isEmpty())
        return refuse(QStringLiteral("Type the cash counted: as a total, or note by note and coin by coin."));

    data::CloseRequest request{.day = m_figures->figures.day,
                               .floatMinor = *floatMinor.value,
                               .counted = counts,
                               .note = textBox("Text15").text().trimmed(),
                               .deskAccount = desk::accountId()};
    // Only a close counted as a total sets countedMinor; a close counted by denomination carries
    // its figure in counts.
    if (counts.isEmpty()) {
        const data::Checked<qint64> total = data::parseMoney(totalTyped, QStringLiteral("cash counted"));
        if (!total.ok())
            return refuse(total.refusal);
        request.countedMinor = total.value;
    }
    // Asked first, with what the day still has open: Enter in any box of
    // the count comes here too.
    QList<data::BookingDetails> open;
    // A database failure while reading the day sheet ends the close before the question is asked.
    if (!withDatabase([&] {
            for (const data::BookingDetails& booking : data::daySheet(request.day).bookings) {
                if (stillOpen(booking))
                    open.append(booking);
            }
        }))
        return;
    if (!askYesNo(closeQuestion(request.day, open), kTitle))
        return;

    // Stays empty if the database fails. A refusal from closeDay is shown, and the typing is kept
    // for another try.
    std::optional<data::Checked<data::DayClose>> stored;
    if (!withDatabase([&] { stored = data::closeDay(request); }))
        return;
    if (!stored->ok())
        return refuse(stored->refusal);
    const data::DayClose& close = *stored->value;
    // Rereading the day shows the closed state, with its Z line and read-only count, before the
    // confirmation.
    m_reopened.clear();
    DateChooser1_Change();
    msgBox(QStringLiteral("The day is closed: Z %1. Counted %2, expected %3, difference %4.")
               .arg(close.zNumber)
               .arg(data::formatMoney(close.countedMinor), data::formatMoney(close.expectedCashMinor),
                    differenceText(close.differenceMinor)),
           MsgInformation, QStringLiteral("Day Closed"));
}

// Loads the report of the shown close; it is empty when the day is open or the database fails.
std::optional<data::ZReport> Form19::shownReport() const
{
    const std::optional<data::DayClose> close = shownClose();
    if (!close)
        return std::nullopt;
    std::optional<data::ZReport> report;
    if (!withDatabase([&] { report = data::zReport(close->zNumber); }))
        return std::nullopt;
    return report;
}

// The audit detail reads "Z <number>: <where>". A failure to write it is handled by withDatabase
// and does not undo the print or the save.
void Form19::recordReport(data::audit::Event event, int zNumber, const QString& where) const
{
    withDatabase(
        [&] { data::audit::record(event, desk::accountId(), QStringLiteral("Z %1: %2").arg(zNumber).arg(where)); });
}

QString Form19::chooseFile(int zNumber, const QString& title, const QString& extension, const QString& filter) const
{
    // Proposes the Documents folder, or the home folder when that is missing. For example, Z 7 as
    // PDF proposes z-report-7.pdf.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return saveFileDialog(title, QDir(folder).filePath(QStringLiteral("z-report-%1.%2").arg(zNumber).arg(extension)),
                          filter);
}

// Print: a preview of the Z report, printed from there on the chosen printer.
void Form19::Command2_Click()
{
    if (!requireOwner(data::Action::CloseDay))
        return;
    const std::optional<data::ZReport> report = shownReport();
    if (!report)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("z-report-%1").arg(report->close.zNumber));
    // drawn is set inside paint and reports whether rendering the report succeeded.
    bool drawn = false;
    const auto paint = [&](QPrinter& target) {
        withDatabase([&] { drawn = reports::renderZReport(*report, target, QDateTime::currentDateTime()); });
    };
    // When printWithPreview returns false, nothing is reported and nothing is recorded.
    if (!printWithPreview(printer, paint))
        return;
    if (!drawn) {
        msgBox(QStringLiteral("The report could not be printed."), MsgError, QStringLiteral("Print Failed"));
        return;
    }
    // The print goes into the audit trail, with the printer's name, only when the report was
    // drawn.
    recordReport(data::audit::Event::ZReportPrinted, report->close.zNumber, printer.printerName());
}

// Save as PDF.
void Form19::Command3_Click()
{
    if (!requireOwner(data::Action::CloseDay))
        return;
    const std::optional<data::ZReport> report = shownReport();
    if (!report)
        return;
    const QString path = chooseFile(report->close.zNumber, QStringLiteral("Save the Z report as PDF"),
                                    QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
    // An empty path means the dialog was left without a file; nothing is written or recorded.
    if (path.isEmpty())
        return;
    std::optional<base::Result<>> written;
    if (!withDatabase([&] { written = reports::writeZReportPdf(*report, path, QDateTime::currentDateTime()); }))
        return;
    // A failed write shows its error and is not recorded.
    if (!*written) {
        msgBox(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written->error()), MsgError,
               QStringLiteral("Save Failed"));
        return;
    }
    // The save is recorded with the native path first, then confirmed to the user.
    recordReport(data::audit::Event::ZReportSaved, report->close.zNumber, QDir::toNativeSeparators(path));
    msgBox(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), MsgInformation, QStringLiteral("Saved"));
}

// Save as CSV.
void Form19::Command4_Click()
{
    if (!requireOwner(data::Action::CloseDay))
        return;
    const std::optional<data::ZReport> report = shownReport();
    if (!report)
        return;
    const QString path = chooseFile(report->close.zNumber, QStringLiteral("Save the Z report as CSV"),
                                    QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    std::optional<base::Result<>> written;
    if (!withDatabase([&] { written = reports::writeZReportCsv(*report, path); }))
        return;
    if (!*written) {
        msgBox(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written->error()), MsgError,
               QStringLiteral("Save Failed"));
        return;
    }
    recordReport(data::audit::Event::ZReportSaved, report->close.zNumber, QDir::toNativeSeparators(path));
    msgBox(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), MsgInformation, QStringLiteral("Saved"));
}

// Reopen: with the reason typed beside it; the close's report is void from
// then on.
void Form19::Command5_Click()
{
    if (!requireOwner(data::Action::CloseDay))
        return;
    // Works only while a closed day is shown.
    const std::optional<data::DayClose> close = shownClose();
    if (!close)
        return;
    const QString reason = textBox("Text16").text().trimmed();
    // The reason is trimmed, so a reason of only spaces counts as none.
    if (reason.isEmpty()) {
        msgBox(QStringLiteral("Type the reason to reopen the day."), MsgWarning, QStringLiteral("Reopen"));
        return;
    }
    std::optional<data::Checked<data::DayReopening>> reopened;
    if (!withDatabase([&] { reopened = data::reopenDay(close->day, reason, desk::accountId()); }))
        return;
    // A refusal from reopenDay is shown, and the day stays closed.
    if (!reopened->ok()) {
        msgBox(reopened->refusal, MsgWarning, QStringLiteral("Reopen"));
        return;
    }
    // Set before rereading the day, so the status line shows the reopen. It lasts until the next
    // Load or the next close.
    m_reopened = QStringLiteral("Open again: the report of Z %1 is void (%2).").arg(close->zNumber).arg(reason);
    DateChooser1_Change();
    msgBox(QStringLiteral("The day is open again. The report of Z %1 is void.").arg(close->zNumber), MsgInformation,
           QStringLiteral("Day Reopened"));
}

} // namespace salon
