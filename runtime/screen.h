#pragma once

#include "runtime/controls.h"
#include "runtime/text_area.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace salon {

class Screen;

// The top-level window of a loaded screen. Its close box unloads the screen.
// The controls sit on its stage: the designed layout at the window's scale,
// centred, with the window's background around it.
class ScreenWindow : public QWidget {
    Q_OBJECT
public:
    ScreenWindow(Screen& screen, const QString& formName);
    void detach() { m_screen = nullptr; }
    QWidget* stage() const { return m_stage; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Screen* m_screen;
    QWidget* m_stage;
};

// Lays out one screen's controls from its layout table. Rows are given front
// to back, as in the table; controls are put in `container` (the window's
// stage or a frame) at their twips positions. The Form remembers each
// control's designed place and font, and the screen scales them all alike to
// its window (see Screen::layOut), whatever kind of control they are.
class Form {
public:
    Form(Screen& screen, QWidget* container, QPoint origin = {});

    Label* label(const LabelRow& row);
    TextBox* textBox(const TextBoxRow& row);
    TextArea* textArea(const TextAreaRow& row);
    ComboBox* comboBox(const ComboBoxRow& row);
    CommandButton* button(const ButtonRow& row);
    Image* image(const ImageRow& row);
    Shape* shape(const ShapeRow& row);
    ProgressBar* progressBar(const ProgressBarRow& row);
    DataControl* dataControl(const DataControlRow& row);
    DateChooser* dateChooser(const DateChooserRow& row);
    Table* table(const TableRow& row);
    OptionButton* optionButton(const OptionButtonRow& row);
    SuggestionList* suggestionList(const SuggestionListRow& row);
    QTimer* timer(const TimerRow& row);
    // A frame, and a Form that lays out the rows inside it.
    Form frame(const FrameRow& row);

private:
    void place(QWidget* control, const char* name, const Twips& at, int tabIndex);

    Screen& m_screen;
    QWidget* m_container;
    QPoint m_origin; // the container's designed corner on the stage, in pixels
};

enum class WindowState { Normal, Maximised };

// One screen of the application. Each screen class has a single default
// instance (form<T>()), created on first use; its own fields outlive its
// window, which exists only while the screen is loaded.
class Screen {
public:
    Screen(const char* formName, WindowState state, Twips designClient);
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Loads the screen (builds its window and controls, then runs Load) if it
    // is not loaded, and shows it; a loaded screen is only brought forward.
    void Show();
    // Closes the screen, destroying its window and controls.
    void Unload();
    bool isLoaded() const { return m_window != nullptr; }
    QWidget* window() const { return m_window; }
    const QString& formName() const { return m_formName; }

    // The designed extent of a loaded screen, in pixels: for a maximised
    // screen the part of the window its background picture Image1 covers,
    // else its designed client size. The window shows it at layoutScale(),
    // centred in layoutArea().
    QSize designedSize() const { return m_extent; }
    qreal layoutScale() const { return m_scale > 0 ? m_scale : 1.0; }
    QRect layoutArea() const;

    // Whether the screen holds typing that is not stored yet: the desk then
    // does not sign out by itself until the screen is done with or left.
    virtual bool holdsUnsavedTyping() const { return false; }

    // The loaded screen's control of this name and kind; throws RuntimeError
    // (424, "Object required") when there is none.
    template <class T>
    T& control(const char* name) const
    {
        auto* found = m_window ? m_window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found)
            throwMissingControl(name);
        return *found;
    }
    TextBox& textBox(const char* name) const { return control<TextBox>(name); }
    TextArea& textArea(const char* name) const { return control<TextArea>(name); }
    Label& label(const char* name) const { return control<Label>(name); }
    ComboBox& comboBox(const char* name) const { return control<ComboBox>(name); }
    CommandButton& button(const char* name) const { return control<CommandButton>(name); }
    ProgressBar& progressBar(const char* name) const { return control<ProgressBar>(name); }
    QTimer& timer(const char* name) const { return control<QTimer>(name); }
    DateChooser& dateChooser(const char* name) const { return control<DateChooser>(name); }
    Table& table(const char* name) const { return control<Table>(name); }
    OptionButton& optionButton(const char* name) const { return control<OptionButton>(name); }
    SuggestionList& suggestionList(const char* name) const { return control<SuggestionList>(name); }

protected:
    // Lays out the controls from the screen's layout table.
    virtual void build(Form& form) = 0;
    // The screen's Load event, after its controls exist.
    virtual void Load() {}
    // The screen, loaded already, comes to the front again: it is shown once
    // more, or the screen over it closed.
    virtual void Activate() {}

