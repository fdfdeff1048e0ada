// The prompt of the running editor: real message boxes with the application's
// caption, the buttons and icon asked for, and the answer of the button pressed.

#include <QAbstractButton>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include "gui/GuiTestSupport.h"
#include "model/StringTable.h"
#include "qt/QtPrompt.h"

// Lets the three enums be used as test data columns. The declarations must stand at global scope
// and before the first addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(MsgButtons)
Q_DECLARE_METATYPE(MsgIcon)
Q_DECLARE_METATYPE(MsgAnswer)

class TestQtPrompt : public QObject {
    Q_OBJECT
    QTemporaryDir m_settings;

private slots:
    // The temporary directory is a member, so it lasts for all the tests and is removed with the
    // test object.
    void initTestCase() { guitest::IsolateSettings(m_settings); }

    void messageBox_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgIcon>("icon");
        // Buttons and icons travel as plain ints, so they need no declaration of their own and can
        // be sorted and compared directly.
        QTest::addColumn<int>("press"); // QMessageBox::StandardButton
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("qtIcon");
        QTest::addColumn<MsgAnswer>("answer");
        const QList<int> ok{QMessageBox::Ok};
        const QList<int> yesNo{QMessageBox::Yes, QMessageBox::No};
        const QList<int> yesNoCancel{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        // Across the four rows each icon meets its Qt counterpart, with Error becoming Critical,
        // and Ok, No and Cancel are each pressed and returned as the matching answer.
        QTest::newRow("ok, no icon") << MsgButtons::Ok << MsgIcon::None << int(QMessageBox::Ok) << ok
                                     << int(QMessageBox::NoIcon) << MsgAnswer::Ok;
        QTest::newRow("yes/no question, No") << MsgButtons::YesNo << MsgIcon::Question << int(QMessageBox::No) << yesNo
                                             << int(QMessageBox::Question) << MsgAnswer::No;
        QTest::newRow("save question, Cancel")
            << MsgButtons::YesNoCancel << MsgIcon::Warning << int(QMessageBox::Cancel) << yesNoCancel
            << int(QMessageBox::Warning) << MsgAnswer::Cancel;
        QTest::newRow("error") << MsgButtons::Ok << MsgIcon::Error << int(QMessageBox::Ok) << ok
                               << int(QMessageBox::Critical) << MsgAnswer::Ok;
    }
    void messageBox()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgIcon, icon);
        QFETCH(int, press);
        QFETCH(QList<int>, shown);
        QFETCH(int, qtIcon);
        QFETCH(MsgAnswer, answer);
        QWidget owner;
        owner.show();
        CQtPrompt prompt(&owner, "Veltrin");
        QString title, text;
        QList<int> seen;
        // No message box icon has the value -1, so the comparison fails if the box was never
        // examined.
        int seenIcon = -1;
        // Has to be queued before MessageBox, which does not return until a button is pressed. The
        // timer fires inside the box's event loop, and the captured locals are still alive because
        // the call is waiting in this function.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            seenIcon = box->icon();
            // The order of the buttons follows the platform's layout, so the expected and the seen
            // list are both sorted before they are compared.
            for (QAbstractButton* button : box->buttons())
                seen << int(box->standardButton(button));
            std::sort(seen.begin(), seen.end());
            // The click ends the box and lets MessageBox return, so everything read from the box
            // has to be read before it.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QCOMPARE(prompt.MessageBox("Save changes to catalog.xml?", buttons, icon), answer);
        QCOMPARE(title, QString("Veltrin"));
        QCOMPARE(text, QString("Save changes to catalog.xml?"));
        std::sort(shown.begin(), shown.end());
        QCOMPARE(seen, shown);
        QCOMPARE(seenIcon, qtIcon);
    }

    // A box is wide enough for its caption in the title bar: the caption in the title
    // font (drawn bold, as window managers do) beside the bar's icon and its three
    // buttons, each about as wide as the bar is high. A short text made "V..." of it.
    void boxIsAsWideAsItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("Text not found!") << "Veltrin" << QString(str::kTextNotFound);
        QTest::newRow("Incorrect input!") << "Veltrin" << QString(str::kIncorrectInput);
        // Here the text alone would give a narrow box, so the width has to come from the caption.
        QTest::newRow("a caption longer than the text") << "Veltrin - catalog.xml (a long caption)"
                                                        << "OK?";
    }
    void boxIsAsWideAsItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        CQtPrompt prompt(&owner, caption.toStdString());
        int width = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QFont font = QApplication::font("QMdiSubWindowTitleBar");
            font.setBold(true);
            const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            // Four bar heights stand for the icon and the three buttons. With a bar of 24 pixels
            // and a caption 200 pixels wide, the box must be at least 200 + 96 = 296 wide.
            needed = QFontMetrics(font).horizontalAdvance(caption) + 4 * bar;
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        prompt.MessageBox(text.toStdString(), MsgButtons::Ok);
        // This is a lower limit: a longer text may make the box wider, and the failure message
        // gives both numbers.
        QVERIFY2(width >= needed, qPrintable(QString("%1 wide, %2 needed").arg(width).arg(needed)));
    }

    void boxIsCentredOnItsWindow()
    {
        // A window off the screen's centre, as a user places one.
        QWidget owner;
        // Without its frame this window has its centre near (269, 239), so a box centred on a
        // larger screen would land elsewhere and fail.
        owner.setGeometry(20, 40, 500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        CQtPrompt prompt(&owner, "Veltrin");
        QPoint centre;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Read while the box is still open, and with the frame included, as it is for the
            // owner below.
            centre = box->frameGeometry().center();
            box->button(QMessageBox::Ok)->click();
        });
        prompt.MessageBox("Cannot open the file.", MsgButtons::Ok, MsgIcon::Error);
        const QPoint expected = owner.frameGeometry().center();
        // The horizontal and vertical differences are added: 2 and 2 pass, 3 and 2 do not. The
        // small allowance covers the rounding when odd sizes are halved.
        QVERIFY2((centre - expected).manhattanLength() <= 4, qPrintable(QString("box centre %1,%2, window centre %3,%4")
                                                                            .arg(centre.x())
                                                                            .arg(centre.y())
                                                                            .arg(expected.x())
                                                                            .arg(expected.y())));
    }
};

// Creates the QApplication that the widgets need and runs the private slots as tests.
QTEST_MAIN(TestQtPrompt)
#include "tst_qtprompt.moc"
