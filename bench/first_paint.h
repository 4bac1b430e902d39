#pragma once

// Shared by the GUI benchmarks: where the screens are drawn and how the end of
// a window's first frame is seen.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <functional>

namespace bench {

// Qt's offscreen platform with one screen of `width` x `height` pixels at 96
// dpi: the windows are painted into memory at that size. Set before the
// QApplication exists.
inline void useOffscreenScreen(int width, int height)
{
    const QString config =
        QDir::temp().filePath(QStringLiteral("belmarro-bench-screen-%1x%2.json").arg(width).arg(height));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral(R"({"screens": [{"name": "Bench", "x": 0, "y": 0, "width": %1, "height": %2, )"
                                  R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
}

// Reads "WxH" from a --screen=WxH argument, else 1920x1080.
inline void screenSizeFromArguments(int argc, char** argv, int& width, int& height)
{
    width = 1920;
    height = 1080;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (!arg.startsWith("--screen="))
            continue;
        const QList<QByteArray> parts = arg.mid(9).split('x');
        if (parts.size() == 2) {
            width = parts[0].toInt();
            height = parts[1].toInt();
        }
    }
}

// Calls `onFrame` once a top-level window chosen by `isTarget` has painted its
// first frame. The first Paint event of the window or of any widget in it (a
// child that covers the whole window, such as a full-size picture, spares the
// window its own) comes from the repaint manager's pass, which paints every
// widget and flushes the frame before control returns to the event loop; the
// queued call runs just after that.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(std::function<bool(const QWidget&)> isTarget, std::function<void()> onFrame)
        : m_isTarget(std::move(isTarget))
        , m_onFrame(std::move(onFrame))
    {
        qApp->installEventFilter(this);
    }

    // Waits for the next first frame (after a window was shown again).
    void arm() { m_fired = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_fired && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (m_isTarget(*widget->window())) {
                m_fired = true;
                QMetaObject::invokeMethod(this, m_onFrame, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(const QWidget&)> m_isTarget;
    std::function<void()> m_onFrame;
    bool m_fired = false;
};

} // namespace bench
