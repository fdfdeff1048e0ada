#pragma once
// What a parse on a worker thread and the thread that consumes its events share: the
// batches the events are recorded into, the queue of full ones, and the outcome. The
// worker acquires a batch, fills it and pushes it; the consumer pops it, replays it
// and releases it for the worker to fill again. The batches are bounded in number and
// in the bytes they hold, so memory stays bounded and, once they exist, nothing more
// is allocated but for an event larger than a batch.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "xml/XmlParser.h"

// Many events back to back; one that is larger gets a batch of its own size.
struct XmlEventBatch {
    static constexpr size_t kSize = size_t(512) << 10;

    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t size = 0;
};

// Thrown through the parser on the worker when the consumer has stopped.
struct XmlPipeStopped {};

class CXmlPipeState {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxBatches = 4;

    // At most maxBatches batches, holding at most maxBytes between them (a batch
    // counts with its whole capacity, and a larger event makes a larger batch); when
    // there is no room the worker waits for the consumer to release one. An event
    // larger than maxBytes gets a batch once no other exists.
    explicit CXmlPipeState(size_t maxBatches = kMaxBatches, uint64_t maxBytes = UINT64_MAX);

    // Worker: a batch with room for at least size bytes; waits while there is no room.
    // Throws XmlPipeStopped once the consumer has stopped.
    XmlEventBatch* Acquire(size_t size);
    // Worker: hands a filled batch to the consumer.
    void Push(XmlEventBatch* batch);
    // Worker: the parse is over (result, or an exception to rethrow on the caller).
    void Finish(XmlParseResult result, std::exception_ptr exception);
    // Worker: the events from here on come from the second part of a split parse
    // (its last batch is queued); the worker still finishes later.
    void HandOver();

    // Consumer: the next full batch; null when none came before the deadline, or when
    // the worker has finished or handed over and all batches are replayed (Drained()
    // tells which).
    XmlEventBatch* Pop(Clock::time_point deadline);
    // Consumer: the worker has finished (or handed over) and every batch it queued was
    // taken.
    bool Drained();
    bool HandedOver();
    // Consumer: waits until the worker has finished; false when the deadline came first.
    bool WaitDone(Clock::time_point deadline);
    // Consumer: a replayed batch can be filled again.
    void Release(XmlEventBatch* batch);
    // Consumer: no more events are wanted; the worker's next event unwinds its parse.
    void Stop();

    bool Stopped() const { return m_stopFlag.load(std::memory_order_relaxed); }
    // Set once the consumer has stopped (for a worker that waits for input).
    const std::atomic<bool>& StopFlag() const { return m_stopFlag; }

    // The bytes the batches hold, whether the worker waits for one, whether it has
    // finished (tests).
    uint64_t HeldBytes();
    bool WorkerWaits();
    bool Done();

    // The bytes of the file the worker's parser has read (it stores them after each read).
    std::atomic<uint64_t>& BytesReadCounter() { return m_bytesRead; }
    uint64_t BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }

    XmlParseResult& Result() { return m_result; }
    std::exception_ptr Exception() const { return m_exception; }

private:
    XmlEventBatch* TakeFree(size_t size);
    bool MakeRoom(size_t capacity);
    void Drop(XmlEventBatch* batch);

    const size_t m_maxBatches;
    const uint64_t m_maxBytes;
    std::mutex m_mutex;
    std::condition_variable m_filled; // a batch was queued, or the worker finished
    std::condition_variable m_freed;  // a batch was released, or the consumer stopped
    std::vector<std::unique_ptr<XmlEventBatch>> m_batches;
    std::vector<XmlEventBatch*> m_free;
    std::vector<XmlEventBatch*> m_queue; // ring of full batches, oldest at m_head
    uint64_t m_held = 0;                 // the batches' capacity
    bool m_waiting = false;              // the worker waits in Acquire
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_stopped = false;
    std::atomic<bool> m_stopFlag{false}; // m_stopped, readable without the lock
    bool m_done = false;
    bool m_handedOver = false;
    std::atomic<uint64_t> m_bytesRead{0};
    XmlParseResult m_result;
    std::exception_ptr m_exception;
};
