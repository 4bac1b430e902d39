#pragma once

#include <QString>

#include <functional>

namespace salon {

// Message box styles: the icon a box carries.
enum MsgStyle : int { MsgPlain = 0, MsgError = 16, MsgWarning = 48, MsgInformation = 64 };

struct ShownMessage {
    QString text;
    int style = MsgPlain;
    QString title;
};

// Every message box of the application goes through this seam. The default one
// shows a modal QMessageBox with one OK button; tests install a recorder.
class MessageBoxSeam {
public:
    virtual ~MessageBoxSeam() = default;
    virtual void show(const ShownMessage& message) = 0;
};

// Installs `seam` (not owned); nullptr restores the real message boxes.
void setMessageBoxSeam(MessageBoxSeam* seam);

// Shows a modal message with one OK button and returns when it is dismissed.
// An empty title gives the application's title.
void msgBox(const QString& text, int style = MsgPlain, const QString& title = {});

} // namespace salon
