#pragma once
// The right pane: the property list with its set-up for each document, the Value
// column that follows the pane's width, and dragging the selected rows onto an
// element of the tree (without Ctrl they move there, with Ctrl they are copied).

#include <functional>
#include <memory>

#include <QPersistentModelIndex>

#include "props/PropertyListView.h"
#include "store/TreeStore.h"

class CPropertyDrop;
class CXMLEditorDoc;

class CXMLEditorView : public CPropertyListView {
    Q_OBJECT
public:
    CXMLEditorView(CListRows& rows, const CTreeStore& tree, QWidget* parent = nullptr);
    ~CXMLEditorView() override;

    // Run for each new or opened document: columns once, then no rows.
    void OnInitialUpdate();

    // Where dragged rows can go: the document, and the tree item on the row under a
    // point of the window, in the window's coordinates (given by the frame, which knows
    // the tree pane). Without them rows are not dragged.
    void SetDropTargets(CXMLEditorDoc* doc, std::function<TreeItem(const QPoint&)> itemAtWindowPoint);

    // Ends or cancels a drag of rows; safe when none is under way.
    void EndDrag();
    bool IsDragging() const { return m_bDragging; }
    // The cursor the drag shows now (kCursorNone when not dragging).
    int DragCursorShown() const { return m_nDragCursor; }
    // The element the rows would be dropped on at a point of the list's viewport
    // (anywhere in the window), or null.
    TreeItem FindDropTarget(const QPoint& pt) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnBeginDrag();
    void UpdateDragCursor(const QPoint& pt);

    std::unique_ptr<CPropertyDrop> m_pDrop;
    std::function<TreeItem(const QPoint&)> m_itemAtWindowPoint;
    TreeItem m_hDragSourceItem; // the element whose properties the rows show
    bool m_bDragging = false;
    bool m_bCopyKey = false;       // Ctrl is down: the drop copies
    bool m_bDragPending = false;   // a left press on a row, not yet moved far enough
    bool m_bDeferredPress = false; // that press hit a selected row: the view has not seen it
    QPersistentModelIndex m_deferredIndex;
    QPoint m_ptPress;
    QPoint m_ptDragLast; // the mouse's last place during a drag, in the viewport
    int m_nSelectedCount = 0;
    int m_nDragCursor = 0;
    bool m_bViewportTracked = false; // the viewport's mouse tracking before the drag
};
