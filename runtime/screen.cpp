#include "runtime/screen.h"

#include "runtime/error.h"
#include "runtime/runtime.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace salon {

// --- ScreenWindow -----------------------------------------------------------------

ScreenWindow::ScreenWindow(Screen& screen, const QString& formName)
    : m_screen(&screen)
    , m_stage(new QWidget(this))
{
    setObjectName(formName);
    setWindowTitle(formName);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(SysColor::ButtonFace));
    setPalette(p);
}

void ScreenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_screen)
        m_screen->layOut();
}

void ScreenWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A maximised screen is laid out when the window system gives it its
    // maximised size. Should no resize come (that size is the one it had, or
    // nothing maximises it), it is laid out when it is first exposed, before
    // its first frame is painted.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
}

bool ScreenWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && m_screen)
        m_screen->layOut();
    return QWidget::eventFilter(watched, event);
}

void ScreenWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (m_screen)
        m_screen->windowClosed();
}

// --- Form ---------------------------------------------------------------------------

Form::Form(Screen& screen, QWidget* container, QPoint origin)
    : m_screen(screen)
    , m_container(container)
    , m_origin(origin)
{
}

void Form::place(QWidget* control, const char* name, const Twips& at, int tabIndex)
{
    control->setObjectName(QString::fromLatin1(name));
    const QRect designed = at.toPixels();
    control->setGeometry(designed);
    const QFont font = control->font();
    m_screen.m_placed.push_back(
        {control, designed.translated(m_origin), m_origin, font, fontPixelSize(font, control->logicalDpiY())});
    // Rows come front to back: each new control goes behind those before it.
    control->lower();
    // Whether the control takes the focus is settled once the whole screen is
    // built: a label becomes a link only when its click is wired up.
    if (tabIndex >= 0)
        m_screen.m_tabOrder.emplace_back(tabIndex, control);
}

Label* Form::label(const LabelRow& row)
{
    auto* label = new Label(m_container);
    label->setText(row.caption);
    label->setAlignment(row.alignment);
    if (row.font.family)
        label->setFont(toQFont(row.font));
    label->setForeColor(toQColor(row.foreColor.value_or(SysColor::ButtonText)));
    label->setOpaque(!row.transparent, toQColor(row.backColor.value_or(SysColor::ButtonFace)));
    label->setAccessibleName(row.caption.trimmed());
    place(label, row.name, row.at, row.tabIndex);
    return label;
}

TextBox* Form::textBox(const TextBoxRow& row)
{
    auto* box = new TextBox(m_container);
    if (row.font.family)
        box->setFont(toQFont(row.font));
    if (row.backColor) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, toQColor(*row.backColor));
        box->setPalette(p);
    }
    if (row.hideTyping)
        box->setEchoMode(QLineEdit::Password);
    box->setAccessibleName(row.accessibleName);
    place(box, row.name, row.at, row.tabIndex);
    return box;
}

TextArea* Form::textArea(const TextAreaRow& row)
{
    auto* area = new TextArea(m_container);
    if (row.font.family)
        area->setFont(toQFont(row.font));
    area->setAccessibleName(row.accessibleName);
    place(area, row.name, row.at, row.tabIndex);
    return area;
}

ComboBox* Form::comboBox(const ComboBoxRow& row)
{
    auto* combo = new ComboBox(m_container);
    if (row.font.family)
        combo->setFont(toQFont(row.font));
    combo->setAccessibleName(row.accessibleName);
    place(combo, row.name, row.at, row.tabIndex);
    return combo;
}

CommandButton* Form::button(const ButtonRow& row)
{
    auto* button = new CommandButton(m_container);
    button->setText(row.caption);
    if (row.font.family)
        button->setFont(toQFont(row.font));
    button->setBackColor(toQColor(row.backColor.value_or(SysColor::ButtonFace)));
    if (row.picture) {
        // The face shows the middle of the picture at its own size, so keep
        // only that part: masking and drawing then cost the button's size, not
        // the photograph's.
        QImageReader reader(QString::fromLatin1(row.picture));
        const QRect whole(QPoint(0, 0), reader.size());
        QRect visible(QPoint(0, 0), row.at.toPixels().size());
        visible.moveCenter(whole.center());
        reader.setClipRect(visible.intersected(whole));
        button->setPicture(reader.read(), row.whiteIsMask);
    }
    button->setAccessibleName(row.caption.trimmed());
    place(button, row.name, row.at, row.tabIndex);
    return button;
}

