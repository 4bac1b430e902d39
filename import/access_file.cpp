/*
 * Reads the salon's three tables out of an Access file by running mdbtools as child processes. The
 * constructor checks that the tools are on PATH and that the file is readable. It then lists the
 * tables with mdb-tables, matches the salon's table names without regard to case, and reads every
 * table's fields from mdb-schema, refusing the file when a present table lacks one. rows() starts
 * one mdb-json Tool per table it needs before finishing any, then parses each tool's JSON lines
 * into the Legacy structs through textField and wholeNumberField. Tool and data failures are
 * raised as ImportRefused, naming the file and the cause.
 */
#include "import/access_file.h"

#include "base/child_tool.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace salon::access {

namespace {

// The tools this reader runs, each looked up on PATH.
const QString kTables = QStringLiteral("mdb-tables");
const QString kSchema = QStringLiteral("mdb-schema");
const QString kJson = QStringLiteral("mdb-json");

// The salon's tables and their fields, spelled as the old program spelled them.
const QString kUsers = QStringLiteral("users");
const QString kBooking = QStringLiteral("Booking");
const QString kPayment = QStringLiteral("Payment");
// The order of each list is the order in which readRows hands over values: rows() reads index 0 as
// the user name and index 1 as the password, and Booking's index 2 as Age.
const QStringList kUsersFields = {QStringLiteral("username"), QStringLiteral("password")};
const QStringList kBookingFields = {QStringLiteral("Name"), QStringLiteral("Style"), QStringLiteral("Age"),
                                    QStringLiteral("Contact")};
const QStringList kPaymentFields = {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Card_no")};

// How long a tool may take before the import gives up on it; the 50,000-row
// file takes well under a second.
constexpr std::chrono::minutes kToolLimit{10};

// The first line of a tool's error output, for a refusal.
QString firstLine(const QByteArray& text)
{
    // The whole output is trimmed before the first line is taken, so leading blank lines are
    // skipped; an empty result becomes "no message", so a refusal never shows empty parentheses.
    const QString line = QString::fromLocal8Bit(text).trimmed().section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("no message") : line;
}

// One of mdbtools' tools on `path`, started at once and waited for by
// finish(), so that several can run at once. mdbtools writes text in the
// character set MDB_ICONV names; UTF-8 is what the parsing expects.
class Tool {
public:
    // The child starts in the member initialiser, so building several Tools before calling
    // finish() on any lets them run side by side.
    Tool(const QString& path, const QString& tool, const QStringList& arguments)
        : m_path(path)
        , m_tool(tool)
        , m_child(QStandardPaths::findExecutable(tool), arguments, environment(), base::ChildTool::Output::Collect)
    {
    }

    // The tool's run; a tool that could not start, ran out of time or whose
    // output was lost refuses the file.
    base::ToolRun finish()
    {
        // Only an Exited run is returned; whether its exit status counts as success is left to the
        // caller, through run.ok().
        base::ToolRun run = m_child.finish(kToolLimit);
        switch (run.end) {
        case base::ToolRun::End::Exited:
            return run;
        case base::ToolRun::End::NotStarted:
            throw ImportRefused(m_path, QStringLiteral("%1 could not be started: %2").arg(m_tool, run.startError));
        case base::ToolRun::End::TimedOut:
            throw ImportRefused(m_path, QStringLiteral("%1 did not finish").arg(m_tool));
        case base::ToolRun::End::OutputLost:
            // OutputLost falls through to the throw below the switch, which also catches any end
            // value not listed.
            break;
        }
        throw ImportRefused(m_path, QStringLiteral("the output of %1 could not be read").arg(m_tool));
    }

private:
    static QProcessEnvironment environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // MDB_ICONV is added to a copy of the whole system environment, so the child still gets
        // PATH and the rest.
        environment.insert(QStringLiteral("MDB_ICONV"), QStringLiteral("UTF-8"));
        return environment;
    }

    QString m_path;
    QString m_tool;
    base::ChildTool m_child;
};

base::ToolRun runTool(const QString& path, const QString& tool, const QStringList& arguments)
{
    // For a tool whose output is needed before anything else can go on: it is started and waited
    // for at once.
    return Tool(path, tool, arguments).finish();
}

// Returns the file's own spelling of the first case-insensitive match, e.g. "BOOKING" for
// "Booking", or an empty string when there is none.
QString findName(const QStringList& names, const QString& wanted)
{
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// Table name -> its fields in stored order, from mdb-schema's "access" output:
//     CREATE TABLE [Booking]
//      (
//         [Name]     Text (255),
QHash<QString, QStringList> readFields(const QString& path)
{
    const base::ToolRun run = runTool(
        path, kSchema,
        {QStringLiteral("--no-relations"), QStringLiteral("--no-indexes"), QStringLiteral("--no-comments"), path});
    if (!run.ok())
        throw ImportRefused(
            path, QStringLiteral("mdbtools could not read its tables' fields (%1)").arg(firstLine(run.errors)));
    // The greedy (.+) takes everything up to the last ']'. The field pattern needs leading
    // whitespace and a '[', so neither the CREATE TABLE line nor the " (" line counts as a field.
    static const QRegularExpression tableLine(QStringLiteral("^CREATE TABLE \\[(.+)\\]\\s*$"));
    static const QRegularExpression fieldLine(QStringLiteral("^\\s+\\[([^\\]]+)\\]\\s"));
    QHash<QString, QStringList> fields;
    QString table;
    for (const QByteArray& raw : run.out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto match = tableLine.match(line); match.hasMatch()) {
            table = match.captured(1);
            // The table is inserted even with no fields yet, so a table with none still maps to an
            // empty list.
            fields.insert(table, {});
        } else if (const auto field = fieldLine.match(line); field.hasMatch() && !table.isEmpty()) {
            // "  [Name]     Text (255)," yields "Name". A field-like line outside any table is
            // ignored.
            fields[table].append(field.captured(1));
        } else if (line.startsWith(u')')) {
            // A line opening with ')' ends the current table, so later lines cannot be added to
            // it.
            table.clear();
        }
    }
    return fields;
}

// The file's spelling of each of `wanted`, in the order of `wanted`; refuses the
// file when one is missing.
QStringList matchFields(const QString& path, const QString& table, const QStringList& stored, const QStringList& wanted)
{
    QStringList spelled;
    for (const QString& field : wanted) {
        // Example: stored {"NAME", "Style"} and wanted "Name" gives "NAME"; the caller then uses
        // that spelling to find the JSON keys.
        const QString found = findName(stored, field);
        if (found.isEmpty())
            throw ImportRefused(path, QStringLiteral("its table %1 has no field %2").arg(table, field));
        spelled << found;
    }
    return spelled;
}

// Reads the rows of `table` from its mdb-json run (one JSON object per line; a
// field with no value is left out) and hands each row's values, in the order
// of `fields` (as the file spells them), to `take`.
template <class Take>
void readRows(const QString& path, const QString& table, Tool& json, const QStringList& fields, Take&& take)
{
    // The tool is waited for only here, so the other mdb-json runs keep working while earlier
    // tables are parsed.
    const base::ToolRun run = json.finish();
    if (!run.ok())
        throw ImportRefused(
            path, QStringLiteral("mdbtools could not read the table %1 (%2)").arg(table, firstLine(run.errors)));
    // Keys are the file's spellings, and JSON keys are compared exactly against them; any key not
    // among `fields` is dropped.
    QHash<QString, int> index;
    for (int i = 0; i < fields.size(); ++i)
        index.insert(fields.at(i), i);
    // One buffer serves every row; it is reset to Undefined for each line, so a field a line
    // leaves out reads as absent rather than as the previous row's value.
    std::vector<QJsonValue> values(static_cast<size_t>(fields.size()));
    int row = 0;
    qsizetype start = 0;
    const QByteArray& out = run.out;
    while (start < out.size()) {
        qsizetype end = out.indexOf('\n', start);
        // The last line may have no trailing newline.
        if (end < 0)
            end = out.size();
        const QByteArray line = out.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        // Counted over non-empty lines only, starting from 1: this is the row number used in
        // refusals and in LegacyAccount.row.
        ++row;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw ImportRefused(path,
                                QStringLiteral("row %1 of the table %2 could not be read (%3)")
                                    .arg(row)
                                    .arg(table, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                        : QStringLiteral("not a row")));
        std::fill(values.begin(), values.end(), QJsonValue(QJsonValue::Undefined));
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const auto found = index.constFind(it.key());
            if (found != index.constEnd())
                values[static_cast<size_t>(*found)] = it.value();
        }
        take(row, values);
    }
}

