#include "data/customers.h"

#include "data/audit.h"
#include "data/connection.h"
#include "data/salon_db.h"
#include "data/values.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>

namespace salon::data {

namespace {

// Look-ups by a typed beginning scan an index of the first kPrefixLength
// characters of a key, which bounds the index's entries whatever the length
// of a name (PostgreSQL refuses a B-tree entry of more than about 2,700
// bytes). The same expression, character for character, in the schema's
// indexes (schema.cpp) and in the queries below.
constexpr int kPrefixLength = 64;

// --- statements ---
//
// The same text on both engines, but for the record's time, which each reads
// its own way (Dialect::epochMsecs).

// The statuses of a booking he came to, and the condition that makes a
// booking of the alias "b" a visit (isVisit).
const QString kCame = QStringLiteral("('arrived', 'done')");
const QString kIsVisit =
    QStringLiteral("(\"b\".\"status\" IN ('arrived', 'done') OR (\"b\".\"day\" IS NULL AND \"b\".\"status\" NOT IN "
                   "('cancelled', 'no-show')))");

// The day of a customer's latest visit that has one, for the customer "c".
QString lastVisitOf()
{
    return QStringLiteral("(SELECT MAX(\"b\".\"day\") FROM \"Booking\" AS \"b\" WHERE \"b\".\"customer_id\" = "
                          "\"c\".\"id\" AND \"b\".\"status\" IN %1)")
        .arg(kCame);
}

// A customer as he is offered: CustomerMatch's fields in order.
QString matchColumns()
{
    return QStringLiteral("\"c\".\"id\", \"c\".\"name\", \"c\".\"contact\", \"c\".\"age\", ") + lastVisitOf();
}

// The customers whose key (`column`) begins with a typed key: a range scan of
// the key's prefix index, in the index's order. The first two values are the
// range of the typed key's first kPrefixLength characters, the next two the
// whole typed key's length (in characters) and the key itself.
QString suggestionsSql(const QString& column)
{
    const QString prefix = QStringLiteral("substr(\"c\".\"%1\", 1, %2)").arg(column).arg(kPrefixLength);
    return QStringLiteral("SELECT %1 FROM \"customers\" AS \"c\" WHERE %2 >= ? AND %2 < ? AND "
                          "substr(\"c\".\"%3\", 1, ?) = ? AND \"c\".\"erased_at\" IS NULL "
                          "ORDER BY %2, \"c\".\"id\" LIMIT ?")
        .arg(matchColumns(), prefix, column);
}

QString namesakesSql()
{
    return QStringLiteral("SELECT %1 FROM \"customers\" AS \"c\" WHERE \"c\".\"name_key\" = ? AND "
                          "\"c\".\"erased_at\" IS NULL ORDER BY \"c\".\"id\"")
        .arg(matchColumns());
}

QString customerSql(const Dialect& dialect)
{
    return QStringLiteral("SELECT \"id\", \"name\", \"contact\", \"age\", \"notes\", %1, \"erased_at\" IS NOT NULL, "
                          "\"revision\" FROM \"customers\" WHERE \"id\" = ?")
        .arg(dialect.epochMsecs.arg(QStringLiteral("\"created_at\"")));
}

// What was paid for each of a customer's bookings: each payment's amount and
// tip, and what was refunded of it (negative).
const QString kPaymentsOfCustomer =
    QStringLiteral("SELECT \"p\".\"booking_id\", \"p\".\"amount_minor\", \"p\".\"tip_minor\", (SELECT "
                   "COALESCE(SUM(\"r\".\"amount_minor\"), "
                   "0) FROM \"Refund\" AS \"r\" WHERE \"r\".\"payment_id\" = \"p\".\"id\") FROM \"Payment\" AS \"p\" "
                   "JOIN \"Booking\" AS \"b\" ON \"b\".\"id\" = \"p\".\"booking_id\" WHERE \"b\".\"customer_id\" = ?");

const QString kCustomerOfBooking = QStringLiteral("SELECT \"customer_id\" FROM \"Booking\" WHERE \"id\" = ?");
const QString kLiveCustomer =
    QStringLiteral("SELECT \"id\" FROM \"customers\" WHERE \"id\" = ? AND \"erased_at\" IS NULL");
const QString kCustomerByKeys = QStringLiteral("SELECT \"id\" FROM \"customers\" WHERE \"name_key\" = ? AND "
                                               "\"contact_key\" = ? AND \"erased_at\" IS NULL");
// A customer with the same name and contact made by another desk in the
// meantime makes the insert do nothing (the unique index on the two keys),
// and the look-up above then finds him.
const QString kInsertCustomer =
    QStringLiteral("INSERT INTO \"customers\" (\"name\", \"name_key\", \"contact\", \"contact_key\", \"age\") "
                   "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING \"id\"");
const QString kEditCustomer = QStringLiteral(
    "UPDATE \"customers\" SET \"name\" = ?, \"name_key\" = ?, \"contact\" = ?, \"contact_key\" = ?, \"age\" = ?, "
    "\"notes\" = ?, \"revision\" = \"revision\" + 1 WHERE \"id\" = ? AND \"revision\" = ? AND \"erased_at\" IS NULL");
const QString kRevisionOf = QStringLiteral("SELECT \"revision\", \"erased_at\" IS NOT NULL FROM \"customers\" WHERE "
                                           "\"id\" = ?");

// Forgetting: the record, the payments of his bookings, then the bookings.
const QString kEraseCustomer =
    QStringLiteral("UPDATE \"customers\" SET \"name\" = ?, \"name_key\" = ?, \"contact\" = NULL, \"contact_key\" = '', "
                   "\"age\" = NULL, \"notes\" = NULL, \"erased_at\" = ?, \"revision\" = \"revision\" + 1 "
                   "WHERE \"id\" = ? AND \"erased_at\" IS NULL");
const QString kErasePayments =
    QStringLiteral("UPDATE \"Payment\" SET \"Name\" = ? WHERE \"booking_id\" IN (SELECT \"id\" FROM \"Booking\" "
                   "WHERE \"customer_id\" = ?)");
const QString kEraseBookings = QStringLiteral("UPDATE \"Booking\" SET \"Name\" = ?, \"name_key\" = ?, \"Age\" = NULL, "
                                              "\"Contact\" = NULL WHERE \"customer_id\" = ?");

const QString kCustomerList =
    QStringLiteral(
        "SELECT \"c\".\"id\", \"c\".\"name\", \"c\".\"contact\", COUNT(CASE WHEN %1 THEN 1 END), "
        "MAX(CASE WHEN \"b\".\"status\" IN %2 THEN \"b\".\"day\" END) FROM \"customers\" AS \"c\" LEFT JOIN "
        "\"Booking\" AS \"b\" ON \"b\".\"customer_id\" = \"c\".\"id\" GROUP BY \"c\".\"id\", \"c\".\"name\", "
        "\"c\".\"contact\", \"c\".\"name_key\" ORDER BY \"c\".\"name_key\", \"c\".\"id\"")
        .arg(kIsVisit, kCame);
const QString kEveryCustomersPayments =
    QStringLiteral("SELECT \"b\".\"customer_id\", \"p\".\"amount_minor\", \"p\".\"tip_minor\", (SELECT "
                   "COALESCE(SUM(\"r\".\"amount_minor\"), "
                   "0) FROM \"Refund\" AS \"r\" WHERE \"r\".\"payment_id\" = \"p\".\"id\") FROM \"Payment\" AS \"p\" "
                   "JOIN \"Booking\" AS "
                   "\"b\" ON \"b\".\"id\" = \"p\".\"booking_id\" WHERE \"b\".\"customer_id\" IS NOT NULL");

// Forgetting, in the free texts that may name him: the stored texts the
// guards let his erasure reach (schema.cpp, version 9), the words of his they
// are searched for (the names and contacts his bookings were typed under), and
// "forget_texts", which holds those words for the guards while he is
// forgotten.
struct FreeText {
    const char* table;
    const char* column;
};
constexpr FreeText kFreeTexts[] = {
    {"Refund", "reason"}, {"DayClose", "note"}, {"DayReopen", "reason"}, {"audit", "detail"}};
QString freeTextsSql(const FreeText& text)
{
    return QStringLiteral("SELECT \"id\", \"%2\" FROM \"%1\" WHERE \"%2\" IS NOT NULL ORDER BY \"id\"")
        .arg(QLatin1String(text.table), QLatin1String(text.column));
}
QString rewriteFreeTextSql(const FreeText& text)
{
    return QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"id\" = ?")
        .arg(QLatin1String(text.table), QLatin1String(text.column));
}
const QString kTypedOfCustomer =
    QStringLiteral("SELECT DISTINCT \"Name\", \"Contact\" FROM \"Booking\" WHERE \"customer_id\" = ?");
const QString kInsertForgetText =
    QStringLiteral("INSERT INTO \"forget_texts\" (\"customer_id\", \"text\") VALUES (?, ?)");
const QString kDeleteForgetTexts = QStringLiteral("DELETE FROM \"forget_texts\" WHERE \"customer_id\" = ?");

// SQLite: the mark that a forgetting's old texts may still lie in the file,
// kept until the file is rebuilt and its log emptied.
const QString kScrubPendingName = QStringLiteral("forgetting not yet wiped from the file");
const QString kSetScrubPending = QStringLiteral(
    "INSERT INTO \"salon_settings\" (\"name\", \"value\") VALUES (?, '1') ON CONFLICT (\"name\") DO NOTHING");
const QString kScrubPending = QStringLiteral("SELECT COUNT(*) FROM \"salon_settings\" WHERE \"name\" = ?");
const QString kClearScrubPending = QStringLiteral("DELETE FROM \"salon_settings\" WHERE \"name\" = ?");

// Building customers from stored bookings: the live customers' keys, then
// the bookings a page at a time in id order.
const QString kLiveKeys =
    QStringLiteral("SELECT \"id\", \"name_key\", \"contact_key\" FROM \"customers\" WHERE \"erased_at\" IS NULL");
// The schema version that has the customers (schema.cpp).
constexpr int kCustomersSince = 8;
// Every booking's name and contact, for a database from before it.
const QString kBookingPeople = QStringLiteral("SELECT \"Name\", \"Contact\" FROM \"Booking\"");
constexpr int kBookingPage = 5000;
const QString kBookingPageSql =
    QStringLiteral("SELECT \"id\", \"Name\", \"name_key\", \"Contact\", \"Age\", \"created_at\", \"customer_id\" "
                   "FROM \"Booking\" WHERE \"id\" > ? ORDER BY \"id\" LIMIT %1")
        .arg(kBookingPage);
// Rows per statement when the new customers are stored and the bookings
// linked: far below either engine's limit on placeholders.
constexpr int kCustomersPerInsert = 200;
constexpr int kLinksPerUpdate = 500;

// --- values ---

QVariant ageOrNull(std::optional<qint16> age)
{
    return age ? QVariant(static_cast<int>(*age)) : QVariant(QMetaType::fromType<int>());
}

std::optional<qint16> ageOf(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return static_cast<qint16>(value.toInt());
}

std::optional<QDateTime> timeOf(const QVariant& epochMsecs)
{
    if (epochMsecs.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(epochMsecs.toLongLong());
}

// The first `count` code points of `text` (a pair of surrogates is one, as
// the databases count characters).
QString firstCodePoints(const QString& text, qsizetype count, qsizetype* total = nullptr)
{
    qsizetype points = 0;
    qsizetype end = 0;
    qsizetype cut = text.size();
    while (end < text.size()) {
        if (points == count && cut == text.size())
            cut = end;
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
        ++points;
    }
    if (total)
        *total = points;
    return text.left(cut);
}

bool isNumberMark(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')';
}

bool onSqlite(const Connection& connection)
{
    return &connection.dialect() == &Dialect::of(Location::Kind::Sqlite);
}

// --- forgetting ---

// The shortest word of a name looked for on its own in the free texts: a
// shorter one (Al, Ed, Ali) is as likely another person's, or a barber's.
constexpr qsizetype kShortestWordOnItsOwn = 4;
// The shortest text "forget_texts" takes (schema.cpp, version 9).
constexpr qsizetype kShortestForgotten = 3;

// `text` with its ASCII letters in lower case, as both engines' lower()
// reads them at least; the same length, so positions stay.
QString asciiLower(const QString& text)
{
    QString lowered = text;
    for (QChar& c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

// Whether the `length` characters at `at` of `text` stand as words of their
// own: no letter or digit runs on into them from either side.
bool standsAlone(const QString& text, qsizetype at, qsizetype length)
{
    const qsizetype end = at + length;
    const bool before = at == 0 || !text.at(at - 1).isLetterOrNumber() || !text.at(at).isLetterOrNumber();
    const bool after = end >= text.size() || !text.at(end).isLetterOrNumber() || !text.at(end - 1).isLetterOrNumber();
    return before && after;
}

// What the free texts are searched for: each name and contact he was typed
// under, whole, and each word of his names of kShortestWordOnItsOwn
// characters or more; the longest first, so that a whole name goes before
// its words.
QStringList wordsToForget(const QStringList& names, const QStringList& contacts)
{
    QStringList words;
    QSet<QString> seen;
    const auto add = [&](const QString& text) {
        const QString word = text.trimmed();
        if (word.size() >= kShortestForgotten && !seen.contains(asciiLower(word))) {
            seen.insert(asciiLower(word));
            words << word;
        }
    };
    static const QRegularExpression kBetweenWords(QStringLiteral("[^\\p{L}\\p{N}]+"));
    for (const QString& name : names) {
        add(name);
        for (const QString& word : name.split(kBetweenWords, Qt::SkipEmptyParts)) {
            if (word.size() >= kShortestWordOnItsOwn)
                add(word);
        }
    }
    for (const QString& contact : contacts)
        add(contact);
    std::stable_sort(words.begin(), words.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return words;
}

// One step of a free text's erasure: every occurrence, standing alone, of
// one written form of one of his words becomes his erased name.
struct TextErasure {
    qsizetype text = 0; // kFreeTexts
    QVariant id;
    QString form;
    QString after;
};

// Erases `word` (ASCII letter case aside) from `text` where it stands alone,
// one written form at a time, each form a step appended to `steps`.
void planErasure(QString& text, const QString& word, const QString& erased, qsizetype which, const QVariant& id,
                 std::vector<TextErasure>& steps)
{
    const QString lowered = asciiLower(word);
    QStringList forms;
    const QString loweredText = asciiLower(text);
    for (qsizetype at = loweredText.indexOf(lowered); at >= 0; at = loweredText.indexOf(lowered, at + 1)) {
        const QString form = text.mid(at, word.size());
        if (standsAlone(text, at, word.size()) && !forms.contains(form))
            forms << form;
    }
    for (const QString& form : std::as_const(forms)) {
        QString after;
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(form); at >= 0; at = text.indexOf(form, at + 1)) {
            if (at < from || !standsAlone(text, at, form.size()))
                continue;
            after += QStringView(text).mid(from, at - from);
            after += erased;
            from = at + form.size();
        }
        after += QStringView(text).mid(from);
        if (after == text)
            continue;
        steps.push_back({which, id, form, after});
        text = after;
    }
}

// SQLite: rebuilds the file from its live rows and copies the write-ahead log
// back into it, emptying it: whether both were done (another connection
// reading an older state of the file keeps the log from being emptied).
bool wipeFile(Connection& connection)
{
    try {
        connection.exec(QStringLiteral("VACUUM"));
        QSqlQuery& checkpoint = connection.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        connection.exec(checkpoint);
        const bool wiped = checkpoint.next() && checkpoint.value(0).toInt() == 0;
        checkpoint.finish();
        return wiped;
    } catch (const DatabaseError&) {
        return false;
    }
}

// Takes away the mark of a forgetting not yet wiped from the file, and
// empties the log that change went to.
void clearScrubPending(Connection& connection)
{
    {
        WriteTransaction transaction(connection);
        run(connection, kClearScrubPending, {kScrubPendingName}).finish();
        transaction.commit();
    }
    QSqlQuery& checkpoint = connection.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    connection.exec(checkpoint);
    checkpoint.finish();
}

CustomerMatch matchFrom(const QVariantList& row)
{
    CustomerMatch match;
    match.id = row.at(0).toLongLong();
    match.name = row.at(1).toString();
    match.contact = row.at(2).isNull() ? QString() : row.at(2).toString();
    match.age = ageOf(row.at(3));
    match.lastVisit = dayOf(row.at(4));
    return match;
}

std::optional<Customer> readCustomer(Connection& connection, qint64 id)
{
    const QList<QVariantList> rows = readRows(connection, customerSql(connection.dialect()), {id});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& row = rows.front();
    Customer record;
    record.id = row.at(0).toLongLong();
    record.name = row.at(1).toString();
    record.contact = row.at(2).isNull() ? QString() : row.at(2).toString();
    record.age = ageOf(row.at(3));
    record.notes = row.at(4).isNull() ? QString() : row.at(4).toString();
    record.created = timeOf(row.at(5));
    record.erased = row.at(6).toBool();
    record.revision = row.at(7).toInt();
    return record;
}

// The customer's bookings with what was paid for each.
QList<Visit> readVisits(Connection& connection, qint64 customerId)
{
    QList<Visit> visits;
    QHash<qint64, qsizetype> byBooking;
    for (const BookingDetails& booking : bookingsOfCustomer(customerId)) {
        byBooking.insert(booking.id, visits.size());
        visits.append({booking, 0, 0});
    }
    if (visits.isEmpty())
        return visits;
    for (const QVariantList& row : readRows(connection, kPaymentsOfCustomer, {customerId})) {
        const auto found = byBooking.constFind(row.at(0).toLongLong());
        if (found == byBooking.constEnd())
            continue;
        Visit& visit = visits[*found];
        ++visit.payments;
        if (!row.at(1).isNull())
            visit.paidMinor += row.at(1).toLongLong() + row.at(2).toLongLong() + row.at(3).toLongLong();
    }
    return visits;
}

std::mutex g_upgradeMutex;
std::optional<CustomersBuilt> g_upgrade;

} // namespace

QString contactKey(const QString& contact)
{
    const QString text = contact.trimmed();
    if (text.isEmpty())
        return QStringLiteral(""); // an empty text, never NULL: the column holds "" for no contact
    QString digits;
    bool international = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
        else if (c == u'+' && digits.isEmpty() && !international)
            international = true;
        else if (!isNumberMark(c))
            return customerNameKey(text); // not a telephone number: compared as text
    }
    if (digits.isEmpty())
        return customerNameKey(text);
    if (!international && digits.startsWith(QLatin1String("00")) && digits.size() > 2) {
        international = true;
        digits.remove(0, 2);
    }
    if (!international)
        return digits;
    const QLatin1String home(kHomeCallingCode);
    if (digits.startsWith(home)) {
        // No number of the home country begins with 0 after its code; a 0
        // there is the one written as "+44 (0)7700 ...".
        QString national = digits.mid(home.size());
        if (national.startsWith(u'0'))
            national.remove(0, 1);
        return QLatin1String(kHomeTrunkPrefix) + national;
    }
    return u'+' + digits;
}

QString erasedCustomerName(qint64 customerId)
{
    return QStringLiteral("Erased customer %1").arg(customerId);
}

QList<CustomerMatch> suggestCustomers(SuggestBy by, const QString& typed, int limit)
{
    const QString key = by == SuggestBy::Name ? customerNameKey(typed) : contactKey(typed);
    if (key.isEmpty() || limit <= 0)
        return {};
    qsizetype length = 0;
    const QString head = firstCodePoints(key, kPrefixLength, &length);
    // Every key that begins with `head` sorts from it up to it followed by the
    // last code point (U+10FFFF, which no name holds).
    const QString end = head + QStringLiteral("\U0010FFFF");
    const QString column = by == SuggestBy::Name ? QStringLiteral("name_key") : QStringLiteral("contact_key");
    return withConnection([&](Connection& connection) {
        QList<CustomerMatch> matches;
        for (const QVariantList& row : readRows(connection, suggestionsSql(column), {head, end, length, key, limit}))
            matches.append(matchFrom(row));
        return matches;
    });
}

QList<CustomerMatch> customersNamed(const QString& name)
{
    return withConnection([&](Connection& connection) {
        QList<CustomerMatch> matches;
        for (const QVariantList& row : readRows(connection, namesakesSql(), {customerNameKey(name)}))
            matches.append(matchFrom(row));
        return matches;
    });
}

std::optional<Customer> customer(qint64 id)
{
    return withConnection([&](Connection& connection) { return readCustomer(connection, id); });
}

std::optional<qint64> customerOfBooking(qint64 bookingId)
{
    const auto row = readRow(kCustomerOfBooking, {bookingId});
    if (!row || row->at(0).isNull())
        return std::nullopt;
    return row->at(0).toLongLong();
}

EditCustomerResult editCustomer(qint64 id, int revision, const CustomerEdit& edit)
{
    if (edit.name.trimmed().isEmpty())
        return EditCustomerResult::NameMissing;
    int changed = 0;
    try {
        changed =
            write(kEditCustomer, {edit.name, customerNameKey(edit.name), textOrNull(edit.contact),
                                  contactKey(edit.contact), ageOrNull(edit.age), textOrNull(edit.notes), id, revision});
    } catch (const DatabaseError& error) {
        if (!error.isUniqueViolation())
            throw;
        return EditCustomerResult::SameAsAnother;
    }
    if (changed == 1)
        return EditCustomerResult::Saved;
    const auto now = readRow(kRevisionOf, {id});
    if (!now)
        return EditCustomerResult::NotFound;
    if (now->at(1).toBool())
        return EditCustomerResult::Erased;
    return EditCustomerResult::ChangedElsewhere;
}

bool isVisit(const BookingDetails& booking)
{
    switch (booking.status) {
    case Status::Arrived:
    case Status::Done:
        return true;
    case Status::Booked:
        return !booking.hasTime();
    case Status::NoShow:
    case Status::Cancelled:
        return false;
    }
    return false;
}

std::optional<CustomerHistory> customerHistory(qint64 id)
{
    return withConnection([&](Connection& connection) -> std::optional<CustomerHistory> {
        auto record = readCustomer(connection, id);
        if (!record)
            return std::nullopt;
        CustomerHistory history;
        history.customer = *record;
        history.visits = readVisits(connection, id);
        for (const Visit& visit : std::as_const(history.visits)) {
            history.totalSpentMinor += visit.paidMinor;
            if (isVisit(visit.booking))
                ++history.visitCount;
            if (visit.booking.status == Status::NoShow)
                ++history.noShows;
        }
        history.next = nextBookingOfCustomer(id);
        return history;
    });
}

std::optional<BookingDetails> nextOrLatestBooking(qint64 customerId)
{
    if (auto next = nextBookingOfCustomer(customerId))
        return next;
    const QList<BookingDetails> all = bookingsOfCustomer(customerId);
    if (all.isEmpty())
        return std::nullopt;
    return all.front();
}

ForgetResult forgetCustomer(qint64 id, std::optional<qint64> by)
{
    ForgetResult result;
    result.erasedName = erasedCustomerName(id);
    withConnection([&](Connection& connection) {
        const bool sqlite = onSqlite(connection);
        result.onServer = !sqlite;
        // Whatever this connection frees or overwrites is overwritten with
        // zeros, not merely marked free.
        if (sqlite)
            connection.exec(QStringLiteral("PRAGMA secure_delete=ON"));
        {
            WriteTransaction transaction(connection);
            const QString name = result.erasedName;
            const QString key = customerNameKey(name);
            const std::optional<Customer> before = readCustomer(connection, id);
            if (!before || before->erased) {
                transaction.rollback();
                return;
            }
            // The names and contacts he was typed under, and where the free
            // texts hold them: planned while they are still his, so that
            // "forget_texts" takes them.
            QStringList names{before->name};
            QStringList contacts{before->contact};
            for (const QVariantList& row : readRows(connection, kTypedOfCustomer, {id})) {
                names << row.at(0).toString();
                contacts << row.at(1).toString();
            }
            const QStringList words = wordsToForget(names, contacts);
            std::vector<TextErasure> steps;
            for (qsizetype which = 0; which < qsizetype(std::size(kFreeTexts)); ++which) {
                for (const QVariantList& row : readRows(connection, freeTextsSql(kFreeTexts[which]), {})) {
                    QString text = row.at(1).toString();
                    for (const QString& word : words)
                        planErasure(text, word, name, which, row.at(0), steps);
                }
            }
            QSet<QString> stored;
            for (const TextErasure& step : steps) {
                if (!stored.contains(step.form)) {
                    stored.insert(step.form);
                    run(connection, kInsertForgetText, {id, step.form}).finish();
                }
            }
            QSqlQuery& record = run(connection, kEraseCustomer,
                                    {name, key, connection.dialect().timestamp(QDateTime::currentDateTimeUtc()), id});
            const int erased = record.numRowsAffected();
            record.finish();
            if (erased != 1) {
                transaction.rollback();
                return;
            }
            QSqlQuery& payments = run(connection, kErasePayments, {name, id});
            result.payments = payments.numRowsAffected();
            payments.finish();
            QSqlQuery& bookings = run(connection, kEraseBookings, {name, key, id});
            result.bookings = bookings.numRowsAffected();
            bookings.finish();
            QSet<std::pair<qsizetype, QString>> texts;
            for (const TextErasure& step : steps) {
                run(connection, rewriteFreeTextSql(kFreeTexts[step.text]), {step.after, step.id}).finish();
                texts.insert({step.text, step.id.toString()});
            }
            result.texts = int(texts.size());
            run(connection, kDeleteForgetTexts, {id}).finish();
            audit::record(connection, audit::Event::CustomerForgotten, by,
                          QStringLiteral("%1: %2 booking(s), %3 payment(s), %4 text(s)")
                              .arg(name)
                              .arg(result.bookings)
                              .arg(result.payments)
                              .arg(result.texts));
            // Until the file is wiped below, his old texts may lie in it.
            if (sqlite)
                run(connection, kSetScrubPending, {kScrubPendingName}).finish();
            transaction.commit();
        }
        result.forgotten = true;
        if (!sqlite)
            return;
        // Earlier versions of his rows (an edited note, a cancelled booking,
        // rows rewritten by an upgrade) may still lie in the file's free
        // space, and the write-ahead log holds the pages as they were: the
        // file is rebuilt from the live rows alone, then the log is copied
        // back into it and emptied. While another desk reads the file the log
        // cannot be emptied: the mark stays, and the next opening of the
        // database or the next forgetting wipes the file.
        result.scrubbed = wipeFile(connection);
        if (result.scrubbed)
            clearScrubPending(connection);
        else
            connection.discard();
    });
    return result;
}

bool finishPendingScrub(Connection& connection)
{
    if (!onSqlite(connection))
        return false;
    QSqlQuery& pending = run(connection, kScrubPending, {kScrubPendingName});
    const bool marked = pending.next() && pending.value(0).toInt() > 0;
    pending.finish();
    if (!marked)
        return true;
    connection.exec(QStringLiteral("PRAGMA secure_delete=ON"));
    if (!wipeFile(connection))
        return false;
    clearScrubPending(connection);
    return true;
}

QList<CustomerListEntry> customerList()
{
    return withConnection([&](Connection& connection) {
        QList<CustomerListEntry> entries;
        QHash<qint64, qsizetype> byId;
        for (const QVariantList& row : readRows(connection, kCustomerList, {})) {
            CustomerListEntry entry;
            entry.id = row.at(0).toLongLong();
            entry.name = row.at(1).toString();
            entry.contact = row.at(2).isNull() ? QString() : row.at(2).toString();
            entry.visits = row.at(3).toInt();
            entry.lastVisit = dayOf(row.at(4));
            byId.insert(entry.id, entries.size());
            entries.append(entry);
        }
        for (const QVariantList& row : readRows(connection, kEveryCustomersPayments, {})) {
            const auto found = byId.constFind(row.at(0).toLongLong());
            if (found == byId.constEnd() || row.at(1).isNull())
                continue;
            entries[*found].totalSpentMinor += row.at(1).toLongLong() + row.at(2).toLongLong() + row.at(3).toLongLong();
        }
        return entries;
    });
}

std::optional<qint64> customerForBooking(Connection& connection, const QString& name, const QString& contact,
                                         std::optional<qint16> age, std::optional<qint64> chosen)
{
    if (name.isEmpty())
        return std::nullopt;
    const auto firstId = [&](const QString& sql, const QVariantList& values) -> std::optional<qint64> {
        QSqlQuery& query = run(connection, sql, values);
        std::optional<qint64> id;
        if (query.next())
            id = query.value(0).toLongLong();
        query.finish();
        return id;
    };
    if (chosen) {
        if (const auto live = firstId(kLiveCustomer, {*chosen}))
            return live;
    }
    const QString nameKey = customerNameKey(name);
    const QString contactKeyText = contactKey(contact);
    if (const auto known = firstId(kCustomerByKeys, {nameKey, contactKeyText}))
        return known;
    if (const auto made =
            firstId(kInsertCustomer, {name, nameKey, textOrNull(contact.trimmed().isEmpty() ? QString() : contact),
                                      contactKeyText, ageOrNull(age)}))
        return made;
    if (const auto known = firstId(kCustomerByKeys, {nameKey, contactKeyText}))
        return known;
    throw DatabaseError(errnum::StatementFailed,
                        QStringLiteral("Cannot use the salon database at %1: the booking's customer could not be "
                                       "stored")
                            .arg(location().display()));
}

CustomersBuilt attachBookings(Connection& connection, qint64 afterId)
{
    // One group per customer: a known one (id set) or one to make, with the
    // fields of its latest booking and the time of its first.
    struct Group {
        qint64 id = 0;
        QString name;
        QString nameKey;
        QVariant contact;
        QString contactKey;
        QVariant age;
        QVariant created;
    };
    std::vector<Group> groups;
    QHash<std::pair<QString, QString>, size_t> groupOf;
    {
        QSqlQuery& known = run(connection, kLiveKeys, {});
        while (known.next()) {
            Group group;
            group.id = known.value(0).toLongLong();
            groupOf.insert({known.value(1).toString(), known.value(2).toString()}, groups.size());
            groups.push_back(std::move(group));
        }
        known.finish();
    }
    const size_t knownGroups = groups.size();

    // Each booking without a customer, with the group it joins.
    std::vector<std::pair<qint64, size_t>> links;
    QVariant after = afterId;
    for (;;) {
        QSqlQuery& page = run(connection, kBookingPageSql, {after});
        int rows = 0;
        while (page.next()) {
            ++rows;
            after = page.value(0);
            const QVariant name = page.value(1);
            if (!page.value(6).isNull() || name.isNull() || name.toString().isEmpty())
                continue;
            const QVariant storedKey = page.value(2);
            const QString nameText = name.toString();
            QString nameKey = storedKey.isNull() ? customerNameKey(nameText) : storedKey.toString();
            const QVariant contact = page.value(3);
            QString key = contactKey(contact.toString());
            std::pair<QString, QString> keys{std::move(nameKey), std::move(key)};
            auto found = groupOf.constFind(keys);
            if (found == groupOf.constEnd()) {
                Group group;
                group.nameKey = keys.first;
                group.contactKey = keys.second;
                found = groupOf.insert(std::move(keys), groups.size());
                groups.push_back(std::move(group));
            }
            Group& group = groups[*found];
            if (*found >= knownGroups) {
                group.name = nameText;
                group.contact = group.contactKey.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : contact;
                group.age = page.value(4);
                if (group.created.isNull() && !page.value(5).isNull())
                    group.created = page.value(5);
            }
            links.emplace_back(after.toLongLong(), *found);
        }
        page.finish();
        if (rows < kBookingPage)
            break;
    }

    // The new customers, many to a statement. The database hands back each
    // one's id with its keys, which say whose it is.
    CustomersBuilt built;
    const size_t toMake = groups.size() - knownGroups;
    for (size_t first = knownGroups; first < groups.size(); first += kCustomersPerInsert) {
        const size_t count = std::min(groups.size() - first, size_t(kCustomersPerInsert));
        QStringList tuples;
        for (size_t i = 0; i < count; ++i)
            tuples << QStringLiteral("(?, ?, ?, ?, ?, ?)");
        QSqlQuery& insert = connection.prepare(
            QStringLiteral("INSERT INTO \"customers\" (\"name\", \"name_key\", \"contact\", \"contact_key\", \"age\", "
                           "\"created_at\") VALUES %1 ON CONFLICT DO NOTHING RETURNING \"id\", \"name_key\", "
                           "\"contact_key\"")
                .arg(tuples.join(QStringLiteral(", "))));
        int at = 0;
        for (size_t i = first; i < first + count; ++i) {
            const Group& group = groups[i];
            insert.bindValue(at++, group.name);
            insert.bindValue(at++, group.nameKey);
            insert.bindValue(at++, group.contact.isNull() ? QVariant(QMetaType::fromType<QString>()) : group.contact);
            insert.bindValue(at++, group.contactKey);
            insert.bindValue(at++, group.age.isNull() ? QVariant(QMetaType::fromType<int>()) : group.age);
            insert.bindValue(at++, group.created.isNull() ? QVariant(QMetaType::fromType<QString>()) : group.created);
        }
        connection.exec(insert);
        while (insert.next()) {
            const auto found = groupOf.constFind({insert.value(1).toString(), insert.value(2).toString()});
            if (found != groupOf.constEnd()) {
                groups[*found].id = insert.value(0).toLongLong();
                ++built.customers;
            }
        }
        insert.finish();
    }
    if (built.customers != qint64(toMake)) {
        // Another desk made some of them meanwhile: theirs stand.
        for (size_t i = knownGroups; i < groups.size(); ++i) {
            Group& group = groups[i];
            if (group.id != 0)
                continue;
            QSqlQuery& query = run(connection, kCustomerByKeys, {group.nameKey, group.contactKey});
            if (query.next())
                group.id = query.value(0).toLongLong();
            query.finish();
            if (group.id == 0)
                throw DatabaseError(errnum::StatementFailed,
                                    QStringLiteral("Cannot use the salon database at %1: a customer made from the "
                                                   "bookings could not be stored")
                                        .arg(location().display()));
        }
    }

    // Each booking gets its customer, many to a statement.
    for (size_t first = 0; first < links.size(); first += kLinksPerUpdate) {
        const size_t count = std::min(links.size() - first, size_t(kLinksPerUpdate));
        QStringList tuples;
        for (size_t i = 0; i < count; ++i)
            tuples << QStringLiteral("(CAST(? AS BIGINT), CAST(? AS BIGINT))");
        QSqlQuery& update = connection.prepare(
            QStringLiteral("UPDATE \"Booking\" SET \"customer_id\" = \"links\".\"column2\" FROM (VALUES %1) AS "
                           "\"links\" WHERE \"Booking\".\"id\" = \"links\".\"column1\"")
                .arg(tuples.join(QStringLiteral(", "))));
        int at = 0;
        for (size_t i = first; i < first + count; ++i) {
            update.bindValue(at++, links[i].first);
            update.bindValue(at++, groups[links[i].second].id);
        }
        connection.exec(update);
        update.finish();
    }
    built.bookings = static_cast<qint64>(links.size());
    return built;
}

CustomerKeys customerKeys(Connection& connection, int version)
{
    CustomerKeys keys;
    if (version >= kCustomersSince) {
        for (const QVariantList& row : readRows(connection, kLiveKeys, {}))
            keys.insert({row.at(1).toString(), row.at(2).toString()});
        return keys;
    }
    for (const QVariantList& row : readRows(connection, kBookingPeople, {})) {
        const QString name = row.at(0).toString();
        if (!name.isEmpty())
            keys.insert({customerNameKey(name), contactKey(row.at(1).toString())});
    }
    return keys;
}

qint64 customersToMake(const std::vector<std::pair<QString, QString>>& nameAndContact, const CustomerKeys& known)
{
    CustomerKeys made;
    for (const auto& [name, contact] : nameAndContact) {
        if (name.isEmpty())
            continue;
        std::pair<QString, QString> keys{customerNameKey(name), contactKey(contact)};
        if (!known.contains(keys))
            made.insert(std::move(keys));
    }
    return made.size();
}

std::optional<CustomersBuilt> customersBuiltOnUpgrade()
{
    std::lock_guard lock(g_upgradeMutex);
    return g_upgrade;
}

void noteCustomersBuiltOnUpgrade(const CustomersBuilt& built)
{
    std::lock_guard lock(g_upgradeMutex);
    g_upgrade = built;
}

} // namespace salon::data
