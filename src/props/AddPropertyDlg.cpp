/*
 * A modal dialog that asks for a property's name and value. DoModal copies the two strings into
 * the fields and runs the dialog; OK copies them back, cleans the name and closes only when the
 * value is storable and neither string is empty. After a refused OK followed by Cancel the strings
 * hold the refused entry, so the result of DoModal decides whether they count.
 */
#include "props/AddPropertyDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/NameRules.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "services/Prompt.h"

CAddPropertyDlg::CAddPropertyDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kAddPropertyCaption));
    // The layout in dialog units; the creation order is the tab order.
    auto* group = new QGroupBox(ToQString(str::kAddPropertyGroup), this);
    PlaceControl(group, 7, 7, 172, 54);
    auto* nameLabel = new QLabel(ToQString(str::kDlgName), this);
    PlaceControl(nameLabel, 17, 24, 22, 8);
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    PlaceControl(m_pName, 45, 22, 115, 14);
    auto* valueLabel = new QLabel(ToQString(str::kDlgValue), this);
    PlaceControl(valueLabel, 17, 41, 21, 8);
    m_pValue = new QLineEdit(this);
    m_pValue->setObjectName(QStringLiteral("value"));
    PlaceControl(m_pValue, 45, 40, 115, 14);
    auto* ok = new QPushButton(ToQString(str::kDlgOk), this);
    ok->setDefault(true);
    PlaceControl(ok, 36, 74, 50, 14);
    auto* cancel = new QPushButton(ToQString(str::kDlgCancel), this);
    PlaceControl(cancel, 99, 74, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CAddPropertyDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddPropertyDlg::reject);
    nameLabel->setBuddy(m_pName);
    valueLabel->setBuddy(m_pValue);
    // Leaves a margin of 7 units: the group ends at 7 + 172 = 179 of 186, the buttons at 74 + 14 =
    // 88 of 95.
    SetDialogSize(186, 95);
}

int CAddPropertyDlg::DoModal()
{
    UpdateData(false);
    m_pName->setFocus();
    return exec();
}

void CAddPropertyDlg::UpdateData(bool bSaveAndValidate)
{
    if (bSaveAndValidate) {
        m_strPropName = ToStdString(m_pName->text());
        m_strPropValue = ToStdString(m_pValue->text());
    } else {
        m_pName->setText(ToQString(m_strPropName));
        m_pValue->setText(ToQString(m_strPropValue));
    }
}

// Overrides the dialog's own accept, so that OK runs the checks instead of closing at once.
void CAddPropertyDlg::accept()
{
    OnOK();
}

void CAddPropertyDlg::OnOK()
{
    UpdateData(true);
    // A bad name is not refused but cleaned, and the checks go on with the result. If cleaning
    // leaves nothing, the test for empty strings below catches it.
    if (!IsValidName(m_strPropName)) {
        Prompt().MessageBox(str::kEscapeCharsRemoved, MsgButtons::Ok);
        RemoveEscapeChars(m_strPropName);
        UpdateData(false); // the user sees the cleaned name
    }
    if (const std::optional<std::string> problem = UnstorableTextProblem(m_strPropValue)) {
        RefuseEntry(*problem, m_pValue);
        return;
    }
    if (!m_strPropName.empty() && !m_strPropValue.empty()) {
        // The base class's version closes the dialog; a plain accept() would come back here
        // without end.
        CBitmapDialog::accept();
        return;
    }
    // The keys go back to the field that is still empty.
    RefuseEntry(str::kEnterNameAndValue, m_strPropName.empty() ? m_pName : m_pValue);
}