Text textField(const QString& path, const QString& table, int row, const QString& field, const QJsonValue& value)
{
    // Absent, null and, below, empty text all give nullopt, so Text never holds an empty string.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ImportRefused(
            path, QStringLiteral("row %1 of the table %2: the field %3 is not text").arg(row).arg(table, field));
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A value as a refusal shows it.
QString describe(const QJsonValue& value)
{
    if (value.isString())
        return u'"' + value.toString() + u'"';
    // Seventeen significant digits show the double in full, e.g. 30.5 as "30.5", so the refusal
    // shows exactly what was read.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("a value of another kind");
}

std::optional<qint16> wholeNumberField(const QString& path, const QString& table, int row, const QString& field,
                                       const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Examples: 30 passes. 30.5 fails the floor test, 40000 is above 32767, and the string "30"
    // fails isDouble even though it looks like a number.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < std::numeric_limits<qint16>::min() ||
        number > std::numeric_limits<qint16>::max())
        throw ImportRefused(path,
                            QStringLiteral("row %1 of the table %2: the field %3 holds %4, not a whole number from "
                                           "-32768 to 32767")
                                .arg(row)
                                .arg(table, field, describe(value)));
    return static_cast<qint16>(number);
}

} // namespace

AccessFile::AccessFile(const QString& path)
    : m_path(path)
{
    // The tools are checked before the file, so a missing mdbtools is reported even for a good
    // file.
    for (const QString& tool : {kTables, kSchema, kJson}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            throw ImportRefused(path, QStringLiteral("mdbtools is not installed (%1 was not found on PATH); "
                                                     "install the package mdbtools")
                                          .arg(tool));
    }
    const QFileInfo info(path);
    if (!info.exists())
        throw ImportRefused(path, QStringLiteral("no such file"));
    if (!info.isFile())
        throw ImportRefused(path, QStringLiteral("it is not a file"));
    if (!info.isReadable())
        throw ImportRefused(path, QStringLiteral("the file cannot be read (permission denied)"));

    // "-1" puts one table name per line. Any failure of mdb-tables is reported as the file not
    // being an Access database.
    const base::ToolRun listing = runTool(path, kTables, {QStringLiteral("-1"), path});
    if (!listing.ok())
        throw ImportRefused(path, QStringLiteral("it is not an Access database"));
    for (const QByteArray& line : listing.out.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            m_allTables << name;
    }

    m_tables.users = findName(m_allTables, kUsers);
    m_tables.booking = findName(m_allTables, kBooking);
    m_tables.payment = findName(m_allTables, kPayment);
    // The file is refused only when all three tables are absent; a partial file is accepted, and
    // absentTables() names what is missing.
    if (m_tables.users.isEmpty() && m_tables.booking.isEmpty() && m_tables.payment.isEmpty())
        throw ImportRefused(
            path, QStringLiteral("it holds none of the salon's tables (users, Booking, Payment); its tables: %1")
                      .arg(m_allTables.isEmpty() ? QStringLiteral("none") : m_allTables.join(QStringLiteral(", "))));

    // Every salon table the file holds must have all its fields.
    const QHash<QString, QStringList> fields = readFields(path);
    // An absent table gets an empty field list with no check. A table missing from the schema
    // output gets an empty stored list, so matchFields refuses it on its first field.
    const auto check = [&](const QString& table, const QStringList& wanted) {
        return table.isEmpty() ? QStringList() : matchFields(path, table, fields.value(table), wanted);
    };
    m_usersFields = check(m_tables.users, kUsersFields);
    m_bookingFields = check(m_tables.booking, kBookingFields);
    m_paymentFields = check(m_tables.payment, kPaymentFields);
}

