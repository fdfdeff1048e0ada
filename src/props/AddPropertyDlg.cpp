#include "props/AddPropertyDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/NameRules.h"
#include "model/StringTable.h"
#include "services/Prompt.h"

namespace {

QString Q(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

CAddPropertyDlg::CAddPropertyDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(Q(str::kAddPropertyCaption));
    // The layout in dialog units; the creation order is the tab order.
    auto* group = new QGroupBox(Q(str::kAddPropertyGroup), this);
    PlaceControl(group, 7, 7, 172, 54);
    auto* nameLabel = new QLabel(Q(str::kDlgName), this);
    PlaceControl(nameLabel, 17, 24, 22, 8);
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    PlaceControl(m_pName, 45, 22, 115, 14);
    auto* valueLabel = new QLabel(Q(str::kDlgValue), this);
    PlaceControl(valueLabel, 17, 41, 21, 8);
    m_pValue = new QLineEdit(this);
    m_pValue->setObjectName(QStringLiteral("value"));
    PlaceControl(m_pValue, 45, 40, 115, 14);
    auto* ok = new QPushButton(Q(str::kDlgOk), this);
    ok->setDefault(true);
    PlaceControl(ok, 36, 74, 50, 14);
    auto* cancel = new QPushButton(Q(str::kDlgCancel), this);
    PlaceControl(cancel, 99, 74, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CAddPropertyDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CAddPropertyDlg::reject);
    nameLabel->setBuddy(m_pName);
    valueLabel->setBuddy(m_pValue);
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
        m_strPropName = m_pName->text().toStdString();
        m_strPropValue = m_pValue->text().toStdString();
    } else {
        m_pName->setText(QString::fromStdString(m_strPropName));
        m_pValue->setText(QString::fromStdString(m_strPropValue));
    }
}

void CAddPropertyDlg::accept()
{
    OnOK();
}

void CAddPropertyDlg::OnOK()
{
    UpdateData(true);
    if (!IsValidName(m_strPropName)) {
        Prompt().MessageBox(str::kEscapeCharsRemoved, MsgButtons::Ok);
        RemoveEscapeChars(m_strPropName);
        UpdateData(false); // the user sees the cleaned name
    }
    if (!m_strPropName.empty() && !m_strPropValue.empty()) {
        CBitmapDialog::accept();
        return;
    }
    Prompt().MessageBox(str::kEnterNameAndValue, MsgButtons::Ok);
}
