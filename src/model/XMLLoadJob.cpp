#include "model/XMLLoadJob.h"

#include <new>
#include <utility>

#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoader.h"
#include "platform/Prompt.h"
#include "platform/TextServices.h"

CXMLLoadJob::CXMLLoadJob(CXMLEditorDoc& doc, const std::string& path, uint64_t threadThreshold)
    : m_doc(doc), m_tree(doc.Tree()), m_strPath(path)
{
    // One reset for the views instead of a report per item, at the end.
    m_update.emplace(m_tree);
    m_loader = std::make_unique<CXMLLoader>(m_tree);
    m_pipe = std::make_unique<CXmlEventPipe>(path, threadThreshold);
}

CXMLLoadJob::~CXMLLoadJob()
{
    if (!m_bOver)
        Cancel();
}

bool CXMLLoadJob::Step(Clock::time_point deadline)
{
    if (m_bParsed || m_bOver)
        return true;
    try {
        if (!m_pipe->Pump(*m_loader, deadline))
            return false;
        const XmlParseResult& result = m_pipe->Result();
        if (result.status == XmlStatus::FileError)
            Fail(text::Format(str::kCannotOpenFile, {m_strPath, result.reason}));
        else if (result.status == XmlStatus::OutOfMemory)
            Fail(str::kOutOfMemory);
        else if (!result)
            Fail(text::Format(str::kErrorOnLine, {result.line, result.found, result.expected}));
    } catch (const std::bad_alloc&) {
        Fail(str::kOutOfMemory);
    } catch (...) {
        Fail(str::kProcessingError);
    }
    m_bParsed = true;
    return true;
}

double CXMLLoadJob::Progress() const
{
    if (m_bParsed || m_bOver)
        return 1.0;
    return m_pipe->Progress();
}

void CXMLLoadJob::Fail(std::string message)
{
    m_pipe->Stop(); // after an exception the worker may still run
    m_strFailure = std::move(message);
}

bool CXMLLoadJob::Finish()
{
    if (m_bOver)
        return false;
    Step(Clock::time_point::max());
    const bool loaded = m_strFailure.empty();
    XmlDroppedMarkup dropped;
    if (loaded)
        dropped = m_pipe->Result().dropped;
    else
        RemoveLoaded(); // nothing of a failed file stays in the tree
    EndUpdate();
    m_doc.SetDroppedMarkup(dropped);
    if (!loaded)
        Prompt().MessageBox(m_strFailure, MsgButtons::Ok, MsgIcon::Error); // after the reset: no half-reset view paints
    return loaded;
}

void CXMLLoadJob::Cancel()
{
    if (m_bOver)
        return;
    m_pipe->Stop();
    RemoveLoaded();
    EndUpdate();
    m_doc.SetDroppedMarkup({});
}

void CXMLLoadJob::RemoveLoaded()
{
    if (TreeItem root = m_loader->Root()) {
        m_doc.DeleteItemRecords(root);
        m_tree.DeleteItem(root);
    }
    // A tree left empty gives its storage back too.
    if (m_tree.GetCount() == 0)
        m_tree.DeleteAllItems();
}

void CXMLLoadJob::EndUpdate()
{
    // The batches and the loader's buffers go before the views are reset.
    m_pipe.reset();
    m_loader.reset();
    m_bOver = true;
    m_update.reset();
}
