#pragma once
// The prompt of the running editor: message boxes and file dialogs owned by the
// main window, with the application's title as their caption.

#include <QPointer>
#include <QWidget>

#include "platform/Prompt.h"

class CQtPrompt : public IPrompt {
public:
    explicit CQtPrompt(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    MsgAnswer MessageBox(std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                         MsgIcon icon = MsgIcon::None) override;
    // filter is a Qt name filter such as "XML Document (*.xml)".
    std::optional<std::string> AskOpenPath(std::string_view filter) override;
    std::optional<std::string> AskSavePath(std::string_view filter, std::string_view suggested) override;

private:
    QPointer<QWidget> m_owner;
};
