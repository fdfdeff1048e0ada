#pragma once
// One validation of the document against a schema, run in steps: each Step goes on
// until its deadline, so a window validates between its events (or a worker steps
// it to the end while edits wait). The tree must not change while it runs: a change
// ends it as out of date. Cancel stops it at the next look (every few hundred items),
// from any thread.
//
// An XML Schema replays the store into libxml2's validator (CXsdReplay); a DTD or a
// RELAX NG schema has libxml2's reader read the save format's lines as they are
// written, without their indentation (CReaderRun). Both list their problems the same way: the item, the property for an
// attribute's problem, libxml2's message.
//
//   CValidationJob job(tree, schema);
//   while (!job.Step(Clock::now() + 25ms)) { show job.ItemsDone() of job.ItemsTotal() }
//   job.Result().problems ...

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "store/TreeStore.h"
#include "validate/ValidationResult.h"
#include "validate/ValidationRun.h"

class CValidationJob {
public:
    using Clock = std::chrono::steady_clock;

    CValidationJob(CTreeStore& tree, SchemaChoice schema);
    ~CValidationJob();
    CValidationJob(const CValidationJob&) = delete;
    CValidationJob& operator=(const CValidationJob&) = delete;

    // Goes on until the deadline; true once finished (Result().status says how).
    // The first step reads the schema.
    bool Step(Clock::time_point deadline);
    // To the end, in one step.
    const CValidationResult& Run();
    // Stops the validation at its next look; safe from any thread.
    void Cancel() { m_progress.cancel.store(true, std::memory_order_relaxed); }
    // Result() is complete once this is true.
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }

    // Progress: items validated so far, of the items in the store.
    uint64_t ItemsDone() const { return m_progress.items.load(std::memory_order_relaxed); }
    uint64_t ItemsTotal() const { return m_total; }

    const CValidationResult& Result() const { return m_result; }
    // The result, moved out once the job is done (the window keeps it as its rows).
    CValidationResult TakeResult() { return std::move(m_result); }
    // The schema in use, for a title.
    const SchemaChoice& Schema() const { return m_result.schema; }

private:
    // Marks the job when the tree changes under it.
    class CChangeWatch : public ITreeObserver {
    public:
        void OnBeginInsert(TreeItem, int) override { changed = true; }
        void OnBeginRemove(TreeItem, int) override { changed = true; }
        void OnBeginMove(TreeItem, int, TreeItem, int) override { changed = true; }
        void OnBeginReset() override { changed = true; }
        void OnItemChanged(TreeItem) override { changed = true; }
        std::atomic<bool> changed{false};
    };

    CTreeStore& m_tree;
    CValidationResult m_result;
    CValidationProgress m_progress;
    CChangeWatch m_watch;
    std::unique_ptr<CValidationRun> m_run;
    uint64_t m_total;
    std::atomic<bool> m_done{false};
};
