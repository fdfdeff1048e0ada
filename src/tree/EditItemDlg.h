#pragma once
// "Edit item": the text of an item that is not an element, several lines. What the
// item may not hold is refused with a message, the dialog staying open: by default an
// empty text, else what the check says. Insert comment asks in it too.

#include <functional>
#include <optional>
#include <string>

#include "widgets/BitmapDialog.h"

class QPlainTextEdit;

class CEditItemDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CEditItemDlg(QWidget* parent = nullptr);

    // Set before the dialog opens; the edited text after OK.
    std::string m_strText;
    // The message that refuses a text, nothing when it may stand; unset: an empty text
    // is refused.
    std::function<std::optional<std::string>(const std::string&)> m_check;

    QPlainTextEdit* TextEdit() const { return m_pText; }
    int exec() override;

public slots:
    void accept() override;

private:
    QPlainTextEdit* m_pText;
};
