#include "runtime/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <list>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace salon {

// --- Label -------------------------------------------------------------------

namespace {

// What a screen reader is told about a clickable label: a link, named by its
// caption, that can be pressed.
class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(Label* label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<Label*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* linkFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(Label::staticMetaObject.className()))
        return nullptr;
    auto* label = qobject_cast<Label*>(object);
    return label && label->isClickable() ? new LinkAccessible(label) : nullptr;
}

} // namespace

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    static const bool linksAnnounced = [] {
        QAccessible::installFactory(linkFactory);
        return true;
    }();
    Q_UNUSED(linksAnnounced);

    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    setMargin(0);
    setIndent(0);
}

void Label::setOpaque(bool opaque, const QColor& back)
{
    setAutoFillBackground(opaque);
    QPalette p = palette();
    p.setColor(QPalette::Window, back);
    setPalette(p);
}

void Label::setForeColor(const QColor& fore)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, fore);
    setPalette(p);
}

bool Label::textFits(const QFont& font) const
{
    return fitsNarrowed(font, 1.0);
}

bool Label::fitsNarrowed(const QFont& font, qreal narrowing) const
{
    // Laid out as QLabel lays out a plain caption: wrapped at word boundaries
    // within the contents' width, lines one below the other. A line fits when
    // its advance is within the width and its ink (not the font's whole line
    // box, which reaches below the descenders) within the height. Narrowing
    // every advance by a factor is the same as laying the caption out in a
    // box that much wider.
    const QRect box = contentsRect();
    QTextLayout layout(text(), font);
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width() / narrowing);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    qreal top = 0;
    if (alignment() & Qt::AlignVCenter)
        top = (box.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top = box.height() - height;
    const QFontMetricsF metrics(font);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.naturalTextWidth() * narrowing > box.width())
            return false;
        const QString shown = text().mid(line.textStart(), line.textLength()).trimmed();
        if (shown.isEmpty())
            continue;
        const QRectF ink = metrics.tightBoundingRect(shown);
        const qreal baseline = top + line.y() + line.ascent();
        if (baseline + ink.top() < 0 || baseline + ink.bottom() > box.height())
            return false;
    }
    return true;
}

void Label::setFittingFont(QFont font)
{
    font.setStretch(QFont::Unstretched);
    if (!text().isEmpty() && !textFits(font)) {
        // The widest condensed width that fits (down to half width), found by
        // halving; a caption too tall for the label even on one line keeps
        // its font as designed.
        const auto widest = [](int low, int high, const auto& fits) {
            int found = 0;
            while (low <= high) {
                const int middle = (low + high) / 2;
                if (fits(middle)) {
                    found = middle;
                    low = middle + 1;
                } else {
                    high = middle - 1;
                }
            }
            return found;
        };
        // Every width tried in a font of its own would make the font system
        // load a font for each try; a condensed font's advances are nearly the
        // designed ones narrowed alike, so the tries measure the designed font,
        // and the condensed font itself only settles the last step or two.
        int fits = widest(50, QFont::Unstretched - 1, [&](int stretch) { return fitsNarrowed(font, stretch / 100.0); });
        const auto condensedFits = [&](int stretch) {
            QFont condensed = font;
            condensed.setStretch(stretch);
            return textFits(condensed);
        };
        if (fits > 0 && condensedFits(fits)) {
            while (fits < QFont::Unstretched - 1 && condensedFits(fits + 1))
                ++fits;
        } else if (fits > 0) {
            fits = widest(50, fits - 1, condensedFits);
        }
        font.setStretch(fits > 0 ? fits : int(QFont::Unstretched));
    }
    setFont(font);
}

void Label::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A link takes the focus from Tab and from a click, as a button does.
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    // Qt keeps what it once told screen readers about the label (setting the
    // caption already asked); forget it, so that it is asked again as a link.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void Label::click()
{
    if (m_clickable)
        emit clicked();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    const bool press = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (press)
        click();
}

