#pragma once
// Message boxes and file questions, behind an interface so that code below the
// panes never builds a widget and tests answer every question from a script.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class MsgButtons { Ok, YesNo, YesNoCancel };
enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgAnswer { Ok, Yes, No, Cancel };

class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual MsgAnswer MessageBox(std::string_view text, MsgButtons buttons = MsgButtons::Ok,
                                 MsgIcon icon = MsgIcon::None) = 0;
    // A path chosen in a file dialog, or nothing when the user cancelled. The open
    // dialog starts in folder (empty: the working folder).
    virtual std::optional<std::string> AskOpenPath(std::string_view filter, std::string_view folder) = 0;
    virtual std::optional<std::string> AskSavePath(std::string_view filter, std::string_view suggested) = 0;
};

// The prompt every part of the program uses (like the framework's message box call).
// Never null: until one is installed, a prompt that writes to standard error is used.
IPrompt& Prompt();
// Installs a prompt; nullptr restores the default. Returns the previous one.
IPrompt* SetPrompt(IPrompt* prompt);

// Writes each message to standard error and answers the first button of its set
// (Ok or Yes); file questions are always cancelled. Used by the command line.
class CStderrPrompt : public IPrompt {
public:
    MsgAnswer MessageBox(std::string_view text, MsgButtons buttons, MsgIcon icon) override;
    std::optional<std::string> AskOpenPath(std::string_view filter, std::string_view folder) override;
    std::optional<std::string> AskSavePath(std::string_view filter, std::string_view suggested) override;
};

// For tests: records every question and answers from queues. A message box with
// no queued answer gets Ok for Ok boxes and No otherwise; a file question with
// no queued path is cancelled.
class CScriptedPrompt : public IPrompt {
public:
    struct Shown {
        std::string text;
        MsgButtons buttons;
        MsgIcon icon;
    };

    MsgAnswer MessageBox(std::string_view text, MsgButtons buttons, MsgIcon icon) override;
    std::optional<std::string> AskOpenPath(std::string_view filter, std::string_view folder) override;
    std::optional<std::string> AskSavePath(std::string_view filter, std::string_view suggested) override;

    std::vector<Shown> m_shown;                     // every message box, in order
    std::vector<std::string> m_fileFilters;         // filter of every file question, in order
    std::vector<std::string> m_openFolders;         // start folder of every open question, in order
    std::deque<MsgAnswer> m_answers;                // answers to the next message boxes
    std::deque<std::optional<std::string>> m_paths; // answers to the next file questions

    std::vector<std::string> Texts() const;
    void Clear();
};

// Installs a prompt for the life of a scope (tests).
class CPromptScope {
public:
    explicit CPromptScope(IPrompt& prompt) : m_previous(SetPrompt(&prompt)) {}
    ~CPromptScope() { SetPrompt(m_previous); }
    CPromptScope(const CPromptScope&) = delete;
    CPromptScope& operator=(const CPromptScope&) = delete;

private:
    IPrompt* m_previous;
};
