#include "screens/book/barbers_screen.h"

#include "runtime/message_box.h"
#include "screens/common/owner_only.h"
#include "screens/common/with_database.h"
#include "screens/shell/home_screen.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QStringListModel>

#include <array>

namespace salon {

namespace {

const QString kTitle = QStringLiteral("Barbers");
const QString kOff = QStringLiteral("Off");
const QString kNone = QStringLiteral("None");

constexpr int kDays = 7;
constexpr int kBoxesPerDay = 4; // from, to, break from, break to
constexpr int kQuarter = 15;
constexpr int kFirstHourTab = 6; // after the list, the name box and its three buttons

// What each of a day's four boxes is called, after the weekday's name.
constexpr std::array<const char*, kBoxesPerDay> kBoxRoles{"from", "to", "break from", "break to"};

// "Combo1" is Monday's "from", "Combo4" its "break to", "Combo28" Sunday's.
QByteArray boxName(int day, int role)
{
    return "Combo" + QByteArray::number(day * kBoxesPerDay + role + 1);
}

QString weekday(int day)
{
    return QLocale::c().dayName(day + 1, QLocale::LongFormat);
}

// "10:00–19:00", the hours every new barber starts with (every day alike).
QString salonDay()
{
    return data::rangeText(data::salonHours()[0].open);
}

QString quoted(const QString& name)
{
    return u'"' + name + u'"';
}

// Minutes after midnight of a box's "10:15"; none for "Off" or "None".
std::optional<int> minutesIn(const QString& text)
{
    const QStringList parts = text.split(u':');
    bool hoursOk = false;
    bool minutesOk = false;
    if (parts.size() != 2)
        return std::nullopt;
    const int hours = parts[0].toInt(&hoursOk);
    const int minutes = parts[1].toInt(&minutesOk);
    if (!hoursOk || !minutesOk)
        return std::nullopt;
    return hours * 60 + minutes;
}

// Chooses the entry of `minutes` in a box of times; a time off the quarter
// hours (stored some other way) gets an entry of its own, in its place.
void chooseTime(ComboBox& box, int minutes)
{
    const QString text = data::clockText(minutes);
    int index = box.findText(text);
    if (index < 0) {
        index = box.count();
        for (int i = 0; i < box.count(); ++i) {
            const std::optional<int> there = minutesIn(box.itemText(i));
            if (there && *there > minutes) {
                index = i;
                break;
            }
        }
        // The boxes of a kind share one list: this box needs a list of its own.
        if (const auto* shared = qobject_cast<QStringListModel*>(box.model()); shared && shared->parent() != &box)
            box.setModel(new QStringListModel(shared->stringList(), &box));
        box.insertItem(index, text);
    }
    box.setCurrentIndex(index);
}

} // namespace

Form17::Form17()
    : Screen("Form17", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form17::build(Form& f)
{
    const FontSpec buttonFont{"Lucida Fax", 15.75, Semibold, true};
    const FontSpec captionFont{"Calibri", 15.75, Regular, true};
    const FontSpec boxFont{"Calibri", 15.75};
    const auto button = [&](Form& in, const char* name, const char* caption, Twips at, int tabIndex) {
        return in.button({.name = name,
                          .caption = QString::fromLatin1(caption),
                          .at = at,
                          .font = buttonFont,
                          .backColor = 0x00FF8080,
                          .tabIndex = tabIndex});
    };

    // Everything lies on a white panel over the background picture: the
    // barbers on the left with what can be done with the chosen one, his
    // hours on the right.
    Form panel = f.frame({.name = "Frame1", .at = {480, 360, 21840, 10920}, .backColor = 0x00FFFFFF, .tabIndex = 0});
    panel.label({.name = "Label14", // what the hours mean, under them
                 .caption = QStringLiteral("For each day: from and to on the quarter hour, or Off for a day he does "
                                           "not work, and at most one break inside his hours (None for none). "
                                           "Bookings already made stay where they are."),
                 .at = {9360, 9240, 11820, 1095},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .tabIndex = 49});
    CommandButton* save = button(panel, "Command4", "Save hours", {17520, 8400, 3660, 615}, 34);
    // The grid of hours: a row per weekday, Monday first, each box on the
    // quarter hours of the day. The boxes of a kind share one list of them,
    // made once for the screen rather than once for each of the 28 boxes.
    QStringList times;
    for (int minutes = 0; minutes <= data::kMinutesPerDay; minutes += kQuarter)
        times << data::clockText(minutes);
    auto* fromTimes = new QStringListModel(QStringList{kOff} + times, window());
    auto* toTimes = new QStringListModel(times, window());
    auto* breakTimes = new QStringListModel(QStringList{kNone} + times, window());
    for (int day = kDays - 1; day >= 0; --day) {
        const int top = 2400 + day * 840;
        for (int role = kBoxesPerDay - 1; role >= 0; --role) {
            const QByteArray name = boxName(day, role);
            ComboBox* box =
                panel.comboBox({.name = name.constData(),
                                .at = {11520 + role * 2460, top, 2280, 555},
                                .font = boxFont,
                                .tabIndex = kFirstHourTab + day * kBoxesPerDay + role,
                                .accessibleName = weekday(day) + u' ' + QString::fromLatin1(kBoxRoles[role])});
            box->setModel(role == 0 ? fromTimes : role == 1 ? toTimes : breakTimes);
        }
        panel.label({.name = QByteArray("Label" + QByteArray::number(7 + day)).constData(),
                     .caption = weekday(day),
                     .at = {9360, top, 2040, 555},
                     .font = captionFont,
                     .transparent = true,
                     .tabIndex = 41 + day,
                     .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    }
    static constexpr std::array<const char*, kBoxesPerDay> kHeadings{"From", "To", "Break from", "Break to"};
    for (int role = 0; role < kBoxesPerDay; ++role)
        panel.label({.name = QByteArray("Label" + QByteArray::number(3 + role)).constData(),
                     .caption = QString::fromLatin1(kHeadings[role]),
                     .at = {11520 + role * 2460, 1860, 2280, 495},
                     .font = {"Calibri", 15.75, Bold},
                     .transparent = true,
                     .tabIndex = 37 + role});
    panel.label({.name = "Label2", // whose hours the grid shows
                 .caption = QString(),
                 .at = {9360, 1200, 11820, 495},
                 .font = {"Calibri", 15.75, Bold},
                 .transparent = true,
                 .tabIndex = 36});
    panel.label({.name = "Label15", // what to do, under the list; how to begin on an empty list
                 .caption = QString(),
                 .at = {360, 9240, 8400, 1095},
                 .font = {"Calibri", 11.25, Regular, true},
                 .transparent = true,
                 .tabIndex = 50});
    CommandButton* state = button(panel, "Command3", "Make inactive", {5760, 8400, 3000, 615}, 5);
    CommandButton* rename = button(panel, "Command2", "Rename", {3060, 8400, 2520, 615}, 4);
    CommandButton* add = button(panel, "Command1", "Add", {360, 8400, 2520, 615}, 3);
    TextBox* name = panel.textBox({.name = "Text1",
                                   .at = {2640, 7680, 6120, 555},
                                   .font = {"Calibri", 18},
                                   .tabIndex = 2,
                                   .accessibleName = QStringLiteral("Barber name")});
    panel.label({.name = "Label16",
                 .caption = QStringLiteral("Barber name"),
                 .at = {360, 7710, 2160, 495},
                 .font = {"Calibri", 18, Regular, true},
                 .transparent = true,
                 .tabIndex = 51,
                 .alignment = Qt::AlignLeft | Qt::AlignVCenter});
    Table* list = panel.table({.name = "Table1",
                               .at = {360, 1200, 8400, 6240},
                               .font = {"Calibri", 12},
                               .columns = {{QStringLiteral("Name"), 5700}, {QStringLiteral("State"), 2400}},
                               .tabIndex = 1,
                               .accessibleName = QStringLiteral("The Barbers")});
    Label* home = panel.label({.name = "Label17",
                               .caption = QStringLiteral("Back To Home"),
                               .at = {17520, 240, 3660, 555},
                               .font = {"Lucida Fax", 15.75, Semibold},
                               .foreColor = SysColor::WindowText,
                               .backColor = 0x00FF8080,
                               .tabIndex = 35,
                               .alignment = Qt::AlignCenter});
    panel.label({.name = "Label1",
                 .caption = QStringLiteral("The Barbers"),
                 .at = {360, 120, 8415, 855},
                 .font = {"Lucida Fax", 30, Semibold, true},
                 .transparent = true,
                 .tabIndex = 52});
    f.image({.name = "Image1", .picture = ":/assets/login_background.jpg", .at = {0, 0, 22815, 12375}});

    onChange(list, [this] { Table1_Change(); });
    onClick(add, [this] { Command1_Click(); });
    pressOnEnter({name}, add);
    onClick(rename, [this] { Command2_Click(); });
    onClick(state, [this] { Command3_Click(); });
    onClick(save, [this] { Command4_Click(); });
    for (int day = 0; day < kDays; ++day) {
        for (int role = 0; role < kBoxesPerDay; ++role)
            onChange(&comboBox(boxName(day, role).constData()), [this, day, role] {
                if (m_showing)
                    return;
                m_hoursChanged = true;
                if (role == 0)
                    followWorking(day);
            });
    }
    onClick(home, [this] { Label17_Click(); });
}

// Opens on every barber, none chosen.
void Form17::Load()
{
    refresh(std::nullopt);
}

bool Form17::holdsUnsavedTyping() const
{
    if (!isLoaded())
        return false;
    const std::optional<data::Barber> barber = chosen();
    const QString typed = textBox("Text1").text();
    return m_hoursChanged || (barber ? typed != barber->name : !typed.isEmpty());
}

void Form17::refresh(std::optional<qint64> choose)
{
    QList<data::Barber> read;
    if (!withDatabase([&] { read = data::barbers(); }))
        return;
    m_barbers = read;
    QList<QStringList> rows;
    for (const data::Barber& barber : std::as_const(m_barbers))
        rows.append({barber.name, barber.active ? QStringLiteral("active") : QStringLiteral("inactive")});
    Table& list = table("Table1");
    {
        const QSignalBlocker quiet(list);
        list.setRows(rows);
        list.clearSelection();
        list.setCurrentCell(-1, -1);
        for (int row = 0; choose && row < m_barbers.size(); ++row) {
            if (m_barbers.at(row).id == *choose)
                list.selectRow(row);
        }
    }
    label("Label15").setText(
        m_barbers.isEmpty()
            ? QStringLiteral("No barbers yet. Type a name and press Add to add the salon's first barber; he starts "
                             "with the salon's hours, %1 every day, which you can change on the right.")
                  .arg(salonDay())
            : QStringLiteral("Choose a barber in the list to rename him, change his hours or make him inactive. "
                             "A barber who leaves is made inactive, never deleted: his bookings keep his name."));
    showChosen();
}

std::optional<data::Barber> Form17::chosen() const
{
    const Table& list = table("Table1");
    const int row = list.currentRow();
    if (row < 0 || row >= m_barbers.size() || list.selectedItems().isEmpty())
        return std::nullopt;
    return m_barbers.at(row);
}

void Form17::showChosen()
{
    const std::optional<data::Barber> barber = chosen();
    // His name is shown chosen, so that a name typed next replaces it (the
    // next barber to add) rather than running on from it.
    TextBox& name = textBox("Text1");
    name.setText(barber ? barber->name : QString());
    name.selectAll();
    label("Label2").setText(barber ? QStringLiteral("The hours of %1").arg(quoted(barber->name))
                                   : QStringLiteral("The hours: choose a barber in the list"));
    CommandButton& state = button("Command3");
    state.setText(barber && !barber->active ? QStringLiteral("Make active") : QStringLiteral("Make inactive"));
    for (const char* name : {"Command2", "Command3", "Command4"})
        button(name).setEnabled(barber.has_value());
    // Hours chosen for the barber shown stay while he stays chosen (after a
    // rename, say); they are stored only by "Save hours".
    const bool keepChosenHours = m_hoursChanged && barber && m_shownId == barber->id;
    if (!keepChosenHours)
        showHours(barber ? barber->hours : data::salonHours());
    m_shownId = barber ? std::optional<qint64>(barber->id) : std::nullopt;
    for (int day = 0; day < kDays; ++day) {
        comboBox(boxName(day, 0).constData()).setEnabled(barber.has_value());
        followWorking(day);
    }
}

void Form17::showHours(const data::WeekHours& hours)
{
    m_showing = true;
    for (int day = 0; day < kDays; ++day) {
        const data::DayHours& hoursOfDay = hours[static_cast<size_t>(day)];
        ComboBox& from = comboBox(boxName(day, 0).constData());
        if (hoursOfDay.works)
            chooseTime(from, hoursOfDay.open.start);
        else
            from.setCurrentIndex(from.findText(kOff));
        chooseTime(comboBox(boxName(day, 1).constData()), hoursOfDay.open.end);
        for (int role : {2, 3}) {
            ComboBox& box = comboBox(boxName(day, role).constData());
            if (hoursOfDay.pause)
                chooseTime(box, role == 2 ? hoursOfDay.pause->start : hoursOfDay.pause->end);
            else
                box.setCurrentIndex(box.findText(kNone));
        }
    }
    m_showing = false;
    m_hoursChanged = false;
}

// A day "Off" leaves its other boxes as they were, disabled, so that they
// come back if the day is worked again.
void Form17::followWorking(int day)
{
    const ComboBox& from = comboBox(boxName(day, 0).constData());
    const bool works = from.isEnabled() && from.text() != kOff;
    for (int role = 1; role < kBoxesPerDay; ++role)
        comboBox(boxName(day, role).constData()).setEnabled(works);
}

std::optional<data::WeekHours> Form17::chosenHours(QString& problem) const
{
    data::WeekHours hours = data::salonHours();
    for (int day = 0; day < kDays; ++day) {
        data::DayHours& hoursOfDay = hours[static_cast<size_t>(day)];
        const auto at = [&](int role) { return minutesIn(comboBox(boxName(day, role).constData()).text()); };
        const std::optional<int> from = at(0);
        const std::optional<int> to = at(1);
        const std::optional<int> pauseFrom = at(2);
        const std::optional<int> pauseTo = at(3);
        hoursOfDay.works = from.has_value();
        hoursOfDay.open = {from.value_or(hoursOfDay.open.start), to.value_or(hoursOfDay.open.end)};
        if (pauseFrom.has_value() != pauseTo.has_value() && hoursOfDay.works) {
            problem = QStringLiteral("On %1 choose both ends of the break, or None for both.").arg(weekday(day));
            return std::nullopt;
        }
        hoursOfDay.pause.reset();
        if (pauseFrom && pauseTo)
            hoursOfDay.pause = data::TimeRange{*pauseFrom, *pauseTo};
    }
    return hours;
}

bool Form17::accepted(const data::BookOutcome& outcome)
{
    if (outcome.ok())
        return true;
    msgBox(outcome.message, MsgWarning, kTitle);
    return false;
}

void Form17::chooseQuietly(qint64 id)
{
    Table& list = table("Table1");
    const QSignalBlocker quiet(list);
    for (int row = 0; row < m_barbers.size(); ++row) {
        if (m_barbers.at(row).id == id)
            list.selectRow(row);
    }
}

bool Form17::saveHours(qint64 barber, const QString& name)
{
    QString problem;
    const std::optional<data::WeekHours> hours = chosenHours(problem);
    if (!hours) {
        msgBox(problem, MsgWarning, kTitle);
        return false;
    }
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = data::setBarberHours(barber, *hours); }) || !accepted(outcome))
        return false;
    msgBox(QStringLiteral("The hours of %1 are saved.").arg(quoted(name)), MsgInformation, kTitle);
    return true;
}

// Another barber chosen in the list: his name and hours are shown. Hours
// chosen for the barber shown before and not saved are offered to be saved
// first; when they cannot be, he stays chosen with them.
void Form17::Table1_Change()
{
    const std::optional<data::Barber> next = chosen();
    if (m_hoursChanged && m_shownId && (!next || next->id != *m_shownId)) {
        const qint64 shownId = *m_shownId;
        QString shownName;
        for (const data::Barber& barber : std::as_const(m_barbers)) {
            if (barber.id == shownId)
                shownName = barber.name;
        }
        if (askYesNo(
                QStringLiteral("Save the hours chosen for %1 before showing another barber's?").arg(quoted(shownName)),
                kTitle)) {
            if (!requireOwner(data::Action::ManageBarbers) || !saveHours(shownId, shownName)) {
                chooseQuietly(shownId);
                return;
            }
            refresh(next ? std::optional<qint64>(next->id) : std::nullopt);
            return;
        }
        m_hoursChanged = false;
    }
    showChosen();
}

// Back To Home: hours chosen and not saved are offered to be saved first, as
// before another barber is shown; when they cannot be, the screen stays.
void Form17::Label17_Click()
{
    if (m_hoursChanged && m_shownId) {
        const qint64 shownId = *m_shownId;
        QString shownName;
        for (const data::Barber& barber : std::as_const(m_barbers)) {
            if (barber.id == shownId)
                shownName = barber.name;
        }
        if (askYesNo(QStringLiteral("Save the hours chosen for %1 before going back to the home screen?")
                         .arg(quoted(shownName)),
                     kTitle) &&
            (!requireOwner(data::Action::ManageBarbers) || !saveHours(shownId, shownName)))
            return;
        m_hoursChanged = false;
    }
    switchTo<Form2>(*this);
}

// Add: a barber of the typed name, active, with the salon's hours.
void Form17::Command1_Click()
{
    if (!requireOwner(data::Action::ManageBarbers))
        return;
    const QString name = textBox("Text1").text();
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = data::addBarber(name); }) || !accepted(outcome))
        return;
    refresh(outcome.id);
    const std::optional<data::Barber> added = chosen();
    msgBox(QStringLiteral("%1 is added, with the salon's hours: every day %2. Change them on the right.")
               .arg(quoted(added ? added->name : name.trimmed()), salonDay()),
           MsgInformation, kTitle);
}

