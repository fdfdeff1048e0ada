#pragma once
// The Parse property string dialog: one multi-line field for a run of name="value"
// pairs. Enter presses Parse (Ctrl+Enter starts a new line); Escape or the close box
// cancel, as there is no Cancel button.

#include <string>

#include "widgets/BitmapDialog.h"

class QPlainTextEdit;

class CParsePropertyDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CParsePropertyDlg(QWidget* parent = nullptr);

    // Shows the member in the field and runs the dialog; on Parse the member holds the text.
    int DoModal();
    void UpdateData(bool bSaveAndValidate);

    QPlainTextEdit* StringEdit() const { return m_pString; }

    std::string m_strPropertyString;

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_pString = nullptr; // 1021
};
