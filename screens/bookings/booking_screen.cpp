#include "screens/bookings/booking_screen.h"

#include "data/book.h"
#include "data/customers.h"
#include "data/error.h"
#include "data/salon_db.h"
#include "data/services.h"
#include "runtime/message_box.h"
#include "runtime/text.h"
#include "screens/book/day_sheet_screen.h"
#include "screens/bookings/payment_screen.h"
#include "screens/common/book_change.h"
#include "screens/common/desk_session.h"
#include "screens/common/with_database.h"
#include "screens/customers/customer_screen.h"
#include "screens/shell/home_screen.h"

#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace salon {
namespace {

// The price of the service of this exact name (the list offers no other).
qint16 priceOf(const QString& service)
{
    for (const data::Service& s : data::kServices) {
        if (service == QLatin1String(s.name))
            return s.price;
    }
    return 0;
}

// The length of the service of this name; before one is chosen, the first
// service's, so that the proposed barber is free for a haircut at least.
int minutesOf(const QString& service)
{
    if (const auto found = data::serviceNamed(service))
        return found->minutes;
    return data::kServices[0].minutes;
}

constexpr int kQuarter = 15;
constexpr int kLongestService =
    std::max_element(data::kServices.begin(), data::kServices.end(),
                     [](const auto& a, const auto& b) { return a.minutes < b.minutes; }) -> minutes;

} // namespace

Form11::Form11()
    : Screen("Form11", WindowState::Maximised, {0, 0, 22800, 12375})
{
}