Image* Form::image(const ImageRow& row)
{
    auto* image = new Image(m_container, QString::fromLatin1(row.picture));
    place(image, row.name, row.at, -1);
    return image;
}

Shape* Form::shape(const ShapeRow& row)
{
    std::optional<QColor> border;
    std::optional<QColor> fill;
    if (row.borderColor)
        border = toQColor(*row.borderColor);
    if (row.fillColor)
        fill = toQColor(*row.fillColor);
    auto* shape = new Shape(m_container, row.kind, border, row.borderWidth, fill);
    place(shape, row.name, row.at, -1);
    return shape;
}

ProgressBar* Form::progressBar(const ProgressBarRow& row)
{
    auto* bar = new ProgressBar(m_container, row.min, row.max);
    place(bar, row.name, row.at, -1);
    return bar;
}

DataControl* Form::dataControl(const DataControlRow& row)
{
    auto* control = new DataControl(m_container, row.caption);
    control->setFont(toQFont({"MS Sans Serif", 8.25}));
    QPalette p = control->palette();
    p.setColor(QPalette::Base, toQColor(SysColor::WindowBackground));
    p.setColor(QPalette::Text, toQColor(SysColor::WindowText));
    control->setPalette(p);
    control->setAccessibleName(row.caption);
    place(control, row.name, row.at, -1);
    return control;
}

DateChooser* Form::dateChooser(const DateChooserRow& row)
{
    auto* chooser = new DateChooser(m_container);
    if (row.font.family)
        chooser->setFont(toQFont(row.font));
    chooser->setAccessibleName(row.accessibleName);
    // The box the day is typed in is what a screen reader meets: it goes by
    // the chooser's name.
    if (auto* typed = chooser->findChild<QLineEdit*>())
        typed->setAccessibleName(row.accessibleName);
    place(chooser, row.name, row.at, row.tabIndex);
    return chooser;
}

Table* Form::table(const TableRow& row)
{
    auto* table = new Table(m_container);
    if (row.font.family) {
        table->setFont(toQFont(row.font));
        table->horizontalHeader()->setFont(toQFont({row.font.family, row.font.points, Semibold, row.font.italic}));
    }
    table->setColumnCount(static_cast<int>(row.columns.size()));
    QStringList captions;
    for (int c = 0; c < table->columnCount(); ++c) {
        const TableColumn& column = row.columns.at(c);
        captions << column.caption;
        table->setColumnWidth(c, twipsToPixels(column.width));
        table->m_alignments.append(column.alignment);
        table->m_columnTwips.append(column.width);
    }
    table->m_designWidthTwips = row.at.width;
    table->setHorizontalHeaderLabels(captions);
    table->setAccessibleName(row.accessibleName);
    place(table, row.name, row.at, row.tabIndex);
    return table;
}

SuggestionList* Form::suggestionList(const SuggestionListRow& row)
{
    auto* list = new SuggestionList(m_container, row.box);
    if (row.font.family)
        list->setFont(toQFont(row.font));
    list->setColumns(row.columns);
    list->setAccessibleName(row.accessibleName);
    // Not in the Tab order: Down in its box leads into it.
    place(list, row.name, row.at, -1);
    list->setLayoutScale(1.0);
    return list;
}

OptionButton* Form::optionButton(const OptionButtonRow& row)
{
    auto* option = new OptionButton(m_container);
    option->setText(row.caption);
    if (row.font.family)
        option->setFont(toQFont(row.font));
    option->setForeColor(toQColor(row.foreColor.value_or(SysColor::ButtonText)));
    option->setChecked(row.value);
    option->setAccessibleName(row.caption.trimmed());
    place(option, row.name, row.at, row.tabIndex);
    return option;
}

