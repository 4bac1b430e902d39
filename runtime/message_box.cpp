#include "runtime/message_box.h"

#include "base/salon.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace salon {
namespace {

// Room the window manager takes from a title bar besides the title itself:
// the window's icon, its close, maximise and minimise buttons and the padding
// between them.
constexpr int kTitleBarAllowance = 160;

class RealMessageBox final : public MessageBoxSeam {
public:
    void show(const ShownMessage& message) override
    {
        QMessageBox box(iconFor(message.style), message.title, message.text, QMessageBox::Ok,
                        QApplication::activeWindow());
        prepare(box, message);
        box.exec();
    }

    bool ask(const ShownMessage& question) override
    {
        QMessageBox box(QMessageBox::Question, question.title, question.text, QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        prepare(box, question);
        return box.exec() == QMessageBox::Yes;
    }

    int choose(const ShownMessage& choice) override
    {
        QMessageBox box(QMessageBox::Question, choice.title, choice.text, QMessageBox::NoButton,
                        QApplication::activeWindow());
        QList<QAbstractButton*> buttons;
        for (const QString& caption : choice.buttons)
            buttons.append(box.addButton(caption, buttons.size() + 1 == choice.buttons.size()
                                                      ? QMessageBox::RejectRole
                                                      : QMessageBox::AcceptRole));
        if (!buttons.isEmpty()) {
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.back()));
            box.setEscapeButton(buttons.back());
        }
        prepare(box, choice);
        box.exec();
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return static_cast<int>(chosen >= 0 ? chosen : buttons.size() - 1);
    }

private:
    static void prepare(QMessageBox& box, const ShownMessage& message)
    {
        // Texts carry what was typed (a customer's name): show it as typed,
        // never as markup.
        box.setTextFormat(Qt::PlainText);
        if (message.selectable) {
            box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // The text starts with the focus, so that the keyboard can select
            // and copy it at once (Ctrl+A, Ctrl+C); Tab goes on to the button
            // and Enter still closes the box.
            if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                label->setFocusPolicy(Qt::StrongFocus);
                label->setFocus(Qt::OtherFocusReason);
            }
        }
        keepTitleWhole(box, message.title);
    }

    // A short text makes a narrow box, whose title the window manager would
    // shorten ("R…"). The box is at least as wide as its title in a bold title
    // font plus the title bar's buttons. QMessageBox fixes its own size from
    // its layout, so the width goes in as an invisible row of the layout.
    static void keepTitleWhole(QMessageBox& box, const QString& title)
    {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid)
            return;
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        if (titleFont.pointSizeF() > 0)
            titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
        const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
        const int wanted = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarAllowance - margins;
        grid->addItem(new QSpacerItem(std::max(0, wanted), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }

    static QMessageBox::Icon iconFor(int style)
    {
        switch (style) {
        case MsgError:
            return QMessageBox::Critical;
        case MsgQuestion:
            return QMessageBox::Question;
        case MsgWarning:
            return QMessageBox::Warning;
        case MsgInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
        }
    }
};

RealMessageBox g_realBox;
MessageBoxSeam* g_seam = &g_realBox;

QString titleOrApp(const QString& title)
{
    return title.isEmpty() ? appTitle() : title;
}

} // namespace

void setMessageBoxSeam(MessageBoxSeam* seam)
{
    g_seam = seam ? seam : &g_realBox;
}

void msgBox(const QString& text, int style, const QString& title)
{
    g_seam->show({.text = text, .style = style, .title = titleOrApp(title)});
}

void msgBoxSelectable(const QString& text, int style, const QString& title)
{
    g_seam->show({.text = text, .style = style, .title = titleOrApp(title), .selectable = true});
}

bool askYesNo(const QString& text, const QString& title)
{
    return g_seam->ask({.text = text, .style = MsgQuestion, .title = titleOrApp(title), .question = true});
}

int askChoice(const QString& text, const QString& title, const QStringList& buttons)
{
    return g_seam->choose({.text = text, .style = MsgQuestion, .title = titleOrApp(title), .buttons = buttons});
}

} // namespace salon