void Label::keyPressEvent(QKeyEvent* event)
{
    // Enter or Space on a focused link presses it, as on a button.
    const int key = event->key();
    if (m_clickable && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus: a dashed frame in the label's own text colour, which the
    // layout already chose to stand out from whatever lies behind the label.
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// --- TextBox, ComboBox ----------------------------------------------------------

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
    // A text box holds whatever is typed or pasted, without Qt's default cap
    // of 32767 characters.
    setMaxLength(1 << 24);
}

ComboBox::ComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

QString ComboBox::text() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

// --- OptionButton ----------------------------------------------------------------

OptionButton::OptionButton(QWidget* parent)
    : QRadioButton(parent)
{
    // The group is the option's container: its siblings.
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
}

void OptionButton::setForeColor(const QColor& fore)
{
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, fore);
    p.setColor(QPalette::Inactive, QPalette::WindowText, fore);
    p.setColor(QPalette::Active, QPalette::ButtonText, fore);
    p.setColor(QPalette::Inactive, QPalette::ButtonText, fore);
    setPalette(p);
}

// --- CommandButton --------------------------------------------------------------

CommandButton::CommandButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
}

void CommandButton::setBackColor(const QColor& color)
{
    m_back = color;
    update();
}

void CommandButton::setPicture(const QImage& picture, bool whiteIsMask)
{
    m_picture = picture;
    m_whiteIsMask = whiteIsMask;
    m_face = QPixmap();
    update();
}

void CommandButton::setLayoutScale(qreal factor)
{
    if (factor == m_scale)
        return;
    m_scale = factor;
    m_face = QPixmap();
    update();
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    // Enter on a focused button presses it, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QRect face = rect();
    const bool down = isDown();

    painter.fillRect(face, m_back.isValid() ? m_back : palette().color(QPalette::Button));
    if (!m_picture.isNull()) {
        if (m_face.isNull()) {
            // Made once per scale: the picture at the layout's scale, masked.
            const qreal ratio = devicePixelRatioF();
            const QSize size = (QSizeF(m_picture.size()) * m_scale * ratio).toSize().expandedTo(QSize(1, 1));
            m_face = QPixmap::fromImage(size == m_picture.size()
                                            ? m_picture
                                            : m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            if (m_whiteIsMask)
                m_face.setMask(m_face.createMaskFromColor(Qt::white));
            m_face.setDevicePixelRatio(ratio);
        }
        // The picture sits in the middle of the face, cut off where it is
        // larger than the button.
        const QSize size = m_face.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), size);
        target.moveCenter(face.center() + (down ? QPoint(1, 1) : QPoint(0, 0)));
        painter.save();
        painter.setClipRect(face.adjusted(2, 2, -2, -2));
        painter.drawPixmap(target, m_face);
        painter.restore();
    }

    // A raised bevel, sunken while pressed.
    const QColor light = QColor(255, 255, 255, 200);
    const QColor dark = QColor(0, 0, 0, 140);
    painter.setPen(down ? dark : light);
    painter.drawLine(face.topLeft(), face.topRight());
    painter.drawLine(face.topLeft(), face.bottomLeft());
    painter.setPen(down ? light : dark);
    painter.drawLine(face.bottomLeft(), face.bottomRight());
    painter.drawLine(face.topRight(), face.bottomRight());

    painter.setFont(font());
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid));
    const QRect textRect = face.translated(down ? QPoint(1, 1) : QPoint(0, 0));
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = face.adjusted(4, 4, -4, -4);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// --- Image --------------------------------------------------------------------

