#pragma once

#include "data/book.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// The customers the desk knows: one record per person, with the bookings that
// belong to him, found as the desk types, and forgotten on request.
//
// Who is who. A booking belongs to the customer with the same name (letter
// case aside: customerNameKey in salon_db.h) and the same contact (contactKey
// below: a telephone number by its digits). The same name with another
// contact is another customer; a booking with no contact belongs to the
// customer of that name who has none. A booking with no name belongs to no
// customer: there is nothing to know him by. People are never merged behind
// the desk's back: two records never share a name and contact, and an edit
// that would make them is refused.
//
// Each booking keeps its own Name, Age and Contact as they were typed; its
// "customer_id" says whose it is. The customer's own name, contact and age
// start as the first booking's (or, when the customers are built from stored
// bookings, as the latest one's) and are the desk's to edit afterwards.
//
// Like every table operation (salon_db.h), each function opens its own
// connection, binds every typed value and throws DatabaseError on a database
// failure. Times come back in local time.
namespace salon::data {

class Connection;

// --- matching ---

// The key a contact is compared by. A contact made only of digits, spaces and
// the marks people write telephone numbers with ("+" first, "-", ".", "/",
// "(", ")") is a telephone number, and its key is its digits:
//   "07700 900123", "07700-900-123", "(07700) 900 123"  -> "07700900123"
// A number written in international form keeps its "+" ("00" in front is
// the same as "+"), except in the salon's own country (+44, see
// kHomeCallingCode), where it becomes the number as dialled at home, "0" and
// the rest, so that "+44 7700 900123", "+44 (0)7700 900123" and
// "0044 7700 900123" are "07700900123" too. Nothing else is guessed: a number
// typed without its leading "0" ("7700 900123") or with another country's
// code stays a number of its own, so a wrong guess never makes two people
// one. Any other contact (an e-mail address, "07700 900123 (work)") is
// compared as text, letter case aside, without the spaces around it. A
// contact that is empty or only spaces is no contact: key "".
QString contactKey(const QString& contact);

// The salon's country calling code and the prefix its own numbers are
// dialled with at home.
inline constexpr const char* kHomeCallingCode = "44";
inline constexpr const char* kHomeTrunkPrefix = "0";

// "Erased customer N": what a forgotten customer's name becomes, on his record,
// his bookings and his payments (N is the record's id).
QString erasedCustomerName(qint64 customerId);

// --- found as the desk types ---

// A customer as the booking screen offers him and as "Find Booking" lists
// namesakes.
struct CustomerMatch {
    qint64 id = 0;
    QString name;    // the record's, as the desk last wrote it
    QString contact; // empty when he has none
    std::optional<qint16> age;
    // The day of his latest visit (isVisit) that has one; null: none yet.
    QDate lastVisit;
};

enum class SuggestBy { Name, Contact };

inline constexpr int kSuggestionLimit = 8;

// The customers whose name (letter case aside) or contact starts with what is
// typed so far, at most `limit` of them. A typed contact is read as
// contactKey reads a contact, so "+44 7700 9" and "07700-9" find
// "07700 900123". In the order of the name's (or the contact's) key, then
// oldest record first. An empty text, or one that is only marks, finds no
// one; a forgotten customer is never offered.
QList<CustomerMatch> suggestCustomers(SuggestBy by, const QString& typed, int limit = kSuggestionLimit);

// Every customer with this name (letter case aside), oldest record first:
// "Find Booking" says how many there are and lets the desk pick one by his
// contact.
QList<CustomerMatch> customersNamed(const QString& name);

// --- the record ---

struct Customer {
    qint64 id = 0;
    QString name;
    QString contact;
    std::optional<qint16> age;
    QString notes; // free text, for the barber's preferences
    // When the record was made; for records built from stored bookings, when
    // the first of them was stored; empty when none had a time (imported).
    std::optional<QDateTime> created;
    bool erased = false; // forgotten: "Erased customer N", nothing else
    // Counts every change of the record; an edit says which one it started
    // from, so that one desk never overwrites what another just saved.
    int revision = 0;
};

std::optional<Customer> customer(qint64 id);

// The customer a booking belongs to; empty when the booking has no name (or
// does not exist).
std::optional<qint64> customerOfBooking(qint64 bookingId);

struct CustomerEdit {
    QString name;
    QString contact;
    std::optional<qint16> age;
    QString notes;
};

enum class EditCustomerResult {
    Saved,
    NameMissing,      // a customer is known by his name: it cannot be empty or only spaces
    SameAsAnother,    // another customer has this name and contact: people are never merged
    ChangedElsewhere, // another desk saved the record since `revision` was read: nothing written
    NotFound,
    Erased, // a forgotten customer's record stays as it is
};

// Saves the desk's edit of a record read at `revision`. The bookings keep
// their own fields as they were typed.
EditCustomerResult editCustomer(qint64 id, int revision, const CustomerEdit& edit);

// --- the customer screen ---

// One of the customer's bookings, with what was paid for it.
struct Visit {
    BookingDetails booking; // its own Name, Age and Contact as typed, day, time, barber, status
    // Paid for it, in hundredths (till.h): the payments' amounts and tips
    // less what was refunded of them. Payments whose amount is not a whole
    // number (only rows from before exact money) are left out.
    qint64 paidMinor = 0;
    int payments = 0; // how many payments name it
};

// Whether a booking counts as a visit: he came (arrived or done), or it was
// stored before the book kept days and statuses and was not cancelled.
bool isVisit(const BookingDetails& booking);

struct CustomerHistory {
    Customer customer;
    QList<Visit> visits;        // every booking, the latest day first
    int visitCount = 0;         // the bookings that are visits (isVisit)
    int noShows = 0;            // the bookings marked no-show
    qint64 totalSpentMinor = 0; // everything paid for his bookings, in hundredths
    // His next booking: booked or arrived, not ended before now.
    std::optional<BookingDetails> next;
};

// Everything the customer screen shows, read in one go; empty when there is
// no such customer.
std::optional<CustomerHistory> customerHistory(qint64 id);

// "Find Booking": the customer's next booking, else his latest one; empty
// when he has none.
std::optional<BookingDetails> nextOrLatestBooking(qint64 customerId);

// --- forgetting ---

struct ForgetResult {
    bool forgotten = false; // false: no such customer, or forgotten already
    QString erasedName;     // "Erased customer N"
    int bookings = 0;       // bookings whose name, age and contact were erased
    int payments = 0;       // payments whose name on the card was erased
    // Free texts that named him (a refund's reason, a day close's note, a
    // reopening's reason, an audit entry's detail) and now say the erased
    // name where they did.
    int texts = 0;
    // SQLite: the old texts are gone from the database file and its
    // write-ahead log as well (the file was rebuilt and the log emptied).
    // False when another desk was reading the file (its reading keeps the log
    // from being emptied): the database keeps a mark, and the next opening of
    // it (finishPendingScrub) or the next forgetting wipes the file. Always
    // false on PostgreSQL (onServer), where the server keeps old row versions
    // in its table files and write-ahead log until its own VACUUM and
    // checkpoints reuse their space.
    bool scrubbed = false;
    bool onServer = false; // PostgreSQL
};

// Forgets a customer: his name, contact, age and notes are erased from his
// record and from every one of his bookings and their payments, all in one
// transaction; the name becomes "Erased customer N". Amounts, times and
// services stay, so every day's takings add up as before. Payments that do
// not name their booking (taken before payments recorded it, or imported)
// cannot be told to be his and stay as they are.
// The free texts stored beside the money (refunds' reasons, day closes'
// notes, reopenings' reasons, the audit trail's details) say his erased name
// wherever they held, as a word of its own and letter case aside, a name or
// contact he was booked under, or a word of four characters or more of such a
// name: "Quillfeather unhappy with fade" becomes "Erased customer 12 unhappy
// with fade". The database's guards let exactly these changes through
// (schema.cpp, version 9).
// What this cannot reach: backups made before (until they are thinned),
// exports already written (CSV files, PDF reports, printouts), and on
// PostgreSQL the server's files until VACUUM and a checkpoint.
// `by` is the owner's account, recorded in the audit trail with the erased
// name and how many bookings, payments and texts were erased, never the old
// texts.
ForgetResult forgetCustomer(qint64 id, std::optional<qint64> by);

// SQLite, on `connection`: wipes the file (as forgetCustomer does) when a
// forgetting could not, and takes the mark away. Whether nothing is left to
// wipe; false on PostgreSQL.
bool finishPendingScrub(Connection& connection);

// --- the customer list (for the command line's CSV) ---

struct CustomerListEntry {
    qint64 id = 0;
    QString name;
    QString contact;
    int visits = 0;             // isVisit
    QDate lastVisit;            // the day of the latest visit with a day; null: none
    qint64 totalSpentMinor = 0; // as CustomerHistory counts it
};

// Every customer, forgotten ones too (so totals add up), in name order.
QList<CustomerListEntry> customerList();

// --- storing bookings, building customers (the data layer's own use) ---

// Inside a write transaction on `connection`, before a booking is stored: the
// customer it belongs to. `chosen` is the customer the desk picked from the
// suggestions; when it is gone or forgotten, or nothing was picked, the
// customer with the booking's name and contact, or a new one made with them.
// Empty when the name is empty.
std::optional<qint64> customerForBooking(Connection& connection, const QString& name, const QString& contact,
                                         std::optional<qint16> age, std::optional<qint64> chosen);

struct CustomersBuilt {
    qint64 customers = 0; // records made
    qint64 bookings = 0;  // bookings given their customer
};

// Inside a write transaction on `connection`: gives every booking after
// `afterId` that has a name and no customer yet its customer by the rules
// above, making the customers that do not exist yet. A new record takes the
// name, contact and age of the latest of its bookings, and the time of the
// first. The schema's upgrade and the Access import use it.
CustomersBuilt attachBookings(Connection& connection, qint64 afterId = 0);

// The keys (name, contact) of the customers a database holds, read on
// `connection` without changing anything: at schema `version` 8 or later its
// customers not forgotten; before, the customers its upgrade would build
// from its bookings.
using CustomerKeys = QSet<std::pair<QString, QString>>;
CustomerKeys customerKeys(Connection& connection, int version);

// How many new customers bookings with these names and contacts would make
// beside the customers `known` (the import's dry run).
qint64 customersToMake(const std::vector<std::pair<QString, QString>>& nameAndContact, const CustomerKeys& known);

// What the upgrade of a database to the schema with customers made, when this
// process ran it (start-up can tell the desk).
std::optional<CustomersBuilt> customersBuiltOnUpgrade();
void noteCustomersBuiltOnUpgrade(const CustomersBuilt& built);

} // namespace salon::data
