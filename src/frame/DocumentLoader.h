#pragma once
// Loads a file for the window without freezing it: the parser runs on a worker, and
// a zero-delay timer builds the tree from its events in slices of about SliceMs(),
// returning to the event loop between them. Only the window's thread touches the
// trees. The file loads into a second document (incoming), so that the window's
// document stays as it is until the new one is whole (the caller then swaps them,
// CXMLEditorDoc::SwapContents, and has the tree swapped out freed: ReleaseIncoming).
// A small file is loaded in the first slice, before Start returns. Emptying the
// window's document (New) and freeing the tree swapped out run in slices the same way.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "store/TreeStore.h"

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

    // doc: the window's document; incoming: the one files load into (its tree has no
    // observers).
    CDocumentLoader(CXMLEditorDoc& doc, CXMLEditorDoc& incoming);
    // A load under way is cancelled.
    ~CDocumentLoader() override;

    // Starts loading path into the incoming document (its path set to path; what its
    // tree still holds goes in the first slices) and runs the first slice. Loading
    // when the load goes on in the event loop; otherwise how it ended. On Loaded the
    // new tree is in the incoming document, to be swapped in.
    Outcome Start(const std::string& path);
    // Empties the window's document (CXMLClearJob), the first slice before returning.
    // Loading or Cleared; finished(Cleared) at the end either way.
    Outcome StartClear();
    // Frees the incoming document's tree (after a swap: the tree the window showed
    // before) in slices, from the next turn of the event loop on. Nothing waits for it.
    void ReleaseIncoming();
    // A load or a clear is under way: the document is not there yet.
    bool IsLoading() const { return m_job != nullptr || m_clear != nullptr; }
    // The share of the file read, 0 to 1; negative while it cannot be told.
    double Progress() const;
    // Stops a load under way: the worker is stopped and joined at once, what was
    // loaded is freed in the next slices, then finished(Cancelled). A clear goes on.
    void Cancel();
    // The same, all of it before returning (the window closes, another file opens);
    // a clear under way is completed, and so is the release of the incoming tree
    // unless finishRelease is false (it then waits for the next slice, or for the
    // incoming document's end).
    void Stop(bool finishRelease = true);

signals:
    // After each slice: the share read (negative while it cannot be told: a pipe) and
    // the bytes read.
    void progress(double share, qint64 bytesRead);
    // The parse is over (or cancelled) and the tree is about to be shown, before any
    // message about a failure.
    void ending();
    void finished(CDocumentLoader::Outcome outcome);

private:
    void OnSlice();
    void Finish();
    void FinishClear();
    bool StepRelease(std::chrono::steady_clock::time_point deadline); // true when it is over

    static inline int s_sliceMs = kSliceMs;

    CXMLEditorDoc& m_doc;
    CXMLEditorDoc& m_incoming;
    std::unique_ptr<CXMLLoadJob> m_job;
    std::unique_ptr<CXMLClearJob> m_clear;
    QTimer m_timer;
    Outcome m_outcome = Outcome::Cancelled; // of the last load that ended
    bool m_bCancelled = false;              // Cancel was asked for the load under way
    bool m_bReleasing = false;              // the incoming tree is being freed, from m_releaseNext on
    TreeItem m_releaseNext;
};
