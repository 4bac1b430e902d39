#pragma once

#include "runtime/layout.h"

#include <QPlainTextEdit>
#include <QString>

// A box of several lines of plain text (notes). Tab and Shift+Tab move to
// the next or previous control, as from a text box, and reaching it so puts
// the cursor after the text, where a note is added; Enter starts a new line.
namespace salon {

class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent);
    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

protected:
    void focusInEvent(QFocusEvent* event) override;
};

struct TextAreaRow {
    const char* name;
    Twips at;
    FontSpec font;
    int tabIndex = -1;
    QString accessibleName; // the caption of the label that names the box
};

} // namespace salon
