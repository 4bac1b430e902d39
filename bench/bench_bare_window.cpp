// The reference for start-up and memory: a bare Qt Widgets program that shows
// one maximised window. It ends the moment its first frame is painted, so a
// launcher can time the whole process and read its peak resident memory.

#include "bench/first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    int width = 0;
    int height = 0;
    bench::screenSizeFromArguments(argc, argv, width, height);
    bench::useOffscreenScreen(width, height);

    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare"));
    // --with-label: one line of text too, which makes Qt load its font system
    // (fontconfig) as any window with text must; shown for information.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--with-label")
            (new QLabel(QStringLiteral("Loading..."), &window))->move(64, 704);
    }
    const bench::FirstPaintWatcher watcher([&window](const QWidget& w) { return &w == &window; },
                                           [] {
                                               std::fflush(stdout);
                                               std::_Exit(0);
                                           });
    window.showMaximized();
    return QApplication::exec();
}
