#pragma once

#include <QString>

class QPrinter;

// The system's file and print dialogs. Every one the application shows goes
// through this seam, so that tests can answer them without a person.
namespace salon {

class DialogSeam {
public:
    virtual ~DialogSeam() = default;
    // The file the user chose to save to; empty when the dialog was cancelled.
    virtual QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter) = 0;
    // Lets the user choose a printer and its settings for `printer`; false when
    // the dialog was cancelled.
    virtual bool setUpPrinter(QPrinter& printer) = 0;
};

// Installs `seam` (not owned); nullptr restores the real dialogs.
void setDialogSeam(DialogSeam* seam);

// A modal "save as" dialog that starts at `suggestedPath` and asks before
// overwriting a file. Returns the chosen path, or empty when cancelled.
QString saveFileDialog(const QString& title, const QString& suggestedPath, const QString& filter);

// The system's print dialog for `printer`; false when cancelled.
bool printDialog(QPrinter& printer);

} // namespace salon
