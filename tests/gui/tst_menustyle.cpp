// The main menu's popups draw with the program's own style and context menus do not;
// a highlighted item is darkened with a raised image frame, a greyed one embossed with
// a grey image; a checked item shows the check mark; keys and mnemonics still work.

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include <memory>

#include "GuiTestSupport.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/MenuStyle.h"
#include "props/XMLEditorView.h"
#include "tree/LeftView.h"

using namespace guitest;

namespace {

// The popup open on the screen, its items laid out.
QImage OpenAndGrab(QMenu* menu, QAction* active)
{
    menu->popup(QPoint(50, 50));
    QTest::qWait(20);
    menu->setActiveAction(active);
    QTest::qWait(20);
    const QPixmap shot = menu->grab();
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1); // pixel coordinates below are logical ones times the ratio
    return image;
}

struct Tally {
    int black = 0;  // text of an enabled item
    int white = 0;  // the light copy of embossed text
    int shadow = 0; // the dark copy of embossed text
    int coloured = 0;
    double sum = 0; // brightness
    int count = 0;
};

Tally Count(const QImage& image, QRect logical, qreal dpr)
{
    Tally t;
    const QRect r(logical.topLeft() * dpr, logical.size() * dpr);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int lo = qMin(c.red(), qMin(c.green(), c.blue()));
            const int hi = qMax(c.red(), qMax(c.green(), c.blue()));
            t.black += hi < 40;
            t.white += lo > 250;
            t.shadow += lo > 110 && hi < 146 && hi - lo < 6;
            t.coloured += hi - lo > 60;
            t.sum += (c.red() + c.green() + c.blue()) / 3.0;
            ++t.count;
        }
    }
    return t;
}