QTimer* Form::timer(const TimerRow& row)
{
    auto* timer = new QTimer(m_container);
    timer->setObjectName(QString::fromLatin1(row.name));
    timer->setInterval(row.intervalMs);
    if (row.enabled)
        m_screen.m_timersToStart.push_back(timer);
    return timer;
}

Form Form::frame(const FrameRow& row)
{
    auto* frame = new Frame(m_container);
    if (row.backColor) {
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, toQColor(*row.backColor));
        frame->setPalette(p);
    }
    place(frame, row.name, row.at, -1);
    return Form(m_screen, frame, m_origin + row.at.toPixels().topLeft());
}

// --- Screen ---------------------------------------------------------------------------

namespace {

// A window's backing store, a full window of pixels (33 MB at 3840 x 2160),
// is made anew for every screen shown. glibc gives the first one a mapping of
// its own, returns it to the system when the screen closes and only then
// starts keeping buffers of that size on the heap; its pages are then touched
// afresh, thousands of page faults that cost more than painting the window.
// Kept on the heap from the first (the most glibc allows, 32 MiB), and the
// heap not trimmed below 64 MiB, each new backing store reuses the pages of
// the one before. (The pictures keep mappings of their own; see controls.cpp.)
void recycleBackingStores()
{
#ifdef __GLIBC__
    static const bool set =
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1 && mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024) == 1;
    Q_UNUSED(set);
#endif
}

} // namespace

Screen::Screen(const char* formName, WindowState state, Twips designClient)
    : m_formName(QString::fromLatin1(formName))
    , m_state(state)
    , m_designClient(designClient)
{
}

Screen::~Screen()
{
    if (m_window) {
        m_window->detach();
        delete m_window.data();
    }
}

void Screen::Show()
{
    if (isLoaded()) {
        if (m_window->isMinimized())
            m_state == WindowState::Maximised ? m_window->showMaximized() : m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
        Activate();
        return;
    }

    recycleBackingStores();
    m_window = new ScreenWindow(*this, m_formName);
    m_tabOrder.clear();
    m_timersToStart.clear();
    m_placed.clear();
    m_scale = 0; // not laid out yet
    Form form(*this, m_window->stage());
    build(form);
    finishBuild();
    Screens::instance().screenLoaded(*this);
    Load();
    if (!m_window) // Load may unload the screen again
        return;

    if (m_state == WindowState::Maximised) {
        m_window->showMaximized();
    } else {
        m_window->resize(openingSize());
        m_window->show();
    }
    for (QTimer* timer : m_timersToStart)
        timer->start();
    m_timersToStart.clear();
}

void Screen::finishBuild()
{
    // The picture of a screen lies behind every other control. A maximised
    // screen was designed to show the part of it inside the window.
    QWidget* stage = m_window->stage();
    m_extent = m_designClient.toPixels().size();
    if (auto* background = stage->findChild<Image*>(QStringLiteral("Image1"), Qt::FindDirectChildrenOnly)) {
        background->lower();
        if (m_state == WindowState::Maximised)
            m_extent = background->geometry().intersected(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).size();
    }
    stage->setGeometry(QRect(QPoint(0, 0), m_extent));

    // The tab order follows the layout table's TabIndex, over the controls
    // that take the focus (boxes, buttons and links).
    std::erase_if(m_tabOrder, [](const auto& entry) { return entry.second->focusPolicy() == Qt::NoFocus; });
    std::stable_sort(m_tabOrder.begin(), m_tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder[i - 1].second, m_tabOrder[i].second);
    // The screen opens with the focus on its first box (a text, a list, a
    // day, a choice or a table), so that what is typed at once lands there;
    // a screen without one opens on the first control of its Tab order.
    const auto box = std::find_if(m_tabOrder.begin(), m_tabOrder.end(), [](const auto& entry) {
        return !qobject_cast<CommandButton*>(entry.second) && !qobject_cast<Label*>(entry.second);
    });
    if (box != m_tabOrder.end())
        box->second->setFocus(Qt::OtherFocusReason);
    else if (!m_tabOrder.empty())
        m_tabOrder.front().second->setFocus(Qt::OtherFocusReason);
    m_tabOrder.clear();
}

