#include "cli/console.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

namespace salon::cli {

namespace {

QFile* openStandard(FILE* stream)
{
    auto* file = new QFile;
    // Unbuffered, so QFile adds no buffer of its own behind the text stream's flushes.
    file->open(stream, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}

} // namespace

Console::Console(QIODevice* out, QIODevice* err, bool terminal)
    : m_out(out)
    , m_err(err)
    , m_terminal(terminal)
{
}

Console::~Console()
{
    // Pushes any text still held by the streams to the devices before the streams are destroyed.
    m_out.flush();
    m_err.flush();
}

Console& Console::standard()
{
    // Function statics are made on the first call and reused after that. The QFiles are never
    // deleted, so they outlive the console.
    static QFile* out = openStandard(stdout);
    static QFile* err = openStandard(stderr);
    static Console console(out, err, ::isatty(STDERR_FILENO) != 0);
    return console;
}

ProgressBar::ProgressBar(Console& console)
    : m_console(console)
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::show(const QString& label, qint64 done, qint64 total)
{
    if (!m_console.errIsTerminal())
        return;
    // For example, 100 of 200 gives 50. A total of 0 counts as 100, which avoids dividing by zero.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    // Skips a redraw when neither the label nor the whole percentage changed, but always draws the
    // final done == total.
    if (label == m_label && percent == m_percent && done != total)
        return;
    QTextStream& err = m_console.err();
    // A new label after a drawn bar moves to a fresh line, so the finished bar stays visible.
    if (label != m_label && m_percent >= 0)
        err << '\n';
    m_label = label;
    m_percent = percent;
    constexpr int width = 30;
    // 50% fills 15 of the 30 cells.
    const int filled = percent * width / 100;
    err << '\r' << label.leftJustified(9) << " [" << QString(filled, u'#') << QString(width - filled, u'.') << "] "
        << QString::number(percent).rightJustified(3) << "%  " << done << '/' << total << Qt::flush;
}

void ProgressBar::finish()
{
    if (m_percent >= 0)
        m_console.err() << '\n' << Qt::flush;
    // -1 marks that no bar is drawn, so a second finish() or the destructor adds no extra newline.
    m_percent = -1;
    m_label.clear();
}

} // namespace salon::cli
