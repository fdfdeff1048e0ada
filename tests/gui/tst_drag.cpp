// Dragging with the mouse in the editor window: tree items moved and copied onto
// elements, refused onto themselves, dropped on nothing, the drag image and cursors,
// cancelling, the pane's scrolling and opening during a drag, and property rows
// dragged onto the tree's elements with the overwrite question.

#include <QApplication>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "base/TextServices.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "support/TreeDump.h"
#include "tree/DragImage.h"
#include "tree/LeftView.h"
#include "widgets/DragCursors.h"

using namespace guitest;

namespace {

// A move with buttons held (QTest::mouseMove carries none).
void Move(QWidget* w, QPoint pt, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move changes no button, so the event's own button is NoButton and the held ones go in the
    // buttons argument. sendEvent delivers it before returning, so a test can check the drag's
    // state on the very next line.
    QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(w->mapToGlobal(pt)), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &ev);
}

// Counts the paint events a widget gets.
class CPaintCounter : public QObject {
public:
    int m_nPaints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++m_nPaints;
        // Returning false passes the event on to the widget, so counting a paint does not suppress
        // it.
        return false;
    }
};

// 1 while the application has an override cursor, 0 otherwise. It tells whether one is set, not
// how many are stacked. The override cursor belongs to the whole application, so it can outlive
// the widget that set it.
int ShownCursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? 1 : 0;
}

} // namespace

// One object runs all the tests below, so the item handles are filled again by init() before each
// test function and data row. A handle kept from an earlier test would point into a tree that has
// since been rebuilt.
class TestDrag : public QObject, protected FrameFixture {
    Q_OBJECT
    // cat > book [id=1] > ("Hello", title [t=2]); shelf [s=3, x=1]; "loose"
    TreeItem cat, book, hello, title, shelf, loose;

    CTreeStore& Tree() { return m_frame->GetTree(); }
    CLeftView* Left() { return m_frame->GetLeftPane(); }
    CXMLEditorView* Right() { return m_frame->GetRightPane(); }
    QWidget* TreePort() { return Left()->viewport(); }
    QWidget* ListPort() { return Right()->viewport(); }
    // In viewport coordinates, worked out from the item's index at each call. After a drop, an
    // expansion or a scroll the row may lie elsewhere, so ask again rather than keep the old
    // point.
    QPoint At(TreeItem item) { return RowPoint(Left(), Left()->Model()->indexFor(item)); }
    // Below the last row, inside the pane.
    QPoint Empty() { return QPoint(20, TreePort()->height() - 5); }
    std::string Dump() { return DumpTree(Tree()); }
    // Several rounds, because handling one queued event may queue another that a single pass could
    // leave waiting.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Press on the source row, move far enough to start, then to pt.
    void BeginItemDrag(TreeItem source, QPoint pt, Qt::KeyboardModifiers mods = {})
    {
        // Taken before the press, since the start must be the source row as it lies now.
        const QPoint start = At(source);
        QTest::mousePress(TreePort(), Qt::LeftButton, mods, start);
        // One pixel past the threshold: with a start distance of 10 the mouse goes 11 pixels down.
        // A shorter move would still count as part of a click.
        Move(TreePort(), start + QPoint(0, QApplication::startDragDistance() + 1), mods);
        // A failure here returns from this helper and not from the test that called it, so the
        // calling test runs on and may report further failures that follow from this one.
        QVERIFY(Left()->IsDragging());
        // The first move merely starts the drag close to the source; this one brings it over the
        // target, so that cursor, image and target can be checked before a release.
        Move(TreePort(), pt, mods);
    }
    // Looks at both panes whichever one was dragged from, at the application's cursor as well as
    // the id each pane reports (0 for none), and at the overlay in the tree. Some tests call it
    // straight after the cancelling event without Settle(), so the drag has to be undone at once
    // and not by a deferred delete.
    void VerifyNoDragLeft()
    {
        QVERIFY(!Left()->IsDragging());
        QVERIFY(!Right()->IsDragging());
        QCOMPARE(Left()->DragCursorShown(), 0);
        QCOMPARE(Right()->DragCursorShown(), 0);
        QCOMPARE(ShownCursor(), 0);
        QVERIFY(!TreePort()->findChild<CDragImage*>());
    }