namespace {

// The pixels of a large picture in a mapping of their own rather than on the
// heap: handed back to the system the moment the picture is freed (the heap
// keeps what large buffers leave behind, a third of the memory after every
// screen was shown once), and in huge pages where the system allows them, so
// that the first pass over a full-window picture takes a few page faults
// rather than thousands. Smaller pictures, and pixels of other depths, stay
// on the heap.
QImage largeImage(const QSize& size, QImage::Format format)
{
#ifdef Q_OS_LINUX
    constexpr qint64 kLarge = 1024 * 1024;
    constexpr size_t kHugePage = 2 * 1024 * 1024;
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const qint64 bytes = qint64(bytesPerLine) * size.height();
    if (!size.isEmpty() && QImage::toPixelFormat(format).bitsPerPixel() == 32 && bytes >= kLarge) {
        // Mapped a huge page longer than needed, then cut to start on a huge
        // page's boundary: only whole, aligned huge pages can back it. Pixels
        // that end a little short of a whole number of huge pages (by less
        // than a sixteenth) are given the last one whole: otherwise its part
        // is touched 4 KiB at a time, hundreds of page faults that made the
        // splash's picture take four times as long to decode.
        const size_t whole = (size_t(bytes) + kHugePage - 1) / kHugePage * kHugePage;
        const size_t length = (whole - size_t(bytes)) * 16 < whole ? whole : size_t(bytes);
        void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            auto* start = static_cast<uchar*>(mapped);
            const size_t head = (kHugePage - reinterpret_cast<quintptr>(start) % kHugePage) % kHugePage;
            if (head > 0)
                munmap(start, head);
            if (kHugePage - head > 0)
                munmap(start + head + length, kHugePage - head);
            uchar* pixels = start + head;
            madvise(pixels, length, MADV_HUGEPAGE);
            struct Mapping {
                uchar* pixels;
                size_t length;
            };
            const auto unmap = [](void* info) {
                const auto* mapping = static_cast<Mapping*>(info);
                munmap(mapping->pixels, mapping->length);
                delete mapping;
            };
            return QImage(pixels, size.width(), size.height(), bytesPerLine, format, unmap,
                          new Mapping{pixels, length});
        }
    }
#endif
    return QImage(size, format);
}

// Pictures decoded at the sizes they were shown at, most recent first, shared
// by every Image: a screen shown again, or a window going back to a size it
// had, finds its picture ready. Beside the pictures on screen it keeps about
// one screen's worth of pixels.
class PictureCache {
public:
    static PictureCache& instance()
    {
        static PictureCache cache;
        return cache;
    }

    // The picture at this size (in device pixels) if it is made already, else
    // a null image.
    QImage find(const QString& resource, const QSize& size)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->resource == resource && it->picture.size() == size) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return it->picture;
            }
        }
        return {};
    }

    QImage picture(const QString& resource, const QSize& size)
    {
        if (QImage found = find(resource, size); !found.isNull())
            return found;
        makeRoom(size);
        const QImage made = decode(resource, size);
        return made.isNull() ? made : keep(resource, made); // nothing kept for a file that is no picture
    }

    // Room for a picture of `size` about to be made: the older pictures that
    // would not be kept beside it go before it is decoded, not after.
    void makeRoom(const QSize& size) { trim(bytes(size)); }

    // Keeps a picture made by decode().
    QImage keep(const QString& resource, const QImage& picture)
    {
        m_entries.push_front({resource, picture});
        return picture;
    }

    // The picture at `size`. A JPEG much larger than that is decoded at a
    // reduced scale (libjpeg's 1/2, 1/4 or 1/8, no smaller than `size`); the
    // rest of the way is one bilinear pass, several times cheaper than
    // QImage's smooth scaling and as sharp for these factors. Touches nothing
    // shared, so any thread may call it.
    static QImage decode(const QString& resource, const QSize& size)
    {
        QImageReader reader(resource);
        const QSize whole = reader.size();
        if (whole.isEmpty())
            return {};
        const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
        int denominator = 1;
        while (jpeg && denominator < 8 && (whole.width() + 2 * denominator - 1) / (2 * denominator) >= size.width() &&
               (whole.height() + 2 * denominator - 1) / (2 * denominator) >= size.height())
            denominator *= 2;
        QSize decodedSize = whole;
        if (denominator > 1) {
            decodedSize = QSize((whole.width() + denominator - 1) / denominator,
                                (whole.height() + denominator - 1) / denominator);
            reader.setScaledSize(decodedSize);
        }
        // The reader fills an image of the size and format it decodes to.
        QImage decoded = largeImage(decodedSize, reader.imageFormat());
        if (!reader.read(&decoded))
            return {};
        if (decoded.size() == size)
            return decoded;
        // The one pass below paints every pixel of an opaque picture.
        const bool opaque = !decoded.hasAlphaChannel();
        QImage scaled = largeImage(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        if (!opaque)
            scaled.fill(Qt::transparent);
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(scaled.rect(), decoded);
        return scaled;
    }

private:
    struct Entry {
        QString resource;
        QImage picture;
    };

    static qint64 bytes(const QSize& size) { return qint64(size.width()) * size.height() * 4; }

    // Keeps, beside a new picture of `incoming` bytes, the most recent of the
    // pictures no screen shows within one screen's worth of pixels. A picture
    // a screen shows is kept whatever its size: its memory is the screen's.
    void trim(qint64 incoming)
    {
        qint64 budget = 0;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            budget = bytes(screen->size() * screen->devicePixelRatio());
        qint64 used = incoming;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->picture.isDetached()) {
                ++it;
                continue;
            }
            used += bytes(it->picture.size());
            if (used > budget)
                it = m_entries.erase(it);
            else
                ++it;
        }
    }

    std::list<Entry> m_entries;
};

} // namespace

