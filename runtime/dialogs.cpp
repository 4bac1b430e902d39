#include "runtime/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace salon {
namespace {

class RealDialogs final : public DialogSeam {
public:
    QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, suggestedPath, filter);
    }

    bool previewAndPrint(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override
    {
        // The preview draws the pages each time it shows them, and once more
        // on the printer when the user prints (its print button asks for the
        // printer first).
        QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) { paint(*target); });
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

bool printWithPreview(QPrinter& printer, const std::function<void(QPrinter&)>& paint)
{
    return g_seam->previewAndPrint(printer, paint);
}

} // namespace salon
