#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace salon {

// Message box styles: the icon a box carries.
enum MsgStyle : int { MsgPlain = 0, MsgError = 16, MsgQuestion = 32, MsgWarning = 48, MsgInformation = 64 };

struct ShownMessage {
    QString text;
    int style = MsgPlain;
    QString title;
    bool selectable = false; // the text can be selected and copied (a code to keep)
    bool question = false;   // Yes and No instead of OK
    QStringList buttons;     // a choice: these buttons instead of OK (see choose())
};

// Every message box of the application goes through this seam. The default one
// shows a modal QMessageBox; tests install a recorder.
class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    // A message with one OK button; returns when it is dismissed.
    virtual void show(const ShownMessage& message) = 0;
    // A question with Yes and No; true for Yes. Closing it answers No.
    virtual bool ask(const ShownMessage& question) = 0;
    // A choice between the message's buttons; the index of the one chosen.
    // Closing it chooses the last, which by custom changes nothing.
    virtual int choose(const ShownMessage& choice) = 0;
};

// Installs `seam` (not owned); nullptr restores the real message boxes.
void setMessageBoxSeam(MessageBoxSeam* seam);

// Shows a modal message with one OK button and returns when it is dismissed.
// An empty title gives the application's title.
void msgBox(const QString& text, int style = MsgPlain, const QString& title = {});

// As msgBox, with a text that can be selected and copied with the mouse and
// the keyboard.
void msgBoxSelectable(const QString& text, int style, const QString& title);

// Asks a question with Yes and No (No is the default) and returns true for
// Yes. An empty title gives the application's title.
bool askYesNo(const QString& text, const QString& title = {});

// Offers a choice between these buttons (their captions, in order; the last
// one changes nothing and is the default) and returns the index of the one
// chosen; closing the box chooses the last.
int askChoice(const QString& text, const QString& title, const QStringList& buttons);

} // namespace salon
