#include "screens/book/day_sheet_screen.h"

#include "data/error.h"
#include "data/services.h"
#include "data/till.h"
#include "runtime/message_box.h"
#include "runtime/runtime.h"
#include "screens/bookings/booking_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/bookings/refund_screen.h"
#include "screens/common/book_change.h"
#include "screens/common/desk_session.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/customers/customer_screen.h"
#include "screens/shell/home_screen.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

#include <algorithm>

namespace salon {
namespace {

constexpr int kQuarter = 15;
// How often the sheet looks whether another desk changed the day.
constexpr int kRefreshMs = 2000;

// The designed grid: a time column, and the barbers' columns sharing the rest.
constexpr int kGridWidth = 21840;
constexpr int kTimeColumn = 1080;
constexpr int kScrollBarAllowance = 360;

// What a cell keeps beside its text.
enum CellRole : int {
    StartRole = Qt::UserRole, // the quarter hour of its first row
    BarberRole,               // the column's barber id, or none
    BookingsRole,             // the ids of the bookings drawn in it, the chosen one first
    RowsStartRole,            // the minutes its rows cover, from the first row's start...
    RowsEndRole,              // ...to the last row's end
};

// The line at the current time.
const QColor kNowLine(0xE0, 0x10, 0x10);

// A status in colour; the block says it in words too.
QColor statusColour(data::Status status)
{
    switch (status) {
    case data::Status::Booked:
        return QColor(0xDC, 0xEB, 0xFF);
    case data::Status::Arrived:
        return QColor(0xFF, 0xE6, 0xA8);
    case data::Status::Done:
        return QColor(0xCF, 0xF0, 0xCF);
    case data::Status::NoShow:
        return QColor(0xF6, 0xC9, 0xC9);
    case data::Status::Cancelled:
        return QColor(0xE4, 0xE4, 0xE4);
    }
    return {};
}

const QColor kClosed(0xEE, 0xEE, 0xEE);

// "Sam · Haircut · booked", and ", paid" when a payment names it.
QString blockLine(const data::BookingDetails& booking)
{
    QString line = booking.name + QStringLiteral(" · ") + booking.service + QStringLiteral(" · ") +
                   data::statusText(booking.status);
    if (booking.paid)
        line += QStringLiteral(", paid");
    if (booking.overbooked)
        line += QStringLiteral(", booked over a clash");
    return line;
}

// "Sam's booking at 10:00–10:30 (Haircut) with Ali"
QString describe(const data::BookingDetails& booking)
{
    QString text = booking.name + QStringLiteral("'s booking at ") + data::rangeText(booking.time) +
                   QStringLiteral(" (") + booking.service + u')';
    if (!booking.barber.isEmpty())
        text += QStringLiteral(" with ") + booking.barber;
    return text;
}

// Paints a cell as the table does, with the line at the current time drawn
// over its background and under its text, so that the line never strikes a
// booking's words through (a paid booking must not look cancelled). The line
// is painted with the cell, where the cell is now: it is in its place from
// the first frame, whatever height the rows were given.
class NowLineDelegate : public QStyledItemDelegate {
public:
    // `nowMinute` gives the current minute of the day the sheet shows, or
    // nothing when that day is not today.
    NowLineDelegate(QObject* parent, std::function<std::optional<int>()> nowMinute)
        : QStyledItemDelegate(parent)
        , m_nowMinute(std::move(nowMinute))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::optional<int> now = m_nowMinute();
        const QVariant start = index.data(RowsStartRole);
        const QVariant end = index.data(RowsEndRole);
        if (!now || !start.isValid() || !end.isValid() || *now < start.toInt() || *now >= end.toInt() ||
            end.toInt() <= start.toInt()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();

        QStyleOptionViewItem background = cell;
        background.text.clear();
        background.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        const QRect& r = cell.rect;
        const int thickness = std::max(3, cell.fontMetrics.height() / 6);
        const int y = r.top() + r.height() * (*now - start.toInt()) / (end.toInt() - start.toInt());
        painter->fillRect(QRect(r.left(), y - (thickness - 1) / 2, r.width(), thickness), kNowLine);

        cell.backgroundBrush = Qt::NoBrush;
        cell.state &= ~QStyle::State_Selected;
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    }

private:
    std::function<std::optional<int>()> m_nowMinute;
};

// Calls a function for a key pressed in the grid before the grid sees it;
// the function says whether it took the key.
class KeyFilter : public QObject {
public:
    KeyFilter(QObject* parent, std::function<bool(QKeyEvent*)> onKey)
        : QObject(parent)
        , m_onKey(std::move(onKey))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            bool taken = false;
            runtime::runHandler([&] { taken = m_onKey(static_cast<QKeyEvent*>(event)); });
            return taken;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent*)> m_onKey;
};

} // namespace

