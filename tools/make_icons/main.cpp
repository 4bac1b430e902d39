// Draws the application's icons from the salon's emblem: one square PNG per
// size asked for, scaled smoothly, for the desktop's icon theme folders.
//
//     make_icons EMBLEM.png OUTPUT_DIR SIZE...
// writes OUTPUT_DIR/SIZExSIZE/belmarro.png for each SIZE.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: make_icons EMBLEM.png OUTPUT_DIR SIZE...\n";
        return 2;
    }

    const QImage emblem = QImage(args[1]).convertToFormat(QImage::Format_ARGB32);
    if (emblem.isNull()) {
        err << "cannot read the emblem " << args[1] << '\n';
        return 1;
    }

    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args[i].toInt(&ok);
        if (!ok || size <= 0) {
            err << "not a size: " << args[i] << '\n';
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2").arg(args[2]).arg(size);
        const QString file = folder + QStringLiteral("/belmarro.png");
        const QImage icon = emblem.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !icon.save(file, "PNG")) {
            err << "cannot write " << file << '\n';
            return 1;
        }
    }
    return 0;
}