    // Event wiring: each handler runs inside the application's handler wrapper.
    void onClick(QWidget* control, std::function<void()> handler);
    void onTimer(QTimer* timer, std::function<void()> handler);
    // The Change event: the date chooser's day was changed by the user or by code.
    void onChange(DateChooser* chooser, std::function<void()> handler);
    // The Change event of a list box: another entry was chosen, by the user or by code.
    void onChange(ComboBox* box, std::function<void()> handler);
    // The Change event of a table: another row was chosen, or none, by the
    // user or by code.
    void onChange(Table* table, std::function<void()> handler);
    // The Change event of a text box: its text changed, by typing or by code.
    void onChange(TextBox* box, std::function<void()> handler);
    // The Click event of an option button: it became the chosen one of its
    // group, by the user (a click, Space, an arrow key) or by code.
    void onChange(OptionButton* option, std::function<void()> handler);
    // A suggestion list asks for the rows matching what was typed; the
    // handler gives them with setRows.
    void onSuggest(SuggestionList* list, std::function<void(const QString&)> handler);
    // A row of a suggestion list was chosen (Enter or a click).
    void onChoose(SuggestionList* list, std::function<void(int)> handler);
    // Enter in any of these controls (text boxes, lists, days) presses
    // `button`, as a click would.
    static void pressOnEnter(std::initializer_list<QWidget*> controls, QAbstractButton* button);

private:
    friend class ScreenWindow;
    friend class Form;
    friend void closeOnly(Screen& screen);
    [[noreturn]] static void throwMissingControl(const char* name);
    void windowClosed();
    void finishBuild();
    // Places every control at the scale that fits the designed extent into
    // the window's client area, centred.
    void layOut();
    QSize openingSize() const;

    // A control as the layout table designed it.
    struct Placed {
        QPointer<QWidget> control;
        QRect designed;       // on the stage, in pixels at the designed size
        QPoint containerAt;   // its container's designed corner on the stage
        QFont font;           // designed font
        qreal fontPixels = 0; // its designed size in pixels
    };

    QString m_formName;
    WindowState m_state;
    Twips m_designClient;
    QPointer<ScreenWindow> m_window;
    std::vector<Placed> m_placed;
    QSize m_extent;
    qreal m_scale = 0; // 0 until the first layout
    std::vector<std::pair<int, QWidget*>> m_tabOrder;
    std::vector<QTimer*> m_timersToStart;
};

// The registry of default instances and of loaded screens.
class Screens {
public:
    static Screens& instance();

    template <class T>
    T& form()
    {
        auto& slot = m_instances[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }

    std::vector<Screen*> loadedScreens() const;
    // Unloads every screen and forgets every instance (tests start afresh).
    void reset();
    // Called once no screen is loaded any more, after the current event has
    // been handled (a screen switch unloads one screen before it shows the next).
    void setOnAllClosed(std::function<void()> callback) { m_onAllClosed = std::move(callback); }

private:
    friend class Screen;
    void screenLoaded(Screen& screen);
    void screenUnloaded(Screen& screen);

    std::map<std::type_index, std::unique_ptr<Screen>> m_instances;
    std::vector<Screen*> m_loadedScreens;
    bool m_checkPending = false;
    std::function<void()> m_onAllClosed;
};

// The default instance of a screen, created on first use.
template <class T>
T& form()
{
    return Screens::instance().form<T>();
}

// Screen switching: close the current screen, then open the target afresh.
// A target still loaded beneath would show what it showed when it was left
// (a proposal made then, a slot asked for since never taken): it is closed
// and loaded again.
template <class T>
void switchTo(Screen& from)
{
    from.Unload();
    T& target = form<T>();
    target.Unload();
    target.Show();
}

// Shows the target and leaves the current screen loaded beneath it.
template <class T>
void showWithoutClosing()
{
    form<T>().Show();
}

// Closes the current screen; whatever is loaded beneath shows again, told
// so by its Activate event.
void closeOnly(Screen& screen);

} // namespace salon
