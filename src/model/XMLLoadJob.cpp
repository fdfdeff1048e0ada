#include "model/XMLLoadJob.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "base/MappedPages.h"
#include "base/TextServices.h"
#include "model/StringTable.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoader.h"
#include "model/XMLPartLoad.h"
#include "services/Prompt.h"

std::string DescribeLoadFailure(const XmlParseResult& result, const std::string& path)
{
    if (result.status == XmlStatus::FileError)
        return text::Format(str::kCannotOpenFile, {path, result.reason});
    if (result.status == XmlStatus::OutOfMemory)
        return str::kOutOfMemory;
    if (!result)
        return text::Format(str::kErrorOnLine, {result.line, result.found, result.expected});
    return {};
}

CXMLLoadJob::CXMLLoadJob(CXMLEditorDoc& doc, const std::string& path, uint64_t threadThreshold,
                         std::optional<XmlPartsOptions> parts)
    : m_doc(doc), m_tree(doc.Tree()), m_strPath(path), m_threadThreshold(threadThreshold)
{
    pages::KeepLargeHeapBlocksMapped();
    // One reset for the views instead of a report per item, at the end.
    m_update.emplace(m_tree);
    struct stat st {};
    if (!parts && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (const size_t n = CXMLPartLoad::PartsFor(static_cast<uint64_t>(st.st_size)); n > 1) {
            parts.emplace();
            parts->parts = n;
        }
    }
    if (parts && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        try {
            m_parts = std::make_unique<CXMLPartLoad>(path, static_cast<uint64_t>(st.st_size), std::move(*parts));
        } catch (const std::system_error&) {
            // No threads to be had: the file is loaded whole.
        }
    }
    if (!m_parts)
        StartWhole();
    m_freeNext = m_tree.GetRootItem();
    m_bClearing = bool(m_freeNext);
}

void CXMLLoadJob::StartWhole()
{
    m_loader = std::make_unique<CXMLLoader>(m_tree);
    m_pipe = std::make_unique<CXmlEventPipe>(m_strPath, m_threadThreshold);
}

// The load in parts; true when its parse is over (and, when it parsed, the tree holds
// the file) or when the file is to be loaded whole after all (then started).
bool CXMLLoadJob::StepParts(Clock::time_point deadline)
{
    if (!m_parts->Step(m_tree, deadline))
        return false;
    if (m_parts->MustParseAgain()) {
        m_parts.reset();
        StartWhole();
        return false;
    }
    m_partsUsed = std::max<size_t>(m_parts->PartsUsed(), 1);
    m_parts->Rethrow();
    if (std::string failure = DescribeLoadFailure(m_parts->Result(), m_strPath); !failure.empty())
        Fail(std::move(failure));
    return true;
}

CXMLLoadJob::~CXMLLoadJob()
{
    if (!m_bOver)
        Cancel();
}

bool CXMLLoadJob::Step(Clock::time_point deadline)
{
    if (m_bOver)
        return true;
    if (m_bClearing) {
        if (!FreeRecords({}, deadline))
            return false;
        m_bClearing = false;
        m_tree.DeleteAllItems();
    }
    if (!m_bParsed) {
        try {
            if (m_parts) {
                if (!StepParts(deadline))
                    return false;
            } else {
                if (!m_pipe->Pump(*m_loader, deadline))
                    return false;
                if (std::string failure = DescribeLoadFailure(m_pipe->Result(), m_strPath); !failure.empty())
                    Fail(std::move(failure));
            }
        } catch (const std::bad_alloc&) {
            Fail(str::kOutOfMemory);
        } catch (...) {
            Fail(str::kProcessingError);
        }
        m_bParsed = true;
    }
    if (m_bStopping) {
        // The parts are dropped on their threads: until they are all gone.
        if (!m_parts->Step(m_tree, deadline))
            return false;
        m_bStopping = false;
    }
    return !m_bFreeing || FreeRecords({}, deadline);
}

double CXMLLoadJob::Progress() const
{
    if (m_bParsed || m_bOver)
        return 1.0;
    return m_parts ? m_parts->Progress() : m_pipe->Progress();
}

uint64_t CXMLLoadJob::BytesRead() const
{
    return m_parts ? m_parts->BytesRead() : m_pipe ? m_pipe->BytesRead() : 0;
}

void CXMLLoadJob::StopParsing()
{
    if (m_parts) {
        m_parts->BeginStop();
        m_bStopping = true;
    } else {
        m_pipe->Stop();
    }
}

void CXMLLoadJob::Fail(std::string message)
{
    StopParsing(); // after an exception the worker may still run
    m_strFailure = std::move(message);
    StartFreeing(); // nothing of a failed file stays in the tree
}

void CXMLLoadJob::BeginCancel()
{
    if (m_bOver || m_bCancelled)
        return;
    StopParsing();
    m_bParsed = true;
    m_bCancelled = true;
    if (m_bClearing) { // the old tree goes all the same
        FreeRecords({}, Clock::time_point::max());
        m_bClearing = false;
        m_tree.DeleteAllItems();
    }
    StartFreeing();
}

bool CXMLLoadJob::Finish()
{
    if (m_bOver)
        return false;
    Step(Clock::time_point::max());
    const bool loaded = m_strFailure.empty() && !m_bCancelled;
    DroppedMarkup dropped;
    if (loaded)
        dropped = m_parts ? m_parts->Dropped() : m_loader->Dropped();
    else
        RemoveLoaded();
    EndUpdate();
    m_doc.SetDroppedMarkup(dropped);
    if (!m_strFailure.empty() && !m_bCancelled)
        Prompt().MessageBox(m_strFailure, MsgButtons::Ok, MsgIcon::Error); // after the reset: no half-reset view paints
    return loaded;
}

void CXMLLoadJob::Cancel()
{
    if (m_bOver)
        return;
    BeginCancel();
    Finish();
}

void CXMLLoadJob::StartFreeing()
{
    if (m_bFreeing)
        return;
    m_bFreeing = true;
    m_freeNext = m_tree.GetRootItem(); // the tree holds only what was loaded: it was emptied first
}

// Only the records go (the items are deleted all at once after); the panes forget
// any they remember.
bool CXMLLoadJob::FreeRecords(TreeItem scope, Clock::time_point deadline)
{
    if (!m_doc.DeleteItemRecordsUntil(scope, m_freeNext, deadline))
        return false;
    m_bFreeing = false;
    return true;
}

void CXMLLoadJob::RemoveLoaded()
{
    // The tree was emptied before the first event: the load's items are all there is
    // (the document element and the markup around it), storage and all go at once.
    if (!m_tree.GetRootItem())
        return;
    FreeRecords({}, Clock::time_point::max());
    m_tree.DeleteAllItems();
}

void CXMLLoadJob::EndUpdate()
{
    // The batches and the loader's buffers go before the views are reset.
    m_pipe.reset();
    m_loader.reset();
    m_parts.reset();
    m_bOver = true;
    m_update.reset();
}
