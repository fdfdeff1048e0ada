#pragma once
// Loads a file into the window's document without freezing the window: the parser
// runs on a worker, and a zero-delay timer builds the tree from its events in
// slices of about SliceMs(), returning to the event loop between them. Only the
// window's thread touches the tree. A small file is loaded in the first slice,
// before Start returns. Emptying the document (New) runs in slices the same way.

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

class CXMLClearJob;
class CXMLEditorDoc;
class CXMLLoadJob;

class CDocumentLoader : public QObject {
    Q_OBJECT
public:
    // Loading: the load (or the clear) goes on in the event loop. Cleared: StartClear's end.
    enum class Outcome { Loading, Loaded, Failed, Cancelled, Cleared };
    static constexpr int kSliceMs = 25;
    // The length of a slice: kSliceMs, unless a test shortens it to see the slices
    // on a machine fast enough to finish its work in one.
    static int SliceMs() { return s_sliceMs; }
    static void SetSliceMs(int ms) { s_sliceMs = ms; }

    explicit CDocumentLoader(CXMLEditorDoc& doc);
    // A load under way is cancelled.
    ~CDocumentLoader() override;

    // Starts loading path into the document's empty tree and runs the first slice.
    // Loading when the load goes on in the event loop; otherwise how it ended.
    Outcome Start(const std::string& path);
    // Empties the document's tree (CXMLClearJob), the first slice before returning.
    // Loading or Cleared; finished(Cleared) at the end either way.
    Outcome StartClear();
    // A load or a clear is under way: the document is not there yet.
    bool IsLoading() const { return m_job != nullptr || m_clear != nullptr; }
    // The share of the file read, 0 to 1.
    double Progress() const;
    // Stops a load under way: the worker is stopped and joined at once, what was
    // loaded is freed in the next slices, then finished(Cancelled). A clear goes on.
    void Cancel();
    // The same, all of it before returning (the window closes, another file opens);
    // a clear under way is completed.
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
    void FinishClear();

    static inline int s_sliceMs = kSliceMs;

    CXMLEditorDoc& m_doc;
    std::unique_ptr<CXMLLoadJob> m_job;
    std::unique_ptr<CXMLClearJob> m_clear;
    QTimer m_timer;
    Outcome m_outcome = Outcome::Cancelled; // of the last load that ended
    bool m_bCancelled = false;              // Cancel was asked for the load under way
};
