#pragma once
// Loads a file into the window's document without freezing the window: the parser
// runs on a worker, and a zero-delay timer builds the tree from its events in
// slices of about kSliceMs, returning to the event loop between them. Only the
// window's thread touches the tree. A small file is loaded in the first slice,
// before Start returns.

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "tree/ModifiedTracker.h"

class CXMLEditorDoc;
class CXMLLoadJob;

class CDocumentLoader : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Loading, Loaded, Failed, Cancelled };
    static constexpr int kSliceMs = 25;

    // tracker: the document's modified tracker, kept quiet while the tree fills.
    CDocumentLoader(CXMLEditorDoc& doc, CModifiedTracker& tracker);
    // A load under way is cancelled.
    ~CDocumentLoader() override;

    // Starts loading path into the document's empty tree and runs the first slice.
    // Loading when the load goes on in the event loop; otherwise how it ended.
    Outcome Start(const std::string& path);
    bool IsLoading() const { return m_job != nullptr; }
    // The share of the file read, 0 to 1; negative when it cannot be told.
    double Progress() const;
    // Stops a load under way: the worker is stopped and joined at once, what was
    // loaded is freed in the next slices, then finished(Cancelled).
    void Cancel();
    // The same, all of it before returning (the window closes, another file opens).
    void Stop();

signals:
    // After each slice.
    void progress(double share);
    // The parse is over (or cancelled) and the tree is about to be shown, before any
    // message about a failure.
    void ending();
    void finished(CDocumentLoader::Outcome outcome);

private:
    void OnSlice();
    void Finish();

    CXMLEditorDoc& m_doc;
    CModifiedTracker& m_tracker;
    std::unique_ptr<CXMLLoadJob> m_job;
    std::optional<CModifiedTracker::Suppress> m_suppress;
    QTimer m_timer;
    Outcome m_outcome = Outcome::Cancelled; // of the last load that ended
    bool m_bCancelled = false;              // Cancel was asked for the load under way
};
