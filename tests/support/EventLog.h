#pragma once
// A content handler that writes every event as text: <name a=1 b=2> 'text' </>,
// [[cdata]] (a section's first piece opens it with "[["), <!--comment-->,
// <?target|data?> and <!DOCTYPE ...>, for checking a parse's events and comparing two
// parses of one document event for event. It also counts the elements, the text's
// bytes and the depth.

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "xml/XmlParser.h"

class CEventLog : public IXmlContentHandler {
public:
    // Pieces: each Characters call is its own 'text' (the parser's pieces compared one
    // for one). Joined: adjacent pieces are one (where a piece ends depends on the
    // parser's blocks, not on the document), as the loader joins them.
    enum class Text { Pieces, Joined };
    explicit CEventLog(Text text = Text::Pieces) : m_joined(text == Text::Joined) {}

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        Count();
        EndText();
        m_log += "<";
        m_log += name;
        for (size_t i = 0; i < count; ++i) {
            m_log += " ";
            m_log += attributes[i].name;
            m_log += "=";
            m_log += attributes[i].value;
        }
        m_log += ">";
        ++m_elements;
        m_maxDepth = std::max(m_maxDepth, ++m_depth);
    }
    void EndElement() override
    {
        Count();
        EndText();
        m_log += "</>";
        --m_depth;
    }
    void Characters(std::string_view text) override
    {
        Count();
        m_textBytes += text.size();
        if (!m_joined) {
            m_log += "'";
            m_log += text;
            m_log += "'";
            return;
        }
        if (text.empty())
            return;
        if (m_inText != '\'') {
            EndText();
            m_log += "'";
        }
        m_log += text;
        m_inText = '\'';
    }
    void CdataSection(std::string_view text, bool first) override
    {
        Count();
        m_textBytes += text.size();
        if (!m_joined) {
            m_log += first ? "[[" : "[";
            m_log += text;
            m_log += "]";
            return;
        }
        if (first || m_inText != '[') {
            EndText();
            m_log += first ? "[[" : "[";
        }
        m_log += text;
        m_inText = '[';
    }
    void Comment(std::string_view text) override
    {
        Count();
        EndText();
        m_log += "<!--";
        m_log += text;
        m_log += "-->";
    }
    void ProcessingInstruction(std::string_view target, std::string_view data) override
    {
        Count();
        EndText();
        m_log += "<?";
        m_log += target;
        m_log += "|";
        m_log += data;
        m_log += "?>";
    }
    void DocumentType(std::string_view declaration) override
    {
        Count();
        EndText();
        m_log += "<!";
        m_log += declaration;
        m_log += ">";
    }

    // The log with a text that the events so far end in closed. (m_log leaves it open,
    // so that the log of a parse that stopped is a prefix of the whole parse's.)
    std::string Log() const { return m_inText ? m_log + std::string(Closing()) : m_log; }

    std::string m_log;
    size_t m_events = 0;
    size_t m_throwAt = 0; // throw std::bad_alloc on this event (1-based); 0: never
    size_t m_elements = 0;
    size_t m_textBytes = 0;
    int m_depth = 0; // open elements
    int m_maxDepth = 0;

private:
    void Count()
    {
        if (++m_events == m_throwAt)
            throw std::bad_alloc();
    }
    std::string_view Closing() const { return m_inText == '[' ? "]]" : "'"; }
    void EndText()
    {
        if (m_inText)
            m_log += Closing();
        m_inText = 0;
    }

    bool m_joined;
    char m_inText = 0; // joining: '\'' in a text, '[' in a CDATA section
};