Image::Image(QWidget* parent, const QString& resource)
    : QWidget(parent)
    , m_resource(resource)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A JPEG has no transparent parts: the picture paints every pixel itself.
    // Told by the name, which the application's own pictures keep true: the
    // file is first opened where the picture is made (see setLayoutScale),
    // so that a screen's first frame does not wait for the image plugins.
    const QString suffix = QFileInfo(resource).suffix().toLower();
    setAttribute(Qt::WA_OpaquePaintEvent, suffix == u"jpg" || suffix == u"jpeg");
    m_settled.setSingleShot(true);
    m_settled.setInterval(150);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        m_sizeHeld = true;
        update();
    });
}

QSize Image::wantedSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void Image::setLayoutScale(qreal)
{
    // Placed for its first showing: the picture is made on a thread of its
    // own while the layout goes on (fitting the captions' fonts takes as long
    // as decoding), and the first paint takes it from there.
    if (!m_scaled.isNull() || m_making.valid() || m_unreadable || isHidden())
        return;
    const QSize wanted = wantedSize();
    if (wanted.isEmpty() || !PictureCache::instance().find(m_resource, wanted).isNull())
        return;
    PictureCache::instance().makeRoom(wanted);
    m_making = std::async(std::launch::async,
                          [resource = m_resource, wanted] { return PictureCache::decode(resource, wanted); });
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_unreadable)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = wantedSize();
    if (wanted.isEmpty())
        return;
    QPainter painter(this);
    if (m_scaled.size() != wanted) {
        QImage ready = PictureCache::instance().find(m_resource, wanted);
        bool unreadable = false;
        if (m_making.valid()) {
            // The picture made since the layout placed it (at the size it
            // had then): kept unless the size changed meanwhile. None made
            // means the file is no picture: it is not read a second time.
            const QImage made = m_making.get();
            unreadable = made.isNull();
            if (ready.isNull() && made.size() == wanted)
                ready = PictureCache::instance().keep(m_resource, made);
        }
        if (ready.isNull() && !m_scaled.isNull() && !m_sizeHeld) {
            // Resizing: the picture it had, stretched, costs a copy rather
            // than a decode on every step of a drag.
            m_settled.start();
            painter.drawImage(rect(), m_scaled);
            return;
        }
        m_sizeHeld = false;
        m_settled.stop();
        if (!unreadable)
            m_scaled = ready.isNull() ? PictureCache::instance().picture(m_resource, wanted) : ready;
        if (unreadable || m_scaled.isNull()) {
            // Not a picture after all: what lies behind shows through, from
            // the next paint pass (this one has left it out already).
            m_unreadable = true;
            setAttribute(Qt::WA_OpaquePaintEvent, false);
            QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
            return;
        }
        m_scaled.setDevicePixelRatio(ratio);
    }
    painter.drawImage(QPointF(0, 0), m_scaled);
}