Form16::Form16()
    : Screen("Form16", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form16::build(Form& f)
{
    const FontSpec navFont{"Calibri", 14.25, Semibold};
    const FontSpec actionFont{"Lucida Fax", 14.25, Semibold};
    Form panel = f.frame({.name = "Frame1", .at = {240, 240, 22320, 11880}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    const auto action = [&](const char* name, const char* caption, int x, int tabIndex) {
        return panel.button({.name = name,
                             .caption = QString::fromLatin1(caption),
                             .at = {x, 10920, 2415, 675},
                             .font = actionFont,
                             .backColor = 0x00FF8080,
                             .tabIndex = tabIndex});
    };

    CommandButton* move = action("Command9", "Move", 12840, 11);
    CommandButton* cancel = action("Command8", "Cancel", 10320, 10);
    CommandButton* noShow = action("Command7", "No-show", 7800, 9);
    CommandButton* done = action("Command6", "Done", 5280, 8);
    CommandButton* arrived = action("Command5", "Arrived", 2760, 7);
    CommandButton* book = action("Command4", "Book", 240, 6);
    panel.label({.name = "Label2",
                 .caption = QString(),
                 .at = {240, 10320, 21840, 495},
                 .font = {"Calibri", 12, Regular, true},
                 .transparent = true,
                 .tabIndex = 14});
    Table* grid = panel.table({.name = "Table1",
                               .at = {240, 1080, kGridWidth, 9120},
                               .font = {"Calibri", 11.25},
                               .columns = {{QStringLiteral("Time"), kTimeColumn}},
                               .tabIndex = 1,
                               .accessibleName = QStringLiteral("Day Sheet")});
    Label* back = panel.label({.name = "Label3",
                               .caption = QStringLiteral("Back To Home"),
                               .at = {18120, 240, 3960, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 12,
                               .alignment = Qt::AlignCenter});
    CommandButton* today = panel.button({.name = "Command3",
                                         .caption = QStringLiteral("Today"),
                                         .at = {13800, 240, 1800, 555},
                                         .font = navFont,
                                         .backColor = 0x00FFFFFF,
                                         .tabIndex = 5});
    CommandButton* next = panel.button({.name = "Command2",
                                        .caption = QStringLiteral("Next day"),
                                        .at = {11760, 240, 1920, 555},
                                        .font = navFont,
                                        .backColor = 0x00FFFFFF,
                                        .tabIndex = 4});
    DateChooser* day = panel.dateChooser({.name = "DateChooser1",
                                          .at = {8880, 240, 2760, 555},
                                          .font = {"Calibri", 18},
                                          .tabIndex = 3,
                                          .accessibleName = QStringLiteral("Day")});
    CommandButton* previous = panel.button({.name = "Command1",
                                            .caption = QStringLiteral("Previous day"),
                                            .at = {6000, 240, 2040, 555},
                                            .font = navFont,
                                            .backColor = 0x00FFFFFF,
                                            .tabIndex = 2});
    panel.label({.name = "Label4",
                 .caption = QStringLiteral("Day"),
                 .at = {8160, 270, 720, 495},
                 .font = {"Calibri", 18, Regular, true},
                 .transparent = true,
                 .tabIndex = 15});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("Day Sheet"),
                 .at = {240, 120, 5400, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 13});
    QTimer* refresh = f.timer({.name = "Timer1", .intervalMs = kRefreshMs});
    f.image({.name = "Image1", .picture = ":/assets/login_background.jpg", .at = {0, 0, 22815, 12375}});

    // The grid is chosen cell by cell; a block's text wraps within it.
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setWordWrap(true);
    grid->setTextElideMode(Qt::ElideNone);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The chosen cell keeps its status colour under a tint.
    QPalette tint = grid->palette();
    tint.setColor(QPalette::Highlight, QColor(0x10, 0x60, 0xC0, 0x55));
    tint.setColor(QPalette::HighlightedText, Qt::black);
    grid->setPalette(tint);
    // A large display shows more of the day, in quarter hours as tall as
    // designed.
    grid->setRowsGrowNoLarger(true);
    grid->setItemDelegate(new NowLineDelegate(grid, [this] { return nowMinute(); }));
    auto* keys = new KeyFilter(grid, [this](QKeyEvent* event) { return key(event); });
    grid->installEventFilter(keys);
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid,
                     [this] { runtime::runHandler([this] { updateButtons(); }); });
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, grid, [this] { runtime::runHandler([this] { act(); }); });

    onChange(day, [this] { DateChooser1_Change(); });
    onTimer(refresh, [this] { Timer1_Timer(); });
    onClick(previous, [this] { dateChooser("DateChooser1").setDate(m_day.addDays(-1)); });
    onClick(next, [this] { dateChooser("DateChooser1").setDate(m_day.addDays(1)); });
    onClick(today, [this] { dateChooser("DateChooser1").setDate(data::bookNow().date()); });
    onClick(book, [this] {
        if (m_moving)
            moveHere();
        else
            bookSlot();
    });
    onClick(arrived, [this] { markStatus(data::Status::Arrived); });
    onClick(done, [this] { markStatus(data::Status::Done); });
    onClick(noShow, [this] { markStatus(data::Status::NoShow); });
    onClick(cancel, [this] {
        if (m_moving)
            stopMove();
        else
            cancelChosen();
    });
    onClick(move, [this] { startMove(); });
    onClick(back, [this] { switchTo<Form2>(*this); });
}

// Opens on the day asked for (today unless another was), at the current
// time or the day's first booking.
void Form16::Load()
{
    if (!m_day.isValid())
        m_day = data::bookNow().date();
    m_moving.reset();
    DateChooser& chooser = dateChooser("DateChooser1");
    {
        const QSignalBlocker quiet(chooser);
        chooser.setDate(m_day);
    }
    reload();
    table("Table1").setFocus();
}

void Form16::DateChooser1_Change()
{
    const QDate chosen = dateChooser("DateChooser1").date();
    if (chosen == m_day)
        return;
    m_day = chosen;
    table("Table1").setCurrentCell(-1, -1);
    reload();
}

// Another desk's change shows within a refresh; a database that cannot be
// read leaves the sheet as it was and says so.
void Form16::Timer1_Timer()
{
    if (!isLoaded())
        return;
    table("Table1").viewport()->update(); // the line follows the clock
    data::DayStamp stamp;
    try {
        stamp = data::dayStamp(m_day);
    } catch (const data::DatabaseError&) {
        m_readFailed = true;
        showHint();
        return;
    }
    if (m_readFailed || !(stamp == m_sheet.stamp))
        reload();
}

void Form16::reload()
{
    // A failure is reported once; while it lasts the sheet stays as it was
    // and the refresh tries again quietly.
    data::DaySheet sheet;
    bool read = false;
    if (m_readFailed) {
        try {
            sheet = data::daySheet(m_day);
            read = true;
        } catch (const data::DatabaseError&) {
        }
    } else {
        read = withDatabase([&] { sheet = data::daySheet(m_day); });
    }
    if (!read) {
        m_readFailed = true;
        showHint();
        return;
    }
    m_readFailed = false;
    m_sheet = std::move(sheet);
    fill();
}

const data::BookingDetails* Form16::booking(qint64 id) const
{
    for (const data::BookingDetails& b : m_sheet.bookings) {
        if (b.id == id)
            return &b;
    }
    return nullptr;
}

// Lays the day out: a column per barber (and one for bookings without a
// barber, when there are any or no barbers at all), a row per quarter hour,
// each group of overlapping bookings of a column one block over its rows.
void Form16::fill()
{
    Table& grid = table("Table1");
    // Keep the chosen cell: the same booking, else the same slot.
    const std::optional<Cell> was = chosenCell();
    // (Stored ids start at 1.)
    const qint64 wasBooking = was && !was->bookings.isEmpty() ? was->bookings.front() : 0;

    m_columns.clear();
    QList<TableColumn> columns{{QStringLiteral("Time"), kTimeColumn}};
    for (const data::SheetBarber& barber : m_sheet.barbers)
        m_columns.append(barber.id);
    const bool withoutBarber =
        m_sheet.barbers.isEmpty() || std::any_of(m_sheet.bookings.cbegin(), m_sheet.bookings.cend(),
                                                 [](const data::BookingDetails& b) { return !b.barberId; });
    if (withoutBarber)
        m_columns.append(std::nullopt);
    const int share =
        std::max(1440, (kGridWidth - kTimeColumn - kScrollBarAllowance) / std::max<int>(1, m_columns.size()));
    for (int c = 0; c < m_columns.size(); ++c) {
        QString caption = QStringLiteral("No barber");
        if (c < m_sheet.barbers.size()) {
            const data::SheetBarber& barber = m_sheet.barbers.at(c);
            caption = barber.name;
            if (!barber.active)
                caption += QStringLiteral(" (inactive)");
            else if (!barber.hours.works)
                caption += QStringLiteral(" (off)");
        }
        columns.append({caption, share, Qt::AlignLeft});
    }

    const data::TimeRange span = data::sheetSpan(m_sheet);
    const int rows = std::max(0, (span.end - span.start) / kQuarter);

    grid.setUpdatesEnabled(false);
    grid.clearSpans();
    grid.clear();
    grid.setColumns(columns);
    grid.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        const int start = span.start + r * kQuarter;
        auto* time = new QTableWidgetItem(data::clockText(start));
        time->setFlags(Qt::ItemIsEnabled);
        time->setData(RowsStartRole, start);
        time->setData(RowsEndRole, start + kQuarter);
        time->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
        if (start % 60 != 0)
            time->setForeground(QColor(0x70, 0x70, 0x70));
        grid.setItem(r, 0, time);
        for (int c = 0; c < m_columns.size(); ++c) {
            auto* slot = new QTableWidgetItem;
            slot->setData(StartRole, start);
            slot->setData(RowsStartRole, start);
            slot->setData(RowsEndRole, start + kQuarter);
            slot->setData(BarberRole, m_columns.at(c) ? QVariant(*m_columns.at(c)) : QVariant());
            const QString who = grid.horizontalHeaderItem(c + 1)->text();
            QString state = QStringLiteral("free");
            if (c < m_sheet.barbers.size()) {
                const data::DayHours& hours = m_sheet.barbers.at(c).hours;
                const data::TimeRange quarter{start, start + kQuarter};
                if (!hours.works || !hours.open.contains(quarter)) {
                    state = QStringLiteral("not working");
                    slot->setBackground(kClosed);
                } else if (hours.pause && hours.pause->overlaps(quarter)) {
                    state = QStringLiteral("break");
                    slot->setBackground(kClosed);
                    if (start == hours.pause->start || r == 0)
                        slot->setText(QStringLiteral("Break"));
                    slot->setForeground(QColor(0x60, 0x60, 0x60));
                }
            }
            slot->setData(Qt::AccessibleTextRole, who + u' ' + data::clockText(start) + QStringLiteral(", ") + state);
            grid.setItem(r, c + 1, slot);
        }
    }

    // The blocks: in each column, bookings that overlap one another share
    // one block; the one that holds the slot comes first and gives it its
    // colour.
    for (int c = 0; c < m_columns.size(); ++c) {
        QList<const data::BookingDetails*> inColumn;
        for (const data::BookingDetails& b : m_sheet.bookings) {
            if (b.barberId == m_columns.at(c) && b.hasTime())
                inColumn.append(&b);
        }
        std::sort(inColumn.begin(), inColumn.end(),
                  [](const auto* a, const auto* b) { return a->time.start < b->time.start; });
        for (qsizetype i = 0; i < inColumn.size();) {
            data::TimeRange block = inColumn.at(i)->time;
            QList<const data::BookingDetails*> group{inColumn.at(i)};
            qsizetype j = i + 1;
            while (j < inColumn.size() && inColumn.at(j)->time.start < block.end) {
                block.end = std::max(block.end, inColumn.at(j)->time.end);
                group.append(inColumn.at(j));
                ++j;
            }
            i = j;
            std::stable_partition(group.begin(), group.end(), [](const auto* b) { return data::holdsSlot(b->status); });
            const int firstRow = std::clamp((block.start - span.start) / kQuarter, 0, std::max(0, rows - 1));
            const int lastRow = std::clamp((block.end - span.start + kQuarter - 1) / kQuarter, firstRow + 1, rows);
            QStringList lines;
            QStringList spoken;
            QVariantList ids;
            for (const data::BookingDetails* b : group) {
                lines << (group.size() > 1 ? data::rangeText(b->time) + u' ' : QString()) + blockLine(*b);
                spoken << data::rangeText(b->time) + QStringLiteral(", ") + blockLine(*b);
                ids << b->id;
            }
            QTableWidgetItem* cell = grid.item(firstRow, c + 1);
            cell->setText(lines.join(u'\n'));
            cell->setToolTip(spoken.join(u'\n'));
            cell->setData(StartRole, block.start);
            cell->setData(RowsStartRole, span.start + firstRow * kQuarter);
            cell->setData(RowsEndRole, span.start + lastRow * kQuarter);
            cell->setData(BookingsRole, ids);
            cell->setBackground(statusColour(group.front()->status));
            cell->setForeground(group.front()->status == data::Status::Cancelled ? QColor(0x60, 0x60, 0x60)
                                                                                 : QColor(Qt::black));
            cell->setData(Qt::AccessibleTextRole,
                          grid.horizontalHeaderItem(c + 1)->text() + u' ' + spoken.join(QStringLiteral("; ")));
            if (lastRow - firstRow > 1)
                grid.setSpan(firstRow, c + 1, lastRow - firstRow, 1);
        }
    }
    grid.setUpdatesEnabled(true);

    // Back to the chosen cell: its booking where it is now, else its slot;
    // on a fresh day, the current time today or the first booking.
    int row = -1;
    int column = -1;
    for (int r = 0; r < rows && wasBooking > 0 && row < 0; ++r) {
        for (int c = 1; c <= m_columns.size(); ++c) {
            if (grid.item(r, c)->data(BookingsRole).toList().contains(wasBooking)) {
                row = r;
                column = c;
                break;
            }
        }
    }
    if (row < 0 && was) {
        row = std::clamp((was->start - span.start) / kQuarter, 0, rows - 1);
        const qsizetype index = m_columns.indexOf(was->barberId);
        column = index >= 0 ? static_cast<int>(index) + 1 : 1;
    }
    if (row < 0 && rows > 0) {
        const QDateTime now = data::bookNow();
        int minute = span.start;
        if (m_day == now.date())
            minute = now.time().hour() * 60 + now.time().minute();
        else if (const auto first = std::find_if(m_sheet.bookings.cbegin(), m_sheet.bookings.cend(),
                                                 [](const data::BookingDetails& b) { return b.hasTime(); });
                 first != m_sheet.bookings.cend())
            minute = first->time.start;
        row = std::clamp((minute - span.start) / kQuarter, 0, rows - 1);
        column = 1;
    }
    if (row >= 0 && column >= 1 && column <= m_columns.size()) {
        grid.setCurrentCell(row, column);
        grid.scrollToItem(grid.item(row, column), QAbstractItemView::EnsureVisible);
    }
    updateButtons();
}

