#pragma once

#include "runtime/layout.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <future>
#include <optional>

// The controls the screens are made of, each a thin Qt widget with the
// behaviour its layout row asks for.
namespace salon {

// A control whose drawing has lengths of its own (a border width, a picture on
// its face) that follow the layout's scale, beside its place and font.
class ScaledDrawing {
public:
    virtual ~ScaledDrawing() = default;
    virtual void setLayoutScale(qreal factor) = 0;
};

// A label: opaque or transparent, word-wrapped within its width, and clickable
// so that a label can serve as a link. A clickable label works like a link
// everywhere: Tab reaches it, a frame in its text colour shows the focus,
// Enter or Space presses it, and screen readers announce it as a link.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);
    void setOpaque(bool opaque, const QColor& back);
    void setForeColor(const QColor& fore);
    bool isClickable() const { return m_clickable; }
    void setClickable(bool clickable);
    // Sets `font`, narrowed (a condensed width) as far as the caption needs
    // to show whole within the label, as it wraps it.
    void setFittingFont(QFont font);
    // Whether the caption, wrapped at word boundaries as the label draws it,
    // shows whole within the label in `font`.
    bool textFits(const QFont& font) const;
    // Presses a clickable label as a click would; does nothing otherwise.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the caption shows whole in `font` with every advance narrowed
    // by `narrowing` (1.0: as the font is).
    bool fitsNarrowed(const QFont& font, qreal narrowing) const;

    bool m_pressed = false;
    bool m_clickable = false;
};

// A text box.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent);
};

// A pick-only drop-down list whose text is the chosen entry, or empty while
// none is chosen.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent);
    QString text() const;
};

// A command button in the graphical style: its own background colour, an
// optional picture in the middle of its face (white parts can let the
// background show through), and the caption over it.
class CommandButton : public QPushButton, public ScaledDrawing {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent);
    void setBackColor(const QColor& color);
    // The picture at the designed size; with `whiteIsMask` its white parts
    // let the button's background show.
    void setPicture(const QImage& picture, bool whiteIsMask);
    void setLayoutScale(qreal factor) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_back;
    QImage m_picture;
    bool m_whiteIsMask = false;
    qreal m_scale = 1.0;
    QPixmap m_face; // the picture at m_scale, made once per scale
};

// An option button: one of a choice. The option buttons of one frame (or of
// one form) are a group of which exactly one is chosen: choosing one, by a
// click, Space or from code, clears the others. Tab reaches each of them; the
// arrow keys move through the group and choose as they go, as in any radio
// group. Its background is whatever lies behind it.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(QWidget* parent);
    void setForeColor(const QColor& fore);
    // The option's Value: whether it is the one chosen.
    bool value() const { return isChecked(); }
    void setValue(bool chosen) { setChecked(chosen); }
};

// A picture stretched to the control's size without keeping its aspect ratio.
// The picture is decoded at the size it is shown (a JPEG is decoded at a
// reduced scale where it is shown smaller) and smoothed once per size; recent
// sizes are kept for every Image of the same picture, so showing a screen
// again or going back to a size costs no decoding. The first picture of a
// shown screen is made on a thread of its own from the moment the layout
// places it, while the rest of the screen is laid out. While the window is
// being resized, the picture it had is stretched to each new size, and the
// picture is made afresh once the size has held for a moment.
class Image : public QWidget, public ScaledDrawing {
    Q_OBJECT
public:
    Image(QWidget* parent, const QString& resource);
    void setLayoutScale(qreal factor) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize wantedSize() const;

    QString m_resource;
    bool m_unreadable = false; // the resource could not be decoded
    QImage m_scaled;
    QTimer m_settled;             // runs while the size is changing
    bool m_sizeHeld = false;      // the size has held: make the picture for it
    std::future<QImage> m_making; // the first picture, being made
};

enum class ShapeKind { Rectangle, RoundedRectangle };