    // A point of the list's viewport over a tree row (the list holds the mouse).
    QPoint ListPointOver(TreeItem item)
    {
        // Neither viewport is an ancestor of the other, and mapTo and mapFrom need an ancestor, so
        // the point goes up to the frame and down again. The result lies outside the list's own
        // rectangle, as positions do for a widget that holds the mouse while the pointer is
        // elsewhere.
        return ListPort()->mapFrom(m_frame.get(), TreePort()->mapTo(m_frame.get(), At(item)));
    }
    QPoint RowOf(int row) { return RowPoint(Right(), Right()->Model()->index(row, 0)); }
    // What the property pane holds now, as name=value in row order, for example id=1 then x=5.
    // Props() reads the item's record instead, and the two can differ until the rows are stored.
    QStringList Rows()
    {
        QStringList out;
        const CListRows& rows = m_frame->GetRows();
        for (int r = 0; r < rows.GetItemCount(); ++r)
            out << QString::fromStdString(rows.GetItemText(r, 0) + "=" + rows.GetItemText(r, 1));
        return out;
    }
    void BeginRowDrag(int row, QPoint ptList, Qt::KeyboardModifiers mods = {})
    {
        const QPoint start = RowOf(row);
        // The press carries no modifier even when the drag is a copy: a Ctrl press on a selected
        // row is the gesture that toggles its selection. Ctrl comes in with the moves.
        QTest::mousePress(ListPort(), Qt::LeftButton, {}, start);
        Move(ListPort(), start + QPoint(0, QApplication::startDragDistance() + 1), mods);
        QVERIFY(Right()->IsDragging());
        Move(ListPort(), ptList, mods);
    }
    // book's rows, both selected with the mouse (a click, then a Ctrl click).
    void SelectBookRows(bool both)
    {
        // Selecting the item fills the property pane, and the row points used below exist only
        // once that is done, hence the Settle() and the check of the rows before the first click.
        Tree().SelectItem(book);
        Settle();
        QCOMPARE(Rows(), QStringList({"id=1", "x=5"}));
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(0));
        if (both)
            QTest::mouseClick(ListPort(), Qt::LeftButton, Qt::ControlModifier, RowOf(1));
        // Checks both ways: with both false the second row must be unselected, so the drag that
        // follows carries a single row.
        QCOMPARE(m_frame->GetRows().IsSelected(1), both);
        QVERIFY(m_frame->GetRows().IsSelected(0));
    }
    // The properties in the item's record, each followed by a space, so book gives "id=1 x=5 "
    // with the space at the end. An item without a record and one without properties both give an
    // empty string.
    std::string Props(TreeItem item)
    {
        std::string out, name, value;
        const CXMLItem* record = CXMLEditorDoc::GetItemRecord(Tree(), item);
        for (int i = 0; record && i < record->GetPropertyCount(); ++i) {
            record->GetProperty(i, name, value);
            out += name + "=" + value + " ";
        }
        return out;
    }

