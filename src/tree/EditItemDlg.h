#pragma once
// "Edit item": the text of a text item, several lines. An empty text is refused.

#include <string>

#include "widgets/BitmapDialog.h"

class QPlainTextEdit;

class CEditItemDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CEditItemDlg(QWidget* parent = nullptr);

    // Set before the dialog opens; the edited text after OK.
    std::string m_strText;

    QPlainTextEdit* TextEdit() const { return m_pText; }
    int exec() override;

public slots:
    void accept() override;

private:
    QPlainTextEdit* m_pText;
};
