#include "frame/DocumentLoader.h"

#include <chrono>

#include "model/XMLClearJob.h"
#include "model/XMLEditorDoc.h"
#include "model/XMLLoadJob.h"

CDocumentLoader::CDocumentLoader(CXMLEditorDoc& doc) : m_doc(doc)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CDocumentLoader::OnSlice);
}

CDocumentLoader::~CDocumentLoader()
{
    // No signals from here on: the window is going.
    blockSignals(true);
    Stop();
}

CDocumentLoader::Outcome CDocumentLoader::Start(const std::string& path)
{
    Stop();
    m_bCancelled = false;
    m_job = std::make_unique<CXMLLoadJob>(m_doc, path);
    OnSlice();
    return m_job ? Outcome::Loading : m_outcome;
}

CDocumentLoader::Outcome CDocumentLoader::StartClear()
{
    Stop();
    m_clear = std::make_unique<CXMLClearJob>(m_doc);
    OnSlice();
    return m_clear ? Outcome::Loading : m_outcome;
}

double CDocumentLoader::Progress() const
{
    return m_job ? m_job->Progress() : 1.0;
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
    if (!m_job)
        return;
    if (m_job->Step(deadline)) {
        Finish();
        return;
    }
    if (!m_bCancelled) // while the records go, the bar stays where the load stopped
        emit progress(m_job->Progress());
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
}

void CDocumentLoader::Cancel()
{
    if (!m_job || m_bCancelled)
        return;
    m_bCancelled = true;
    m_job->BeginCancel();
    if (!m_timer.isActive())
        m_timer.start();
}

void CDocumentLoader::Stop()
{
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
