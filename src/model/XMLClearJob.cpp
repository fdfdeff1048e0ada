/*
 * Frees a document's records in slices, with m_freeNext holding the place between calls, then
 * deletes the items.
 */
#include "model/XMLClearJob.h"

CXMLClearJob::CXMLClearJob(CXMLEditorDoc& doc) : m_doc(doc), m_tree(doc.Tree())
{
    m_update.emplace(m_tree);
    m_doc.ReleaseKeptItems();
    m_freeNext = m_tree.GetRootItem();
}

CXMLClearJob::~CXMLClearJob()
{
    Step(Clock::time_point::max());
}

bool CXMLClearJob::Step(Clock::time_point deadline)
{
    if (!m_update)
        return true;
    if (!m_doc.DeleteItemRecordsUntil({}, m_freeNext, deadline))
        return false;
    // Only now, because the record walk follows the items' links.
    m_tree.DeleteAllItems();
    m_update.reset();
    return true;
}
