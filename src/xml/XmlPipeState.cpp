#include "xml/XmlPipeState.h"

#include <algorithm>

CXmlPipeState::CXmlPipeState(size_t maxBatches) : m_maxBatches(maxBatches), m_queue(maxBatches)
{
    m_batches.reserve(maxBatches);
    m_free.reserve(maxBatches);
}

XmlEventBatch* CXmlPipeState::Acquire(size_t size)
{
    std::unique_lock lock(m_mutex);
    m_freed.wait(lock, [&] { return m_stopped || !m_free.empty() || m_batches.size() < m_maxBatches; });
    if (m_stopped)
        throw XmlPipeStopped();
    XmlEventBatch* batch;
    if (!m_free.empty()) {
        batch = m_free.back();
        m_free.pop_back();
    } else {
        m_batches.push_back(std::make_unique<XmlEventBatch>());
        batch = m_batches.back().get();
    }
    if (batch->capacity < size) {
        // The rare large event; on failure the batch goes back unchanged.
        const size_t capacity = std::max(size, XmlEventBatch::kSize);
        try {
            batch->data.reset();
            batch->capacity = 0;
            batch->data = std::make_unique_for_overwrite<char[]>(capacity);
            batch->capacity = capacity;
        } catch (...) {
            m_free.push_back(batch);
            throw;
        }
    }
    batch->size = 0;
    return batch;
}

void CXmlPipeState::Push(XmlEventBatch* batch)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue[(m_head + m_count) % m_maxBatches] = batch;
        ++m_count;
    }
    m_filled.notify_one();
}

void CXmlPipeState::Finish(XmlParseResult result, std::exception_ptr exception)
{
    {
        std::lock_guard lock(m_mutex);
        m_result = std::move(result);
        m_exception = std::move(exception);
        m_done = true;
    }
    m_filled.notify_one();
}

void CXmlPipeState::HandOver()
{
    {
        std::lock_guard lock(m_mutex);
        m_handedOver = true;
    }
    m_filled.notify_one();
}

XmlEventBatch* CXmlPipeState::Pop(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [&] { return m_count > 0 || m_done || m_handedOver; };
    if (deadline == Clock::time_point::max())
        m_filled.wait(lock, ready);
    else if (!m_filled.wait_until(lock, deadline, ready))
        return nullptr;
    if (m_count == 0)
        return nullptr;
    XmlEventBatch* batch = m_queue[m_head];
    m_head = (m_head + 1) % m_maxBatches;
    --m_count;
    return batch;
}

bool CXmlPipeState::Drained()
{
    std::lock_guard lock(m_mutex);
    return (m_done || m_handedOver) && m_count == 0;
}

bool CXmlPipeState::HandedOver()
{
    std::lock_guard lock(m_mutex);
    return m_handedOver;
}

bool CXmlPipeState::WaitDone(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    if (deadline == Clock::time_point::max()) {
        m_filled.wait(lock, [&] { return m_done; });
        return true;
    }
    return m_filled.wait_until(lock, deadline, [&] { return m_done; });
}

void CXmlPipeState::Release(XmlEventBatch* batch)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(batch);
    }
    m_freed.notify_one();
}

void CXmlPipeState::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_stopFlag.store(true, std::memory_order_relaxed);
    }
    m_freed.notify_all();
}
