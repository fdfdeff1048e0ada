#pragma once
// Marks the document modified on every change to the tree or to the property
// rows, except while the program itself refills or replaces them (loading, a new
// document, the rows shown for a newly selected element): those run inside a
// Suppress scope.

#include "store/ListRows.h"
#include "store/TreeStore.h"

class CXMLEditorDoc;

class CModifiedTracker : private ITreeObserver, private IListObserver {
public:
    CModifiedTracker(CTreeStore& tree, CListRows& rows, CXMLEditorDoc& doc);
    ~CModifiedTracker() override;
    CModifiedTracker(const CModifiedTracker&) = delete;
    CModifiedTracker& operator=(const CModifiedTracker&) = delete;

    // Changes made while a Suppress object lives do not mark the document.
    class Suppress {
    public:
        explicit Suppress(CModifiedTracker& tracker) : m_tracker(tracker) { ++m_tracker.m_nSuppress; }
        ~Suppress() { --m_tracker.m_nSuppress; }
        Suppress(const Suppress&) = delete;
        Suppress& operator=(const Suppress&) = delete;

    private:
        CModifiedTracker& m_tracker;
    };

    bool IsSuppressed() const { return m_nSuppress > 0; }

private:
    void Changed();

    // Tree: structure, labels, images and bold state are document content; the
    // caret and the expanded state are not.
    void OnEndInsert(TreeItem item) override;
    void OnEndRemove() override;
    void OnEndMove(TreeItem item) override;
    void OnEndReset() override;
    void OnItemChanged(TreeItem item) override;
    // Rows: names and values; the selected flags are not content. (OnEndRemove above
    // overrides the rows' removal report too: both interfaces share the name.)
    void OnEndInsert() override;
    void OnRowChanged(int row) override;

    CTreeStore& m_tree;
    CListRows& m_rows;
    CXMLEditorDoc& m_doc;
    int m_nSuppress = 0;
};
