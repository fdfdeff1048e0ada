// The two pane models over their stores: QAbstractItemModelTester while the store
// changes under a live view, label edits that only ask, and icons that follow the caret.

#include <QAbstractItemModelTester>
#include <QFont>
#include <QPixmap>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeView>
#include <QtTest>

#include <map>
#include <string>
#include <vector>

#include "qt/ListRowsModel.h"
#include "qt/TreeStoreModel.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"
#include "support/TreeBuild.h"
#include "support/TreeDump.h"

namespace {

// Joins n numbered labels with sep between them and none at the ends: Repeat("w", 3, ",") gives
// "w0,w1,w2". With n of zero the result is empty.
std::string Repeat(const std::string& format, int n, const char* sep)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? sep : "") + format + std::to_string(i);
    return s;
}

// The tree as the model shows it, in BuildTree's notation (walked without recursion).
QString DumpModel(const QAbstractItemModel& m)
{
    // The text grows in visiting order. For a root r with children a and b it passes through "r",
    // "r(", "r(a", "r(a,b" and "r(a,b)".
    QString out;
    struct Level {
        QModelIndex parent;
        int row;
    };
    // Each level holds a parent and the next row to visit under it. The first one has the invalid
    // index as parent, which stands for the model's top level.
    std::vector<Level> stack{{QModelIndex(), 0}};
    while (!stack.empty()) {
        // This refers into the vector, so it must not be used after the push_back further down,
        // which may move the elements. The row is therefore advanced before that push.
        Level& top = stack.back();
        if (top.row >= m.rowCount(top.parent)) {
            stack.pop_back();
            // Leaving a level closes its bracket. The outermost level never opened one, and it is
            // recognised by the stack being empty after its pop.
            if (!stack.empty())
                out += ')';
            continue;
        }
        const QModelIndex idx = m.index(top.row, 0, top.parent);
        // Writes a comma before each sibling but the first, and in the same step moves on to the
        // next row, so the walk resumes there once the children are done.
        if (top.row++ > 0)
            out += ',';
        out += idx.data().toString();
        if (m.rowCount(idx) > 0) {
            out += '(';
            stack.push_back({idx, 0});
        }
    }
    return out;
}

// The expected side of the comparisons with DumpModel: the labels read straight from the store.
// Both must write the same notation, or equal trees would compare as different.
QString DumpStore(const CTreeStore& t)
{
    return QString::fromStdString(DumpLabels(t));
}

// Each call makes an icon with a cache key of its own, and copies of it keep that key. The tests
// tell icons apart by key, not by pixels.
QIcon ColourIcon(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT
private slots:
    // In test mode the standard paths lead to separate test locations, not to the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void treeModelUnderEdits_data();
    void treeModelUnderEdits();
    void labelEditOnlyAsks();
    void iconFollowsCaret();
    void expandAndFont();
    void listModel();
};

// Three shapes: "wide" has 60 children under one root, "deep" is a single chain below r, and
// "mixed" has branches of different depth and a second top-level item, s.
void TestModels::treeModelUnderEdits_data()
{
    QTest::addColumn<QString>("spec");
    QTest::newRow("wide") << QString::fromStdString("r(" + Repeat("w", 60, ",") + ")");
    // Each round opens one more bracket, giving r(d0(d1(... down to d149, so the 150 closing
    // brackets added afterwards balance it.
    std::string deep = "r";
    for (int i = 0; i < 150; ++i)
        deep += "(d" + std::to_string(i);
    deep += std::string(150, ')');
    QTest::newRow("deep") << QString::fromStdString(deep);
    QTest::newRow("mixed") << QString::fromStdString("r(a(a1,a2(x)),b," + Repeat("m", 20, ",") + ",c(c1)),s");
}

