#pragma once

#include <QString>
#include <QTextStream>

#include <memory>

class QIODevice;

// The command line's one console: what a command prints (out), what goes
// wrong (err), and the progress bar on err. The program's is standard output
// and standard error; a test points one at buffers and runs a command in
// process.
namespace salon::cli {

class Console {
public:
    // Writes to `out` and `err`, which must stay open while it is used;
    // `terminal` says whether err is a terminal (a progress bar is drawn only
    // on one).
    Console(QIODevice* out, QIODevice* err, bool terminal = false);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // The process's: standard output and standard error.
    static Console& standard();

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }
    bool errIsTerminal() const { return m_terminal; }

private:
    QTextStream m_out;
    QTextStream m_err;
    bool m_terminal;
};

// A one-line bar on the console's err, redrawn in place when its percentage
// changes: "Accounts  [##########..........]   50%  100/200". Draws nothing
// unless err is a terminal.
class ProgressBar {
public:
    explicit ProgressBar(Console& console);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Shows `done` of `total` under `label`; a new label starts a new line.
    void show(const QString& label, qint64 done, qint64 total);
    // Ends the bar's line, if one was drawn.
    void finish();

private:
    Console& m_console;
    QString m_label;
    int m_percent = -1;
};

} // namespace salon::cli