std::optional<int> Form16::nowMinute() const
{
    const QDateTime now = data::bookNow();
    if (m_day != now.date())
        return std::nullopt;
    return now.time().hour() * 60 + now.time().minute();
}

std::optional<Form16::Cell> Form16::chosenCell() const
{
    if (!isLoaded())
        return std::nullopt;
    const Table& grid = table("Table1");
    const QTableWidgetItem* item = grid.currentItem();
    if (!item || grid.currentColumn() < 1)
        return std::nullopt;
    Cell cell;
    cell.start = item->data(StartRole).toInt();
    const QVariant barber = item->data(BarberRole);
    if (barber.isValid())
        cell.barberId = barber.toLongLong();
    for (const QVariant& id : item->data(BookingsRole).toList())
        cell.bookings.append(id.toLongLong());
    return cell;
}

std::optional<data::BookingDetails> Form16::chosenBooking() const
{
    const std::optional<Cell> cell = chosenCell();
    if (!cell || cell->bookings.isEmpty())
        return std::nullopt;
    if (const data::BookingDetails* found = booking(cell->bookings.front()))
        return *found;
    return std::nullopt;
}

// The buttons that fit the chosen cell, and the line that says what to do.
void Form16::updateButtons()
{
    if (!isLoaded())
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    const bool slot = chosenCell().has_value();
    const bool open = chosen && (chosen->status == data::Status::Booked || chosen->status == data::Status::Arrived);
    const bool late = chosen && chosen->status == data::Status::NoShow;
    button("Command4").setEnabled(slot);
    button("Command5").setEnabled(!m_moving && (open || late) && chosen->status != data::Status::Arrived);
    button("Command6").setEnabled(!m_moving && (open || late));
    button("Command7").setEnabled(!m_moving && chosen && chosen->status == data::Status::Booked);
    button("Command8").setEnabled(m_moving || open);
    button("Command9").setEnabled(!m_moving && open);
    button("Command4").setText(m_moving ? QStringLiteral("Move here") : QStringLiteral("Book"));
    // Elsewhere Cancel cancels the booking; while moving, it stops the move.
    button("Command8").setText(m_moving ? QStringLiteral("Stop moving") : QStringLiteral("Cancel"));
    showHint();
}