// --- Shape --------------------------------------------------------------------

Shape::Shape(QWidget* parent, ShapeKind kind, std::optional<QColor> border, int borderWidth, std::optional<QColor> fill)
    : QWidget(parent)
    , m_kind(kind)
    , m_border(border)
    , m_borderWidth(borderWidth)
    , m_scaledBorderWidth(borderWidth)
    , m_fill(fill)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setLayoutScale(qreal factor)
{
    const int width = scaledLength(m_borderWidth, factor);
    if (width == m_scaledBorderWidth)
        return;
    m_scaledBorderWidth = width;
    update();
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_kind == ShapeKind::RoundedRectangle);
    const qreal inset = m_border ? m_scaledBorderWidth / 2.0 : 0.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    if (m_kind == ShapeKind::RoundedRectangle) {
        const qreal radius = std::min(box.width(), box.height()) / 10.0;
        path.addRoundedRect(box, radius, radius);
    } else {
        path.addRect(box);
    }
    if (m_fill)
        painter.fillPath(path, *m_fill);
    if (m_border) {
        QPen pen(*m_border, m_scaledBorderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.strokePath(path, pen);
    }
}

// --- Frame ----------------------------------------------------------------------

Frame::Frame(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
}

// --- ProgressBar ----------------------------------------------------------------

ProgressBar::ProgressBar(QWidget* parent, float min, float max)
    : QProgressBar(parent)
    , m_max(max)
    , m_value(min)
{
    QProgressBar::setRange(static_cast<int>(std::lround(min)), static_cast<int>(std::lround(max)));
    QProgressBar::setValue(static_cast<int>(std::lround(min)));
    setOrientation(Qt::Horizontal);
    setTextVisible(false);
}

void ProgressBar::setValue(float value)
{
    m_value = value;
    QProgressBar::setValue(static_cast<int>(std::lround(value)));
}

// --- DataControl ----------------------------------------------------------------

DataControl::DataControl(QWidget* parent, const QString& caption)
    : QWidget(parent)
    , m_caption(caption)
{
    setAutoFillBackground(true);
}

void DataControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect box = rect();
    const int arrowWidth = std::min(box.height(), box.width() / 6);
    painter.fillRect(box, palette().color(QPalette::Base));

    // Four arrow buttons, two at each end: first, previous | next, last.
    const auto drawButton = [&](QRect r, bool pointsLeft, bool toEnd) {
        painter.fillRect(r, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        const int cy = r.center().y();
        const int cx = r.center().x();
        const int h = std::max(2, r.height() / 5);
        QPolygon arrow;
        if (pointsLeft)
            arrow << QPoint(cx - h / 2 - 1, cy) << QPoint(cx + h / 2, cy - h) << QPoint(cx + h / 2, cy + h);
        else
            arrow << QPoint(cx + h / 2 + 1, cy) << QPoint(cx - h / 2, cy - h) << QPoint(cx - h / 2, cy + h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::ButtonText));
        painter.drawPolygon(arrow);
        if (toEnd) {
            const int x = pointsLeft ? cx - h / 2 - 2 : cx + h / 2 + 1;
            painter.fillRect(QRect(x, cy - h, 1, 2 * h + 1), palette().color(QPalette::ButtonText));
        }
    };
    drawButton(QRect(0, 0, arrowWidth, box.height()), true, true);
    drawButton(QRect(arrowWidth, 0, arrowWidth, box.height()), true, false);
    drawButton(QRect(box.width() - 2 * arrowWidth, 0, arrowWidth, box.height()), false, false);
    drawButton(QRect(box.width() - arrowWidth, 0, arrowWidth, box.height()), false, true);

    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(font());
    painter.drawText(box.adjusted(2 * arrowWidth + 3, 0, -2 * arrowWidth - 3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     m_caption);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
}

