#include "runtime/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace salon {
namespace {

class RealDialogs final : public DialogSeam {
public:
    QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath, filter);
    }

    bool setUpPrinter(QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    }
};

RealDialogs g_realDialogs;
DialogSeam* g_seam = &g_realDialogs;

} // namespace

void setDialogSeam(DialogSeam* seam)
{
    g_seam = seam ? seam : &g_realDialogs;
}

QString saveFileDialog(const QString& title, const QString& suggestedPath, const QString& filter)
{
    return g_seam->saveFileName(title, suggestedPath, filter);
}

bool printDialog(QPrinter& printer)
{
    return g_seam->setUpPrinter(printer);
}

} // namespace salon
