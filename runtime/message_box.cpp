#include "runtime/message_box.h"

#include "runtime/salon.h"

#include <QApplication>
#include <QMessageBox>

namespace salon {
namespace {

class RealMessageBox final : public MessageBoxSeam {
public:
    void show(const ShownMessage& message) override
    {
        QMessageBox box(iconFor(message.style), message.title, message.text, QMessageBox::Ok,
                        QApplication::activeWindow());
        // Texts carry what was typed (a customer's name): show it as typed,
        // never as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

private:
    static QMessageBox::Icon iconFor(int style)
    {
        switch (style) {
        case MsgError:
            return QMessageBox::Critical;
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

} // namespace

void setMessageBoxSeam(MessageBoxSeam* seam)
{
    g_seam = seam ? seam : &g_realBox;
}

void msgBox(const QString& text, int style, const QString& title)
{
    g_seam->show({text, style, title.isEmpty() ? appTitle() : title});
}

} // namespace salon
