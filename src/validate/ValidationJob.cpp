#include "validate/ValidationJob.h"

#include <libxml/parser.h>

#include <mutex>
#include <new>

#include "model/StringTable.h"
#include "validate/ReaderRun.h"
#include "validate/XsdReplay.h"

CValidationJob::CValidationJob(CTreeStore& tree, SchemaChoice schema) : m_tree(tree), m_total(tree.GetCount())
{
    // libxml2 sets itself up once, before threads use it (a load has done so already).
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    m_result.schema = std::move(schema);
    if (m_result.schema.kind == SchemaKind::Xsd)
        m_run = std::make_unique<CXsdReplay>(m_tree, m_result, m_progress);
    else
        m_run = std::make_unique<CReaderRun>(m_tree, m_result, m_progress);
    m_tree.AddObserver(&m_watch);
}

CValidationJob::~CValidationJob()
{
    m_tree.RemoveObserver(&m_watch);
}

bool CValidationJob::Step(Clock::time_point deadline)
{
    if (IsDone())
        return true;
    if (m_watch.changed) {
        // The walk's items may be gone: what was found no longer fits the tree.
        m_run.reset();
        m_result.problems.Clear();
        m_result.messages.push_back(str::kValidateDocumentChanged);
        m_result.status = ValidationStatus::DocumentChanged;
        m_done.store(true, std::memory_order_release);
        return true;
    }
    if (!m_run->Step(deadline))
        return false;
    m_run.reset();
    m_progress.items.store(m_total, std::memory_order_relaxed);
    m_done.store(true, std::memory_order_release);
    return true;
}

const CValidationResult& CValidationJob::Run()
{
    Step(Clock::time_point::max());
    return m_result;
}