// A rectangle drawn on the form: an outline, a fill or both.
class Shape : public QWidget, public ScaledDrawing {
    Q_OBJECT
public:
    Shape(QWidget* parent, ShapeKind kind, std::optional<QColor> border, int borderWidth, std::optional<QColor> fill);
    void setLayoutScale(qreal factor) override;
    int borderWidth() const { return m_scaledBorderWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShapeKind m_kind;
    std::optional<QColor> m_border;
    int m_borderWidth;
    int m_scaledBorderWidth;
    std::optional<QColor> m_fill;
};

// A frame that groups controls; their positions are measured from its corner.
class Frame : public QFrame {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent);
};

// A horizontal progress bar whose range and value are single-precision
// numbers; the bar shows the value rounded to whole steps.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    ProgressBar(QWidget* parent, float min, float max);
    float value() const { return m_value; }
    void setValue(float value);
    float max() const { return m_max; }

private:
    float m_max;
    float m_value;
};

// A record navigation bar with its caption between the arrows. It is bound to
// no data, so its arrows move nothing.
class DataControl : public QWidget {
    Q_OBJECT
public:
    DataControl(QWidget* parent, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
};

// A date chooser: the day as "yyyy-MM-dd" with a calendar that drops down.
// Tab moves on to the next control, as from any box; the arrow keys move
// between the year, month and day.
class DateChooser : public QDateEdit {
    Q_OBJECT
public:
    explicit DateChooser(QWidget* parent);

protected:
    bool focusNextPrevChild(bool next) override;
};

// A read-only table of text: a header of column captions and rows filled from
// code. Rows are chosen whole; nothing can be edited. Tab moves on to the next
// control; the arrow keys move between the rows. The column captions and the
// rows' height follow the layout's scale, as the rows' text does.
struct TableColumn;

class Table : public QTableWidget, public ScaledDrawing {
    Q_OBJECT
public:
    explicit Table(QWidget* parent);
    // Replaces every row; each row holds one text per column.
    void setRows(const QList<QStringList>& rows);
    // Replaces the columns, for a table whose columns follow its data (a
    // column per barber); their widths are in twips of the designed table.
    void setColumns(const QList<TableColumn>& columns);
    // The text of a cell, empty when there is none.
    QString text(int row, int column) const;
    // Rows and their text that grow no larger than designed: a larger window
    // shows more rows, not bigger ones (they shrink with a smaller window).
    void setRowsGrowNoLarger(bool noLarger) { m_rowsGrowNoLarger = noLarger; }
    bool rowsGrowNoLarger() const { return m_rowsGrowNoLarger; }
    void setLayoutScale(qreal factor) override;

protected:
    // The columns keep their designed share of the table's width.
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Form;
    // The columns keep their designed share of the table's width.
    void fitColumns();

    QList<Qt::Alignment> m_alignments;
    QList<int> m_columnTwips;
    int m_designWidthTwips = 0;
    // The column captions' font and a row's height as designed, taken at the
    // first layout.
    QFont m_headerFont;
    qreal m_headerPixels = 0;
    int m_rowHeight = 0;
    bool m_rowsGrowNoLarger = false;
};

// A list of suggestions under a text box, such as the customers whose name
// begins with what is typed. A short pause after the desk edits the box, the
// list asks for its rows (suggest); the screen gives them with setRows, each
// row a few texts shown side by side, and the list shows under the box, or
// hides when there are none. The box keeps the keyboard's focus while the
// list shows, so typing goes on undisturbed. Down in the box moves into the
// list and Up from its first row back; Enter or a click chooses a row
// (chosen), Escape closes the list and keeps what was typed, and any other
// key goes back to the box. The list never writes into the box: what a
// choice fills is the screen's to say. It shows over the controls below the
// box, as tall as its rows need and at most as tall as its place in the
// layout; leaving the box or the list closes it.
class SuggestionList : public QListWidget, public ScaledDrawing {
    Q_OBJECT
public:
    SuggestionList(QWidget* parent, QLineEdit* box);
    // The columns' designed widths in twips: they share the list's width so.
    void setColumns(const QList<int>& twips);
    // Replaces the rows (each one text per column) and shows them, or hides
    // the list when there are none. `spoken` is what a screen reader says of
    // each row (by default its texts joined by commas).
    void setRows(const QList<QStringList>& rows, const QStringList& spoken = {});
    // A row as a screen reader reads it.
    QString rowText(int row) const;
    // Chooses a row as Enter or a click does.
    void choose(int row);
    // Hides the list and forgets its rows; a pending request is dropped.
    void dismiss();
    // Whether a request for rows waits for the typing to pause.
    bool isWaiting() const { return m_pause.isActive(); }
    void setLayoutScale(qreal factor) override;

