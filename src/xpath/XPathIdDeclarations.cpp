#include "xpath/XPathIdDeclarations.h"

namespace xpath {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the tokens of one markup declaration: names and keywords, quoted literals
// and parenthesised groups (each one token), up to the closing '>'.
class CDeclarationTokens {
public:
    CDeclarationTokens(std::string_view text, size_t at) : m_text(text), m_at(at) {}

    // The next token; empty at the declaration's end (or the text's).
    std::string_view Next()
    {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
        if (m_at >= m_text.size() || m_text[m_at] == '>')
            return {};
        const size_t start = m_at;
        const char c = m_text[m_at];
        if (c == '"' || c == '\'') {
            const size_t close = m_text.find(c, m_at + 1);
            m_at = close == std::string_view::npos ? m_text.size() : close + 1;
        } else if (c == '(') {
            const size_t close = m_text.find(')', m_at + 1);
            m_at = close == std::string_view::npos ? m_text.size() : close + 1;
        } else {
            while (m_at < m_text.size() && !IsBlank(m_text[m_at]) && m_text[m_at] != '>' && m_text[m_at] != '(' &&
                   m_text[m_at] != '"' && m_text[m_at] != '\'')
                ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }
    // Where the declaration ends (past its '>').
    size_t End()
    {
        while (!Next().empty()) {
        }
        return m_at < m_text.size() ? m_at + 1 : m_text.size();
    }

private:
    std::string_view m_text;
    size_t m_at;
};

// Reads one <!ATTLIST ...> whose name starts at `at`; returns where it ends.
size_t ReadAttributeList(std::string_view text, size_t at, std::vector<std::pair<std::string, std::string>>& ids)
{
    CDeclarationTokens tokens(text, at);
    const std::string_view element = tokens.Next();
    for (;;) {
        const std::string_view attribute = tokens.Next();
        if (attribute.empty() || attribute.front() == '%')
            break;
        std::string_view type = tokens.Next();
        if (type == "NOTATION")
            tokens.Next(); // its group
        std::string_view value = tokens.Next();
        if (value == "#FIXED")
            value = tokens.Next();
        if (type.empty() || value.empty())
            break;
        if (type == "ID" && !element.empty() && element.front() != '%')
            ids.emplace_back(element, attribute);
    }
    return tokens.End();
}

} // namespace

std::vector<std::pair<std::string, std::string>> DeclaredIdAttributes(std::string_view declaration)
{
    std::vector<std::pair<std::string, std::string>> ids;
    // The subset starts at the first '[' outside the external id's literals.
    size_t at = 0;
    for (char quote = 0; at < declaration.size(); ++at) {
        const char c = declaration[at];
        if (quote)
            quote = c == quote ? 0 : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            break;
    }
    while (at < declaration.size()) {
        const size_t open = declaration.find('<', at);
        if (open == std::string_view::npos)
            break;
        const std::string_view rest = declaration.substr(open);
        if (rest.starts_with("<!--")) {
            const size_t close = declaration.find("-->", open + 4);
            at = close == std::string_view::npos ? declaration.size() : close + 3;
        } else if (rest.starts_with("<?")) {
            const size_t close = declaration.find("?>", open + 2);
            at = close == std::string_view::npos ? declaration.size() : close + 2;
        } else if (rest.starts_with("<!ATTLIST") && rest.size() > 9 && IsBlank(rest[9])) {
            at = ReadAttributeList(declaration, open + 9, ids);
        } else {
            // Another declaration: skip it whole, literals and all, so a '<' in an
            // entity's value starts nothing.
            at = CDeclarationTokens(declaration, open + 1).End();
        }
    }
    return ids;
}

} // namespace xpath