void Form11::build(Form& f)
{
    const FontSpec buttonFont{"Lucida Fax", 21.75, Semibold, true};
    const FontSpec boxFont{"Calibri", 21.75};
    const FontSpec captionFont{"Calibri", 27.75, Regular, true};

    // The customers the desk knows, offered as the name or the contact is
    // typed: over the boxes below, across the panel from the captions' edge
    // nearly to its right edge, so that a long name or e-mail shows.
    const FontSpec suggestionFont{"Calibri", 15.75};
    const QList<int> suggestionColumns{3000, 2455, 1700};
    auto suggestions = [&](const char* listName, TextBox* box, int top) {
        return f.suggestionList({.name = listName,
                                 .box = box,
                                 .at = {15000, top, 7155, 3000},
                                 .font = suggestionFont,
                                 .columns = suggestionColumns,
                                 .accessibleName = QStringLiteral("Customers matching")});
    };

    // The barber's note says how to add one while the salon has none.
    f.label({.name = "Label9",
             .caption = QStringLiteral("No barbers yet: the salon's owner adds them with BARBERS on the home screen. "
                                       "Until then a booking has no barber."),
             .at = {15120, 9840, 7095, 495},
             .font = {"Calibri", 11.25, Regular, true},
             .transparent = true,
             .tabIndex = 21});
    CommandButton* cancel = f.button({.name = "Command2",
                                      .caption = QStringLiteral("Cancel"),
                                      .at = {19320, 10440, 2775, 735},
                                      .font = buttonFont,
                                      .backColor = 0x00FFFFFF,
                                      .tabIndex = 14});
    ComboBox* barber = f.comboBox({.name = "Combo3",
                                   .at = {17880, 9240, 4095, 555},
                                   .font = boxFont,
                                   .tabIndex = 12,
                                   .accessibleName = QStringLiteral("Barber")});
    ComboBox* start = f.comboBox({.name = "Combo2",
                                  .at = {17880, 8160, 4095, 555},
                                  .font = boxFont,
                                  .tabIndex = 11,
                                  .accessibleName = QStringLiteral("Start time")});
    DateChooser* day = f.dateChooser({.name = "DateChooser1",
                                      .at = {17880, 7080, 4095, 555},
                                      .font = boxFont,
                                      .tabIndex = 10,
                                      .accessibleName = QStringLiteral("Day")});
    TextBox* contact = f.textBox({.name = "Text3",
                                  .at = {17880, 6000, 4095, 495},
                                  .font = boxFont,
                                  .tabIndex = 9,
                                  .accessibleName = QStringLiteral("Contact")});
    TextBox* age = f.textBox({.name = "Text2",
                              .at = {18000, 4920, 4095, 495},
                              .font = boxFont,
                              .tabIndex = 8,
                              .accessibleName = QStringLiteral("Age")});
    ComboBox* service = f.comboBox({.name = "Combo1",
                                    .at = {18000, 3720, 3975, 660},
                                    .font = boxFont,
                                    .tabIndex = 7,
                                    .accessibleName = QStringLiteral("Select Style")});
    TextBox* name = f.textBox({.name = "Text1",
                               .at = {17880, 2640, 4095, 495},
                               .font = boxFont,
                               .tabIndex = 6,
                               .accessibleName = QStringLiteral("Name")});
    // The chosen customer's record, under the title above his name: in the
    // Tab order before the name, so that Tab from the name (a customer
    // chosen or not) goes on to the service.
    Label* record = f.label({.name = "Label10",
                             .caption = QStringLiteral("Customer's record"),
                             .at = {18840, 2160, 3135, 420},
                             .font = {"Lucida Fax", 14.25, Semibold, true},
                             .foreColor = SysColor::WindowText,
                             .backColor = 0x00FF8080,
                             .tabIndex = 5,
                             .alignment = Qt::AlignCenter});
    CommandButton* next = f.button({.name = "Command1",
                                    .caption = QStringLiteral("Next"),
                                    .at = {15600, 10440, 2775, 735},
                                    .font = buttonFont,
                                    .backColor = 0x00FFFFFF,
                                    .tabIndex = 13});
    f.label({.name = "Label8",
             .caption = QStringLiteral("Barber"),
             .at = {15120, 9120, 2655, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 20});
    f.label({.name = "Label7",
             .caption = QStringLiteral("Start time"),
             .at = {15000, 8040, 2775, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 19});
    f.label({.name = "Label3",
             .caption = QStringLiteral("Day"),
             .at = {15120, 6960, 2655, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 18});
    f.label({.name = "Label5",
             .caption = QStringLiteral("Contact"),
             .at = {15000, 5880, 2295, 855},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 4});
    f.label({.name = "Label6",
             .caption = QStringLiteral("Age"),
             .at = {15120, 4680, 1575, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 3});
    f.label({.name = "Label4",
             .caption = QStringLiteral("Select Style"),
             .at = {15000, 3600, 2775, 615},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 2});
    f.label({.name = "Label2",
             .caption = QStringLiteral("Name"),
             .at = {15120, 2520, 1815, 735},
             .font = captionFont,
             .transparent = true,
             .tabIndex = 1});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Customer Details"),
             .at = {15480, 1320, 6735, 855},
             .font = {"Lucida Fax", 36, Regular, true},
             .transparent = true,
             .tabIndex = 0});
    f.shape({.name = "Shape2",
             .at = {14880, 960, 7455, 10440},
             .kind = ShapeKind::RoundedRectangle,
             .borderColor = SysColor::WindowText});
    f.image({.name = "Image1", .picture = ":/assets/booking_background.jpg", .at = {0, -120, 22815, 12375}});

    SuggestionList* byName = suggestions("List1", name, 2640 + 495);
    SuggestionList* byContact = suggestions("List2", contact, 6000 + 495);
    onSuggest(byName, [this](const QString& typed) { suggest("List1", data::SuggestBy::Name, typed); });
    onSuggest(byContact, [this](const QString& typed) { suggest("List2", data::SuggestBy::Contact, typed); });
    onChoose(byName, [this](int row) { chooseCustomer(row); });
    onChoose(byContact, [this](int row) { chooseCustomer(row); });
    // Another name or contact than the chosen customer's: the booking is
    // matched by what is typed again.
    for (TextBox* box : {name, contact})
        onChange(box, [this] {
            if (!m_filling)
                setChosenCustomer(std::nullopt);
        });
    onClick(record, [this] { Label10_Click(); });

    onClick(next, [this] { Command1_Click(); });
    // Enter in any box of the form books, as "Next" does.
    pressOnEnter({name, service, age, contact, day, start, barber}, next);
    // Another service: what the desk chose stays, and the rest is proposed
    // afresh, free for the whole of it. A day, a time or a barber the desk
    // chooses is his: no proposal changes it.
    onChange(service, [this] {
        if (!m_proposing)
            propose();
    });
    onChange(day, [this] {
        if (m_proposing)
            return;
        m_chose.day = true;
        propose();
    });
    onChange(start, [this] {
        if (m_proposing)
            return;
        m_chose.start = true;
        propose();
    });
    onChange(barber, [this] {
        if (!m_proposing)
            m_chose.barber = true;
    });
    // "Cancel" abandons the booking, asking first when something is typed:
    // nothing is stored, the screen closes (so the next booking starts with
    // empty boxes) and the home screen opens, or the day sheet the slot was
    // chosen on.
    onClick(cancel, [this] { Command2_Click(); });
}

void Form11::Command2_Click()
{
    if (holdsUnsavedTyping() &&
        !askYesNo(QStringLiteral("Throw away what is typed for this booking? Nothing of it is stored."),
                  QStringLiteral("Leave the Booking")))
        return;
    if (m_fromSheet)
        switchTo<Form16>(*this);
    else
        switchTo<Form2>(*this);
}

// Offers the customers whose name (or contact) begins with what is typed.
void Form11::suggest(const char* listName, data::SuggestBy by, const QString& typed)
{
    SuggestionList& list = suggestionList(listName);
    QList<data::CustomerMatch> matches;
    try {
        matches = data::suggestCustomers(by, typed);
        m_suggestionsFailed = false;
    } catch (const data::DatabaseError& error) {
        // Suggestions are help, not work: the typing goes on. The first
        // failure is told once; until a look-up works again, nothing is
        // offered, and "Next" reports the failure if it lasts.
        list.dismiss();
        if (!std::exchange(m_suggestionsFailed, true))
            msgBox(QStringLiteral("Error connecting to the database: ") + error.description(), MsgError,
                   QStringLiteral("Database Error"));
        return;
    }
    m_matches = matches;
    // Each with his contact and the day of his last visit, or "never"; a
    // screen reader hears the column's meaning too.
    QList<QStringList> rows;
    QStringList spoken;
    for (const data::CustomerMatch& match : matches) {
        const QString visit =
            match.lastVisit.isValid() ? match.lastVisit.toString(Qt::ISODate) : QStringLiteral("never");
        rows.append({match.name, match.contact, visit});
        spoken.append(
            QStringLiteral("%1, %2, last visit %3")
                .arg(match.name, match.contact.isEmpty() ? QStringLiteral("no contact") : match.contact, visit));
    }
    list.setRows(rows, spoken);
}

// The desk chose a customer: his name, contact and age fill the boxes, and
// the booking will be his.
void Form11::chooseCustomer(int row)
{
    if (row < 0 || row >= m_matches.size())
        return;
    const data::CustomerMatch match = m_matches.at(row);
    m_filling = true;
    textBox("Text1").setText(match.name);
    textBox("Text3").setText(match.contact);
    if (match.age)
        textBox("Text2").setText(QString::number(*match.age));
    m_filling = false;
    setChosenCustomer(match.id);
}

void Form11::setChosenCustomer(std::optional<qint64> customerId)
{
    m_chosenCustomer = customerId;
    label("Label10").setVisible(customerId.has_value());
}

// Customer's record: the chosen customer's screen over this one, which keeps
// what is typed; an edit saved there is what the booking is made with.
void Form11::Label10_Click()
{
    if (!m_chosenCustomer)
        return;
    const qint64 customerId = *m_chosenCustomer;
    form<Form20>().setCustomer(customerId, [this, customerId] {
        if (!isLoaded() || m_chosenCustomer != customerId)
            return;
        std::optional<data::Customer> record;
        if (!withDatabase([&] { record = data::customer(customerId); }))
            return;
        if (!record || record->erased) {
            setChosenCustomer(std::nullopt);
            return;
        }
        m_filling = true;
        textBox("Text1").setText(record->name);
        textBox("Text3").setText(record->contact);
        textBox("Text2").setText(record->age ? QString::number(*record->age) : QString());
        m_filling = false;
    });
    showWithoutClosing<Form20>();
}

void Form11::proposeSlot(const QDate& day, int start, std::optional<qint64> barberId)
{
    m_slot = Slot{day, start, barberId};
}

// Fills the service list once per load, with no entry chosen, and proposes
// a slot: now, or the day sheet's.
void Form11::Load()
{
    setChosenCustomer(std::nullopt);
    m_matches.clear();
    m_suggestionsFailed = false;
    ComboBox& services = comboBox("Combo1");
    for (const data::Service& s : data::kServices)
        services.addItem(QString::fromLatin1(s.name));
    services.setCurrentIndex(-1);
    ComboBox& starts = comboBox("Combo2");
    for (int minute = 0; minute < data::kMinutesPerDay; minute += kQuarter)
        starts.addItem(data::clockText(minute), minute);
    m_fromSheet = m_slot.has_value();
    if (!m_slot) {
        proposeNow();
        return;
    }
    // The sheet's slot is the desk's choice: its day and start, and the
    // barber of its column even when he is free for less than a haircut (the
    // service is not chosen yet; "Next" checks the whole length and offers
    // what is free instead).
    const Slot slot = *std::exchange(m_slot, std::nullopt);
    m_chose = {.day = true, .start = true, .barber = slot.barberId.has_value()};
    m_proposing = true;
    dateChooser("DateChooser1").setDate(slot.day);
    comboBox("Combo2").setCurrentIndex(std::clamp(slot.start, 0, data::kMinutesPerDay - kQuarter) / kQuarter);
    m_proposing = false;
    fillBarbers(slot.barberId);
    propose();
}

// Back over the screen (the payment's "Back", a customer's record closed):
// a form the desk has not begun is proposed afresh, as it would be opened;
// one he has begun keeps all he typed and chose.
void Form11::Activate()
{
    if (holdsUnsavedTyping() || m_chosenCustomer || m_chose.day || m_chose.start || m_chose.barber)
        return;
    proposeNow();
    textBox("Text1").setFocus(Qt::OtherFocusReason);
}

void Form11::proposeNow()
{
    const QDateTime now = data::bookNow();
    QDate day = now.date();
    int start = data::nextQuarterHour(now.time());
    // Late in the evening a booking from now could run past midnight, which
    // no booking may: the proposal is the next day's opening instead.
    if (start + kLongestService > data::kMinutesPerDay) {
        day = day.addDays(1);
        start = data::salonHours().at(day.dayOfWeek() - 1).open.start;
    }
    m_chose = {};
    {
        m_proposing = true;
        dateChooser("DateChooser1").setDate(day);
        comboBox("Combo2").setCurrentIndex(start / kQuarter);
        m_proposing = false;
    }
    propose();
}

int Form11::chosenStart() const
{
    return std::max(0, comboBox("Combo2").currentIndex()) * kQuarter;
}

std::optional<qint64> Form11::chosenBarber() const
{
    const QVariant id = comboBox("Combo3").currentData();
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

void Form11::fillBarbers(std::optional<qint64> keep)
{
    std::optional<data::DaySheet> sheet;
    try {
        sheet = data::daySheet(dateChooser("DateChooser1").date());
    } catch (const data::DatabaseError&) {
        return;
    }
    showSlot(*sheet, chosenStart(), keep);
}

void Form11::showSlot(const data::DaySheet& sheet, int start, std::optional<qint64> barberId)
{
    ComboBox& barbers = comboBox("Combo3");
    m_proposing = true;
    if (dateChooser("DateChooser1").date() != sheet.day)
        dateChooser("DateChooser1").setDate(sheet.day);
    comboBox("Combo2").setCurrentIndex(std::clamp(start, 0, data::kMinutesPerDay - kQuarter) / kQuarter);
    barbers.clear();
    for (const data::SheetBarber& barber : sheet.barbers) {
        if (barber.active)
            barbers.addItem(barber.name, barber.id);
    }
    const bool none = barbers.count() == 0;
    if (none)
        barbers.addItem(QStringLiteral("No barber"));
    label("Label9").setVisible(none);
    const int index = barberId ? barbers.findData(*barberId) : -1;
    barbers.setCurrentIndex(index >= 0 ? index : 0);
    m_proposing = false;
}

void Form11::propose()
{
    const int minutes = minutesOf(comboBox("Combo1").text());
    const QDate day = dateChooser("DateChooser1").date();
    // A proposal is help, not work: when the database cannot be read, the
    // slot stays as it is, and "Next" reports the failure when it stores.
    std::optional<data::DaySheet> sheet;
    try {
        sheet = data::daySheet(day);
    } catch (const data::DatabaseError&) {
        return;
    }
    const std::optional<qint64> barber = chosenBarber();
    const int start = chosenStart();
    const auto freeAt = [&](int at) { return data::freeBarbers(*sheet, {at, at + minutes}); };
    // Where the barber shown is free for the whole service then, nothing moves.
    if (barber && start + minutes <= data::kMinutesPerDay && freeAt(start).contains(*barber)) {
        showSlot(*sheet, start, barber);
        return;
    }
    // The desk's time: the first barber free then (his own barber stays,
    // and "Next" offers what is free instead).
    if (m_chose.start) {
        std::optional<qint64> free;
        if (!m_chose.barber && start + minutes <= data::kMinutesPerDay)
            free = data::firstFreeBarber(*sheet, {start, start + minutes});
        showSlot(*sheet, start, free ? free : barber);
        return;
    }
    // The proposal's time, from now (or the chosen day's start): the first
    // at which the desk's barber, or any barber, is free for all of it.
    const QDateTime now = data::bookNow();
    const int from = day == now.date() ? data::nextQuarterHour(now.time()) : (day < now.date() ? 24 * 60 : 0);
    if (m_chose.barber) {
        const std::optional<int> next = data::nextFreeStart(*sheet, *barber, from, minutes);
        showSlot(*sheet, next.value_or(start), barber);
        return;
    }
    if (const std::optional<data::FreeSlot> slot = data::firstFreeSlot(*sheet, from, minutes)) {
        showSlot(*sheet, slot->start, slot->barberId);
        return;
    }
    // Nobody is free that day: the first day within a fortnight that has
    // room, unless the desk chose the day.
    if (!m_chose.day && !sheet->barbers.isEmpty()) {
        for (int ahead = 1; ahead <= 14; ++ahead) {
            std::optional<data::DaySheet> later;
            try {
                later = data::daySheet(day.addDays(ahead));
            } catch (const data::DatabaseError&) {
                break;
            }
            if (const std::optional<data::FreeSlot> slot = data::firstFreeSlot(*later, 0, minutes)) {
                showSlot(*later, slot->start, slot->barberId);
                return;
            }
        }
    }
    showSlot(*sheet, start, barber);
}

// Anything typed in the boxes is not stored until "Next".
bool Form11::holdsUnsavedTyping() const
{
    if (!isLoaded())
        return false;
    for (const char* name : {"Text1", "Text2", "Text3"}) {
        if (!textBox(name).text().isEmpty())
            return true;
    }
    return false;
}

// Next: stores the booking, then opens the payment screen for its price.
void Form11::Command1_Click()
{
    // Nothing more is offered for what is being stored.
    suggestionList("List1").dismiss();
    suggestionList("List2").dismiss();

    // Read every value first, exactly as typed.
    const QString name = textBox("Text1").text();
    const QString service = comboBox("Combo1").text();
    const QString ageText = textBox("Text2").text();
    const std::optional<qint16> age = toWholeNumber(ageText);
    const QString contact = textBox("Text3").text();

    // An empty age, like an age of 0, counts as missing.
    const bool ageMissing = trimSpaces(ageText).isEmpty() || age == qint16(0);
    if (name.isEmpty() || service.isEmpty() || ageMissing || contact.isEmpty()) {
        msgBox(QStringLiteral("All fields must be filled"), MsgWarning, QStringLiteral("Input Required"));
        return;
    }
    if (!age) {
        msgBox(QStringLiteral("Please enter the age as a whole number."), MsgWarning, QStringLiteral("Input Required"));
        return;
    }

    // Store the booking in the book under the desk's account; a refusal (a
    // clash, a time outside the barber's hours, ...) and a database failure
    // are reported and keep everything typed.
    const qint16 price = priceOf(service);
    if (comboBox("Combo3").count() == 0)
        propose(); // the barbers could not be read when the screen opened
    data::Appointment appointment{.name = name,
                                  .service = service,
                                  .age = *age,
                                  .contact = contact,
                                  .day = dateChooser("DateChooser1").date(),
                                  .start = chosenStart(),
                                  .barberId = chosenBarber(),
                                  .customerId = m_chosenCustomer};
    const std::optional<data::BookOutcome> outcome = changeBook(
        [&](bool overbook) {
            appointment.overbook = overbook;
            return data::book(appointment, desk::accountId());
        },
        QStringLiteral("Booking Not Possible"), [&](const data::BookOutcome&) { return clashOffers(appointment); });
    if (!outcome)
        return;
    const qint64 bookingId = outcome->id;
    msgBox(QStringLiteral("Success"), MsgInformation, QStringLiteral("Record Saved"));

    // Clear the typed values; the chosen service stays shown.
    textBox("Text1").clear();
    textBox("Text2").clear();
    textBox("Text3").clear();
    setChosenCustomer(std::nullopt);
    // The next booking starts from now again.
    proposeNow();

    // Hand the price and the booking over, then show the payment screen above
    // this one; once paid, both close and the home screen opens.
    form<Form12>().setprice(price);
    form<Form12>().setBooking(bookingId, service, name);
    form<Form12>().closeAlsoWhenPaid(*this);
    showWithoutClosing<Form12>();
}

// What the clash box offers instead of a barber who is not free: his next
// free start that day, and the first other barber free at the time asked.
// Taking one puts it in the form, chosen as the desk would, with the focus
// on "Next".
QList<ClashOffer> Form11::clashOffers(const data::Appointment& appointment)
{
    const int minutes = minutesOf(appointment.service);
    const int start = appointment.start;
    std::optional<data::DaySheet> sheet;
    try {
        sheet = data::daySheet(appointment.day);
    } catch (const data::DatabaseError&) {
        return {};
    }
    const auto nameOf = [&](qint64 id) {
        for (const data::SheetBarber& barber : sheet->barbers) {
            if (barber.id == id)
                return barber.name;
        }
        return QString();
    };
    const auto take = [this](int at, std::optional<qint64> barberId) {
        m_chose.start = m_chose.barber = true;
        m_proposing = true;
        comboBox("Combo2").setCurrentIndex(at / kQuarter);
        ComboBox& barbers = comboBox("Combo3");
        if (barberId)
            barbers.setCurrentIndex(std::max(0, barbers.findData(*barberId)));
        m_proposing = false;
        button("Command1").setFocus(Qt::OtherFocusReason);
    };
    QList<ClashOffer> offers;
    if (appointment.barberId) {
        const qint64 barber = *appointment.barberId;
        if (const auto later = data::nextFreeStart(*sheet, barber, start + kQuarter, minutes))
            offers.append({QStringLiteral("%1 at %2").arg(nameOf(barber), data::clockText(*later)),
                           [take, at = *later, barber] { take(at, barber); }});
        if (start + minutes <= data::kMinutesPerDay) {
            for (const qint64 other : data::freeBarbers(*sheet, {start, start + minutes})) {
                if (other == barber)
                    continue;
                offers.append({QStringLiteral("%1 at %2").arg(nameOf(other), data::clockText(start)),
                               [take, start, other] { take(start, other); }});
                break;
            }
        }
    }
    return offers;
}

} // namespace salon