QSize Screen::openingSize() const
{
    // The designed size where the screen has room for it with the window's
    // frame, else the largest size of the same proportions that has room, so
    // that the title bar and its close box stay on the screen.
    const QScreen* screen = m_window->screen();
    if (!screen)
        return m_extent;
    const QSize frame(16, 48); // allowance for the title bar and borders
    const QSize room = screen->availableGeometry().size() - frame;
    const qreal factor = std::min<qreal>(1.0, fitFactor(m_extent, room));
    return QSize(static_cast<int>(std::lround(m_extent.width() * factor)),
                 static_cast<int>(std::lround(m_extent.height() * factor)));
}

QRect Screen::layoutArea() const
{
    return m_window ? m_window->stage()->geometry() : QRect();
}

void Screen::layOut()
{
    if (!m_window || m_extent.isEmpty())
        return;
    // Before it is shown, a maximised window has its designed size, which it
    // is never drawn at: fonts fitted to it would be made for nothing.
    if (m_state == WindowState::Maximised && !m_window->isVisible())
        return;
    const QSize client = m_window->size();
    const qreal factor = fitFactor(m_extent, client);
    QSize scaled(static_cast<int>(std::lround(m_extent.width() * factor)),
                 static_cast<int>(std::lround(m_extent.height() * factor)));
    // A window of the design's proportions but for the rounding of its size
    // (an information page opened smaller) shows no one-pixel margin.
    if (std::abs(client.width() - scaled.width()) <= 1)
        scaled.setWidth(client.width());
    if (std::abs(client.height() - scaled.height()) <= 1)
        scaled.setHeight(client.height());
    QWidget* stage = m_window->stage();
    stage->setGeometry(
        QRect(QPoint((client.width() - scaled.width()) / 2, (client.height() - scaled.height()) / 2), scaled));
    if (factor == m_scale)
        return; // only the margins changed
    m_scale = factor;

    // Edges scale on the stage, so a control in a frame lines up with one
    // outside it; then it is placed relative to its frame.
    const auto place = [factor](const Placed& placed) {
        const QRect onStage = scaledRect(placed.designed, factor);
        const QPoint container = scaledRect(QRect(placed.containerAt, QSize(0, 0)), factor).topLeft();
        placed.control->setGeometry(onStage.translated(-container));
    };
    // The pictures first: each starts being made on a thread of its own while
    // the other controls are placed and the captions' fonts fitted.
    for (const Placed& placed : m_placed) {
        if (auto* image = qobject_cast<Image*>(placed.control.data())) {
            place(placed);
            image->setLayoutScale(factor);
        }
    }
    for (const Placed& placed : m_placed) {
        QWidget* control = placed.control;
        if (!control)
            continue;
        place(placed);
        if (placed.fontPixels > 0) {
            QFont font = placed.font;
            font.setPixelSize(scaledLength(placed.fontPixels, factor));
            if (auto* label = qobject_cast<Label*>(control))
                label->setFittingFont(font);
            else
                control->setFont(font);
        }
        if (auto* drawing = dynamic_cast<ScaledDrawing*>(control))
            drawing->setLayoutScale(factor);
    }
}

void Screen::Unload()
{
    if (!m_window)
        return;
    ScreenWindow* window = m_window;
    m_window = nullptr;
    window->detach();
    // Stop everything the window could still deliver, then let Qt destroy it
    // once the handler that asked for the close has returned.
    for (QTimer* timer : window->findChildren<QTimer*>())
        timer->stop();
    window->hide();
    window->deleteLater();
    Screens::instance().screenUnloaded(*this);
}

void Screen::windowClosed()
{
    // The close box: the window is closing already; forget it like Unload.
    Unload();
}

void Screen::onClick(QWidget* control, std::function<void()> handler)
{
    auto run = [handler = std::move(handler)] { runtime::runHandler(handler); };
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, run);
    } else if (auto* label = qobject_cast<Label*>(control)) {
        label->setClickable(true);
        QObject::connect(label, &Label::clicked, label, run);
    } else {
        throwMissingControl(control ? control->objectName().toLatin1().constData() : "(none)");
    }
}

