#pragma once
// Showing a web page in the user's browser, behind an interface so that the dialogs
// that open pages are tested without starting one.

#include <string>
#include <string_view>
#include <vector>

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Asks the desktop to show the address. False when it could not (an empty or
    // malformed address, no browser); callers report nothing.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// The opener every part of the program uses. Never null: until one is installed (the
// editor installs the desktop's), the addresses are only recorded and nothing opens.
IUrlOpener& UrlOpener();
// Installs an opener; nullptr restores the default. Returns the previous one.
IUrlOpener* SetUrlOpener(IUrlOpener* opener);

// Records every address asked for and answers m_bResult: the default, and the one
// tests install.
class CScriptedUrlOpener : public IUrlOpener {
public:
    bool OpenUrl(std::string_view url) override
    {
        m_opened.emplace_back(url);
        return m_bResult;
    }
    std::vector<std::string> m_opened;
    bool m_bResult = true;
};

// Installs an opener for the life of a scope.
class CUrlOpenerScope {
public:
    explicit CUrlOpenerScope(IUrlOpener& opener) : m_previous(SetUrlOpener(&opener)) {}
    ~CUrlOpenerScope() { SetUrlOpener(m_previous); }
    CUrlOpenerScope(const CUrlOpenerScope&) = delete;
    CUrlOpenerScope& operator=(const CUrlOpenerScope&) = delete;

private:
    IUrlOpener* m_previous;
};