void Form16::showHint()
{
    if (!isLoaded())
        return;
    QString hint;
    if (m_readFailed) {
        hint = QStringLiteral("The database cannot be read: the sheet shows the day as it was. It tries again "
                              "every few seconds.");
    } else if (m_moving) {
        const data::BookingDetails* moving = booking(*m_moving);
        hint = QStringLiteral("Moving ") + (moving ? describe(*moving) : QStringLiteral("the booking")) +
               QStringLiteral(": choose the new slot (another day too) and press Enter; Esc stops.");
    } else if (m_sheet.barbers.isEmpty()) {
        hint = QStringLiteral("No barbers yet: the salon's owner adds them with BARBERS on the home screen. Until "
                              "then a booking has no barber.");
    } else {
        hint = QStringLiteral("Arrow keys choose a slot. Enter books a free slot or lists what can be done with a "
                              "booking: A arrived, D done, N no-show, C cancel, M move, R refund, U its customer.");
    }
    label("Label2").setText(hint);
}

bool Form16::key(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        act();
        return true;
    case Qt::Key_Escape:
        if (!m_moving)
            return false;
        stopMove();
        return true;
    case Qt::Key_A:
        markStatus(data::Status::Arrived);
        return true;
    case Qt::Key_D:
        markStatus(data::Status::Done);
        return true;
    case Qt::Key_N:
        markStatus(data::Status::NoShow);
        return true;
    case Qt::Key_C:
        cancelChosen();
        return true;
    case Qt::Key_M:
        startMove();
        return true;
    case Qt::Key_R:
        refundChosen();
        return true;
    case Qt::Key_U:
        customerOfChosen();
        return true;
    default:
        return false;
    }
}

