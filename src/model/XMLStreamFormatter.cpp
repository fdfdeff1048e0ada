/*
 * Turns element, text and markup events into indented lines handed straight to the sink,
 * remembering just the names of the open elements. OpenElement writes a head and leaves the state
 * at Head; the first child completes that line through OpenTop, or AddText does so with a lone
 * text. CloseElement writes whatever the state says is still due, then restores the parent's
 * state. m_state describes the innermost open element alone.
 */
#include "model/XMLStreamFormatter.h"

#include "model/XMLLineLayout.h"

using namespace layout;

namespace {

using Properties = std::vector<CPropertyMap::Entry>;
constexpr const Properties* kTextItem = nullptr;

} // namespace

// The view points into m_names, so it goes stale once a name is appended or cut off, and an
// element must be open. With "a" and "bc" open, m_names is "abc" and m_nameEnd is {1, 3}: the view
// starts at 1 and is 2 long.
std::string_view CXMLStreamFormatter::Top() const
{
    const size_t end = m_nameEnd.back();
    const size_t begin = m_nameEnd.size() > 1 ? m_nameEnd[m_nameEnd.size() - 2] : 0;
    return std::string_view(m_names).substr(begin, end - begin);
}

void CXMLStreamFormatter::OpenTop(bool inlined)
{
    // Later children find the state already moved on, so the tail is written once.
    if (m_state != State::Head)
        return;
    if (inlined) {
        m_state = State::Preserved; // the children follow on its line
        return;
    }
    WriteItemTail(m_out, true, Top(), Shape::Open, {});
    m_state = State::Open;
}

void CXMLStreamFormatter::OpenElement(std::string_view name, const Properties& properties)
{
    if (m_done)
        return;
    const bool inlined = InsidePreserved();
    if (!m_nameEnd.empty())
        OpenTop(inlined);
    // Four blanks for each element already open: inside two of them the head starts at column 8.
    const size_t indent = inlined ? 0 : m_nameEnd.size() * 4;
    Emit(m_out, indent, ItemLineBound(indent, name, &properties, {}),
         [&](auto& o) { WriteItemHead(o, indent, name, &properties); });
    m_names.append(name);
    m_nameEnd.push_back(m_names.size());
    m_state = State::Head;
    CheckBudget();
}

void CXMLStreamFormatter::AddText(std::string_view text, bool onlyChild)
{
    if (m_done || m_nameEnd.empty())
        return;
    const std::string_view label = Top();
    // The text goes on the head's own line, hence indent 0, and completes it; Closed then keeps
    // CloseElement from writing a closing tag.
    if (onlyChild) {
        const bool inlined = InsidePreserved();
        Emit(m_out, 0, ItemLineBound(0, label, kTextItem, text),
             [&](auto& o) { WriteItemTail(o, true, label, Shape::LoneText, text, inlined); });
        m_state = State::Closed;
    } else {
        const bool inlined = Preserving();
        OpenTop(inlined);
        const size_t indent = inlined ? 0 : m_nameEnd.size() * 4;
        Emit(m_out, indent, ItemLineBound(indent, text, kTextItem, {}),
             [&](auto& o) { WriteItemLine(o, indent, text, kTextItem, Shape::Leaf, {}, inlined); });
    }
    CheckBudget();
}

void CXMLStreamFormatter::AddMarkup(TreeKind kind, std::string_view label)
{
    // At the top level before and after the document element; a second one's is not
    // part of the file.
    if (m_done && !m_nameEnd.empty())
        return;
    const bool inlined = !m_nameEnd.empty() && Preserving();
    if (!m_nameEnd.empty())
        OpenTop(inlined);
    const size_t indent = inlined ? 0 : m_nameEnd.size() * 4;
    Emit(m_out, indent, MarkupLineBound(indent, kind, label),
         [&](auto& o) { WriteMarkupLine(o, indent, kind, label, inlined); });
    CheckBudget();
}

void CXMLStreamFormatter::CloseElement()
{
    if (m_done)
        return;
    // label views m_names, so the writing must come before the name is cut off below.
    const std::string_view label = Top();
    const bool inlined = InsidePreserved();
    // One level less than the children, so the closing line stands under its own head: with two
    // open, 4 blanks.
    const size_t indent = (m_nameEnd.size() - 1) * 4;
    switch (m_state) {
    case State::Head:
        Emit(m_out, 0, ItemLineBound(0, label, kTextItem, {}),
             [&](auto& o) { WriteItemTail(o, true, label, Shape::Leaf, {}, inlined); });
        break;
    case State::Open:
        Emit(m_out, indent, ItemLineBound(indent, label, kTextItem, {}),
             [&](auto& o) { WriteClosingLine(o, indent, label, inlined); });
        break;
    case State::Preserved:
        Emit(m_out, 0, ItemLineBound(0, label, kTextItem, {}),
             [&](auto& o) { WriteClosingLine(o, 0, label, inlined); });
        break;
    case State::Closed:
        break;
    }
    m_nameEnd.pop_back();
    m_names.resize(m_nameEnd.empty() ? 0 : m_nameEnd.back());
    // The parent has had a child: its children go on their lines, or on its own.
    m_state = inlined ? State::Preserved : State::Open;
    // Once the outermost element has ended, further element and text events return at once.
    m_done = m_nameEnd.empty();
    CheckBudget();
}
