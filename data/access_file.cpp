/*
 * Reads the salon's tables out of an Access file by running mdbtools' command line tools. The
 * constructor checks that the tools and the file exist, lists the tables with mdb-tables and
 * matches users, Booking and Payment without regard to case. It then checks, through mdb-schema,
 * that each table present has the fields the import needs, keeping the file's spellings. rows()
 * then starts one mdb-json per table at once and parses each output line's JSON object into typed
 * rows. Every failure throws ImportRefused, whose message reads "Cannot import PATH: cause".
 */
#include "data/access_file.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <limits>
#include <memory>

namespace salon::data::access {

namespace {

// The tools this reader runs, each looked up on PATH.
const QString kTables = QStringLiteral("mdb-tables");
// The constructor checks all three tools against PATH before it does anything else.
const QString kSchema = QStringLiteral("mdb-schema");
const QString kJson = QStringLiteral("mdb-json");

// The salon's tables and their fields, spelled as the old program spelled them.
const QString kUsers = QStringLiteral("users");
const QString kBooking = QStringLiteral("Booking");
const QString kPayment = QStringLiteral("Payment");
// The order of each list fixes the indices that rows() uses: values[0] of a users row is its
// username, values[2] of a booking row is its Age.
const QStringList kUsersFields = {QStringLiteral("username"), QStringLiteral("password")};
const QStringList kBookingFields = {QStringLiteral("Name"), QStringLiteral("Style"), QStringLiteral("Age"),
                                    QStringLiteral("Contact")};
const QStringList kPaymentFields = {QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Card_no")};

// Milliseconds a tool may take before the import gives up on it; the 50,000-row
// file takes well under a second.
constexpr int kToolTimeoutMs = 10 * 60 * 1000;

// Builds the common "Cannot import PATH: cause" text of every refusal.
QString refusal(const QString& path, const QString& cause)
{
    return QStringLiteral("Cannot import %1: %2").arg(path, cause);
}

// The first line of a tool's error output, for a refusal.
QString firstLine(const QByteArray& text)
{
    // The whole output is trimmed, cut before its first newline and trimmed again. Output that is
    // empty or only whitespace gives "no message".
    const QString line = QString::fromLocal8Bit(text).trimmed().section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("no message") : line;
}

// ok holds only for a normal exit with code 0. out and err hold the tool's standard output and
// standard error.
struct ToolRun {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

// One of mdbtools' tools, started by the constructor and waited for by
// finish(), so that several can run at once. mdbtools writes text in the
// character set MDB_ICONV names; UTF-8 is what the parsing expects. The output
// goes to an anonymous in-memory file rather than a pipe: the tool then runs
// at its own pace instead of stopping each time a pipe's 64 KiB are full until
// this process gets round to reading them, and the old file's passwords and
// card numbers never touch the disk.
class Tool {
public:
    // If memfd_create fails, m_memory is -1 and standard output is left with QProcess, so finish
    // reads it from there instead. An executable missing from PATH gives an empty program path;
    // the start then fails, and finish reports that the tool could not be started.
    Tool(const QString& path, const QString& tool, const QStringList& arguments)
        : m_path(path)
        , m_tool(tool)
        , m_memory(::memfd_create("belmarro-mdbtools", MFD_CLOEXEC))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MDB_ICONV"), QStringLiteral("UTF-8"));
        m_process.setProcessEnvironment(environment);
        // QProcess opens the path itself, in this process, before it starts
        // the tool: /proc/self/fd/N is then this memory file.
        if (m_memory >= 0)
            m_process.setStandardOutputFile(QStringLiteral("/proc/self/fd/%1").arg(m_memory));
        m_process.start(QStandardPaths::findExecutable(tool), arguments, QIODevice::ReadOnly);
    }

    // A tool still running, for instance because a read of another table threw, is killed and
    // waited for without a limit, so the QProcess is never destroyed while its child runs. The
    // memory file is closed afterwards.
    ~Tool()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(-1);
        }
        if (m_memory >= 0)
            ::close(m_memory);
    }