// Rename: the chosen barber gets the typed name; his bookings follow him.
void Form17::Command2_Click()
{
    if (!requireOwner(data::Action::ManageBarbers))
        return;
    const std::optional<data::Barber> barber = chosen();
    if (!barber)
        return;
    const QString name = textBox("Text1").text();
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = data::renameBarber(barber->id, name); }) || !accepted(outcome))
        return;
    refresh(barber->id);
    const std::optional<data::Barber> renamed = chosen();
    msgBox(QStringLiteral("%1 is now %2.").arg(quoted(barber->name), quoted(renamed ? renamed->name : name)),
           MsgInformation, kTitle);
}

// Make inactive (asked first) or Make active: a barber who leaves is kept.
void Form17::Command3_Click()
{
    if (!requireOwner(data::Action::ManageBarbers))
        return;
    const std::optional<data::Barber> barber = chosen();
    if (!barber)
        return;
    const bool active = !barber->active;
    if (!active && !askYesNo(QStringLiteral("Make %1 inactive? He takes no new bookings; his bookings keep his name.")
                                 .arg(quoted(barber->name)),
                             kTitle))
        return;
    data::BookOutcome outcome;
    if (!withDatabase([&] { outcome = data::setBarberActive(barber->id, active); }) || !accepted(outcome))
        return;
    refresh(barber->id);
    msgBox(active ? QStringLiteral("%1 is active again.").arg(quoted(barber->name))
                  : QStringLiteral("%1 is inactive: he takes no new bookings.").arg(quoted(barber->name)),
           MsgInformation, kTitle);
}

// Save hours: the chosen barber's week as the grid shows it.
void Form17::Command4_Click()
{
    if (!requireOwner(data::Action::ManageBarbers))
        return;
    const std::optional<data::Barber> barber = chosen();
    if (!barber)
        return;
    if (!saveHours(barber->id, barber->name))
        return;
    m_hoursChanged = false;
    refresh(barber->id);
}

} // namespace salon