    static constexpr int kPauseMs = 150;

signals:
    // The box's text, once the desk has paused after editing it; never for
    // an empty text (the list just closes) or a text set from code.
    void suggest(const QString& typed);
    void chosen(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // As tall as the rows need, within the place the layout gives the list.
    void fitHeight();
    // Back to the box, with the list still showing.
    void returnToBox();

    QLineEdit* m_box;
    QTimer m_pause;
    QRect m_room; // the list's place at the layout's scale
};

// --- layout rows --------------------------------------------------------------

struct LabelRow {
    const char* name;
    QString caption;
    Twips at;
    FontSpec font;
    bool transparent = false;
    std::optional<quint32> foreColor;
    std::optional<quint32> backColor;
    int tabIndex = -1;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
};

struct TextBoxRow {
    const char* name;
    Twips at;
    FontSpec font;
    int tabIndex = -1;
    QString accessibleName; // the caption of the label that names the box
    std::optional<quint32> backColor;
    bool hideTyping = false; // show bullets for a secret
};

struct ComboBoxRow {
    const char* name;
    Twips at;
    FontSpec font;
    int tabIndex = -1;
    QString accessibleName;
};

struct ButtonRow {
    const char* name;
    QString caption;
    Twips at;
    FontSpec font;
    std::optional<quint32> backColor;
    int tabIndex = -1;
    const char* picture = nullptr; // resource path of the picture on the face
    bool whiteIsMask = false;      // the picture's white parts let the background show
};

struct OptionButtonRow {
    const char* name;
    QString caption;
    Twips at;
    FontSpec font;
    bool value = false; // chosen when the form loads
    std::optional<quint32> foreColor;
    int tabIndex = -1;
};

struct ImageRow {
    const char* name;
    const char* picture; // resource path, e.g. ":/assets/home_background.jpg"
    Twips at;
};

struct ShapeRow {
    const char* name;
    Twips at;
    ShapeKind kind = ShapeKind::Rectangle;
    std::optional<quint32> borderColor; // nullopt: no border
    int borderWidth = 1;                // pixels
    std::optional<quint32> fillColor;   // nullopt: no fill
};

struct FrameRow {
    const char* name;
    Twips at;
    std::optional<quint32> backColor;
    int tabIndex = -1;
};

struct ProgressBarRow {
    const char* name;
    Twips at;
    float min = 0;
    float max = 100;
};

struct TimerRow {
    const char* name;
    int intervalMs;
    bool enabled = true;
};

struct DateChooserRow {
    const char* name;
    Twips at;
    FontSpec font;
    int tabIndex = -1;
    QString accessibleName;
};

struct TableColumn {
    QString caption;
    int width; // twips
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct TableRow {
    const char* name;
    Twips at;
    FontSpec font;
    QList<TableColumn> columns;
    int tabIndex = -1;
    QString accessibleName;
};

// A suggestion list under `box`; `at` is the most room it takes when it
// shows (its top just under the box), and its columns share the width as
// their twips say.
struct SuggestionListRow {
    const char* name;
    QLineEdit* box;
    Twips at;
    FontSpec font;
    QList<int> columns; // twips
    QString accessibleName;
};

struct DataControlRow {
    const char* name;
    QString caption;
    Twips at;
};

} // namespace salon