// --- DateChooser, Table -------------------------------------------------------------

DateChooser::DateChooser(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

bool DateChooser::focusNextPrevChild(bool next)
{
    // QDateEdit's own Tab goes to its next section; skip that.
    return QWidget::focusNextPrevChild(next);
}

Table::Table(QWidget* parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control, as everywhere else; the
    // arrow keys move within it.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
}

void Table::setRows(const QList<QStringList>& rows)
{
    setUpdatesEnabled(false);
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const QStringList& cells = rows.at(r);
        for (int c = 0; c < columnCount() && c < cells.size(); ++c) {
            // A line break in a stored text would make the row taller than the
            // others: show it as a space, like a one-line box does.
            QString shown = cells.at(c);
            shown.replace(u'\n', u' ').replace(u'\r', u' ');
            auto* item = new QTableWidgetItem(shown);
            item->setToolTip(cells.at(c));
            item->setTextAlignment(m_alignments.value(c, Qt::AlignLeft) | Qt::AlignVCenter);
            setItem(r, c, item);
        }
    }
    setUpdatesEnabled(true);
}

void Table::setColumns(const QList<TableColumn>& columns)
{
    setColumnCount(static_cast<int>(columns.size()));
    m_alignments.clear();
    m_columnTwips.clear();
    QStringList captions;
    for (const TableColumn& column : columns) {
        captions << column.caption;
        m_alignments.append(column.alignment);
        m_columnTwips.append(column.width);
    }
    setHorizontalHeaderLabels(captions);
    fitColumns();
}

void Table::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    fitColumns();
}

void Table::fitColumns()
{
    if (m_designWidthTwips <= 0 || width() <= 0)
        return;
    const double scale = double(width()) / twipsToPixels(m_designWidthTwips);
    for (int c = 0; c < m_columnTwips.size(); ++c)
        setColumnWidth(c, static_cast<int>(twipsToPixels(m_columnTwips.at(c)) * scale));
}

void Table::setLayoutScale(qreal factor)
{
    QHeaderView& header = *horizontalHeader();
    if (m_rowHeight == 0) {
        m_headerFont = header.font();
        m_headerPixels = fontPixelSize(m_headerFont, header.logicalDpiY());
        m_rowHeight = verticalHeader()->defaultSectionSize();
        verticalHeader()->setMinimumSectionSize(1);
    }
    QFont font = m_headerFont;
    font.setPixelSize(scaledLength(m_headerPixels, factor));
    header.setFont(font);
    qreal rowFactor = factor;
    if (m_rowsGrowNoLarger && factor > 1.0) {
        // The screen has just given the cells their font at this scale, the
        // designed size times the factor rounded down (scaledLength): dividing
        // and rounding up gives the designed size back exactly.
        rowFactor = 1.0;
        QFont cells = this->font();
        if (cells.pixelSize() > 0) {
            cells.setPixelSize(std::max(1, static_cast<int>(std::ceil(cells.pixelSize() / factor - 1e-6))));
            setFont(cells);
        }
    }
    verticalHeader()->setDefaultSectionSize(scaledLength(m_rowHeight, rowFactor));
}

QString Table::text(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->toolTip() : QString();
}

// --- SuggestionList ---------------------------------------------------------------

namespace {

constexpr int kColumnsRole = Qt::UserRole;

// Draws a row's texts side by side, each in its column's share of the width
// and shortened with "…" where it does not fit.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    SuggestionDelegate(QObject* parent, const QList<int>& columnTwips)
        : QStyledItemDelegate(parent)
        , m_columnTwips(columnTwips)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        background.text.clear();
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, view);

        const QStringList texts = index.data(kColumnsRole).toStringList();
        int total = 0;
        for (int twips : m_columnTwips)
            total += twips;
        const int margin = option.fontMetrics.averageCharWidth() / 2 + 1;
        const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        int left = area.left();
        int sum = 0;
        for (qsizetype c = 0; c < texts.size() && c < m_columnTwips.size(); ++c) {
            sum += m_columnTwips.at(c);
            const int right = total > 0 ? area.left() + area.width() * sum / total : area.right();
            const QRect cell(left, area.top(), right - left - margin, area.height());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(texts.at(c), Qt::ElideRight, cell.width()));
            left = right;
        }
        painter->restore();
    }

