/*
 * Shows a drag's cursor as the application's override cursor, with the caller's own variable
 * recording which one is up. ShowDragCursor gets its cursors from DragCursor, which builds each on
 * first use and caches it by id. HideDragCursor removes the override and resets the variable.
 */
#include "widgets/DragCursors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <map>

#include "qt/QtString.h"

namespace {

struct CursorPicture {
    const char* path;
    int hotX, hotY;
};

// Ids without a picture get a null path, which leaves DragCursor with the plain arrow.
CursorPicture PictureOf(DragCursorId id)
{
    switch (id) {
    case kCursorMoveOne:
        return {":/res/cursor_move.svg", 1, 1};
    case kCursorNoDrop:
        return {":/res/cursor_no_drop.svg", 15, 15};
    case kCursorCopyOne:
        return {":/res/cursor_copy.svg", 1, 1};
    case kCursorCopyMany:
        return {":/res/cursor_copy_many.svg", 1, 1};
    case kCursorMoveMany:
        return {":/res/cursor_move_many.svg", 1, 1};
    case kCursorNone:
        break;
    }
    return {nullptr, 0, 0};
}

std::map<DragCursorId, QCursor>& Cursors()
{
    static std::map<DragCursorId, QCursor> cursors;
    return cursors;
}

} // namespace

const QCursor& DragCursor(DragCursorId id)
{
    std::map<DragCursorId, QCursor>& cursors = Cursors();
    // Every call leaves an entry behind, so the routine is registered once, on the first.
    if (cursors.empty()) {
        // The pictures go with the application, not at the program's exit.
        qAddPostRoutine([] { Cursors().clear(); });
    }
    auto it = cursors.find(id);
    if (it != cursors.end())
        return it->second;
    const CursorPicture picture = PictureOf(id);
    QCursor cursor(Qt::ArrowCursor);
    if (picture.path) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
        // The hot spot is in the cursor's own 32 by 32 units, whatever the scale.
        const QPixmap pixmap = QIcon(ToQString(picture.path)).pixmap(QSize(32, 32), ratio);
        cursor = QCursor(pixmap, picture.hotX, picture.hotY);
    }
    // Later inserts don't move a map's entries, so the reference holds until the cache is cleared.
    return cursors.emplace(id, cursor).first->second;
}

void ShowDragCursor(int& shown, int id)
{
    if (id == shown)
        return;
    // A cursor already up is replaced, not stacked: 104 then 106 makes one set and one change,
    // which one restore undoes.
    if (shown)
        QGuiApplication::changeOverrideCursor(DragCursor(static_cast<DragCursorId>(id)));
    else
        QGuiApplication::setOverrideCursor(DragCursor(static_cast<DragCursorId>(id)));
    shown = id;
}

void HideDragCursor(int& shown)
{
    if (shown) {
        QGuiApplication::restoreOverrideCursor();
        shown = kCursorNone;
    }
}