QStringList AccessFile::absentTables() const
{
    // Reports the usual spellings, not the file's, since an absent table has no spelling in the
    // file.
    QStringList absent;
    if (m_tables.users.isEmpty())
        absent << kUsers;
    if (m_tables.booking.isEmpty())
        absent << kBooking;
    if (m_tables.payment.isEmpty())
        absent << kPayment;
    return absent;
}

LegacyRows AccessFile::rows(bool withAccounts) const
{
    // mdb-json reads every table at once; each is parsed as soon as its tool is
    // done.
    const auto start = [&](const QString& table) {
        // No tool is started for an absent table; its null pointer makes rows() skip that table.
        return table.isEmpty() ? nullptr : std::make_unique<Tool>(m_path, kJson, QStringList{m_path, table});
    };
    // All the tools are started here, before any parsing, so the three tables are read at the same
    // time. Without withAccounts, the users table is never read.
    const std::unique_ptr<Tool> usersJson = withAccounts ? start(m_tables.users) : nullptr;
    const std::unique_ptr<Tool> bookingJson = start(m_tables.booking);
    const std::unique_ptr<Tool> paymentJson = start(m_tables.payment);

    LegacyRows rows;
    if (usersJson) {
        const QString& table = m_tables.users;
        const QStringList& fields = m_usersFields;
        readRows(m_path, table, *usersJson, fields, [&](int row, const std::vector<QJsonValue>& values) {
            // Each row becomes {position, username, password}, with the values in kUsersFields
            // order.
            rows.accounts.push_back({row, textField(m_path, table, row, fields[0], values[0]),
                                     textField(m_path, table, row, fields[1], values[1])});
        });
    }
    if (bookingJson) {
        const QString& table = m_tables.booking;
        const QStringList& fields = m_bookingFields;
        readRows(m_path, table, *bookingJson, fields, [&](int row, const std::vector<QJsonValue>& values) {
            rows.bookings.push_back({textField(m_path, table, row, fields[0], values[0]),
                                     textField(m_path, table, row, fields[1], values[1]),
                                     wholeNumberField(m_path, table, row, fields[2], values[2]),
                                     textField(m_path, table, row, fields[3], values[3])});
        });
    }
    if (paymentJson) {
        const QString& table = m_tables.payment;
        const QStringList& fields = m_paymentFields;
        readRows(m_path, table, *paymentJson, fields, [&](int row, const std::vector<QJsonValue>& values) {
            // Amount stays text here, exactly as the file gives it.
            rows.payments.push_back({textField(m_path, table, row, fields[0], values[0]),
                                     textField(m_path, table, row, fields[1], values[1]),
                                     textField(m_path, table, row, fields[2], values[2])});
        });
    }
    return rows;
}

} // namespace salon::access
