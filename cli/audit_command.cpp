// belmarro --audit [YYYY-MM-DD]: the audit trail of a day, newest first.

#include "base/text.h"
#include "cli/command.h"
#include "data/audit.h"

#include <memory>

namespace salon::cli {

namespace {

class AuditCommand : public Command {
public:
    QCommandLineOption option() const override
    {
        return {QStringLiteral("audit"),
                QStringLiteral("Print the audit trail of a day (today, or the day given as YYYY-MM-DD), newest first, "
                               "and exit.")};
    }

    std::optional<Positional> positional() const override
    {
        return Positional{QStringLiteral("DAY"), QStringLiteral("With --audit: the day, YYYY-MM-DD.")};
    }

    // Refuses more than one positional argument, or a day parseDay() rejects, before run() is
    // called; run() relies on this.
    QString check(const Arguments& arguments) const override
    {
        const QStringList& given = arguments.positional;
        if (given.size() > 1)
            return QStringLiteral("--audit takes at most one day (YYYY-MM-DD).");
        if (!given.isEmpty() && !parseDay(given.front()))
            return notADay(given.front());
        return {};
    }

    int run(const Arguments& arguments, Console& console) const override
    {
        // Dereferencing parseDay() without a check holds only because check() already refused a
        // malformed day. With no argument the day is today's local date. The day is fixed before
        // the database is checked.
        const QDate day = arguments.positional.isEmpty() ? QDate::currentDate() : *parseDay(arguments.positional[0]);
        if (!requireDatabase(console))
            return Failed;
        // Entries are printed in the order ofDay() returns them; this loop does not sort.
        const QList<data::audit::Entry> entries = data::audit::ofDay(day);
        if (entries.isEmpty()) {
            console.out() << "Nothing in the audit trail on " << day.toString(Qt::ISODate) << '.' << Qt::endl;
            return Done;
        }
        for (const data::audit::Entry& entry : entries) {
            console.out() << entry.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
                          << base::printable(entry.desk) << "  "
                          << (entry.account.isEmpty() ? QStringLiteral("-") : base::printable(entry.account)) << "  "
                          << entry.what;
            // The detail is appended only when present, so lines without one end at `what`.
            if (!entry.detail.isEmpty())
                console.out() << "  " << base::printable(entry.detail);
            console.out() << Qt::endl;
        }
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeAuditCommand()
{
    return std::make_unique<AuditCommand>();
}

} // namespace salon::cli
