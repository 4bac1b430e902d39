#include "runtime/controls.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace salon {

// --- Label -------------------------------------------------------------------

Label::Label(QWidget* parent)
    : QLabel(parent)
{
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

void Label::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked();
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

void CommandButton::setPicture(const QPixmap& picture)
{
    m_picture = picture;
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
        // The picture keeps its size and sits in the middle of the face, cut off
        // where it is larger than the button.
        const QSize size = m_picture.deviceIndependentSize().toSize();
        QRect target(QPoint(0, 0), size);
        target.moveCenter(face.center() + (down ? QPoint(1, 1) : QPoint(0, 0)));
        painter.save();
        painter.setClipRect(face.adjusted(2, 2, -2, -2));
        painter.drawPixmap(target, m_picture);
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

Image::Image(QWidget* parent, const QString& resource)
    : QWidget(parent)
    , m_picture(resource)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, !m_picture.hasAlphaChannel());
}

void Image::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize wanted = (QSizeF(size()) * ratio).toSize();
    if (m_scaled.size() != wanted) {
        m_scaled = QPixmap::fromImage(m_picture.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_scaled);
}

// --- Shape --------------------------------------------------------------------

Shape::Shape(QWidget* parent, ShapeKind kind, std::optional<QColor> border, int borderWidth, std::optional<QColor> fill)
    : QWidget(parent)
    , m_kind(kind)
    , m_border(border)
    , m_borderWidth(borderWidth)
    , m_fill(fill)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_kind == ShapeKind::RoundedRectangle);
    const qreal inset = m_border ? m_borderWidth / 2.0 : 0.0;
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
        QPen pen(*m_border, m_borderWidth);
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

Table::Table(QWidget* parent)
    : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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

void Table::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    if (m_designWidthTwips <= 0)
        return;
    const double scale = double(width()) / twipsToPixels(m_designWidthTwips);
    for (int c = 0; c < m_columnTwips.size(); ++c)
        setColumnWidth(c, static_cast<int>(twipsToPixels(m_columnTwips.at(c)) * scale));
}

QString Table::text(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->toolTip() : QString();
}

} // namespace salon