void TestModels::treeModelUnderEdits()
{
    QFETCH(QString, spec);
    CTreeStore store;
    auto items = BuildTree(store, spec.toStdString());
    CTreeStoreModel model(&store);
    // Checks the model's signals and structure at each change. In this mode a violation is
    // recorded as a test failure and does not stop the program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&model);
    view.resize(300, 600);
    view.show();
    // With every branch open the view keeps track of rows on all levels, so a wrong insert or
    // remove notification has something to disturb.
    view.expandAll();
    QCOMPARE(DumpModel(model), spec);

    // The leaf picked next is r's last child: w59 in "wide", c in "mixed", and d0 in "deep", where
    // the rest of the chain hangs below it.
    const TreeItem r = items["r"];
    // The last item of the layout sits deepest or last; edit around it and the root.
    const TreeItem leaf = store.GetChildAt(r, store.GetChildCount(r) - 1);
    store.InsertItem("first", 1, 0, r, InsertPos::AtFirst());
    store.InsertItem("last", 1, 0, r);
    // The position is taken after the two insertions above. In "wide" r then has 62 children,
    // child 31 is w30, and "mid" goes in behind it.
    store.InsertItem("mid", 1, 0, r, InsertPos::AfterItem(store.GetChildAt(r, store.GetChildCount(r) / 2)));
    store.InsertItem("kid", 2, 2, leaf);
    // An empty parent means the top level, so this pushes r itself from row 0 to row 1 while its
    // children are on show.
    store.InsertItem("top", 1, 0, {}, InsertPos::AtFirst());
    QCOMPARE(DumpModel(model), DumpStore(store));
    store.SetItemText(leaf, "renamed");
    store.SetBold(leaf, true);
    QCOMPARE(DumpModel(model), DumpStore(store));

    // The view's current row and the store's caret are put on the same item before it is deleted,
    // so both have to let go of it.
    view.setCurrentIndex(model.indexFor(store.GetChildAt(r, 2)));
    store.SelectItem(store.GetChildAt(r, 2));
    store.DeleteItem(store.GetChildAt(r, 2));
    store.DeleteItem(store.GetChildAt(r, 0));
    QCOMPARE(DumpModel(model), DumpStore(store));
    // Lets the event loop run, so that work the view has put off until later meets the changed
    // model.
    QTest::qWait(1);

    {
        // The inner braces end the guard's life before the dumps are compared. Insertions and the
        // removal of a whole subtree share one batch.
        CTreeStore::UpdateGuard batch(store);
        for (int i = 0; i < 30; ++i)
            store.InsertItem("batch" + std::to_string(i), 1, 0, r, InsertPos::AtFirst());
        store.DeleteItem(leaf);
    }
    QCOMPARE(DumpModel(model), DumpStore(store));
    view.expandAll();

    // Row moves within a parent, across parents and levels; a detached subtree that
    // comes back; a copy built apart that joins in one insertion.
    const int n = store.GetChildCount(r);
    const TreeItem mover = store.GetChildAt(r, n / 2);
    store.MoveItem(mover, r, InsertPos::AtFirst());
    // Moving within r leaves its child count at n, so n - 1 is still the last row. The mover is at
    // row 0 by now and is never its own anchor.
    store.MoveItem(mover, r, InsertPos::AfterItem(store.GetChildAt(r, n - 1)));
    store.MoveItem(mover, {}, InsertPos::AtFirst());
    store.MoveItem(mover, store.GetChildAt(r, 0), InsertPos::AtLast());
    QCOMPARE(DumpModel(model), DumpStore(store));
    const TreeItem detached = store.GetChildAt(r, 1);
    // The handle is kept, because the same item is attached again below. Meanwhile neither dump
    // may show it or its children.
    store.DetachItem(detached);
    QCOMPARE(DumpModel(model), DumpStore(store));
    store.AttachItem(detached, r, InsertPos::AtLast());
    const TreeItem built = store.InsertDetachedItem("built", 1, 0);
    store.InsertItem("inside", 1, 0, built);
    store.AttachItem(built, r, InsertPos::AtFirst());
    QCOMPARE(DumpModel(model), DumpStore(store));
    view.expandAll();

    // Only r's subtree goes. "top", and s in "mixed", stay as top-level items until everything is
    // deleted.
    store.DeleteItem(r);
    QCOMPARE(DumpModel(model), DumpStore(store));
    store.DeleteAllItems();
    QCOMPARE(model.rowCount(), 0);
    // The same model and view take a second build after being emptied. The handles in items are
    // stale from here on, so the comparison uses the spec.
    BuildTree(store, spec.toStdString());
    QCOMPARE(DumpModel(model), spec);
    QVERIFY(!QTest::currentTestFailed());
}

