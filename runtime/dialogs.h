#pragma once

#include <QString>

#include <functional>

class QPrinter;

// The system's file and print dialogs. Every one the application shows goes
// through this seam, so that tests can answer them without a person.
namespace salon {

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // The file the user chose to save to; empty when the dialog was cancelled.
    virtual QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter) = 0;
    // Shows the pages `paint` draws on `printer` and, when the user prints
    // them from there (choosing the printer and its settings), has `paint`
    // draw them on the printer last. False when the preview was closed
    // without printing.
    virtual bool previewAndPrint(QPrinter& printer, const std::function<void(QPrinter&)>& paint) = 0;
};

// Installs `seam` (not owned); nullptr restores the real dialogs.
void setDialogSeam(DialogSeam* seam);

// A modal "save as" dialog that starts at `suggestedPath` and asks before
// overwriting a file. Returns the chosen path, or empty when cancelled.
QString saveFileDialog(const QString& title, const QString& suggestedPath, const QString& filter);

// A print preview of what `paint` draws, printed on `printer` when the user
// asks from it (the last call of `paint` draws on the printer); false when the
// preview was closed without printing.
bool printWithPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint);

} // namespace salon
