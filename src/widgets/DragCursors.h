#pragma once
// The cursors of dragging items and property rows: their resource numbers, which one
// a drag shows, and the cursors themselves, drawn from res/cursor_*.svg.

#include <QCursor>

enum DragCursorId {
    kCursorNone = 0,       // no drag cursor: the pane's own
    kCursorMoveOne = 104,  // arrow with a sheet: the drop moves
    kCursorNoDrop = 106,   // circle with a bar: no drop here
    kCursorCopyOne = 107,  // arrow with a sheet and a plus sign: the drop copies
    kCursorCopyMany = 108, // arrow with a stack of sheets and a plus sign
    kCursorMoveMany = 109, // arrow with a stack of sheets
};

// The cursor of a drag: no target, 106; otherwise copy or move, of one thing or of
// several (selectedCount other than 1).
constexpr DragCursorId ChooseDragCursor(bool overTarget, bool copy, int selectedCount = 1)
{
    if (!overTarget)
        return kCursorNoDrop;
    if (selectedCount == 1)
        return copy ? kCursorCopyOne : kCursorMoveOne;
    return copy ? kCursorCopyMany : kCursorMoveMany;
}

// The cursor with its hot spot, 32 by 32 and sharp at the screen's scale; loaded once.
// kCursorNone gives the arrow.
const QCursor& DragCursor(DragCursorId id);

// Shows the cursor id for the whole application while a drag runs (the mouse may
// leave the pane that started it); shown holds the one shown now, kCursorNone for
// none, and is updated.
void ShowDragCursor(int& shown, int id);

// Gives back the cursor from before the drag, if one was shown.
void HideDragCursor(int& shown);
