/*
 * Edits one multi-line text in a modal dialog: exec copies m_strText into the box, and accept
 * copies the box back only once the text has passed its check. A refusal leaves m_strText as it
 * was, so callers set m_strText and m_check first and read m_strText after OK.
 */
#include "tree/EditItemDlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/StringTable.h"
#include "qt/QtString.h"

CEditItemDlg::CEditItemDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kCaptionEditItem));
    m_pText = new QPlainTextEdit(this);
    m_pText->setTabChangesFocus(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ToQString(str::kButtonOkAccel), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditItemDlg::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(buttons);
    resize(360, 200);
}

int CEditItemDlg::exec()
{
    m_pText->setPlainText(ToQString(m_strText));
    m_pText->selectAll();
    m_pText->setFocus();
    return CBitmapDialog::exec();
}

void CEditItemDlg::accept()
{
    const std::string text = ToStdString(m_pText->toPlainText());
    // A set m_check replaces the empty-text rule altogether: an empty text goes to it too, and
    // stands if it returns nothing.
    if (m_check) {
        if (const std::optional<std::string> problem = m_check(text)) {
            RefuseEntry(*problem, m_pText);
            return;
        }
    } else if (text.empty()) {
        RefuseEntry(str::kEmptyNamesNotAllowed, m_pText);
        return;
    }
    m_strText = text;
    CBitmapDialog::accept();
}
