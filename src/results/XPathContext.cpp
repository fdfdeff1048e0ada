/*
 * Brings what is derived from the document up to date lazily: a change sets a flag, and Sync, run
 * on the way into Doc, Paths and the learning, drops the stale state. Learnt prefixes come in
 * through TakeLearnt, which forgets the paths and tells the listener.
 */
#include "results/XPathContext.h"

#include <utility>

CXPathContext::CXPathContext(const CTreeStore& tree)
    : m_tree(tree), m_records(tree), m_paths(m_records.Doc(), m_prefixes)
{
}

void CXPathContext::Sync()
{
    // While a worker reads, m_bChanged stays set, so the first Sync after it takes the change in.
    if (!m_bChanged || m_bWorkerReading)
        return;
    m_bChanged = false;
    m_bLearnt = false;
    m_records.Doc().Refresh();
    m_paths.Forget();
}

CXPathDocument& CXPathContext::Doc()
{
    Sync();
    return m_records.Doc();
}

CXPathPaths& CXPathContext::Paths()
{
    Sync();
    return m_paths;
}

void CXPathContext::DocumentReplaced()
{
    m_bChanged = true;
    Sync();
    m_prefixes = CXPathPrefixTable();
    // Cleared with the table, so that PathOf may fill it again from the new document.
    m_bTableFilled = false;
    PrefixesChanged();
}

void CXPathContext::PrefixesChanged()
{
    if (m_prefixesListener)
        m_prefixesListener();
}

bool CXPathContext::DeclarationsLearnt()
{
    Sync();
    return m_bLearnt;
}

bool CXPathContext::CanLearnHere() const
{
    return m_tree.GetCount() <= m_nLearnHereItems;
}

void CXPathContext::LearnHere()
{
    Sync();
    m_records.Doc().LearnDeclarations();
    CXPathPrefixTable prefixes = m_prefixes;
    prefixes.AddDeclarations(m_records.Doc().Declarations());
    TakeLearnt(std::move(prefixes));
}

void CXPathContext::TakeLearnt(CXPathPrefixTable prefixes)
{
    m_prefixes = std::move(prefixes);
    m_bLearnt = true;
    m_bTableFilled = true;
    // The paths' scope reads whether the document declares anything at all.
    m_paths.Forget();
    PrefixesChanged();
}

void CXPathContext::SetPrefixes(std::vector<CXPathPrefixTable::Entry> entries)
{
    m_prefixes.SetEntries(std::move(entries));
    m_paths.Forget(); // the positions were counted per step, prefixes included
    PrefixesChanged();
}

std::string CXPathContext::PathOf(TreeItem item, std::string_view property, bool fillTable)
{
    if (!m_tree.IsValid(item) || m_tree.IsDetached(item))
        return {};
    Sync();
    // m_bTableFilled, unlike m_bLearnt, survives Sync, so a path asked for after an edit does not
    // learn again.
    if (!m_bTableFilled && (fillTable || CanLearnHere()))
        LearnHere();
    return Paths().Short(item, property);
}
