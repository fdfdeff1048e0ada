// The main window as a desktop user expects it: a first window that fits the screen,
// the layout kept between runs, a tree pane the splitter cannot squeeze away, the
// active pane's selection told apart from the other's, and Ctrl+Q.

#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QtTest>
#include <memory>

#include "app/EditorApp.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/WindowLayout.h"
#include "gui/GuiTestSupport.h"
#include "props/XMLEditorView.h"
#include "qt/TreeStoreModel.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "tree/LeftView.h"

using namespace guitest;

// Opens real main windows and checks their size, stored layout, splitter, selection colours and
// Ctrl+Q. Settings are redirected to a temporary directory and the layout section is removed
// before each test function, so each starts like a first run. A test gets its window from Shown,
// which returns null if the window never appears, and checks that before going on. State passes
// from one window to the next only through the stored layout, which the layout test relies on.
class TestWindow : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;
    CScriptedPrompt m_prompt;
    // Declared after m_prompt and so destroyed before it; the scope never outlives the prompt it
    // was given.
    std::unique_ptr<CPromptScope> m_scope;

    static std::unique_ptr<CMainFrame> Shown()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->show();
        // A failure is reported as null, because QVERIFY's plain return does not fit a function
        // with a result. Each caller checks the pointer with its own QVERIFY.
        if (!QTest::qWaitForWindowExposed(frame.get()))
            return nullptr;
        return frame;
    }
    static QColor Highlight(const QWidget* pane)
    {
        // Reads the active group for both panes, even the one without the focus. While the window
        // is active this is the group used for drawing, so a pane showing the inactive look must
        // have it in its own palette.
        return pane->palette().color(QPalette::Active, QPalette::Highlight);
    }