private:
    QList<int> m_columnTwips;
};

} // namespace

SuggestionList::SuggestionList(QWidget* parent, QLineEdit* box)
    : QListWidget(parent)
    , m_box(box)
    , m_pause(this)
{
    // The box keeps the focus; only Down (or a click on a row) leads here.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setAutoFillBackground(true);
    hide();
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        if (m_box->text().trimmed().isEmpty())
            dismiss();
        else
            emit suggest(m_box->text());
    });
    // Only the desk's own editing asks: a text the screen sets (a choice
    // filling the box) does not.
    connect(m_box, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.trimmed().isEmpty())
            dismiss();
        else
            m_pause.start();
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(row(item)); });
    m_box->installEventFilter(this);
}

void SuggestionList::setRows(const QList<QStringList>& rows, const QStringList& spoken)
{
    clear();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& texts = rows.at(i);
        auto* item = new QListWidgetItem(i < spoken.size() ? spoken.at(i) : texts.join(QStringLiteral(", ")), this);
        item->setData(kColumnsRole, texts);
    }
    if (rows.isEmpty()) {
        hide();
        return;
    }
    setCurrentRow(-1);
    fitHeight();
    raise();
    show();
}

void SuggestionList::setColumns(const QList<int>& twips)
{
    QAbstractItemDelegate* was = itemDelegate();
    setItemDelegate(new SuggestionDelegate(this, twips));
    if (was && was->parent() == this)
        was->deleteLater();
}

QString SuggestionList::rowText(int row) const
{
    const QListWidgetItem* found = item(row);
    return found ? found->text() : QString();
}

void SuggestionList::choose(int row)
{
    if (row < 0 || row >= count())
        return;
    const bool hadFocus = hasFocus();
    dismiss();
    if (hadFocus)
        m_box->setFocus(Qt::OtherFocusReason);
    emit chosen(row);
}

void SuggestionList::dismiss()
{
    m_pause.stop();
    hide();
    clear();
}

void SuggestionList::setLayoutScale(qreal factor)
{
    Q_UNUSED(factor);
    // The layout has just placed the list at its whole room for this scale.
    m_room = geometry();
    if (!isHidden())
        fitHeight();
}

void SuggestionList::fitHeight()
{
    if (m_room.isEmpty())
        m_room = geometry();
    const int rowHeight = std::max(sizeHintForRow(0), fontMetrics().height());
    const int wanted = rowHeight * count() + 2 * frameWidth();
    setGeometry(QRect(m_room.topLeft(), QSize(m_room.width(), std::min(wanted, m_room.height()))));
}

void SuggestionList::returnToBox()
{
    setCurrentRow(-1);
    m_box->setFocus(Qt::OtherFocusReason);
}

bool SuggestionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return QListWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (isVisible() || m_pause.isActive())) {
            dismiss();
            return true;
        }
        if (key->key() == Qt::Key_Down && isVisible() && count() > 0) {
            setCurrentRow(0);
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && QApplication::focusWidget() != this &&
               QApplication::focusWidget() != nullptr) {
        // Gone to another control (Tab, a click): the list closes.
        dismiss();
    }
    return QListWidget::eventFilter(watched, event);
}

void SuggestionList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(currentRow());
        return;
    case Qt::Key_Escape:
        dismiss();
        m_box->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Up:
        if (currentRow() <= 0) {
            returnToBox();
            return;
        }
        break;
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        // Typing on (or Tab): the box takes the key, as if it had never left it.
        returnToBox();
        QCoreApplication::sendEvent(m_box, event);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void SuggestionList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    if (QApplication::focusWidget() != m_box && QApplication::focusWidget() != nullptr)
        dismiss();
}

} // namespace salon
