#pragma once
// A validation's outcome as a result list's rows: first its notes (why the schema
// could not be used, each with its file and line, or the schema's warnings), which
// lead nowhere; then one row per problem, the item's path and libxml2's message, both
// made when the list asks for them. A problem whose item has gone since (deleted, or
// kept only by an undo step) leads nowhere and says so; one about an attribute leads
// to its element and that property.

#include <string>
#include <vector>

#include "results/ResultRows.h"
#include "validate/ValidationResult.h"

class CXPathContext;

class CProblemRows final : public IResultRows {
public:
    // The longest message a row shows, in bytes.
    static constexpr size_t kMaxTextBytes = 1024;

    CProblemRows(CXPathContext& context, CValidationResult result, std::vector<std::string> notes);

    size_t Count() const override { return m_notes.size() + m_result.problems.Count(); }
    // The first problem's row (the notes stand before it).
    size_t FirstProblem() const { return m_notes.size(); }
    const CValidationResult& Result() const { return m_result; }

    ResultTarget Target(size_t row) override;
    std::string Path(size_t row) override;
    std::string Text(size_t row) override;

private:
    // The problem's item as it stands now: in the tree, else null.
    TreeItem LiveItem(size_t problem) const;
    // The name of the property the problem is about; empty for the element itself.
    std::string PropertyOf(TreeItem item, size_t problem) const;

    CXPathContext& m_context;
    CValidationResult m_result;
    std::vector<std::string> m_notes;
};
