#pragma once
// A content handler that writes every event as text: <name a=1 b=2> 'text' </>, for
// comparing two parses of one document event for event.

#include <new>
#include <string>
#include <string_view>

#include "xml/XmlParser.h"

class CEventLog : public IXmlContentHandler {
public:
    // Pieces: each Characters call is its own 'text' (the parser's pieces compared one
    // for one). Joined: adjacent pieces are one (where a piece ends depends on the
    // parser's blocks, not on the document).
    enum class Text { Pieces, Joined };
    explicit CEventLog(Text text = Text::Pieces) : m_joined(text == Text::Joined) {}

    void StartElement(std::string_view name, const XmlAttribute* attributes, size_t count) override
    {
        Count();
        m_log += "<";
        m_log += name;
        for (size_t i = 0; i < count; ++i) {
            m_log += " ";
            m_log += attributes[i].name;
            m_log += "=";
            m_log += attributes[i].value;
        }
        m_log += ">";
        m_inText = false;
    }
    void EndElement() override
    {
        Count();
        m_log += "</>";
        m_inText = false;
    }
    void Characters(std::string_view text) override
    {
        Count();
        if (!m_joined) {
            m_log += "'";
            m_log += text;
            m_log += "'";
            return;
        }
        if (!m_inText)
            m_log += "'";
        m_log += text;
        m_inText = true;
    }

    std::string m_log;
    size_t m_events = 0;
    size_t m_throwAt = 0; // throw std::bad_alloc on this event (1-based); 0: never

private:
    void Count()
    {
        if (++m_events == m_throwAt)
            throw std::bad_alloc();
    }

    bool m_joined;
    bool m_inText = false;
};
