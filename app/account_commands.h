#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

// The account commands of the command line: --make-owner NAME, --accounts and
// --audit [YYYY-MM-DD]. Each reads or changes the salon database through the
// data layer and prints here. Exit status 0 done, 1 when the database cannot
// be reached or the account is not there (nothing is changed), 2 for a usage
// error.
namespace salon::app {

class AccountCommands {
public:
    AccountCommands();

    void addTo(QCommandLineParser& parser) const;
    // How many of them the command line gives.
    int given(const QCommandLineParser& parser) const;
    // Whether the command line's positional argument is theirs (--audit's day).
    bool takesPositional(const QCommandLineParser& parser) const;
    // Runs the one given, once the location is set; nothing when none is.
    std::optional<int> run(const QCommandLineParser& parser, int& argc, char** argv) const;

private:
    QCommandLineOption m_makeOwner;
    QCommandLineOption m_accounts;
    QCommandLineOption m_audit;
};

} // namespace salon::app
