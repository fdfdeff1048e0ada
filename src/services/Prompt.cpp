/*
 * Answers message boxes and file questions without a window: one prompt writes to standard error,
 * the other replays queued answers and records what was asked. Prompt returns the installed one,
 * which is not owned and so must outlive its installation.
 */
#include "services/Prompt.h"

#include <cstdio>

namespace {
CStderrPrompt g_stderrPrompt;
IPrompt* g_prompt = nullptr;
} // namespace

IPrompt& Prompt()
{
    return g_prompt ? *g_prompt : g_stderrPrompt;
}

IPrompt* SetPrompt(IPrompt* prompt)
{
    // Handing back the old pointer lets nested scopes restore in reverse order; a null put back
    // brings the default in again.
    IPrompt* previous = g_prompt;
    g_prompt = prompt;
    return previous;
}

MsgAnswer CStderrPrompt::MessageBox(std::string_view text, MsgButtons buttons, MsgIcon)
{
    // Messages may end in a line break of their own; print exactly one.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // A string_view need not end in a null character, so the precision sets the length.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Yes;
}

std::optional<std::string> CStderrPrompt::AskOpenPath(std::string_view, std::string_view)
{
    return std::nullopt;
}

std::optional<std::string> CStderrPrompt::AskSavePath(std::string_view, std::string_view)
{
    return std::nullopt;
}

MsgAnswer CScriptedPrompt::MessageBox(std::string_view text, MsgButtons buttons, MsgIcon icon)
{
    m_shown.push_back({std::string(text), buttons, icon});
    if (!m_answers.empty()) {
        const MsgAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::No;
}

std::optional<std::string> CScriptedPrompt::AskOpenPath(std::string_view filter, std::string_view folder)
{
    m_openFolders.emplace_back(folder);
    // Open and save questions share one queue of paths and one list of filters, so script the
    // paths in the order asked.
    return AskSavePath(filter, {});
}

std::optional<std::string> CScriptedPrompt::AskSavePath(std::string_view filter, std::string_view)
{
    m_fileFilters.emplace_back(filter);
    if (m_paths.empty())
        return std::nullopt;
    // A queued nullopt cancels this question and is used up like a path.
    auto path = m_paths.front();
    m_paths.pop_front();
    return path;
}

std::vector<std::string> CScriptedPrompt::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& s : m_shown)
        texts.push_back(s.text);
    return texts;
}

void CScriptedPrompt::Clear()
{
    m_shown.clear();
    m_fileFilters.clear();
    m_openFolders.clear();
    m_answers.clear();
    m_paths.clear();
}
