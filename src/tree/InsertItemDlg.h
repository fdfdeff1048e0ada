#pragma once
// "Insert new item": a name and a value for a new item. The OK button cleans the
// name under the name rule and refuses two empty fields.

#include <string>

#include "widgets/BitmapDialog.h"

class QLineEdit;
class QPlainTextEdit;

class CInsertItemDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CInsertItemDlg(QWidget* parent = nullptr);

    // At the top level the new item must be an element: a value-only entry is refused
    // with a message and the dialog stays open.
    void SetTopLevel(bool topLevel) { m_bTopLevel = topLevel; }

    std::string m_strName;
    std::string m_strValue;

    QLineEdit* NameEdit() const { return m_pName; }
    QPlainTextEdit* ValueEdit() const { return m_pValue; }

public slots:
    void accept() override;

private:
    QLineEdit* m_pName;
    QPlainTextEdit* m_pValue;
    bool m_bTopLevel = false;
};
