/*
 * Turns parse events into indented lines as they arrive, keeping no more of the document than the
 * open elements' names. A new child or text first completes its parent's unfinished line according
 * to m_state, and the end event picks the closing form from the same state. Once the first
 * top-level element has closed, m_done makes later events do nothing.
 */
#include "model/XMLStreamFormatter.h"

#include "model/XMLLineLayout.h"

using namespace layout;

namespace {

using Properties = std::vector<CPropertyMap::Entry>;
constexpr const Properties* kTextItem = nullptr;

} // namespace

// Needs an open element. With a and bc open, m_names is abc and m_nameEnd is {1, 3}, so this
// returns bc; the view lasts only until m_names changes.
std::string_view CXMLStreamFormatter::Top() const
{
    const size_t end = m_nameEnd.back();
    const size_t begin = m_nameEnd.size() > 1 ? m_nameEnd[m_nameEnd.size() - 2] : 0;
    return std::string_view(m_names).substr(begin, end - begin);
}

void CXMLStreamFormatter::OpenTop()
{
    if (m_state != State::Head)
        return;
    WriteItemTail(m_out, true, Top(), Shape::Open, {});
    m_state = State::Open;
}

void CXMLStreamFormatter::OpenElement(std::string_view name, const Properties& properties)
{
    if (m_done)
        return;
    if (!m_nameEnd.empty())
        OpenTop();
    const size_t indent = m_nameEnd.size() * 4;
    Emit(m_out, indent, ItemLineBound(indent, name, &properties, {}),
         [&](auto& o) { WriteItemHead(o, indent, name, &properties); });
    m_names.append(name);
    m_nameEnd.push_back(m_names.size());
    m_state = State::Head;
    CheckBudget();
}

void CXMLStreamFormatter::AddText(std::string_view text, bool onlyChild)
{
    if (m_done)
        return;
    const std::string_view label = Top();
    if (onlyChild) {
        Emit(m_out, 0, ItemLineBound(0, label, kTextItem, text),
             [&](auto& o) { WriteItemTail(o, true, label, Shape::LoneText, text); });
        m_state = State::Closed;
    } else {
        OpenTop();
        const size_t indent = m_nameEnd.size() * 4;
        Emit(m_out, indent, ItemLineBound(indent, text, kTextItem, {}),
             [&](auto& o) { WriteItemLine(o, indent, text, kTextItem, Shape::Leaf, {}); });
    }
    CheckBudget();
}

void CXMLStreamFormatter::CloseElement()
{
    if (m_done)
        return;
    const std::string_view label = Top();
    // The element still counts itself here, so at depth 3 its closing line gets indent 8, like its
    // head.
    const size_t indent = (m_nameEnd.size() - 1) * 4;
    if (m_state == State::Head)
        Emit(m_out, 0, ItemLineBound(0, label, kTextItem, {}),
             [&](auto& o) { WriteItemTail(o, true, label, Shape::Leaf, {}); });
    else if (m_state == State::Open)
        Emit(m_out, indent, ItemLineBound(indent, label, kTextItem, {}),
             [&](auto& o) { WriteClosingLine(o, indent, label); });
    m_nameEnd.pop_back();
    // Only now, after the writes: label points into m_names.
    m_names.resize(m_nameEnd.empty() ? 0 : m_nameEnd.back());
    m_state = State::Open; // the parent has had a child
    m_done = m_nameEnd.empty();
    CheckBudget();
}
