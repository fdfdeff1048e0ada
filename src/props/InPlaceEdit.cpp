/*
 * Runs a line edit that reports how its edit ended, by a commit or a cancel, and leaves acting on
 * it to the receiver. Key presses and focus loss both set m_bEnded before they signal, and the
 * focus path checks it first.
 */
#include "props/InPlaceEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

CInPlaceEdit::CInPlaceEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("inPlaceEdit"));
    setFrame(false);
    setFont(EditorFont(logicalDpiY()));
}

// Adding 36, half of 72, makes the integer division round to the nearest pixel: at 96 the sum is
// 804 and gives 11, where 768 / 72 would be cut to 10.
QFont CInPlaceEdit::EditorFont(int logicalDpiY)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    // Rounded as the platform turns points into pixels: 8 * dpi / 72.
    font.setPixelSize((8 * logicalDpiY + 36) / 72);
    return font;
}

void CInPlaceEdit::EndByFocusLoss()
{
    if (m_bEnded)
        return;
    // Set before the signal, because a receiver that moves the focus would bring control back here
    // while the signal is still running.
    m_bEnded = true;
    emit commitRequested();
}

bool CInPlaceEdit::event(QEvent* event)
{
    // Qt sends this event before it tries shortcuts; accepting it makes the key arrive as an
    // ordinary key press in the field.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (const QKeySequence::StandardKey own :
             {QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::Cut, QKeySequence::Copy,
              QKeySequence::Paste, QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo}) {
            if (key->matches(own)) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_bEnded = true;
        emit commitRequested();
        event->accept(); // not on to the list, which would open a new editor
        return;
    case Qt::Key_Escape:
        m_bEnded = true;
        emit cancelRequested();
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    // The field's own context menu takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason)
        EndByFocusLoss();
    QLineEdit::focusOutEvent(event);
}