private slots:
    void initTestCase() { IsolatePrompts(); }
    void init()
    {
        // The prompt recorder outlives a single test, so texts left from the last one would
        // otherwise be compared in this one.
        m_prompt.Clear();
        ShowFrame(QSize(900, 500));
        CTreeStore& tree = Tree();
        cat = AddElement(tree, "cat");
        // book and shelf both have an x, with the values 5 and 1. That shared name is what brings
        // up the overwrite question when book's rows are dropped on shelf; id and s do not clash.
        book = AddElement(tree, "book", {{"id", "1"}, {"x", "5"}}, cat);
        hello = AddText(tree, "Hello", book);
        title = AddElement(tree, "title", {{"t", "2"}}, book);
        shelf = AddElement(tree, "shelf", {{"s", "3"}, {"x", "1"}}, cat);
        loose = AddText(tree, "loose", cat);
        // Both parents are opened so that all six items have a visible row, which At() needs to
        // give a usable point.
        tree.Expand(cat, TreeExpand::Expand);
        tree.Expand(book, TreeExpand::Expand);
        m_frame->GetDocument().SetModifiedFlag(false);
        Settle();
        // The drag tests send keys to the tree and take the focus away from it; a focus loss can
        // happen only if the tree has the focus first.
        Left()->setFocus();
    }
    void cleanup()
    {
        CloseFrame();
        // Checked after the frame is gone: a cursor left behind would carry over into the next
        // test.
        QCOMPARE(ShownCursor(), 0);
    }

    void itemDrop_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target"); // "", empty space; "outside", outside the window
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("messages");
        // The dump of the tree as init() builds it, two spaces per level, texts in quotes and
        // properties in brackets. Every refused or missed drop must give exactly this again.
        const QString unchanged = "cat\n  book [id=1 x=5]\n    \"Hello\"\n    title [t=2]\n  shelf [s=3 x=1]\n"
                                  "  \"loose\"\n";
        const QStringList none;
        // Dropping an item onto itself or into its own subtree is answered with this message. The
        // other drops without a valid target end silently, so their rows expect an empty list.
        const QStringList refused{QString::fromUtf8(str::kPasteIntoSource)};
        QTest::newRow("move onto an element")
            << "book"
            << "shelf" << false
            << "cat\n  shelf [s=3 x=1]\n    book [id=1 x=5]\n      \"Hello\"\n      title [t=2]\n  \"loose\"\n"
            << none;
        QTest::newRow("Ctrl copies")
            << "book"
            << "shelf" << true
            << "cat\n  book [id=1 x=5]\n    \"Hello\"\n    title [t=2]\n  shelf [s=3 x=1]\n    book [id=1 x=5]\n"
               "      \"Hello\"\n      title [t=2]\n  \"loose\"\n"
            << none;
        QTest::newRow("a text item onto an element")
            << "loose"
            << "title" << false
            << "cat\n  book [id=1 x=5]\n    \"Hello\"\n    title [t=2]\n      \"loose\"\n  shelf [s=3 x=1]\n"
            << none;
        QTest::newRow("onto itself") << "book"
                                     << "book" << false << unchanged << refused;
        // Run with Ctrl, so the refusal covers copies into the item's own subtree as well as
        // moves.
        QTest::newRow("onto a descendant") << "book"
                                           << "title" << true << unchanged << refused;
        QTest::newRow("onto a text item") << "shelf"
                                          << "Hello" << false << unchanged << none;
        QTest::newRow("onto empty space") << "shelf"
                                          << "" << false << unchanged << none;
        QTest::newRow("outside the window") << "shelf"
                                            << "outside" << false << unchanged << none;
    }
    void itemDrop()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, ctrl);
        QFETCH(QString, after);
        QFETCH(QStringList, messages);
        const std::map<QString, TreeItem> items{
            {"book", book}, {"shelf", shelf}, {"loose", loose}, {"title", title}, {"Hello", hello}};
        // The special names are sorted out first, because at() throws for a name missing from the
        // map. The outside point keeps shelf's height and lies 300 pixels left of the viewport, so
        // it misses by its x alone.
        const QPoint pt = target.isEmpty()      ? Empty()
                          : target == "outside" ? QPoint(-300, At(shelf).y())
                                                : At(items.at(target));
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        BeginItemDrag(items.at(source), pt, mods);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, mods, pt);
        Settle();
        QCOMPARE(QString::fromStdString(Dump()), after);
        QCOMPARE(ShownTexts(m_prompt), messages);
        VerifyNoDragLeft();
        // A drag is no click: the release renames nothing.
        QVERIFY(!TreePort()->findChild<QLineEdit*>());
    }

    // After a drop the highlighted row, the view's current row, the store's caret and the
    // property pane are one item: the moved item, or after a copy the dragged one; the
    // commands (F2 here) act on it.
    void dropLeavesOneSelection_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("closed"); // the target closed: a moved item opens it
        QTest::addColumn<QString>("after");
        // price leaves the first book and becomes the last child of the second. The target being
        // closed changes nothing in the result, so both move rows share this string.
        const QString moved = "catalog(book(title(A),summary(S)),book(title(B),price),magazine(writer))";
        QTest::newRow("move") << false << false << moved;
        QTest::newRow("move onto a closed element") << false << true << moved;
        QTest::newRow("Ctrl copies")
            << true << false << "catalog(book(title(A),price,summary(S)),book(title(B),price),magazine(writer))";
    }
    void dropLeavesOneSelection()
    {
        QFETCH(bool, ctrl);
        QFETCH(bool, closed);
        QFETCH(QString, after);
        // Here a document is opened in place of the tree from init(), so this test looks up its
        // own items and does not touch cat, book and the others.
        WriteBytes(File("catalog.xml"), "<catalog><book id=\"b1\"><title>A</title><price cur=\"EUR\"/>"
                                        "<summary>S</summary></book><book id=\"b2\"><title>B</title></book>"
                                        "<magazine id=\"m1\"><writer w=\"1\"/></magazine></catalog>");
        QVERIFY(m_frame->OpenDocumentFile(Path("catalog.xml")));
        m_frame->OnCommand(cmd::kExpandAll);
        Settle();
        const TreeItem root = Tree().GetRootItem();
        // Child 1 of the first book: title is 0, price 1, summary 2. The text check below guards
        // this in case the document above is changed.
        const TreeItem price = Tree().GetChildAt(Tree().GetChildAt(root, 0), 1);
        const TreeItem book2 = Tree().GetChildAt(root, 1);
        QCOMPARE(Tree().GetItemText(price), std::string_view("price"));
        if (closed)
            Tree().Expand(book2, TreeExpand::Collapse);
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        // As a hand drags: the press, small moves along the row, then onto the target.
        const QPoint start = At(price);
        QTest::mousePress(TreePort(), Qt::LeftButton, {}, start);
        // With a start distance of 10 this sends moves of 1 to 11 pixels, and the last one is past
        // the threshold. They run sideways, so the pointer stays on price's row throughout.
        for (int dx = 1; dx <= QApplication::startDragDistance() + 1; ++dx)
            Move(TreePort(), start + QPoint(dx, 0), mods);
        QVERIFY(Left()->IsDragging());
        Move(TreePort(), At(book2), mods);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, mods, At(book2));
        Settle();
        QCOMPARE(QString::fromStdString(DumpLabels(Tree())), after);
        // The same handle serves both cases: a move keeps the item and its handle, and a copy
        // leaves the selection on the original.
        QCOMPARE(Tree().GetSelectedItem(), price);
        // Asked for after the drop, since a move gives the item a new parent and row and an index
        // taken earlier would not describe it.
        const QModelIndex shown = Left()->Model()->indexFor(price);
        QCOMPARE(Left()->currentIndex(), shown);
        QCOMPARE(Left()->selectionModel()->selectedIndexes(), QModelIndexList{shown});
        // A valid rectangle means the row can be seen, so a target that was closed must have been
        // opened by the move.
        QVERIFY(Left()->visualRect(shown).isValid());
        QCOMPARE(Rows(), QStringList{"cur=EUR"});
        QTest::keyClick(Left(), Qt::Key_F2);
        auto* editor = TreePort()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("price"));
        // The text alone would not show where the editor opened, so its centre is compared with
        // that of the selected row.
        QCOMPARE(editor->geometry().center().y(), Left()->visualRect(shown).center().y());
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void dragTakesThePressedItemWhereverTheStartLies()
    {
        // Pressed at the foot of shelf's row, the mouse crosses into loose's row before
        // the drag begins: shelf is still the item dragged, and selected meanwhile.
        const QRect row = Left()->visualRect(Left()->Model()->indexFor(shelf));
        // Just inside the foot of the row, so a few pixels of downward movement are enough to
        // reach the next one.
        const QPoint start(row.center().x(), row.bottom() - 1);
        QTest::mousePress(TreePort(), Qt::LeftButton, {}, start);
        // Moves pixel by pixel and stops at the first one that starts the drag. The bound ends the
        // loop if none does: with a start distance of 10 it tries 1 to 29.
        for (int dy = 1; !Left()->IsDragging() && dy < 3 * QApplication::startDragDistance(); ++dy) {
            Move(TreePort(), start + QPoint(0, dy));
            if (!Left()->IsDragging())
                QCOMPARE(Tree().GetSelectedItem(), shelf);
        }
        QVERIFY(Left()->IsDragging());
        // No move leads to title before the release, so the drop target has to come from the
        // release point itself and not from the last move.
        QTest::mouseRelease(TreePort(), Qt::LeftButton, {}, At(title));
        QCOMPARE(DumpLabels(Tree()), std::string("cat(book(Hello,title(shelf)),loose)"));
        QCOMPARE(Tree().GetSelectedItem(), shelf);
    }

    void movedItemKeepsItsRecordsAndCopyHasItsOwn()
    {
        // Kept as a pointer, because the test is about identity: the copy must have a record of
        // its own even though its contents are equal.
        CXMLItem* record = CXMLEditorDoc::GetItemRecord(Tree(), title);
        BeginItemDrag(book, At(shelf), Qt::ControlModifier);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, Qt::ControlModifier, At(shelf));
        // shelf had no children, so its first child is the copy. In the copy Hello is child 0 and
        // title child 1, as in book.
        const TreeItem copy = Tree().GetChildItem(shelf);
        const TreeItem copiedTitle = Tree().GetChildAt(copy, 1);
        QVERIFY(CXMLEditorDoc::GetItemRecord(Tree(), copiedTitle) != record);
        QCOMPARE(CXMLEditorDoc::GetItemRecord(Tree(), title), record);
        // The copy is closed and not selected; the dragged item stays selected.
        QVERIFY(!Tree().IsExpanded(copy));
        QCOMPARE(Tree().GetSelectedItem(), book);
    }

    void droppedItemCarriesEditedRows()
    {
        Tree().SelectItem(book);
        Settle();
        // The new row is added in the property pane and nothing is selected afterwards, so the
        // drag itself has to see that the edit gets into book before book is copied. In the result
        // new stands between id and x.
        Right()->AddPropertyRow("new", "n");
        BeginItemDrag(book, At(shelf), Qt::ControlModifier);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, Qt::ControlModifier, At(shelf));
        QCOMPARE(Props(Tree().GetChildItem(shelf)), std::string("id=1 new=n x=5 "));
    }

    void cursorsFollowTargetAndCtrl()
    {
        BeginItemDrag(book, At(shelf));
        // The cast to int is there because QCOMPARE wants both sides to have the same type.
        QCOMPARE(Left()->DragCursorShown(), int(kCursorMoveOne));
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 1));
        QVERIFY(!QGuiApplication::overrideCursor()->pixmap().isNull());
        // Ctrl switches at once, without a move.
        QTest::keyPress(Left(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(Left()->DragCursorShown(), int(kCursorCopyOne));
        QTest::keyRelease(Left(), Qt::Key_Control);
        QCOMPARE(Left()->DragCursorShown(), int(kCursorMoveOne));
        // hello is a text item, which cannot take children, so the pointer over it must show the
        // refusal before any release.
        Move(TreePort(), At(hello));
        QCOMPARE(Left()->DragCursorShown(), int(kCursorNoDrop));
        QCOMPARE(QGuiApplication::overrideCursor()->hotSpot(), QPoint(15, 15));
        Move(TreePort(), Empty());
        QCOMPARE(Left()->DragCursorShown(), int(kCursorNoDrop));
        QTest::mouseRelease(TreePort(), Qt::LeftButton, {}, Empty());
        VerifyNoDragLeft();
    }

    void cursorPictures_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("104 move") << int(kCursorMoveOne) << QPoint(1, 1);
        QTest::newRow("106 no drop") << int(kCursorNoDrop) << QPoint(15, 15);
        QTest::newRow("107 copy") << int(kCursorCopyOne) << QPoint(1, 1);
        QTest::newRow("108 copy many") << int(kCursorCopyMany) << QPoint(1, 1);
        QTest::newRow("109 move many") << int(kCursorMoveMany) << QPoint(1, 1);
    }
    void cursorPictures()
    {
        QFETCH(int, id);
        QFETCH(QPoint, hotSpot);
        const QCursor& cursor = DragCursor(static_cast<DragCursorId>(id));
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), hotSpot);
        // Plain ARGB32 is not premultiplied, so alpha and lightness can be read from a pixel
        // independently.
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        // The picture is 32 by 32 in logical pixels. At a device ratio of 2 the image has 64 by 64
        // pixels, and 64 / 2 gives 32 again.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(32, 32));
        // Black and white on a see-through ground, as a cursor is.
        int black = 0, white = 0, clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Half transparent pixels and middle greys fall in none of the three counts, so
                // smoothed edges neither help nor spoil the totals.
                if (c.alpha() == 0)
                    ++clear;
                else if (c.alpha() == 255 && c.lightness() < 40)
                    ++black;
                else if (c.alpha() == 255 && c.lightness() > 215)
                    ++white;
            }
        }
        QVERIFY(black > 30);
        QVERIFY(white > 30);
        // At 32 by 32 a third of the 1024 pixels is 341, so at least 342 must be fully
        // transparent. A picture with a filled background fails here.
        QVERIFY(clear > image.width() * image.height() / 3);
        // The hot spot lies on the picture, not beside it.
        QVERIFY(image.pixelColor(hotSpot * image.devicePixelRatio()).alpha() > 0);
    }

    void imageFollowsWithoutRepaintingTheTree()
    {
        BeginItemDrag(book, At(shelf));
        // Lets the paints caused by the start of the drag finish, so the counter installed below
        // does not count them.
        Settle();
        auto* image = TreePort()->findChild<CDragImage*>();
        QVERIFY(image);
        // The distance from the picture's corner to the mouse. It must stay the same for the whole
        // drag, so every later corner is the mouse position minus this.
        const QPoint hotSpot = At(shelf) - image->ImageRect().topLeft();
        CPaintCounter counter;
        TreePort()->installEventFilter(&counter);
        // Eight positions, from y 5 to y 54 in steps of 7, crossing several rows. Settle() after
        // each gives a repaint of the tree the chance to happen and be counted.
        for (int y = 5; y < 60; y += 7) {
            Move(TreePort(), QPoint(30, y));
            Settle();
            QCOMPARE(image->ImageRect().topLeft(), QPoint(30, y) - hotSpot);
        }
        QCOMPARE(counter.m_nPaints, 0);
        // Where the picture lies, the overlay differs from the tree drawn alone.
        const QPoint spot = At(shelf) + QPoint(0, 30);
        Move(TreePort(), spot);
        Settle();
        const QRect rc = image->ImageRect();
        const qreal ratio = TreePort()->devicePixelRatioF();
        // Sized in device pixels and then given the ratio, so render() still draws in logical
        // coordinates and at full sharpness.
        QPixmap alone(TreePort()->size() * ratio);
        alone.setDevicePixelRatio(ratio);
        // Without the DrawChildren flag the child widgets are left out, and the drag image with
        // them, which gives the tree alone.
        TreePort()->render(&alone, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        const QImage over = image->grab(rc).toImage().convertToFormat(QImage::Format_RGB32);
        // copy() on a pixmap counts in device pixels, while the widget rectangles are logical. At
        // a ratio of 2 a corner at (10, 20) becomes (20, 40).
        const auto scaled = [ratio](QRect r) { return QRect(r.topLeft() * ratio, r.size() * ratio); };
        const QImage under = alone.copy(scaled(rc)).toImage().convertToFormat(QImage::Format_RGB32);
        // Images of different size always compare as different, so without this the next check
        // could pass for the wrong reason.
        QCOMPARE(over.size(), under.size());
        QVERIFY(over != under);
        // Around it, they are the same.
        const QRect beside = rc.translated(0, rc.height() * 3);
        QCOMPARE(image->grab(beside).toImage().convertToFormat(QImage::Format_RGB32),
                 alone.copy(scaled(beside)).toImage().convertToFormat(QImage::Format_RGB32));
        TreePort()->removeEventFilter(&counter);
        // No release was sent, so the drag is still on; it is ended here without a drop.
        Left()->EndDrag();
        VerifyNoDragLeft();
    }

    void cancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("focus loss") << "focus";
        QTest::newRow("right press") << "right";
    }
    void cancelled()
    {
        QFETCH(QString, how);
        const std::string before = Dump();
        BeginItemDrag(book, At(shelf));
        if (how == "escape")
            QTest::keyClick(Left(), Qt::Key_Escape);
        else if (how == "focus")
            Right()->setFocus(), Settle();
        else
            QTest::mousePress(TreePort(), Qt::RightButton, {}, At(shelf));
        VerifyNoDragLeft();
        // The release that follows does nothing.
        QTest::mouseRelease(TreePort(), Qt::LeftButton, {}, At(shelf));
        Settle();
        QCOMPARE(Dump(), before);
        QVERIFY(m_prompt.Texts().empty());
    }

    void paneDestroyedDuringADrag()
    {
        // A pane of its own rather than the frame's, so it can be destroyed alone. The store, rows
        // and document are declared before the view and so outlive it.
        CTreeStore tree;
        CListRows rows;
        CXMLEditorDoc doc{tree};
        auto view = std::make_unique<CLeftView>(tree, doc, rows);
        const TreeItem a = AddElement(tree, "a");
        AddElement(tree, "b", {}, a);
        tree.Expand(a, TreeExpand::Expand);
        view->resize(300, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QPoint start = RowPoint(view.get(), view->Model()->indexFor(a));
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
        // 20 pixels, beyond Qt's default start distance of 10.
        Move(view->viewport(), start + QPoint(0, 20));
        QVERIFY(view->IsDragging());
        QCOMPARE(ShownCursor(), 1);
        // The view goes while its drag is on, with no release and no cancel. The override cursor
        // is the application's, so the destructor has to take it back.
        view.reset();
        QCOMPARE(ShownCursor(), 0);
        doc.ClearTree();
    }

    void releaseNotSeenEndsAtTheNextMove()
    {
        BeginItemDrag(book, At(shelf));
        // A move with no button held means the release went somewhere else. The drag must end
        // there as a cancel, although the pointer is over a valid target.
        Move(TreePort(), At(shelf), {}, Qt::NoButton);
        VerifyNoDragLeft();
        SelectBookRows(true);
        BeginRowDrag(0, ListPointOver(shelf));
        Move(ListPort(), ListPointOver(shelf), {}, Qt::NoButton);
        VerifyNoDragLeft();
        // The rows are still book's, so the list's drag ended without moving anything either.
        QCOMPARE(Rows(), QStringList({"id=1", "x=5"}));
    }

    void scrollsNearTheEdges()
    {
        // Enough rows to overflow the pane; the scroll bar has no range until shelf is opened.
        for (int i = 0; i < 200; ++i)
            AddElement(Tree(), "many", {}, shelf);
        Tree().Expand(shelf, TreeExpand::Expand);
        Settle();
        QScrollBar* bar = Left()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        // The mouse rests 3 pixels above the lower edge and sends nothing more, so the scrolling
        // has to go on by itself while QTRY_VERIFY waits. A value above 2 asks for more than a
        // first small step.
        BeginItemDrag(book, QPoint(30, TreePort()->height() - 3));
        QTRY_VERIFY(bar->value() > 2);
        // Back up to the top edge: the pane scrolls back.
        Move(TreePort(), QPoint(30, 2));
        QTRY_COMPARE(bar->value(), 0);
        QTest::mouseRelease(TreePort(), Qt::LeftButton, {}, QPoint(30, 2));
        VerifyNoDragLeft();
    }

    void opensAClosedElementItRestsOn()
    {
        // shelf is childless in init(), and an element needs a child to be opened. Adding one
        // leaves it closed.
        AddElement(Tree(), "inner", {}, shelf);
        QVERIFY(!Tree().IsExpanded(shelf));
        BeginItemDrag(title, At(shelf));
        // No event is sent while waiting, so it is the time the pointer rests on the row that
        // opens it.
        QTRY_VERIFY(Tree().IsExpanded(shelf));
        QVERIFY(Left()->isExpanded(Left()->Model()->indexFor(shelf)));
        // The new row is a target at once.
        const QPoint inner = At(Tree().GetChildItem(shelf));
        Move(TreePort(), inner);
        QCOMPARE(Left()->FindDropTarget(inner), Tree().GetChildItem(shelf));
        QTest::mouseRelease(TreePort(), Qt::LeftButton, {}, inner);
        QCOMPARE(DumpLabels(Tree()), std::string("cat(book(Hello),shelf(inner(title)),loose)"));
    }

    // --- property rows -------------------------------------------------------------------

    void rowsMovedWithTheQuestion()
    {
        SelectBookRows(true);
        // The question is asked while the release is being handled, so the answer must be ready
        // before it is sent.
        m_prompt.m_answers = {MsgAnswer::Yes};
        BeginRowDrag(0, ListPointOver(shelf));
        QCOMPARE(Right()->DragCursorShown(), int(kCursorMoveMany));
        QTest::mouseRelease(ListPort(), Qt::LeftButton, {}, ListPointOver(shelf));
        // One question for two rows: shelf has no id, so id goes in silently, while x exists in
        // both. After Yes, s=3 x=1 becomes id=1 s=3 x=5.
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{text::Format(str::kDropPropertyExistsAsk, {"x"})});
        QCOMPARE(m_prompt.m_shown[0].buttons, MsgButtons::YesNo);
        QCOMPARE(Props(shelf), std::string("id=1 s=3 x=5 "));
        QCOMPARE(Rows(), QStringList());
        VerifyNoDragLeft();
        // The source loses them at the next store; the target shows them.
        Tree().SelectItem(shelf);
        Settle();
        QCOMPARE(Rows(), QStringList({"id=1", "s=3", "x=5"}));
        QCOMPARE(Props(book), std::string());
    }

    void rowsCopiedWithCtrl()
    {
        // A single selected row, so the cursors below are the ones for one item and not for many.
        SelectBookRows(false);
        BeginRowDrag(0, ListPointOver(title), Qt::ControlModifier);
        QCOMPARE(Right()->DragCursorShown(), int(kCursorCopyOne));
        // Ctrl up and down again in the list changes the cursor at once.
        QTest::keyRelease(Right(), Qt::Key_Control);
        QCOMPARE(Right()->DragCursorShown(), int(kCursorMoveOne));
        QTest::keyPress(Right(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(Right()->DragCursorShown(), int(kCursorCopyOne));
        QTest::mouseRelease(ListPort(), Qt::LeftButton, Qt::ControlModifier, ListPointOver(title));
        QVERIFY(m_prompt.Texts().empty());
        QCOMPARE(Props(title), std::string("id=1 t=2 "));
        QCOMPARE(Rows(), QStringList({"id=1", "x=5"}));
        // A copy leaves the source rows as they were, selection included.
        QVERIFY(m_frame->GetRows().IsSelected(0));
        VerifyNoDragLeft();
    }

    void rowsDragStartsOnAnySelectedRow()
    {
        SelectBookRows(true);
        // Pressing on a row that is already selected must not reduce the selection, or the drag
        // would carry x alone and show the cursor for one.
        BeginRowDrag(1, ListPointOver(title), Qt::ControlModifier);
        QCOMPARE(Right()->DragCursorShown(), int(kCursorCopyMany));
        QTest::mouseRelease(ListPort(), Qt::LeftButton, Qt::ControlModifier, ListPointOver(title));
        QCOMPARE(Props(title), std::string("id=1 t=2 x=5 "));
    }

    // A value edit, kept with Enter or dropped with Escape, leaves the rows draggable.
    void rowsDragAfterAValueEdit_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("rows");
        // The typed 7 lands behind the old value, so 5 becomes 57. In the other case Escape drops
        // the edit and 5 stays.
        QTest::newRow("Enter, typing, Enter") << "enter" << QStringList({"id=1", "x=57"});
        QTest::newRow("double click, Escape") << "escape" << QStringList({"id=1", "x=5"});
    }
    void rowsDragAfterAValueEdit()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, rows);
        SelectBookRows(false);
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(1));
        if (edit == "enter") {
            QTest::keyClick(Right(), Qt::Key_Return);
            QVERIFY(Right()->InPlaceEditor());
            QTest::keyClicks(Right()->InPlaceEditor(), "7");
            QTest::keyClick(Right()->InPlaceEditor(), Qt::Key_Return);
        } else {
            QTest::mouseDClick(ListPort(), Qt::LeftButton, {}, RowOf(1));
            QVERIFY(Right()->InPlaceEditor());
            QTest::keyClick(Right()->InPlaceEditor(), Qt::Key_Escape);
        }
        Settle();
        QVERIFY(!Right()->InPlaceEditor());
        QCOMPARE(Rows(), rows);
        // Ctrl copies id onto title; then x moves onto shelf, which has one: the question.
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(0));
        BeginRowDrag(0, ListPointOver(title), Qt::ControlModifier);
        QTest::mouseRelease(ListPort(), Qt::LeftButton, Qt::ControlModifier, ListPointOver(title));
        QCOMPARE(Props(title), std::string("id=1 t=2 "));
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(1));
        m_prompt.m_answers = {MsgAnswer::Yes};
        BeginRowDrag(1, ListPointOver(shelf));
        QTest::mouseRelease(ListPort(), Qt::LeftButton, {}, ListPointOver(shelf));
        QCOMPARE(m_prompt.Texts(), std::vector<std::string>{text::Format(str::kDropPropertyExistsAsk, {"x"})});
        // rows[1] is the x row as the edit left it, x=57 or x=5. Either replaces shelf's x=1,
        // which shows that the drag takes the edited value.
        QCOMPARE(Props(shelf), "s=3 " + rows[1].toStdString() + " ");
        // id was copied and stays; x was moved and is gone.
        QCOMPARE(Rows(), QStringList{"id=1"});
        VerifyNoDragLeft();
    }

    void rowsRefusedWhereNoTarget_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("the element they belong to") << "source";
        QTest::newRow("a text item") << "text";
        QTest::newRow("inside the list") << "list";
        QTest::newRow("outside the window") << "outside";
    }
    void rowsRefusedWhereNoTarget()
    {
        QFETCH(QString, where);
        SelectBookRows(true);
        // The point inside the list tests a drop on the pane the rows came from, and the last one
        // lies 500 pixels past the list's right edge at shelf's height.
        const QPoint pt = where == "source" ? ListPointOver(book)
                          : where == "text" ? ListPointOver(hello)
                          : where == "list" ? QPoint(20, 20)
                                            : QPoint(ListPort()->width() + 500, ListPointOver(shelf).y());
        BeginRowDrag(0, pt);
        // Both rows are selected, yet the refusal cursor takes precedence over the one for many.
        QCOMPARE(Right()->DragCursorShown(), int(kCursorNoDrop));
        QTest::mouseRelease(ListPort(), Qt::LeftButton, {}, pt);
        QVERIFY(m_prompt.Texts().empty());
        QCOMPARE(Rows(), QStringList({"id=1", "x=5"}));
        QCOMPARE(Props(book), std::string("id=1 x=5 "));
        VerifyNoDragLeft();
    }

    void rowsDragCancelled_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("focus loss") << "focus";
    }
    void rowsDragCancelled()
    {
        QFETCH(QString, how);
        SelectBookRows(true);
        BeginRowDrag(0, ListPointOver(shelf));
        if (how == "escape")
            QTest::keyClick(Right(), Qt::Key_Escape);
        else
            Left()->setFocus();
        // No Settle() before this: the key or the loss of focus must end the drag directly.
        VerifyNoDragLeft();
        QTest::mouseRelease(ListPort(), Qt::LeftButton, {}, ListPointOver(shelf));
        // Both elements have an x, so a drop on shelf would have asked. No question means that the
        // late release dropped nothing.
        QVERIFY(m_prompt.Texts().empty());
        QCOMPARE(Props(shelf), std::string("s=3 x=1 "));
        QCOMPARE(Rows(), QStringList({"id=1", "x=5"}));
    }

    void clickOnASelectedRowStillNarrowsTheSelection()
    {
        SelectBookRows(true);
        // The press has to keep both rows selected, since a drag might follow. When none does, the
        // click as a whole still leaves the clicked row alone selected.
        QTest::mouseClick(ListPort(), Qt::LeftButton, {}, RowOf(1));
        QVERIFY(!m_frame->GetRows().IsSelected(0));
        QVERIFY(m_frame->GetRows().IsSelected(1));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestDrag)
#include "tst_drag.moc"
