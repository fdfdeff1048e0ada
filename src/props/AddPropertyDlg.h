#pragma once
// The Add Property dialog: a name and a value. OK cleans a name that breaks the name
// rule (after saying so) and closes only when both fields are filled.

#include <string>

#include "widgets/BitmapDialog.h"

class QLineEdit;
class QPushButton;

class CAddPropertyDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CAddPropertyDlg(QWidget* parent = nullptr);

    // Shows the members in the fields and runs the dialog; QDialog::Accepted on OK.
    int DoModal();
    // Members to fields (false) or fields to members (true).
    void UpdateData(bool bSaveAndValidate);
    void OnOK();

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* ValueEdit() const { return m_pValue; }

    std::string m_strPropName;
    std::string m_strPropValue;

protected:
    void accept() override; // OK, Enter: through OnOK

private:
    QLineEdit* m_pName = nullptr;  // 1000
    QLineEdit* m_pValue = nullptr; // 1001
};