void TestModels::labelEditOnlyAsks()
{
    CTreeStore store;
    auto items = BuildTree(store, "r(e,t)");
    // r and e get item data, while t gets bold and no data. The flags below must then allow
    // editing e but not t, though t can still be selected.
    store.SetItemData(items["r"], 1);
    store.SetItemData(items["e"], 1);
    store.SetBold(items["t"], true);
    CTreeStoreModel model(&store);
    QSignalSpy spy(&model, &CTreeStoreModel::labelEdited);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex e = model.indexFor(items["e"]);
    const QModelIndex t = model.indexFor(items["t"]);
    QVERIFY(model.flags(e) & Qt::ItemIsEditable);
    QVERIFY(!(model.flags(t) & Qt::ItemIsEditable));
    QVERIFY(model.flags(t) & Qt::ItemIsSelectable);

    // True means that the request was passed on, not that the label changed: the signal carries
    // item and text, the store still says "e", and no dataChanged is sent.
    QVERIFY(model.setData(e, QStringLiteral("Grüße"), Qt::EditRole));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].value<TreeItem>(), items["e"]);
    QCOMPARE(spy[0][1].toString(), QStringLiteral("Grüße"));
    QCOMPARE(store.GetItemText(items["e"]), std::string_view("e"));
    QCOMPARE(changed.count(), 0);
    // Another role or an invalid index is refused without a signal, so the spy's count stays at 1.
    QVERIFY(!model.setData(e, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x"), Qt::EditRole));
    QCOMPARE(spy.count(), 1);

    // The pane applies the edit through the store, which the view then shows.
    store.SetItemText(items["e"], "Grüße");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(e.data().toString(), QStringLiteral("Grüße"));
}

void TestModels::iconFollowsCaret()
{
    CTreeStore store;
    auto items = BuildTree(store, "r(a,b)");
    store.SetItemImage(items["b"], 2, 2);
    CTreeStoreModel model(&store);
    const QVector<QIcon> icons{ColourIcon(Qt::yellow), ColourIcon(Qt::darkYellow), ColourIcon(Qt::magenta)};
    model.SetImages(icons);
    QSignalSpy caret(&model, &CTreeStoreModel::caretChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto iconOf = [&](const char* label) {
        return model.indexFor(items[label]).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    // An item without the caret shows its normal picture, number 1 here. b was given picture 2 for
    // both states, so the caret never alters its icon.
    QCOMPARE(iconOf("a"), icons[1].cacheKey());
    QCOMPARE(iconOf("b"), icons[2].cacheKey());

    store.SelectItem(items["a"]);
    QCOMPARE(iconOf("a"), icons[0].cacheKey());
    QCOMPARE(caret.count(), 1);
    QCOMPARE(caret[0][1].value<TreeItem>(), items["a"]);
    // There was no caret before, so one row needs repainting. The next selection reports two more,
    // first the row that lost the caret and then the one that gained it, which makes 3.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.indexFor(items["a"]));

    store.SelectItem(items["b"]);
    QCOMPARE(iconOf("a"), icons[1].cacheKey());
    QCOMPARE(iconOf("b"), icons[2].cacheKey());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed[1][0].toModelIndex(), model.indexFor(items["a"]));
    QCOMPARE(changed[2][0].toModelIndex(), model.indexFor(items["b"]));

    // Deleting the caret reports the old, now stale, item and its successor.
    store.SelectItem(items["a"]);
    // Drops the signals of the selections so far, so that the count below belongs to the deletion
    // alone.
    caret.clear();
    store.DeleteItem(items["a"]);
    QCOMPARE(caret.count(), 1);
    QVERIFY(!store.IsValid(caret[0][0].value<TreeItem>()));
    QCOMPARE(caret[0][1].value<TreeItem>(), items["b"]);
    QCOMPARE(iconOf("b"), icons[2].cacheKey());
}

void TestModels::expandAndFont()
{
    CTreeStore store;
    auto items = BuildTree(store, "r(a(t))");
    store.SetBold(items["t"], true);
    CTreeStoreModel model(&store);
    QSignalSpy spy(&model, &CTreeStoreModel::expandChanged);
    // Opens the ancestors from the outside in, r and then a. t itself is not expanded, hence two
    // signals.
    store.EnsureVisible(items["t"]);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy[0][0].toModelIndex(), model.indexFor(items["r"]));
    QCOMPARE(spy[1][0].toModelIndex(), model.indexFor(items["a"]));
    QCOMPARE(spy[1][1].toBool(), true);
    store.Expand(items["a"], TreeExpand::Collapse);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy[2][1].toBool(), false);

    QVERIFY(model.indexFor(items["t"]).data(Qt::FontRole).value<QFont>().bold());
    // A plain item answers with an invalid value, which leaves the choice of font to the view.
    QVERIFY(!model.indexFor(items["a"]).data(Qt::FontRole).isValid());
    QCOMPARE(model.itemFor(model.indexFor(items["t"])), items["t"]);
    QCOMPARE(model.itemFor(QModelIndex()), TreeItem());
}

void TestModels::listModel()
{
    CListRows rows;
    CListRowsModel model(&rows);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetHeaders(QStringLiteral("Property"), QStringLiteral("Value"));
    const QVector<QIcon> icons{ColourIcon(Qt::cyan), ColourIcon(Qt::red)};
    model.SetImages(icons);
    QSignalSpy sel(&model, &CListRowsModel::rowSelectionChanged);

    // The second insertion at row 0 pushes "b" down to row 1, and row 5 lies past the end, so "c"
    // is appended as row 2. Its picture 7 is outside the two icons set above and must give none.
    rows.InsertItem(0, "b", 0);
    rows.InsertItem(0, "HREF", 1);
    rows.SetItemText(0, 1, "http://example.org/ä");
    rows.InsertItem(5, "c", 7);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Property"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("HREF"));
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("http://example.org/ä"));
    QCOMPARE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), icons[1].cacheKey());
    QVERIFY(!model.index(0, 1).data(Qt::DecorationRole).isValid());
    QVERIFY(!model.index(2, 0).data(Qt::DecorationRole).isValid()); // no such picture
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));

    rows.SetSelected(1, true);
    QCOMPARE(sel.count(), 1);
    QCOMPARE(sel[0][0].toInt(), 1);
    // "b" was the selected row. With it gone "c" moves up from row 2 to row 1.
    rows.DeleteItem(1);
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("c"));
    rows.DeleteAllItems();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!QTest::currentTestFailed());
}

QTEST_MAIN(TestModels)
#include "tst_models.moc"
