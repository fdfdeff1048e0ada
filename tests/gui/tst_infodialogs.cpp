// The About box and the products dialog: their texts, the version from the build, the
// pictures that open pages (the hand cursor on them only, a click counted when pressed
// and released over the same picture, the keyboard), the addresses from the profile,
// the commands that show them, and the first-run step.

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include "DialogDriver.h"
#include "GuiTestSupport.h"
#include "app/EditorApp.h"
#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
#include "frame/MainFrame.h"
#include "frame/ProductsDlg.h"
#include "frame/UpdateRules.h"
#include "qt/QtUrlOpener.h"
#include "services/UrlOpener.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"
#include "widgets/LinkPicture.h"

using namespace guitest;

// Tests that click pictures put m_opener in place through a CUrlOpenerScope, declared before the
// dialog, and then compare the addresses it recorded. The settings are the other shared state: the
// page addresses and the first-run value live there, so init() removes both groups before every
// row.
class TestInfoDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;
    CScriptedUrlOpener m_opener;

private slots:
    // The temporary directory is a member because QTemporaryDir deletes its directory when
    // destroyed, and the settings are needed until the last test.
    void initTestCase() { IsolateSettings(m_settings); }
    void init()
    {
        // Removing a group's name removes every key under it. Without this, a page address stored
        // by one test would change what a click opens in the next.
        QSettings().remove(QStringLiteral("Products"));
        QSettings().remove(QStringLiteral("Settings"));
        m_opener.m_opened.clear();
    }

    // At most the first two parts of the version are kept. The row 10.11.3 shows that the cut is
    // made at the dots and not after a fixed number of characters, and versions with one or two
    // parts stay as they are.
    void versionText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.2.0") << "1.2.0"
                               << "Veltrin Version 1.2";
        QTest::newRow("10.11.3") << "10.11.3"
                                 << "Veltrin Version 10.11";
        QTest::newRow("3.4") << "3.4"
                             << "Veltrin Version 3.4";
        QTest::newRow("2") << "2"
                           << "Veltrin Version 2";
    }
    void versionText()
    {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(CAboutDlg::VersionText(version.toStdString())), text);
    }

    void aboutBoxShowsTheBuildsVersion()
    {
        // The build's version is the one --version and the package show.
        QCOMPARE(QString(VELTRIN_VERSION), QString("1.2.0"));
        CAboutDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("About Veltrin"));
        // The label drops the last part of 1.2.0. Both texts are written out here, so a new build
        // version means changing them together.
        QCOMPARE(dlg.VersionLabel()->text(), QString("Veltrin Version 1.2"));
        QCOMPARE(dlg.RightsLabel()->text().count(QLatin1Char('\n')), 2); // three lines
        QCOMPARE(dlg.CloseButton()->text(), QString("Close"));
        QVERIFY(dlg.CloseButton()->isDefault());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!dlg.LogoLabel()->pixmap().isNull());
        // The logo must be made for the screen's scale: at a ratio of 2 it needs twice the pixels
        // to cover the same area sharply. The window is shown first, so that it has a screen to
        // take the ratio from.
        QCOMPARE(dlg.LogoLabel()->pixmap().devicePixelRatio(), dlg.devicePixelRatioF());
    }

    void aboutAndProductsRunFromTheirCommands_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("key");
        // The rows cover the ways to close without a mouse: Enter works through the default
        // button, Escape through the dialog itself, and Space through the button that has the
        // focus.
        QTest::newRow("About, Enter") << int(cmd::kAppAbout) << "About Veltrin" << int(Qt::Key_Return);
        QTest::newRow("About, Escape") << int(cmd::kAppAbout) << "About Veltrin" << int(Qt::Key_Escape);
        QTest::newRow("Products, Escape")
            << int(cmd::kOtherProducts) << "Other great Quenmark products" << int(Qt::Key_Escape);
        QTest::newRow("Products, Space on Close")
            << int(cmd::kOtherProducts) << "Other great Quenmark products" << int(Qt::Key_Space);
    }
    void aboutAndProductsRunFromTheirCommands()
    {
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(int, key);
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // Enabled with no document, like New and Open.
        QVERIFY(frame.IsCommandEnabled(id));
        QVERIFY(frame.GetAction(id)->isEnabled());
        QString shown;
        // This has to be set up before OnCommand(), which doesn't return until the modal dialog
        // has closed. What the callback sees is kept in shown and compared afterwards.
        auto run = WhenModal<QDialog>([&](QDialog* dlg) {
            shown = dlg->windowTitle();
            KeyIntoFocus(Qt::Key(key)); // the keyboard alone closes it
        });
        frame.OnCommand(id);
        QVERIFY(run->reached);
        // Checked apart from reached: the dialog must have come up, and the key must have closed
        // it.
        QVERIFY(!run->leftOpen);
        QCOMPARE(shown, caption);
    }

    void productsDialogTexts()
    {
        CProductsDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("Other great Quenmark products"));
        QCOMPARE(dlg.CloseButton()->text(), QString("&Close"));
        for (int i = 0; i < CProductsDlg::kProducts; ++i) {
            QVERIFY(!dlg.Description(i)->text().isEmpty());
            QCOMPARE(dlg.Picture(i)->size(), QSize(CProductsDlg::kBannerWidth, CProductsDlg::kBannerHeight));
            // Each picture lies under its description, inside the dialog.
            QVERIFY(dlg.Picture(i)->geometry().top() >= dlg.Description(i)->geometry().bottom());
            // A widget's geometry is given in its parent's coordinates, so this comparison holds
            // as long as the pictures are placed directly in the dialog. The dialog is never shown
            // here, so the positions must already be right after construction.
            QVERIFY(dlg.rect().contains(dlg.Picture(i)->geometry()));
            QVERIFY(QString::fromStdString(CProductsDlg::DefaultPageAddress(i)).startsWith("https://example.com/"));
        }
    }

    void handCursorOnlyOverThePictures()
    {
        CProductsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (int i = 0; i < CProductsDlg::kProducts; ++i) {
            QCOMPARE(dlg.Picture(i)->cursor().shape(), Qt::PointingHandCursor);
            // A widget without a cursor of its own reports its parent's. If the hand were set on
            // the dialog instead of on each picture, it would turn up here and on the Close
            // button.
            QCOMPARE(dlg.Description(i)->cursor().shape(), Qt::ArrowCursor);
        }
        QCOMPARE(dlg.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(dlg.CloseButton()->cursor().shape(), Qt::ArrowCursor);
    }

    void clickCountsWhenPressedAndReleasedOverThePicture()
    {
        // While this scope lives, addresses go to m_opener, which only records them, so no browser
        // starts during the test.
        CUrlOpenerScope scope(m_opener);
        CProductsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        CLinkPicture* second = dlg.Picture(1);
        const QPoint inside(40, 30);

        // Pressed and released over the picture: its page, and the dialog stays open.
        QTest::mouseClick(second, Qt::LeftButton, {}, inside);
        QCOMPARE(m_opener.m_opened, std::vector<std::string>{CProductsDlg::DefaultPageAddress(1)});
        QVERIFY(dlg.isVisible());

        // Pressed on it, released elsewhere (the picture holds the mouse): nothing.
        m_opener.m_opened.clear();
        QTest::mousePress(second, Qt::LeftButton, {}, inside);
        // The point is in the picture's own coordinates, so y = -15 lies above its upper edge. The
        // event still goes to the picture, as a widget keeps the mouse from press to release.
        QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(inside.x(), -15));
        QVERIFY(m_opener.m_opened.empty());

        // Pressed elsewhere and released over a picture: the dialog holds the mouse, nothing opens.
        const QPoint over = second->geometry().center();
        // Both events are sent to the dialog, so the points are in its coordinates, which is what
        // geometry() gives for its children.
        QTest::mousePress(&dlg, Qt::LeftButton, {}, dlg.Description(1)->geometry().center());
        QTest::mouseRelease(&dlg, Qt::LeftButton, {}, over);
        QVERIFY(m_opener.m_opened.empty());
        // The right button opens nothing either.
        QTest::mouseClick(second, Qt::RightButton, {}, inside);
        QVERIFY(m_opener.m_opened.empty());
    }

    void picturesWorkFromTheKeyboard()
    {
        CUrlOpenerScope scope(m_opener);
        CProductsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The starting point matters for the steps below: Close is the last stop, so one Tab wraps
        // round to the first picture.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.CloseButton()));
        // Tab goes round to the first picture, then the next.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.Picture(0)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.Picture(1)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // One comparison covers both keys and their order: Space opened the first page and Enter
        // the second, each once.
        QCOMPARE(m_opener.m_opened,
                 (std::vector<std::string>{CProductsDlg::DefaultPageAddress(0), CProductsDlg::DefaultPageAddress(1)}));
        QVERIFY(dlg.isVisible()); // Enter on a picture opens it, it does not close the dialog
        // Alt+C comes from the mnemonic in the button's text, "&Close", and works although the
        // focus is on a picture.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void addressesComeFromTheProfile()
    {
        CUrlOpenerScope scope(m_opener);
        // The keys count from 1 and the pictures from 0, so Page3 belongs to Picture(2) and Page1
        // to Picture(0). The values are stored before the dialog is created.
        QSettings().setValue("Products/Page3", "https://example.org/ledgerline?from=veltrin");
        QSettings().setValue("Products/Page1", "");
        CProductsDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.Picture(2), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(dlg.Picture(0), Qt::LeftButton, {}, QPoint(5, 5)); // empty: nothing, no message
        // Page2 has no value at all, so the default is used. An empty value is different: it turns
        // the picture's page off.
        QTest::mouseClick(dlg.Picture(1), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(m_opener.m_opened, (std::vector<std::string>{"https://example.org/ledgerline?from=veltrin",
                                                              CProductsDlg::DefaultPageAddress(1)}));
        QVERIFY(dlg.isVisible());
    }

    void desktopOpenerRefusesWhatIsNoWebPage_data()
    {
        QTest::addColumn<QString>("url");
        // Each row fails for a reason of its own: no text, a scheme for local files, no scheme, a
        // scheme that runs script, and a web scheme with a malformed rest.
        QTest::newRow("empty") << "";
        QTest::newRow("a local program") << "file:///bin/sh";
        QTest::newRow("no scheme") << "example.com/quenmark";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("malformed") << "https://exa mple.com/%zz";
    }
    void desktopOpenerRefusesWhatIsNoWebPage()
    {
        QFETCH(QString, url);
        // The desktop opener itself is called, with no scripted one in between. Only addresses it
        // must refuse belong in the table, since one it accepted would be passed on to the
        // desktop.
        CQtUrlOpener opener;
        QVERIFY(!opener.OpenUrl(url.toStdString()));
    }

    void firstRunStep_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no value
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("1") << QVariant(1) << true;
        // The values 1 and 7 behave alike: it is not only 1 that brings the dialog up. Only the
        // stored 0 holds it back, and a missing value counts as a first run.
        QTest::newRow("7") << QVariant(7) << true;
        QTest::newRow("0") << QVariant(0) << false;
    }
    void firstRunStep()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        if (stored.isValid())
            QSettings().setValue("Settings/FirstTime", stored);
        int runs = 0;
        // Filled inside the callback, to catch the value as it is while the dialog would be open.
        // For the row 7 it must still be 7 then, and 0 once the step has returned. If the program
        // ended with the dialog open, the step would come again.
        QVariant duringRun;
        QCOMPARE(CEditorApp::RunFirstTimeStep([&] {
                     ++runs;
                     duringRun = QSettings().value("Settings/FirstTime");
                 }),
                 shown);
        QCOMPARE(runs, shown ? 1 : 0);
        QCOMPARE(duringRun, shown ? stored : QVariant());             // written only after it closed
        QCOMPARE(QSettings().value("Settings/FirstTime").toInt(), 0); // then never again
        // A second call must report false and leave the counter alone, whether the first one ran
        // the callback or not.
        QVERIFY(!CEditorApp::RunFirstTimeStep([&] { ++runs; }));
        QCOMPARE(runs, shown ? 1 : 0);
        // Deleting the value brings the dialog back once.
        QSettings().remove("Settings/FirstTime");
        QVERIFY(CEditorApp::RunFirstTimeStep([&] { ++runs; }));
        // The callback runs once more after the value is removed: 1 + 1 = 2 where it ran before,
        // and 0 + 1 = 1 for the row that started with 0.
        QCOMPARE(runs, shown ? 2 : 1);
    }

    void firstRunShowsTheProductsDialog()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QString shown;
        // Typed to the products dialog, so another modal dialog would not count as reached. It is
        // set up first because the step below blocks until the dialog is closed.
        auto run = WhenModal<CProductsDlg>([&](CProductsDlg* dlg) {
            shown = dlg->windowTitle();
            dlg->CloseButton()->click();
        });
        // Joins the two halves tested separately above: the stored value decides, and the callback
        // shows the real dialog over the frame.
        QVERIFY(CEditorApp::RunFirstTimeStep([&] { CEditorApp::ShowProductsDialog(frame); }));
        QVERIFY(run->reached);
        QCOMPARE(shown, QString("Other great Quenmark products"));
        QCOMPARE(QSettings().value("Settings/FirstTime").toInt(), 0);
    }
};

QTEST_MAIN(TestInfoDialogs)
#include "tst_infodialogs.moc"
