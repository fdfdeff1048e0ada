#pragma once
// One undo step: the document's edits that one user command made, in order, and
// the item selected before and after it, with its property rows as they were shown. Undo plays the edits backwards,
// Redo forwards. Items never die while a step may need them: a delete, and the undo of an insert, take the subtree out
// of the tree (detached, with its records and handles), and the step frees it only when the step itself goes while
// owning it.

#include <string>
#include <vector>

#include "model/PropertyMap.h"
#include "model/XMLEditorDoc.h"
#include "services/UndoHistory.h"
#include "store/TreeStore.h"

class CUndoStep : public IUndoStep {
public:
    // Where an item stands: its parent (null: the top level) and the sibling before
    // it (null: the first).
    struct Place {
        TreeItem parent;
        TreeItem prev;
        bool operator==(const Place&) const = default;
    };
    enum class Kind : uint8_t { Attach, Detach, Move, Label, Properties };
    struct Edit {
        Kind kind;
        TreeItem item;
        Place from, to; // Detach: from; Attach: to; Move: both
        std::string labelFrom, labelTo;
        CPropertyMap propsFrom, propsTo;
    };

    CUndoStep(CXMLEditorDoc& doc, std::string name, TreeItem caretBefore);
    ~CUndoStep() override;
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

    void Add(Edit edit) { m_edits.push_back(std::move(edit)); }
    bool Empty() const { return m_edits.empty(); }
    // Whether an edit of this step took item out of the tree (the step keeps it).
    bool Keeps(TreeItem item) const;
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetName() const { return m_name; }
    void SetRowsBefore(CRowsShown rows) { m_rowsBefore = std::move(rows); }
    void Close(TreeItem caretAfter, CRowsShown rowsAfter = {})
    {
        m_caretAfter = caretAfter;
        m_rowsAfter = std::move(rowsAfter);
    }
    size_t EditCount() const { return m_edits.size(); }
    // Bytes the step holds itself (not the subtrees it keeps, which stay in the store).
    size_t MemoryUsage() const;

    void Undo() override;
    void Redo() override;
    std::string Name() const override { return m_name; }

    static Place PlaceOf(const CTreeStore& tree, TreeItem item);
    static InsertPos PosOf(const Place& place);

private:
    void Select(TreeItem item);

    CXMLEditorDoc& m_doc;
    std::string m_name;
    std::vector<Edit> m_edits;
    TreeItem m_caretBefore, m_caretAfter;
    CRowsShown m_rowsBefore, m_rowsAfter; // the rows' order (where not the record's) and selection
    bool m_bDone = true;
};
