#pragma once
// The prompt of the running editor: message boxes and file dialogs owned by the
// main window and centred on it, with the caption the application gives.

#include <QPointer>
#include <QWidget>
#include <string>
#include <utility>

#include "services/Prompt.h"

class CQtPrompt : public IPrompt {
public:
    CQtPrompt(QWidget* owner, std::string caption) : m_owner(owner), m_caption(std::move(caption)) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }

    MsgAnswer MessageBox(std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                         MsgIcon icon = MsgIcon::None) override;
    // filter is a Qt name filter such as "XML Document (*.xml);;All files (*)".
    std::optional<std::string> AskOpenPath(std::string_view filter, std::string_view folder) override;
    std::optional<std::string> AskSavePath(std::string_view filter, std::string_view suggested) override;

private:
    QPointer<QWidget> m_owner;
    std::string m_caption;
};