    // Copying is deleted because a Tool owns a file descriptor and a running process.
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // Waits without limit for the start, then up to kToolTimeoutMs for the end; either failure
    // throws. The output length is the memory file's size once the tool has exited.
    ToolRun finish()
    {
        if (!m_process.waitForStarted(-1))
            throw ImportRefused(
                refusal(m_path, QStringLiteral("%1 could not be started: %2").arg(m_tool, m_process.errorString())));
        if (!m_process.waitForFinished(kToolTimeoutMs))
            throw ImportRefused(refusal(m_path, QStringLiteral("%1 did not finish").arg(m_tool)));
        ToolRun run;
        run.err = m_process.readAllStandardError();
        run.ok = m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if (m_memory < 0) {
            run.out = m_process.readAllStandardOutput();
            return run;
        }
        struct stat info {};
        if (::fstat(m_memory, &info) != 0)
            unreadable();
        run.out.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        // pread reads at explicit offsets from 0, whatever file offset the tool's writes left
        // behind. EINTR is retried. An error or an early end of file before st_size bytes throws.
        while (done < run.out.size()) {
            const ssize_t n =
                ::pread(m_memory, run.out.data() + done, static_cast<size_t>(run.out.size() - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                unreadable();
            done += n;
        }
        return run;
    }

private:
    // Marked noreturn so the callers in finish need no code after it.
    [[noreturn]] void unreadable() const
    {
        throw ImportRefused(refusal(m_path, QStringLiteral("the output of %1 could not be read").arg(m_tool)));
    }

    QString m_path;
    QString m_tool;
    int m_memory;
    QProcess m_process;
};

// The temporary Tool lives until the end of this statement, so its destructor runs right after
// finish.
ToolRun runTool(const QString& path, const QString& tool, const QStringList& arguments)
{
    return Tool(path, tool, arguments).finish();
}

// Returns the spelling as stored, with case ignored: a search for "booking" in a list holding
// "BOOKING" returns "BOOKING". An empty result means there was no match.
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
    // Runs without relations, indexes or comments, so only CREATE TABLE blocks remain to parse.
    const ToolRun run = runTool(
        path, kSchema,
        {QStringLiteral("--no-relations"), QStringLiteral("--no-indexes"), QStringLiteral("--no-comments"), path});
    if (!run.ok)
        throw ImportRefused(
            refusal(path, QStringLiteral("mdbtools could not read its tables' fields (%1)").arg(firstLine(run.err))));
    // A table line must end right after its bracketed name. A field line needs leading whitespace
    // and whitespace after its closing bracket.
    static const QRegularExpression tableLine(QStringLiteral("^CREATE TABLE \\[(.+)\\]\\s*$"));
    static const QRegularExpression fieldLine(QStringLiteral("^\\s+\\[([^\\]]+)\\]\\s"));
    QHash<QString, QStringList> fields;
    QString table;
    for (const QByteArray& raw : run.out.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        // A table line inserts an empty list, so a table without field lines is still known and
        // refused later for its first missing field.
        if (const auto match = tableLine.match(line); match.hasMatch()) {
            table = match.captured(1);
            fields.insert(table, {});
        } else if (const auto field = fieldLine.match(line); field.hasMatch() && !table.isEmpty()) {
            fields[table].append(field.captured(1));
        } else if (line.startsWith(u')')) {
            table.clear();
        }
    }
    return fields;
}

// The file's spelling of each of `wanted`, in the order of `wanted`; refuses the
// file when one is missing.
QStringList matchFields(const QString& path, const QString& table, const QStringList& stored, const QStringList& wanted)
{
    // Stored field "NAME" for wanted "Name" yields "NAME". The first wanted field that is absent
    // refuses the file.
    QStringList spelled;
    for (const QString& field : wanted) {
        const QString found = findName(stored, field);
        if (found.isEmpty())
            throw ImportRefused(refusal(path, QStringLiteral("its table %1 has no field %2").arg(table, field)));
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
    // Each non-blank line counts as a row, from 1, so the row numbers in messages skip blank
    // lines.
    const ToolRun run = json.finish();
    if (!run.ok)
        throw ImportRefused(
            refusal(path, QStringLiteral("mdbtools could not read the table %1 (%2)").arg(table, firstLine(run.err))));
    QHash<QString, int> index;
    for (int i = 0; i < fields.size(); ++i)
        index.insert(fields.at(i), i);
    // The vector is reused across rows and reset to Undefined for each one. A key not in `fields`
    // is ignored, and a field left out stays Undefined, which the field readers treat as having no
    // value.
    std::vector<QJsonValue> values(static_cast<size_t>(fields.size()));
    int row = 0;
    qsizetype start = 0;
    const QByteArray& out = run.out;
    while (start < out.size()) {
        qsizetype end = out.indexOf('\n', start);
        if (end < 0)
            end = out.size();
        const QByteArray line = out.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        ++row;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw ImportRefused(
                refusal(path, QStringLiteral("row %1 of the table %2 could not be read (%3)")
                                  .arg(row)
                                  .arg(table, error.error != QJsonParseError::NoError ? error.errorString()
                                                                                      : QStringLiteral("not a row"))));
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

// Undefined, null and the empty string all give nullopt; a value of any other kind that is not a
// string refuses the file.
Text textField(const QString& path, const QString& table, int row, const QString& field, const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ImportRefused(refusal(
            path, QStringLiteral("row %1 of the table %2: the field %3 is not text").arg(row).arg(table, field)));
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A value as a refusal shows it.
QString describe(const QJsonValue& value)
{
    // A double is shown with 17 significant digits, so 12.5 shows as "12.5" and 40000 as "40000".
    if (value.isString())
        return u'"' + value.toString() + u'"';
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("a value of another kind");
}

// A value that is not a number reads as NaN, but the isDouble test refuses it first. A value of 30
// gives 30; 12.5 and 40000 are refused with the number shown through describe.
std::optional<qint16> wholeNumberField(const QString& path, const QString& table, int row, const QString& field,
                                       const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || number != std::floor(number) || number < std::numeric_limits<qint16>::min() ||
        number > std::numeric_limits<qint16>::max())
        throw ImportRefused(
            refusal(path, QStringLiteral("row %1 of the table %2: the field %3 holds %4, not a whole number from "
                                         "-32768 to 32767")
                              .arg(row)
                              .arg(table, field, describe(value))));
    return static_cast<qint16>(number);
}

} // namespace

// The checks run in order: tools, then the file's existence, type and read permission, then the
// listing, and each stops at its first failure.
AccessFile::AccessFile(const QString& path)
    : m_path(path)
{
    for (const QString& tool : {kTables, kSchema, kJson}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            throw ImportRefused(refusal(path, QStringLiteral("mdbtools is not installed (%1 was not found on PATH); "
                                                             "install the package mdbtools")
                                                  .arg(tool)));
    }
    const QFileInfo info(path);
    if (!info.exists())
        throw ImportRefused(refusal(path, QStringLiteral("no such file")));
    if (!info.isFile())
        throw ImportRefused(refusal(path, QStringLiteral("it is not a file")));
    if (!info.isReadable())
        throw ImportRefused(refusal(path, QStringLiteral("the file cannot be read (permission denied)")));

    // "-1" prints one table name per line.
    const ToolRun listing = runTool(path, kTables, {QStringLiteral("-1"), path});
    if (!listing.ok)
        throw ImportRefused(refusal(path, QStringLiteral("it is not an Access database")));
    for (const QByteArray& line : listing.out.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty())
            m_allTables << name;
    }

    m_tables.users = findName(m_allTables, kUsers);
    m_tables.booking = findName(m_allTables, kBooking);
    m_tables.payment = findName(m_allTables, kPayment);
    // The file is refused only when all three tables are absent; any table missing on its own is
    // reported through absentTables.
    if (m_tables.users.isEmpty() && m_tables.booking.isEmpty() && m_tables.payment.isEmpty())
        throw ImportRefused(refusal(
            path, QStringLiteral("it holds none of the salon's tables (users, Booking, Payment); its tables: %1")
                      .arg(m_allTables.isEmpty() ? QStringLiteral("none") : m_allTables.join(QStringLiteral(", ")))));

    // Every salon table the file holds must have all its fields.
    const QHash<QString, QStringList> fields = readFields(path);
    // An absent table needs no fields. A table that mdb-schema did not list gets an empty list
    // from value(), so matchFields refuses the file at its first field.
    const auto check = [&](const QString& table, const QStringList& wanted) {
        return table.isEmpty() ? QStringList() : matchFields(path, table, fields.value(table), wanted);
    };
    m_usersFields = check(m_tables.users, kUsersFields);
    m_bookingFields = check(m_tables.booking, kBookingFields);
    m_paymentFields = check(m_tables.payment, kPaymentFields);
}

QStringList AccessFile::absentTables() const
{
    QStringList absent;
    if (m_tables.users.isEmpty())
        absent << kUsers;
    if (m_tables.booking.isEmpty())
        absent << kBooking;
    if (m_tables.payment.isEmpty())
        absent << kPayment;
    return absent;
}

// All the mdb-json runs start before any is awaited, then are read in the order users, bookings,
// payments. withAccounts false leaves the users table unread. If one read throws, the remaining
// Tools' destructors kill their runs.
LegacyRows AccessFile::rows(bool withAccounts) const
{
    // mdb-json reads every table at once; each is parsed as soon as its tool is
    // done.
    const auto start = [&](const QString& table) {
        return table.isEmpty() ? nullptr : std::make_unique<Tool>(m_path, kJson, QStringList{m_path, table});
    };
    const std::unique_ptr<Tool> usersJson = withAccounts ? start(m_tables.users) : nullptr;
    const std::unique_ptr<Tool> bookingJson = start(m_tables.booking);
    const std::unique_ptr<Tool> paymentJson = start(m_tables.payment);

    LegacyRows rows;
    if (usersJson) {
        const QString& table = m_tables.users;
        const QStringList& fields = m_usersFields;
        readRows(m_path, table, *usersJson, fields, [&](int row, const std::vector<QJsonValue>& values) {
            // Accounts keep their row number; booking and payment rows are stored without one.
            rows.accounts.push_back({row, textField(m_path, table, row, fields[0], values[0]),
                                     textField(m_path, table, row, fields[1], values[1])});
        });
    }
    if (bookingJson) {
        const QString& table = m_tables.booking;
        const QStringList& fields = m_bookingFields;
        readRows(m_path, table, *bookingJson, fields, [&](int row, const std::vector<QJsonValue>& values) {
            // Age goes through wholeNumberField and the other booking fields through textField.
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
            // Amount and Card_no are kept as text, just as stored.
            rows.payments.push_back({textField(m_path, table, row, fields[0], values[0]),
                                     textField(m_path, table, row, fields[1], values[1]),
                                     textField(m_path, table, row, fields[2], values[2])});
        });
    }
    return rows;
}

} // namespace salon::data::access
