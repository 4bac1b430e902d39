/*
 * The notes box leaves Tab to focus moving, wraps at its width, and puts the cursor at the end
 * when reached by Tab.
 */
#include "runtime/text_area.h"

#include <QFocusEvent>

namespace salon {

TextArea::TextArea(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TextArea::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        moveCursor(QTextCursor::End);
}

} // namespace salon
