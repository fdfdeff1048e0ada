/*
 * Fills one plain-text field from a string member, runs the dialog modally and copies the text
 * back on acceptance. The button's click and the Enter key caught by the event filter both end in
 * accept, the one place that writes the member, so after a cancel it still holds the text it had
 * before.
 */
#include "props/ParsePropertyDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "model/StringTable.h"
#include "qt/QtString.h"

CParsePropertyDlg::CParsePropertyDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kParsePropertyCaption));
    auto* label = new QLabel(ToQString(str::kParsePropertyLabel), this);
    PlaceControl(label, 7, 7, 48, 8);
    m_pString = new QPlainTextEdit(this);
    m_pString->setObjectName(QStringLiteral("propertyString"));
    m_pString->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the button instead of putting a tab character into the text.
    m_pString->setTabChangesFocus(true);
    m_pString->installEventFilter(this);
    PlaceControl(m_pString, 7, 19, 227, 64);
    auto* parse = new QPushButton(ToQString(str::kParsePropertyButton), this);
    parse->setDefault(true);
    PlaceControl(parse, 99, 101, 50, 14);
    connect(parse, &QPushButton::clicked, this, &CParsePropertyDlg::accept);
    label->setBuddy(m_pString);
    SetDialogSize(241, 122);
}

int CParsePropertyDlg::DoModal()
{
    UpdateData(false);
    m_pString->setFocus();
    return exec();
}

void CParsePropertyDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
        m_strPropertyString = ToStdString(m_pString->toPlainText());
    else
        m_pString->setPlainText(ToQString(m_strPropertyString));
}

void CParsePropertyDlg::accept()
{
    // No check is made here: an empty text is accepted too.
    UpdateData(true);
    CBitmapDialog::accept();
}

bool CParsePropertyDlg::eventFilter(QObject* watched, QEvent* event)
{
    // As in a multi-line field without its own use for Enter: Enter presses the
    // default button, Ctrl+Enter makes a new line.
    if (watched == m_pString && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The keypad's Enter carries KeypadModifier; with that bit masked out, Ctrl plus
            // keypad Enter compares equal to ControlModifier alone.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::NoModifier) {
                accept();
                return true;
            }
            if (mods == Qt::ControlModifier) {
                m_pString->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
    }
    // Enter with other modifiers, such as Shift, is left to the field's own handling.
    return CBitmapDialog::eventFilter(watched, event);
}
