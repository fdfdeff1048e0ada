/*
 * Takes a name and a value and lets OK through only when they can make an item. accept copies both
 * fields into the public members, cleans the name and then tests what is left, so the members
 * change even when the entry is refused. SetTopLevel adds the demand for a name.
 */
#include "tree/InsertItemDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "model/NameRules.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "services/Prompt.h"

CInsertItemDlg::CInsertItemDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kCaptionInsertItem));
    m_pName = new QLineEdit(this);
    m_pValue = new QPlainTextEdit(this);
    m_pValue->setTabChangesFocus(true); // Enter makes a new line; Tab leaves the box
    auto* nameLabel = new QLabel(ToQString(str::kLabelName), this);
    auto* valueLabel = new QLabel(ToQString(str::kLabelValue), this);
    nameLabel->setBuddy(m_pName);
    valueLabel->setBuddy(m_pValue);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(ToQString(str::kButtonOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(ToQString(str::kButtonCancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInsertItemDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CInsertItemDlg::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_pName, 0, 1);
    grid->addWidget(valueLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(m_pValue, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    resize(360, 200);
}

void CInsertItemDlg::accept()
{
    m_strName = ToStdString(m_pName->text());
    m_strValue = ToStdString(m_pValue->toPlainText());
    // Cleaning is no refusal: after the message the same press goes on with the cleaned name. It
    // precedes the empty tests, so a name that loses all its characters counts as empty.
    if (!IsValidName(m_strName)) {
        Prompt().MessageBox(str::kEscapeCharsRemoved, MsgButtons::Ok);
        RemoveEscapeChars(m_strName);
        m_pName->setText(ToQString(m_strName));
    }
    if (m_strName.empty() && m_strValue.empty()) {
        RefuseEntry(str::kTypeNameOrValue, m_pName);
        return;
    }
    // An empty name with the value x passes the test above and is stopped here; below the top
    // level it is accepted.
    if (m_bTopLevel && m_strName.empty()) {
        RefuseEntry(str::kTopLevelNeedsName, m_pName);
        return;
    }
    CBitmapDialog::accept();
}