void Form16::act()
{
    if (m_moving) {
        moveHere();
        return;
    }
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen || !(chosen->status == data::Status::Booked || chosen->status == data::Status::Arrived ||
                     chosen->status == data::Status::NoShow || chosen->paid)) {
        bookSlot();
        return;
    }
    // What can be done with this booking, each with its key.
    Table& grid = table("Table1");
    QMenu menu(grid.window());
    menu.setObjectName(QStringLiteral("BookingMenu"));
    menu.setAccessibleName(describe(*chosen));
    const auto offer = [&](const char* caption, const char* buttonName) {
        QAction* action = menu.addAction(QString::fromLatin1(caption));
        action->setEnabled(button(buttonName).isEnabled());
        action->setData(QString::fromLatin1(buttonName));
    };
    offer("&Arrived", "Command5");
    offer("&Done", "Command6");
    offer("&No-show", "Command7");
    offer("&Cancel", "Command8");
    offer("&Move", "Command9");
    // A paid booking's payment may be refunded, by the owner.
    QAction* refund = chosen->paid ? menu.addAction(QStringLiteral("&Refund")) : nullptr;
    QAction* customer = menu.addAction(QStringLiteral("C&ustomer"));
    const QRect cell = grid.visualRect(grid.currentIndex());
    QAction* picked = menu.exec(grid.viewport()->mapToGlobal(cell.bottomLeft()));
    if (!picked)
        return;
    if (picked == refund) {
        refundChosen();
        return;
    }
    if (picked == customer) {
        customerOfChosen();
        return;
    }
    button(picked->data().toString().toLatin1().constData()).click();
}