void Screen::onTimer(QTimer* timer, std::function<void()> handler)
{
    QObject::connect(timer, &QTimer::timeout, timer, [handler = std::move(handler)] { runtime::runHandler(handler); });
}

void Screen::onChange(DateChooser* chooser, std::function<void()> handler)
{
    QObject::connect(chooser, &QDateEdit::dateChanged, chooser,
                     [handler = std::move(handler)] { runtime::runHandler(handler); });
}

void Screen::onChange(ComboBox* box, std::function<void()> handler)
{
    QObject::connect(box, &QComboBox::currentIndexChanged, box,
                     [handler = std::move(handler)] { runtime::runHandler(handler); });
}

void Screen::onChange(TextBox* box, std::function<void()> handler)
{
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [handler = std::move(handler)] { runtime::runHandler(handler); });
}

void Screen::onChange(OptionButton* option, std::function<void()> handler)
{
    QObject::connect(option, &QAbstractButton::toggled, option, [handler = std::move(handler)](bool chosen) {
        if (chosen)
            runtime::runHandler(handler);
    });
}

void Screen::onChange(Table* table, std::function<void()> handler)
{
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                     [handler = std::move(handler)] { runtime::runHandler(handler); });
}

void Screen::onSuggest(SuggestionList* list, std::function<void(const QString&)> handler)
{
    QObject::connect(list, &SuggestionList::suggest, list, [handler = std::move(handler)](const QString& typed) {
        runtime::runHandler([&] { handler(typed); });
    });
}

void Screen::onChoose(SuggestionList* list, std::function<void(int)> handler)
{
    QObject::connect(list, &SuggestionList::chosen, list,
                     [handler = std::move(handler)](int row) { runtime::runHandler([&] { handler(row); }); });
}

namespace {

// Enter (or the keypad's Enter) in a list, a day or a choice presses the
// button; those controls leave the key unused. A list whose entries are open
// takes Enter itself (its pop-up has the key), so the entry is chosen first.
class EnterPresses final : public QObject {
public:
    EnterPresses(QWidget* control, QAbstractButton* button)
        : QObject(control)
        , m_button(button)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) || !m_button || !m_button->isEnabled())
            return QObject::eventFilter(watched, event);
        m_button->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void Screen::pressOnEnter(std::initializer_list<QWidget*> controls, QAbstractButton* button)
{
    for (QWidget* control : controls) {
        if (auto* box = qobject_cast<QLineEdit*>(control))
            QObject::connect(box, &QLineEdit::returnPressed, button, &QAbstractButton::click);
        else
            new EnterPresses(control, button);
    }
}

void Screen::throwMissingControl(const char* name)
{
    throw RuntimeError(424, QStringLiteral("Object required: %1").arg(QString::fromLatin1(name)));
}

void closeOnly(Screen& screen)
{
    screen.Unload();
    const std::vector<Screen*> beneath = Screens::instance().loadedScreens();
    if (beneath.empty())
        return;
    // The screen loaded last is the one that was beneath.
    Screen* top = beneath.back();
    if (top->m_window) {
        top->m_window->raise();
        top->m_window->activateWindow();
    }
    top->Activate();
}

// --- Screens ----------------------------------------------------------------------------

Screens& Screens::instance()
{
    static Screens screens;
    return screens;
}

std::vector<Screen*> Screens::loadedScreens() const
{
    return m_loadedScreens;
}

void Screens::reset()
{
    for (auto& [type, screen] : m_instances)
        screen->Unload();
    m_instances.clear();
    m_loadedScreens.clear();
}

void Screens::screenLoaded(Screen& screen)
{
    m_loadedScreens.push_back(&screen);
}

void Screens::screenUnloaded(Screen& screen)
{
    std::erase(m_loadedScreens, &screen);
    if (!m_loadedScreens.empty() || m_checkPending)
        return;
    // Look again once the current event is handled: a screen switch unloads
    // one screen before it shows the next.
    m_checkPending = true;
    QTimer::singleShot(0, [this] {
        m_checkPending = false;
        if (m_loadedScreens.empty() && m_onAllClosed)
            m_onAllClosed();
    });
}

} // namespace salon
