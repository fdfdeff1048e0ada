#pragma once
// The tree pane's item drag with the left button: a press on a row, then a move past
// the start distance, begins it. The item's picture follows the mouse (CDragImage),
// the cursor says move, copy (Ctrl held) or no target, the pane scrolls while the
// mouse rests near its top or bottom edge and opens a closed element the mouse rests
// on, and the release drops the item onto the element under it
// (CItemCommands::DropItem). The pane forwards its mouse, key and focus events here.
// A drag ends on the release, a right press, Escape, the loss of the focus, a move
// without the button (a release never seen) and the pane's end.

#include <QPoint>
#include <QTimer>

#include "store/TreeStore.h"

class CDragImage;
class CLeftView;
class QKeyEvent;
class QMouseEvent;

class CItemDrag {
public:
    // The pane scrolls when the mouse rests this close to its top or bottom edge, every
    // kAutoScrollMs, and opens a closed element the mouse rests on for kAutoExpandMs.
    static constexpr int kAutoScrollMargin = 16;
    static constexpr int kAutoScrollMs = 50;
    static constexpr int kAutoExpandMs = 700;

    explicit CItemDrag(CLeftView& pane);
    ~CItemDrag();
    CItemDrag(const CItemDrag&) = delete;
    CItemDrag& operator=(const CItemDrag&) = delete;

    // The pane's events, in the pane's viewport coordinates. A drag may start from a
    // left press on a row (onRow).
    void OnLeftPress(const QPoint& pt, bool onRow);
    // True when the drag took the move: the view does not see it.
    bool OnMouseMove(QMouseEvent& event);
    // True when the release dropped a drag (the view still ends its own press).
    bool OnMouseRelease(const QMouseEvent& event);
    // True when the drag took the key (Escape ends it); Ctrl switches to copying.
    bool OnKeyPress(const QKeyEvent& event);
    void OnKeyRelease(const QKeyEvent& event);
    void OnFocusOut();
    // Ends or cancels a drag; safe when none is under way.
    void End();

    bool IsDragging() const { return m_bDragging; }
    // The item being dragged (null when none).
    TreeItem Item() const { return m_hItem; }
    // The cursor the drag shows now (kCursorNone when not dragging).
    int CursorShown() const { return m_nCursor; }

private:
    void Begin(const QPoint& ptDrag);
    void MoveTo(const QPoint& pt);
    void Drop(const QPoint& pt);
    void UpdateCursor();
    void OnAutoScroll();
    void OnAutoExpand();

    CLeftView& m_pane;
    bool m_bDragging = false;
    TreeItem m_hItem;                // the item being dragged
    CDragImage* m_pImage = nullptr;  // its picture over the pane, during a drag
    bool m_bCopyKey = false;         // Ctrl is down: the drop copies
    bool m_bPending = false;         // a left press on a row, not yet moved far enough
    QPoint m_ptPress;                // where that press was
    QPoint m_ptLast;                 // the mouse's last place during a drag
    int m_nCursor = 0;               // the drag cursor shown, or 0
    bool m_bViewportTracked = false; // the viewport's mouse tracking before the drag
    TreeItem m_hExpandItem;          // the closed element the mouse rests on
    QTimer m_scrollTimer;
    QTimer m_expandTimer;
};
