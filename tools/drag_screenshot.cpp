// veltrin_drag_screenshot OUT.png: the editor window on samples/catalog.xml with a
// book being dragged onto another one, Ctrl held (a copy): the half-strength picture
// of the item under the mouse and the copy cursor, drawn into the picture at the
// mouse's place (a window grab has no cursor). Offscreen unless QT_QPA_PLATFORM says
// otherwise.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QTemporaryDir>

#include <cstdio>

#include "ToolSupport.h"
#include "frame/MainFrame.h"
#include "model/XMLEditorDoc.h"
#include "qt/TreeStoreModel.h"
#include "store/TreeStore.h"
#include "tree/LeftView.h"
#include "widgets/DragCursors.h"

namespace {

void Send(QWidget* w, QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(pt), QPointF(w->mapToGlobal(pt)), button, buttons, Qt::ControlModifier);
    QApplication::sendEvent(w, &ev);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: veltrin_drag_screenshot OUT.png\n");
        return 2;
    }
    tool::UseOffscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    tool::UseTemporaryProfile(settingsDir);

    CMainFrame frame;
    if (!tool::ShowAndOpen(frame, QSize(900, 460), VELTRIN_SAMPLE, "veltrin_drag_screenshot"))
        return 1;
    CTreeStore& tree = frame.GetTree();
    const TreeItem root = CXMLEditorDoc::DocumentElement(tree);
    tree.Expand(root, TreeExpand::Expand);
    // The first book is dragged onto the third.
    std::vector<TreeItem> books;
    for (TreeItem c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c)) {
        if (tree.IsElement(c))
            books.push_back(c);
    }
    if (books.size() < 3) {
        std::fprintf(stderr, "veltrin_drag_screenshot: the sample has fewer than three books\n");
        return 1;
    }
    tree.Expand(books[0], TreeExpand::Expand);
    tool::Settle();
    CLeftView* pane = frame.GetLeftPane();
    pane->setFocus();
    QWidget* port = pane->viewport();
    // Pressed on the label, as a user would.
    const QRect rcFrom = pane->visualRect(pane->Model()->indexFor(books[0]));
    const QPoint from(rcFrom.left() + 30, rcFrom.center().y());
    const QPoint to = pane->visualRect(pane->Model()->indexFor(books[2])).center() + QPoint(-120, 4);
    Send(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(port, QEvent::MouseMove, from + QPoint(0, 20), Qt::NoButton, Qt::LeftButton);
    Send(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    tool::Settle();

    QPixmap picture = frame.grab();
    const QCursor& cursor = DragCursor(static_cast<DragCursorId>(pane->DragCursorShown()));
    QPainter painter(&picture);
    painter.drawPixmap(port->mapTo(&frame, to) - cursor.hotSpot(), cursor.pixmap());
    painter.end();
    pane->EndDrag();
    return tool::SavePicture(picture, QString::fromLocal8Bit(argv[1]), "veltrin_drag_screenshot") ? 0 : 1;
}