// Opens the refund of the chosen booking's payment over the sheet, for the
// owner; a booking without a payment has nothing to refund.
void Form16::refundChosen()
{
    if (m_moving)
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen || !chosen->paid || !requireOwner(data::Action::Refund))
        return;
    std::optional<qint64> payment;
    if (!withDatabase([&] { payment = data::paymentOfBooking(chosen->id); }) || !payment)
        return;
    form<Form18>().setPayment(*payment);
    showWithoutClosing<Form18>();
}

// Opens the record of the chosen booking's customer over the sheet; its Back
// comes back here. A booking with no name belongs to no customer.
void Form16::customerOfChosen()
{
    if (m_moving)
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen)
        return;
    std::optional<qint64> customer;
    if (!withDatabase([&] { customer = data::customerOfBooking(chosen->id); }))
        return;
    if (!customer) {
        msgBox(QStringLiteral("This booking has no name, so it belongs to no customer."), MsgInformation,
               QStringLiteral("Customer"));
        return;
    }
    form<Form20>().setCustomer(*customer, [this] {
        if (isLoaded())
            reload();
    });
    showWithoutClosing<Form20>();
}

// Opens the booking screen for the chosen slot: its day, its start and the
// barber of its column.
void Form16::bookSlot()
{
    const std::optional<Cell> cell = chosenCell();
    if (!cell)
        return;
    form<Form11>().proposeSlot(m_day, cell->start, cell->barberId);
    switchTo<Form11>(*this);
}