private slots:
    void initTestCase()
    {
        // Comes before any window is made, since windows read and write the stored layout.
        IsolateSettings(m_settings);
        m_scope = std::make_unique<CPromptScope>(m_prompt);
    }
    void init() { QSettings("Quenmark", "Veltrin").remove(CWindowLayout::kSection); }

    void desktopKnowsTheProgram()
    {
        // The values checked below are application-wide, so they are read only after this call.
        CEditorApp::InitProfile();
        // The installed desktop entry's name, so the desktop shows the program's icon.
        QCOMPARE(QGuiApplication::desktopFileName(), QString("com.quenmark.Veltrin"));
        QCOMPARE(QCoreApplication::applicationVersion(), QString(VELTRIN_VERSION));
        QCOMPARE(QCoreApplication::organizationName(), QString("Quenmark"));
    }

    void firstWindowFitsTheScreen()
    {
        // The offscreen screen is 800 by 600: the 1000 by 700 first window must shrink.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Guards the test itself: on a screen with room for the full first size, the window would
        // fit without shrinking and the check below would prove nothing.
        QVERIFY(area.width() < CMainFrame::kInitialWidth || area.height() < CMainFrame::kInitialHeight);
        auto frame = Shown();
        QVERIFY(frame);
        // frameGeometry includes the title bar and borders, so the decorations must fit on the
        // screen too.
        QVERIFY2(area.contains(frame->frameGeometry()), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                                       .arg(frame->x())
                                                                       .arg(frame->y())
                                                                       .arg(frame->width())
                                                                       .arg(frame->height())
                                                                       .arg(area.width())
                                                                       .arg(area.height())));
        // Where the screen has room, the first window keeps its size.
        QCOMPARE(CWindowLayout::FitToScreen(*frame, QSize(300, 200)), QSize(300, 200));
    }

    void layoutIsKeptBetweenRuns()
    {
        {
            // The inner block destroys the first window before the second is made, as between two
            // runs of the program.
            auto frame = Shown();
            QVERIFY(frame);
            // A place and size that fit an 800 by 600 screen, so the next window can take them
            // over unchanged.
            frame->setGeometry(40, 30, 640, 480);
            frame->GetSplitter()->setSizes({250, 390});
            frame->GetToolBar()->hide();
            QVERIFY(frame->close());
        }
        auto frame = Shown();
        QVERIFY(frame);
        QCOMPARE(frame->geometry(), QRect(40, 30, 640, 480));
        QCOMPARE(frame->GetSplitter()->sizes().at(0), 250);
        // isHidden tells whether the bar itself was hidden, whereas isVisible would also depend on
        // its window.
        QVERIFY(frame->GetToolBar()->isHidden());
        // Hiding one bar must not carry over to the other.
        QVERIFY(!frame->statusBar()->isHidden());
        QVERIFY(!frame->GetAction(cmd::kViewToolbar)->isChecked());

        // The status bar likewise, and the maximised state.
        frame->GetToolBar()->show();
        frame->statusBar()->hide();
        frame->showMaximized();
        // The window system may apply the maximised state later, so it is waited for, here and
        // after the restart.
        QTRY_VERIFY(frame->isMaximized());
        QVERIFY(frame->close());
        // The new window is built and shown before the assignment deletes the old one. It can
        // still restore the layout, because the old window was closed first.
        frame = Shown();
        QVERIFY(frame);
        QTRY_VERIFY(frame->isMaximized());
        // The tool bar was hidden in the first run and shown in the second, so this proves that
        // the later state replaced the earlier one.
        QVERIFY(!frame->GetToolBar()->isHidden());
        QVERIFY(frame->statusBar()->isHidden());
    }

    void splitterNeverSqueezesTheTreePaneAway()
    {
        auto frame = Shown();
        QVERIFY(frame);
        QSplitter* splitter = frame->GetSplitter();
        QWidget* handle = splitter->handle(1);
        // Dragging the bar as far left as it goes.
        const QPoint start = handle->rect().center();
        // A point 200 pixels left of the splitter's own edge, given in the handle's coordinates.
        // The drag thus asks for less than no width, and only the splitter's limits can stop it.
        const QPoint far = handle->mapFromGlobal(splitter->mapToGlobal(QPoint(-200, start.y())));
        QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        // In a move event no single button is the cause, hence NoButton, while the left one is
        // still held down. Without the held button the handle would not treat this as a drag.
        QMouseEvent move(QEvent::MouseMove, far, handle->mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, far, handle->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        QVERIFY(splitter->sizes().at(0) < 200); // the bar did move
        // A collapsed pane has size 0, so any positive width means that the bar stopped at a
        // minimum.
        QVERIFY2(splitter->sizes().at(0) > 0, "the tree pane was squeezed away");
        QVERIFY(frame->GetLeftPane()->isVisible());
    }

    void inactivePaneShowsTheInactiveSelection()
    {
        auto frame = Shown();
        QVERIFY(frame);
        frame->activateWindow();
        // The active pane follows the focus, and the focus needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        const QWidget* tree = frame->GetLeftPane();
        const QWidget* props = frame->GetRightPane();
        // The window's palette supplies the reference colour: the pane with the focus must match
        // it and the other must not.
        const QColor active = frame->palette().color(QPalette::Active, QPalette::Highlight);
        QTRY_COMPARE(frame->GetActivePane(), CMainFrame::Pane::Tree);
        QCOMPARE(Highlight(tree), active);
        QVERIFY(Highlight(props) != active);
        // F6 moves to the property pane, and the highlights change places.
        QTest::keyClick(frame.get(), Qt::Key_F6);
        QTRY_COMPARE(frame->GetActivePane(), CMainFrame::Pane::Props);
        QCOMPARE(Highlight(props), active);
        QVERIFY(Highlight(tree) != active);
        // A click in the tree pane brings it back.
        QTest::mouseClick(frame->GetLeftPane()->viewport(), Qt::LeftButton);
        QTRY_COMPARE(frame->GetActivePane(), CMainFrame::Pane::Tree);
        QCOMPARE(Highlight(tree), active);
        QVERIFY(Highlight(props) != active);
    }

    // The focus shows: the selected row of the pane without it is drawn clearly unlike
    // the same row with it, whatever the style, and also where the palette's inactive
    // highlight is all but the active one (as some desktops' palettes have it).
    void inactiveSelectionLooksDifferent_data()
    {
        QTest::addColumn<QString>("style"); // empty: the platform's default
        QTest::addColumn<bool>("nearPalette");
        // Three styles with two palettes each give six rows. The empty name leaves the platform's
        // style in place and is shown as "default style".
        for (const char* style : {"", "Fusion", "Windows"}) {
            const QString name = *style ? QString(style) : QString("default style");
            QTest::newRow(qPrintable(name)) << QString(style) << false;
            QTest::newRow(qPrintable(name + ", inactive highlight all but the active one")) << QString(style) << true;
        }
    }
    void inactiveSelectionLooksDifferent()
    {
        QFETCH(QString, style);
        QFETCH(bool, nearPalette);
        const QString styleBefore = QApplication::style()->name();
        const QPalette paletteBefore = QApplication::palette();
        // Style and palette belong to the whole application, and a failed check returns early. The
        // guard restores both on every way out, so later rows are not affected.
        const auto restore = qScopeGuard([&] {
            QApplication::setStyle(styleBefore);
            QApplication::setPalette(paletteBefore);
        });
        if (!style.isEmpty())
            QApplication::setStyle(style);
        if (nearPalette) {
            QPalette palette = QApplication::style()->standardPalette();
            palette.setColor(QPalette::Active, QPalette::Highlight, QColor(48, 140, 198));
            // The two highlights differ by 0, 1 and 2 in their channels, 3 in all. A pane relying
            // on this colour alone would miss the required 90 by far.
            palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(48, 141, 200));
            QApplication::setPalette(palette);
        }
        // Made after style and palette are in place, so the window starts out with them. It is
        // declared after the guard and is therefore gone before they are restored.
        auto frame = Shown();
        QVERIFY(frame);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        CTreeStore& tree = frame->GetTree();
        // Both panes need a selected row to compare: the element fills the tree, and its
        // properties fill the list.
        const TreeItem root = AddElement(tree, "root", {{"a", "1"}, {"b", "2"}});
        tree.SelectItem(root);
        frame->GetRows().SetSelected(0, true);
        CLeftView* left = frame->GetLeftPane();
        CXMLEditorView* right = frame->GetRightPane();
        QTRY_COMPARE(frame->GetActivePane(), CMainFrame::Pane::Tree);
        // A pixel of the selected row's highlight, right of its text.
        const auto pixel = [](QAbstractItemView* view, const QModelIndex& index) {
            // Lets pending focus and palette changes reach the view before it is painted.
            QCoreApplication::processEvents();
            const QRect row = view->visualRect(index);
            const QImage image = view->viewport()->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            // visualRect counts logical pixels and the image device pixels. At a ratio of 2, the
            // point (100, 10) is read at (200, 20).
            return image.pixelColor(QPoint(row.right() - 4, row.center().y()) * ratio);
        };
        const QModelIndex treeRow = left->Model()->indexFor(root);
        const QModelIndex listRow = right->model()->index(0, 1);
        // Taken while the tree has the focus, so the tree gives its focused colour and the list
        // its unfocused one. After F6 the same two points are read again with the roles exchanged.
        const QColor treeFocused = pixel(left, treeRow), listUnfocused = pixel(right, listRow);
        QTest::keyClick(frame.get(), Qt::Key_F6);
        QTRY_COMPARE(frame->GetActivePane(), CMainFrame::Pane::Props);
        const QColor treeUnfocused = pixel(left, treeRow), listFocused = pixel(right, listRow);
        // Adds up the differences of red, green and blue, so the result runs from 0 for equal
        // colours to 765 for black against white.
        const auto apart = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const auto describe = [](const QColor& a, const QColor& b) {
            return qPrintable(QString("%1 with the focus, %2 without").arg(a.name(), b.name()));
        };
        QVERIFY2(apart(treeFocused, treeUnfocused) >= 90, describe(treeFocused, treeUnfocused));
        QVERIFY2(apart(listFocused, listUnfocused) >= 90, describe(listFocused, listUnfocused));
        // With the flag cleared there are no unsaved changes to ask about when the window goes
        // away.
        frame->GetDocument().SetModifiedFlag(false);
    }

    void ctrlQQuits()
    {
        auto frame = Shown();
        QVERIFY(frame);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame.get()));
        QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
        // The test still owns the window, so quitting shows as the window being hidden, not
        // destroyed.
        QTRY_VERIFY(!frame->isVisible());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
