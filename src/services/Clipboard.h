#pragma once
// The system clipboard's plain text, behind an interface so that the commands that
// use it run and are tested without a window system.

#include <optional>
#include <string>
#include <string_view>

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Whether the clipboard holds text now.
    virtual bool HasText() const = 0;
    // The text, or nothing when the clipboard holds none.
    virtual std::optional<std::string> GetText() const = 0;
    // Replaces the clipboard's contents with the text. False when that failed.
    virtual bool SetText(std::string_view text) = 0;
};

// The clipboard every part of the program uses. Never null: until one is installed
// (the editor installs the system's), an in-memory clipboard of the process is used.
IClipboard& Clipboard();
// Installs a clipboard; nullptr restores the default. Returns the previous one.
IClipboard* SetClipboard(IClipboard* clipboard);

// Holds the text in memory: the default, and the one tests install and fill.
class CMemoryClipboard : public IClipboard {
public:
    bool HasText() const override { return m_text.has_value(); }
    std::optional<std::string> GetText() const override { return m_text; }
    bool SetText(std::string_view text) override
    {
        m_text = std::string(text);
        return true;
    }
    std::optional<std::string> m_text;
};

// Installs a clipboard for the life of a scope.
class CClipboardScope {
public:
    explicit CClipboardScope(IClipboard& clipboard) : m_previous(SetClipboard(&clipboard)) {}
    ~CClipboardScope() { SetClipboard(m_previous); }
    CClipboardScope(const CClipboardScope&) = delete;
    CClipboardScope& operator=(const CClipboardScope&) = delete;

private:
    IClipboard* m_previous;
};
