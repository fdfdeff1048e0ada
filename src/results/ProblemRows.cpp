/*
 * Turns a validation result into list rows on demand: a row below m_notes.size() is a note, a
 * later one is the problem numbered row minus m_notes.size(). Target and Path look the item up in
 * the tree at each call, through LiveItem and PropertyOf, so edits made since the validation show
 * in their answers.
 */
#include "results/ProblemRows.h"

#include <utility>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLItem.h"
#include "results/XPathContext.h"

namespace {

// The cut is made before escaping, so kMaxTextBytes counts bytes of the message and the escaped
// text can come out longer.
std::string OneLine(std::string_view message)
{
    std::string shown;
    const std::string_view head = text::Head(message, CProblemRows::kMaxTextBytes);
    text::AppendEscaped(shown, head);
    if (head.size() < message.size())
        shown += str::kEllipsis;
    return shown;
}

} // namespace

CProblemRows::CProblemRows(CXPathContext& context, CValidationResult result, std::vector<std::string> notes)
    : m_context(context), m_result(std::move(result)), m_notes(std::move(notes))
{
}

TreeItem CProblemRows::LiveItem(size_t problem) const
{
    const CTreeStore& tree = m_context.Tree();
    const TreeItem item = m_result.problems.Item(problem);
    return tree.IsValid(item) && !tree.IsDetached(item) ? item : TreeItem();
}

// An index past the record's properties, after one was removed for instance, gives an empty name,
// so the row then leads to the element.
std::string CProblemRows::PropertyOf(TreeItem item, size_t problem) const
{
    const int property = m_result.problems.Property(problem);
    const CXMLItem* record = CXMLEditorDoc::GetItemRecord(m_context.Tree(), item);
    if (!record || property < 0 || static_cast<size_t>(property) >= record->m_mapProperties.size())
        return {};
    return std::string(record->m_mapProperties.at(static_cast<size_t>(property)).first);
}

ResultTarget CProblemRows::Target(size_t row)
{
    if (row < m_notes.size() || row >= Count())
        return {};
    // With 2 notes, row 2 is problem 0; row 1, a note, has already returned an empty target.
    const size_t problem = row - m_notes.size();
    const TreeItem item = LiveItem(problem);
    if (!item)
        return {};
    return {item, PropertyOf(item, problem)};
}

std::string CProblemRows::Path(size_t row)
{
    if (row < m_notes.size() || row >= Count())
        return {};
    const size_t problem = row - m_notes.size();
    const TreeItem item = LiveItem(problem);
    if (!item)
        return str::kResultGone;
    return ShownPath(m_context.Paths().Short(item, PropertyOf(item, problem)));
}

std::string CProblemRows::Text(size_t row)
{
    if (row < m_notes.size())
        return OneLine(m_notes[row]);
    if (row >= Count())
        return {};
    // The item is not looked up here, so the message stays readable after its item has gone.
    const size_t problem = row - m_notes.size();
    const std::string_view message = m_result.problems.Message(problem);
    if (m_result.problems.IsWarning(problem))
        return OneLine(text::Format(str::kProblemWarning, {message}));
    return OneLine(message);
}
