#include "frame/DocumentLoader.h"

#include <chrono>

#include "model/XMLClearJob.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"

CDocumentLoader::CDocumentLoader(CXMLEditorDoc& doc, CXMLEditorDoc& incoming) : m_doc(doc), m_incoming(incoming)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CDocumentLoader::OnSlice);
}

CDocumentLoader::~CDocumentLoader()
{
    // No signals from here on: the window is going. What the incoming tree still holds
    // goes with the incoming document.
    blockSignals(true);
    Stop(false);
}

CDocumentLoader::Outcome CDocumentLoader::Start(const std::string& path)
{
    Stop(false);
    // What is left of a tree being released goes in the load's first steps.
    m_bReleasing = false;
    m_bCancelled = false;
    m_incoming.SetPathName(path);
    // No handle the window's tree has made reads an item of the new one once swapped in.
    m_incoming.Tree().ContinueGenerationsOf(m_doc.Tree());
    m_job = std::make_unique<CXMLLoadJob>(m_incoming, path);
    OnSlice();
    return m_job ? Outcome::Loading : m_outcome;
}

CDocumentLoader::Outcome CDocumentLoader::StartClear()
{
    Stop(false);
    m_clear = std::make_unique<CXMLClearJob>(m_doc);
    OnSlice();
    return m_clear ? Outcome::Loading : m_outcome;
}

void CDocumentLoader::ReleaseIncoming()
{
    m_releaseNext = m_incoming.Tree().GetRootItem();
    m_bReleasing = true;
    if (!m_timer.isActive())
        m_timer.start();
}

double CDocumentLoader::Progress() const
{
    return m_job ? m_job->Progress() : 1.0;
}

bool CDocumentLoader::StepRelease(std::chrono::steady_clock::time_point deadline)
{
    if (!m_bReleasing)
        return true;
    // The records first, in pre-order until the deadline, then the items at once.
    if (!m_incoming.DeleteItemRecordsUntil({}, m_releaseNext, deadline))
        return false;
    m_incoming.Tree().DeleteAllItems();
    m_bReleasing = false;
    return true;
}

void CDocumentLoader::OnSlice()
{
    const auto deadline = CXMLLoadJob::Clock::now() + std::chrono::milliseconds(s_sliceMs);
    if (m_clear) {
        if (m_clear->Step(deadline))
            FinishClear();
        else
            m_timer.start();
        return;
    }
    if (!m_job) {
        if (!StepRelease(deadline))
            m_timer.start();
        return;
    }
    if (m_job->Step(deadline)) {
        Finish();
        return;
    }
    if (!m_bCancelled) // while the records go, the bar stays where the load stopped
        emit progress(m_job->Progress(), static_cast<qint64>(m_job->BytesRead()));
    m_timer.start();
}

void CDocumentLoader::Finish()
{
    emit ending();
    // The job is taken first: a message box shown by Finish runs the event loop.
    const std::unique_ptr<CXMLLoadJob> job = std::move(m_job);
    const bool loaded = job->Finish();
    m_outcome = loaded ? Outcome::Loaded : m_bCancelled ? Outcome::Cancelled : Outcome::Failed;
    emit finished(m_outcome);
}

void CDocumentLoader::FinishClear()
{
    emit ending();
    const std::unique_ptr<CXMLClearJob> job = std::move(m_clear);
    job->Step(CXMLClearJob::Clock::time_point::max());
    m_outcome = Outcome::Cleared;
    emit finished(m_outcome);
    if (m_bReleasing && !m_timer.isActive())
        m_timer.start(); // a release that waited for the clear goes on
}

void CDocumentLoader::Cancel()
{
    if (!m_job || m_bCancelled)
        return;
    m_bCancelled = true;
    // The job stays in m_job: later slices call Step until it returns true, and Finish then turns
    // a failed result into Cancelled.
    m_job->BeginCancel();
    if (!m_timer.isActive())
        m_timer.start();
}

void CDocumentLoader::Stop(bool finishRelease)
{
    if (finishRelease)
        StepRelease(std::chrono::steady_clock::time_point::max());
    if (m_clear) {
        m_timer.stop();
        FinishClear();
        return;
    }
    if (!m_job)
        return;
    m_timer.stop();
    emit ending();
    const std::unique_ptr<CXMLLoadJob> job = std::move(m_job);
    job->Cancel();
    m_outcome = Outcome::Cancelled;
    emit finished(m_outcome);
}