bool Form16::change(const std::function<data::BookOutcome(bool overbook)>& attempt)
{
    const std::optional<data::BookOutcome> outcome = changeBook(attempt, QStringLiteral("Booking Not Changed"));
    reload();
    return outcome.has_value();
}

void Form16::markStatus(data::Status status)
{
    if (m_moving)
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen)
        return;
    // A no-show before the start is a slip of the key more often than not.
    if (status == data::Status::NoShow && chosen->hasTime() &&
        data::bookNow() < QDateTime(chosen->day, QTime(0, 0)).addSecs(static_cast<qint64>(chosen->time.start) * 60) &&
        !askYesNo(describe(*chosen) + QStringLiteral(" has not started yet: it starts at ") +
                      data::clockText(chosen->time.start) +
                      QStringLiteral(".\nMark it a no-show now? Its slot is free again."),
                  QStringLiteral("No-show")))
        return;
    const qint64 id = chosen->id;
    if (!change([&](bool overbook) { return data::setStatus(id, status, desk::accountId(), overbook); }))
        return;
    // Done: the payment for its price, unless one was taken already.
    if (status != data::Status::Done || chosen->paid)
        return;
    const data::BookingDetails* now = booking(id);
    if (now && now->paid)
        return;
    const std::optional<data::Service> service = data::serviceNamed(chosen->service);
    if (!service)
        return;
    form<Form12>().setprice(service->price);
    form<Form12>().setBookingFromSheet(id, chosen->service, chosen->name);
    showWithoutClosing<Form12>();
}

// Cancel asks first; the booking stays, marked cancelled, and its slot is
// free again.
void Form16::cancelChosen()
{
    if (m_moving)
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen || !(chosen->status == data::Status::Booked || chosen->status == data::Status::Arrived))
        return;
    if (!askYesNo(QStringLiteral("Cancel ") + describe(*chosen) + QStringLiteral(" on ") +
                      chosen->day.toString(QStringLiteral("yyyy-MM-dd")) +
                      QStringLiteral("?\nThe booking stays, marked cancelled, and the slot is free again."),
                  QStringLiteral("Cancel Booking")))
        return;
    const qint64 id = chosen->id;
    change([&](bool) { return data::setStatus(id, data::Status::Cancelled, desk::accountId()); });
}

void Form16::startMove()
{
    if (m_moving)
        return;
    const std::optional<data::BookingDetails> chosen = chosenBooking();
    if (!chosen || !(chosen->status == data::Status::Booked || chosen->status == data::Status::Arrived))
        return;
    m_moving = chosen->id;
    updateButtons();
}

// Moves the booking to the chosen slot, checked like a new booking; it stays
// where it was when the slot will not do.
void Form16::moveHere()
{
    const std::optional<Cell> cell = chosenCell();
    if (!m_moving || !cell)
        return;
    const qint64 id = *m_moving;
    const data::Move move{.day = m_day, .start = cell->start, .barberId = cell->barberId};
    m_moving.reset();
    if (!change([&](bool overbook) {
            data::Move asked = move;
            asked.overbook = overbook;
            return data::moveBooking(id, asked, desk::accountId());
        }))
        m_moving = id; // still moving: another slot may do
    updateButtons();
}

void Form16::stopMove()
{
    m_moving.reset();
    updateButtons();
}

} // namespace salon
