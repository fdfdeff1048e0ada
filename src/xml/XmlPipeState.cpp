/*
 * Moves event batches from the worker to the consumer through a ring and back through a free list,
 * all under one mutex. Each direction has its own condition variable, so filled batches wake the
 * consumer and released ones the worker. The batches stay owned by one vector throughout; the ring
 * and the free list hold plain pointers into it. Finishing or handing over ends the stream only
 * after the ring has been emptied.
 */
#include "xml/XmlPipeState.h"

#include <algorithm>

CXmlPipeState::CXmlPipeState(size_t maxBatches, uint64_t maxBytes)
    : m_maxBatches(maxBatches), m_maxBytes(maxBytes), m_queue(maxBatches)
{
    m_batches.reserve(maxBatches);
    m_free.reserve(maxBatches);
}

XmlEventBatch* CXmlPipeState::Acquire(size_t size)
{
    const size_t capacity = std::max(size, XmlEventBatch::kSize);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Tested again after every wake, and before the free list, so a stop wins even when a
        // batch is available.
        if (m_stopped)
            throw XmlPipeStopped();
        if (XmlEventBatch* batch = TakeFree(size))
            return batch;
        if (MakeRoom(capacity))
            break;
        m_waiting = true;
        m_freed.wait(lock);
        m_waiting = false;
    }
    // The rare large event, or a batch not made yet.
    auto batch = std::make_unique<XmlEventBatch>();
    // Allocated before the batch is listed and counted, so a failed allocation leaves the totals
    // unchanged.
    batch->data = std::make_unique_for_overwrite<char[]>(capacity);
    batch->capacity = capacity;
    m_batches.push_back(std::move(batch));
    m_held += capacity;
    return m_batches.back().get();
}

// A released batch with room for size bytes, the last released first.
XmlEventBatch* CXmlPipeState::TakeFree(size_t size)
{
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it) {
        if ((*it)->capacity >= size) {
            XmlEventBatch* batch = *it;
            // A reverse iterator's base lies one past its element, hence the extra step to erase
            // the element itself.
            m_free.erase(std::next(it).base());
            batch->size = 0;
            return batch;
        }
    }
    return nullptr;
}

// Whether a new batch of capacity bytes fits, after dropping released batches (too
// small for the event) as far as that makes room.
bool CXmlPipeState::MakeRoom(size_t capacity)
{
    const auto fits = [&] {
        // With a limit of 1048576 and one free batch of 524288, an event of 600000 does not fit
        // (1124288); that batch is dropped, and the empty list then admits the event.
        return m_batches.size() < m_maxBatches && (m_batches.empty() || m_held + capacity <= m_maxBytes);
    };
    while (!fits() && !m_free.empty()) {
        Drop(m_free.back());
        m_free.pop_back();
    }
    return fits();
}

void CXmlPipeState::Drop(XmlEventBatch* batch)
{
    m_held -= batch->capacity;
    const auto it = std::find_if(m_batches.begin(), m_batches.end(), [&](const auto& b) { return b.get() == batch; });
    m_batches.erase(it);
}

void CXmlPipeState::Push(XmlEventBatch* batch)
{
    {
        std::lock_guard lock(m_mutex);
        // Cannot overrun while each batch is queued once, as no more than m_maxBatches exist. With
        // 4 slots, head 3 and count 2, the slot is 1.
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
        // A hand-over also signals m_filled, but does not satisfy this wait.
        m_filled.wait(lock, [&] { return m_done; });
        return true;
    }
    return m_filled.wait_until(lock, deadline, [&] { return m_done; });
}

void CXmlPipeState::Release(XmlEventBatch* batch)
{
    {
        std::lock_guard lock(m_mutex);
        // The capacity still counts in m_held until Drop.
        m_free.push_back(batch);
    }
    m_freed.notify_one();
}

void CXmlPipeState::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so a worker about to wait cannot miss the wake-up.
        m_stopped = true;
        m_stopFlag.store(true, std::memory_order_relaxed);
    }
    m_freed.notify_all();
}

uint64_t CXmlPipeState::HeldBytes()
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

bool CXmlPipeState::WorkerWaits()
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool CXmlPipeState::Done()
{
    std::lock_guard lock(m_mutex);
    return m_done;
}