// Whether a logical pixel (on a scaled screen: the device pixels it covers, give or take
// one, as lines of one logical pixel fall there) shows the colour.
bool ShowsAt(const QImage& image, QPoint logical, qreal dpr, const QColor& colour)
{
    const QPoint p = logical * dpr;
    const int spread = dpr > 1 ? int(dpr) : 0;
    for (int dy = -spread; dy <= spread; ++dy) {
        for (int dx = -spread; dx <= spread; ++dx) {
            if (image.valid(p + QPoint(dx, dy)) && image.pixelColor(p + QPoint(dx, dy)) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

class TestMenuStyle : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;

private slots:
    void initTestCase() { IsolateSettings(m_settings); }

    void styleIsOnTheMainMenuPopupsOnly()
    {
        CMainFrame frame;
        QVERIFY(frame.GetMenuStyle());
        QCOMPARE(frame.GetMenus().size(), size_t(5));
        for (QMenu* menu : frame.GetMenus())
            QCOMPARE(menu->style(), static_cast<QStyle*>(frame.GetMenuStyle()));
        QVERIFY(!qobject_cast<CMenuStyle*>(frame.menuBar()->style()));
        const std::unique_ptr<QMenu> tree(frame.GetLeftPane()->CreateContextMenu(&frame));
        const std::unique_ptr<QMenu> props(frame.GetRightPane()->CreateContextMenu(&frame));
        QVERIFY(!qobject_cast<CMenuStyle*>(tree->style()));
        QVERIFY(!qobject_cast<CMenuStyle*>(props->style()));
    }

    void highlightedAndGreyedItems()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        AddElement(frame.GetTree(), "root");
        frame.GetTree().SelectItem(frame.GetTree().GetRootItem());
        frame.UpdateActions();
        QMenu* edit = frame.GetMenus().at(1);
        QAction* find = frame.GetAction(cmd::kFind);
        QAction* copy = frame.GetAction(cmd::kEditCopy);
        QAction* paste = frame.GetAction(cmd::kEditPaste);
        QAction* cut = frame.GetAction(cmd::kEditCut);
        QVERIFY(copy->isEnabled());
        QVERIFY(!paste->isEnabled()); // nothing copied yet

        const QImage image = OpenAndGrab(edit, copy);
        QCOMPARE(edit->activeAction(), copy);
        const qreal dpr = edit->devicePixelRatioF();
        const QRect findRow = edit->actionGeometry(find);
        const QRect copyRow = edit->actionGeometry(copy);
        const QRect pasteRow = edit->actionGeometry(paste);
        const QRect cutRow = edit->actionGeometry(cut);
        auto band = [](const QRect& row) {
            return QRect(row.left() + 100, row.top() + 1, row.width() - 104, row.height() - 2);
        };
        auto text = [](const QRect& row) {
            return QRect(row.left() + CMenuStyle::kTextStart - 1, row.top(), 60, row.height());
        };
        auto image16 = [](const QRect& row) {
            return QRect(row.left() + 1, row.top() + (row.height() - 16) / 2, 16, 16);
        };

        // The highlighted item's text area is about a quarter darker than a plain one's.
        const Tally plain = Count(image, band(findRow), dpr);
        const Tally lit = Count(image, band(copyRow), dpr);
        const double ratio = (lit.sum / lit.count) / (plain.sum / plain.count);
        QVERIFY2(ratio > 0.68 && ratio < 0.82, qPrintable(QString::number(ratio)));
        // Enabled text is black; the greyed item's is embossed: light and shadow, no black.
        QVERIFY(Count(image, text(copyRow), dpr).black > 10);
        const Tally greyText = Count(image, text(pasteRow), dpr);
        QCOMPARE(greyText.black, 0);
        QVERIFY(greyText.white > 5);
        QVERIFY(greyText.shadow > 5);
        // The greyed image has no colour left; an enabled one has (Cut's red handles).
        QCOMPARE(Count(image, image16(pasteRow), dpr).coloured, 0);
        QVERIFY(Count(image, image16(cutRow), dpr).coloured > 5);
        // The highlighted image's frame is raised: light at its top left, shadow at its bottom right.
        QVERIFY(ShowsAt(image, copyRow.topLeft(), dpr, QColor(255, 255, 255)));
        QVERIFY(ShowsAt(image, QPoint(copyRow.left() + CMenuStyle::kImageFrame - 1, copyRow.bottom()), dpr,
                        QColor(128, 128, 128)));
        // Not highlighted (and greyed): the frame is flat, no shadow at that corner.
        QVERIFY(!ShowsAt(image, QPoint(pasteRow.left() + CMenuStyle::kImageFrame - 1, pasteRow.bottom()), dpr,
                         QColor(128, 128, 128)));
        // Find has no image: its column stays the face colour, also when highlighted.
        const QImage withFind = OpenAndGrab(edit, find);
        const Tally column = Count(withFind, image16(findRow), dpr);
        QCOMPARE(column.black + column.coloured, 0);
        edit->hide();
    }

    void separatorsAndItemSizes()
    {
        CMainFrame frame;
        QMenu* edit = frame.GetMenus().at(1);
        edit->popup(QPoint(10, 10));
        QTest::qWait(20);
        const QList<QAction*> actions = edit->actions();
        const auto found = std::find_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); });
        QVERIFY(found != actions.end());
        QAction* separator = *found;
        QCOMPARE(edit->actionGeometry(separator).height(), CMenuStyle::kSeparatorHeight);
        const QRect row = edit->actionGeometry(frame.GetAction(cmd::kEditCopy));
        QVERIFY(row.height() >= CMenuStyle::kImageSize + 2);
        // Two items one above the other touch: the texture runs on without a seam.
        QCOMPARE(edit->actionGeometry(frame.GetAction(cmd::kEditPaste)).top(), row.bottom() + 1);
        edit->hide();
    }

    void textureRunsOnAndRepeatsPastItsEdge()
    {
        // A popup taller and wider than the picture (213 by 248): each item shows the band
        // at its own height, and the picture repeats, down and across, without a seam.
        CMenuStyle style({});
        QMenu menu;
        menu.setStyle(&style);
        menu.addAction(QStringLiteral("The first entry of a long list, long enough to be wider than the picture"));
        for (int i = 1; i < 20; ++i) // one column also on a scaled screen
            menu.addAction(QStringLiteral("Entry %1").arg(i));
        const QImage image = OpenAndGrab(&menu, nullptr);
        const qreal dpr = menu.devicePixelRatioF();
        const QRect first = menu.actionGeometry(menu.actions().first());
        // Right of every text below the first, inside the popup (which a small screen narrows).
        const int x = qMin(first.right(), menu.width() - 3) - 6;
        QVERIFY(x - 213 >= first.left() + CMenuStyle::kImageColumn);
        int compared = 0, differing = 0;
        // As far down as the screen lets the popup reach (a scaled screen has fewer logical pixels).
        for (int y = first.bottom() + 1 + 248; y <= menu.height() - 24; ++y) {
            if (!menu.actionAt(QPoint(x, y)) || !menu.actionAt(QPoint(x, y - 248)))
                continue;
            for (int d = 0; d < int(dpr); ++d) {
                const QPoint p(int(x * dpr) + d, int(y * dpr) + d);
                differing += image.pixel(p) != image.pixel(p - QPoint(0, int(248 * dpr)));
                differing += image.pixel(p) != image.pixel(p - QPoint(int(213 * dpr), 0));
                compared += 2;
            }
        }
        QVERIFY2(compared > 30, qPrintable(QStringLiteral("%1 compared").arg(compared)));
        QCOMPARE(differing, 0);
        menu.hide();
    }

    void checkedItemShowsTheCheckMark()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QMenu* view = frame.GetMenus().at(2);
        QAction* toolbar = frame.GetAction(cmd::kViewToolbar);
        auto imagePixels = [&] {
            frame.UpdateActions();
            const QImage image = OpenAndGrab(view, nullptr);
            const QRect row = view->actionGeometry(toolbar);
            const Tally t =
                Count(image, QRect(row.left() + 4, row.top() + 4, 9, row.height() - 8), view->devicePixelRatioF());
            view->hide();
            return t.black;
        };
        QVERIFY(toolbar->isChecked());
        QVERIFY(imagePixels() > 5); // the black check mark
        frame.GetToolBar()->hide();
        QTRY_VERIFY(!toolbar->isChecked());
        QCOMPARE(imagePixels(), 0); // no image of its own
    }

    void keysAndMnemonicsWork()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        AddElement(frame.GetTree(), "root");
        frame.GetTree().SelectItem(frame.GetTree().GetRootItem());
        frame.UpdateActions();
        QSignalSpy executed(&frame, &CMainFrame::commandExecuted);
        QMenu* edit = frame.GetMenus().at(1);

        // The mnemonic of "&Copy".
        edit->popup(QPoint(10, 10));
        QTest::qWait(20);
        QTest::keyClick(edit, Qt::Key_C);
        QTRY_COMPARE(executed.size(), 1);
        QCOMPARE(executed.at(0).at(0).toInt(), int(cmd::kEditCopy));

        // Down from the top: Find, (separator skipped) Cut; Return runs it.
        edit->popup(QPoint(10, 10));
        QTest::qWait(20);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(edit->activeAction(), frame.GetAction(cmd::kEditCut));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(executed.size(), 2);
        QCOMPARE(executed.at(1).at(0).toInt(), int(cmd::kEditCut));
    }
};

QTEST_MAIN(TestMenuStyle)
#include "tst_menustyle.moc"
